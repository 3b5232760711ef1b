#pragma once
// The settings file in the Windows profile-file format: "[Section]" lines and
// "Key=Value" lines of single-byte Windows-1252 text. Section and key names
// compare ASCII case-insensitively, the first match wins, values are trimmed.
// A change rewrites only the line it touches; every other byte stays as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One parsed file. Names and values here are the file's own single-byte text.
class TIniDocument {
 public:
  explicit TIniDocument(std::string_view bytes = {});
  std::string Bytes() const;

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  // The key lines of the section in file order (duplicates included).
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // Each returns true when the document changed.
  bool SetValue(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes every key line of the section whose name satisfies `match`.
  bool DeleteKeys(std::string_view section, const std::function<bool(std::string_view key)>& match);

 private:
  struct TLine {
    std::string text;  // without the line end
    std::string eol;   // "\r\n", "\n" or "" for a last line without one
  };
  std::optional<size_t> FindSection(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  std::optional<size_t> FindKey(size_t header, std::string_view key) const;

  std::vector<TLine> lines_;
};

// The file behind a TIniDocument. Reads see the file as it is on disk now (the
// parsed form is reused while device, inode, size, modification and change time
// stay the same). Every change is written at once, atomically. Names are ASCII;
// values are UTF-8 here and Windows-1252 in the file.
class TIniProfile {
 public:
  explicit TIniProfile(std::string fileName);
  const std::string& FileName() const { return fileName_; }

  // Missing when the file, the section or the key is missing or the file cannot be read.
  std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
  std::vector<std::pair<std::string, std::string>> ReadEntries(std::string_view section) const;

  // These throw EFileError when the file cannot be read or written; the file is
  // then unchanged. A change that changes nothing does not touch the file.
  void WriteValue(std::string_view section, std::string_view key, std::string_view value);
  void DeleteKey(std::string_view section, std::string_view key);
  // Several changes in one rewrite; the document holds Windows-1252 text.
  void Modify(const std::function<void(TIniDocument&)>& change);

  // Line breaks would split the line and forge keys, so they become blanks.
  static std::string FileValue(std::string_view utf8);

 private:
  std::shared_ptr<const TIniDocument> Current() const;

  struct TStamp {
    uint64_t dev = 0, ino = 0;
    int64_t size = -1, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    bool operator==(const TStamp&) const = default;
  };
  const std::string fileName_;
  mutable std::mutex lock_;
  mutable TStamp stamp_;
  mutable std::shared_ptr<const TIniDocument> cached_;
};
