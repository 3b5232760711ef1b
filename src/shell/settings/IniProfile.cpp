/*
 * Parses the settings file into lines that each keep their own line ending, so writing them back
 * reproduces every untouched byte. TIniDocument finds sections and keys by scanning those lines
 * with the parsers below and edits them in place. TIniProfile wraps one file. Reads go through
 * Current(), which reuses the parsed document while the file's stat stamp is unchanged, and values
 * are converted to UTF-8. Every change goes through Modify(), which reads the file again from
 * disk, applies the edit and replaces the file. One mutex guards the cache and serializes each
 * read-modify-write.
 */
#include "shell/settings/IniProfile.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>

#include "core/CodePage.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"

namespace {
// The size cap passed to both file reads below: 16 << 20 bytes is 16 MiB.
constexpr size_t kMaxFileSize = size_t(16) << 20;
// The line ending of every line this code adds, whatever endings the file's own lines use.
constexpr std::string_view kNewLine = "\r\n";

// Only the file's first line may start with this three-byte prefix. It is removed before parsing,
// so a header or key on that line is still found.
std::string_view Unbom(std::string_view s, bool first) {
  if (first && s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return s;
}

// The name is the trimmed text between '[' and the first ']', and anything after ']' is ignored:
// "[ Global ] ;x" yields "Global". A '[' with no ']' is not a header.
bool ParseHeader(std::string_view text, bool first, std::string_view& name) {
  const std::string_view t = TrimView(Unbom(text, first));
  if (t.empty() || t.front() != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimView(t.substr(1, close - 1));
  return true;
}

// Splits at the first '=' and trims both sides, so "Port = 80 " gives key "Port" and value "80".
// Blank lines, lines starting with ';', '#' or '[', lines without '=' and lines with an empty key
// are not key lines.
bool ParseKeyLine(std::string_view text, bool first, std::string_view& key, std::string_view& value) {
  const std::string_view t = TrimView(Unbom(text, first));
  if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimView(t.substr(0, eq));
  value = TrimView(t.substr(eq + 1));
  return !key.empty();
}

// Rejects names that the parsers above could not read back. These are empty names, names with
// leading or trailing blanks (which parsing would trim), and names containing '=', brackets, line
// breaks or NUL. " Port" and "a=b" both throw.
void CheckName(std::string_view name, const char* what) {
  bool bad = name.empty() || TrimView(name).size() != name.size();
  for (char c : name)
    if (c == '=' || c == '[' || c == ']' || c == '\r' || c == '\n' || c == '\0') bad = true;
  if (bad) throw std::invalid_argument(std::string("TIniDocument: invalid ") + what + " name \"" + std::string(name) + "\"");
}
}  // namespace

// Splits at each '\n' and records whether a '\r' came before it: "a\r\nb" gives {"a","\r\n"} and
// {"b",""}. Empty input gives no lines, and a final line end adds no empty line.
TIniDocument::TIniDocument(std::string_view bytes) {
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t lf = bytes.find('\n', start);
    TLine line;
    if (lf == std::string_view::npos) {
      line.text.assign(bytes.substr(start));
      start = bytes.size();
    } else {
      std::string_view t = bytes.substr(start, lf - start);
      if (!t.empty() && t.back() == '\r') {
        t.remove_suffix(1);
        line.eol = "\r\n";
      } else {
        line.eol = "\n";
      }
      line.text.assign(t);
      start = lf + 1;
    }
    lines_.push_back(std::move(line));
  }
}

std::string TIniDocument::Bytes() const {
  std::string out;
  for (const auto& l : lines_) {
    out += l.text;
    out += l.eol;
  }
  return out;
}

// The first header with a matching name wins, so a later section with the same name is never read
// or changed.
std::optional<size_t> TIniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    std::string_view name;
    if (ParseHeader(lines_[i].text, i == 0, name) && SameText(name, section)) return i;
  }
  return std::nullopt;
}

// Returns the index of the next header, or the line count when the section runs to the end of the
// file.
size_t TIniDocument::SectionEnd(size_t header) const {
  std::string_view name;
  size_t i = header + 1;
  while (i < lines_.size() && !ParseHeader(lines_[i].text, false, name)) ++i;
  return i;
}

std::optional<size_t> TIniDocument::FindKey(size_t header, std::string_view key) const {
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    std::string_view k, v;
    if (ParseKeyLine(lines_[i].text, false, k, v) && SameText(k, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> TIniDocument::Value(std::string_view section, std::string_view key) const {
  const auto header = FindSection(section);
  if (!header) return std::nullopt;
  const auto line = FindKey(*header, key);
  if (!line) return std::nullopt;
  std::string_view k, v;
  ParseKeyLine(lines_[*line].text, false, k, v);
  return std::string(v);
}

std::vector<std::pair<std::string, std::string>> TIniDocument::Entries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const auto header = FindSection(section);
  if (!header) return out;
  const size_t end = SectionEnd(*header);
  for (size_t i = *header + 1; i < end; ++i) {
    std::string_view k, v;
    if (ParseKeyLine(lines_[i].text, false, k, v)) out.emplace_back(std::string(k), std::string(v));
  }
  return out;
}

// Names and line breaks are checked before any edit, so a throw leaves the document unchanged. The
// value is stored trimmed, so leading and trailing blanks do not survive.
bool TIniDocument::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  CheckName(section, "section");
  CheckName(key, "key");
  if (value.find_first_of("\r\n") != std::string_view::npos)
    throw std::invalid_argument("TIniDocument: line break in the value of \"" + std::string(key) + "\"");
  const std::string_view newValue = TrimView(value);
  const auto header = FindSection(section);
  // A missing section is appended at the end of the file. The last line is terminated first, so
  // the new header does not join it.
  if (!header) {
    if (!lines_.empty()) {
      if (lines_.back().eol.empty()) lines_.back().eol = kNewLine;
      // A blank line between sections, as an editor would leave it.
      if (!TrimView(lines_.back().text).empty()) lines_.push_back({"", std::string(kNewLine)});
    }
    lines_.push_back({"[" + std::string(section) + "]", std::string(kNewLine)});
    lines_.push_back({std::string(key) + "=" + std::string(newValue), std::string(kNewLine)});
    return true;
  }
  if (const auto line = FindKey(*header, key)) {
    std::string_view k, v;
    ParseKeyLine(lines_[*line].text, false, k, v);
    // The stored value and the trimmed new value are compared exactly. An equal value reports no
    // change, and Modify then skips the write.
    if (v == newValue) return false;
    // Keep the key as it was spelled and spaced; only the value changes.
    std::string& text = lines_[*line].text;
    // FindKey returns only lines that contain '='. The kept prefix runs through '=' and the blanks
    // after it, so "Port = 80" set to 8080 becomes "Port = 8080".
    size_t keep = text.find('=') + 1;
    while (keep < text.size() && static_cast<unsigned char>(text[keep]) <= ' ') ++keep;
    text.erase(keep);
    text += newValue;
    return true;
  }
  // After the section's last key line, so trailing blank lines and comments
  // before the next section stay where they are.
  size_t after = *header;
  // When the section has no key line, after stays at the header and the new key goes directly
  // below it.
  const size_t end = SectionEnd(*header);
  for (size_t i = *header + 1; i < end; ++i) {
    std::string_view k, v;
    if (ParseKeyLine(lines_[i].text, false, k, v)) after = i;
  }
  // The line before the insert may be the file's last line, without a line end. Terminating it
  // keeps the new key on a line of its own.
  if (lines_[after].eol.empty()) lines_[after].eol = kNewLine;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after + 1),
                TLine{std::string(key) + "=" + std::string(newValue), std::string(kNewLine)});
  return true;
}

// Removes only the first matching line; any duplicates further down stay.
bool TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
  const auto header = FindSection(section);
  if (!header) return false;
  const auto line = FindKey(*header, key);
  if (!line) return false;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*line));
  return true;
}

bool TIniDocument::DeleteKeys(std::string_view section, const std::function<bool(std::string_view)>& match) {
  const auto header = FindSection(section);
  if (!header) return false;
  bool changed = false;
  size_t end = SectionEnd(*header);
  // end shrinks with each erase because later lines move up by one. i advances only when nothing
  // was erased.
  for (size_t i = *header + 1; i < end;) {
    std::string_view k, v;
    if (ParseKeyLine(lines_[i].text, false, k, v) && match(k)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      --end;
      changed = true;
    } else {
      ++i;
    }
  }
  return changed;
}

TIniProfile::TIniProfile(std::string fileName) : fileName_(std::move(fileName)) {}

// The text is converted to Windows-1252 first, then each CR or LF becomes a blank, so "a\nb" is
// stored as "a b".
std::string TIniProfile::FileValue(std::string_view utf8) {
  std::string v = Utf8ToWin1252(utf8);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

// The stat and the read both happen under the lock, so the stored stamp always belongs to the
// cached document. A missing path, a non-regular file or a failed read drops the cache and returns
// null, so callers fall back to their defaults.
std::shared_ptr<const TIniDocument> TIniProfile::Current() const {
  struct stat st {};
  std::lock_guard<std::mutex> guard(lock_);
  if (::stat(fileName_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    cached_.reset();
    stamp_ = {};
    return nullptr;
  }
  const TStamp now{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                   static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                   static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
                   static_cast<int64_t>(st.st_ctim.tv_nsec)};
  if (cached_ && now == stamp_) return cached_;
  std::string bytes;
  if (!TryReadWholeFile(fileName_, bytes, kMaxFileSize)) {
    cached_.reset();
    stamp_ = {};
    return nullptr;
  }
  cached_ = std::make_shared<const TIniDocument>(bytes);
  stamp_ = now;
  return cached_;
}

std::optional<std::string> TIniProfile::ReadValue(std::string_view section, std::string_view key) const {
  const auto doc = Current();
  if (!doc) return std::nullopt;
  auto v = doc->Value(section, key);
  if (!v) return std::nullopt;
  return Win1252ToUtf8(*v);
}

std::vector<std::pair<std::string, std::string>> TIniProfile::ReadEntries(std::string_view section) const {
  const auto doc = Current();
  if (!doc) return {};
  auto entries = doc->Entries(section);
  for (auto& [k, v] : entries) v = Win1252ToUtf8(v);
  return entries;
}

void TIniProfile::Modify(const std::function<void(TIniDocument&)>& change) {
  std::lock_guard<std::mutex> guard(lock_);
  // Always from disk: another instance may have written since our last read.
  std::string bytes;
  // A new file gets mode 0644; an existing file keeps its permission bits.
  mode_t mode = 0644;
  struct stat st {};
  if (::stat(fileName_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) throw EFileError("Keine Datei \"" + fileName_ + "\"");
    mode = st.st_mode & 07777;
    // An unreadable file is never replaced: that would lose every other setting.
    bytes = ReadWholeFile(fileName_, kMaxFileSize);
  } else if (errno != ENOENT) {
    throw EFileError("Datei kann nicht gelesen werden \"" + fileName_ + "\": " + std::strerror(errno));
  }
  TIniDocument doc(bytes);
  change(doc);
  std::string out = doc.Bytes();
  // Equal bytes mean no write, so a setter called with the stored value leaves the file and its
  // times as they are.
  if (out == bytes) return;
  WriteFileAtomic(fileName_, out, {.keepOld = false, .mode = mode, .createFolders = false});
  // Dropping the cache makes the next read stat and parse the new file.
  cached_.reset();
  stamp_ = {};
}

void TIniProfile::WriteValue(std::string_view section, std::string_view key, std::string_view value) {
  const std::string v = FileValue(value);
  Modify([&](TIniDocument& doc) { doc.SetValue(section, key, v); });
}

void TIniProfile::DeleteKey(std::string_view section, std::string_view key) {
  Modify([&](TIniDocument& doc) { doc.DeleteKey(section, key); });
}
