#pragma once
// Whole-file reading and writing. A rewrite goes to a temporary file in the same
// folder and is renamed over the target, so a crash never leaves half a file.
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TWriteOptions {
  // Keep the previous version under the same name with the extension ".old"
  // (an older ".old" is replaced).
  bool keepOld = false;
  mode_t mode = 0644;
  // Create missing parent folders.
  bool createFolders = false;
  // Flush to the disk before the rename. Files that are checked when read (a
  // torn one fails its digest and counts as missing) may skip it.
  bool sync = true;
};

// Throws EFileError; on failure the target is unchanged and no temporary remains.
void WriteFileAtomic(const std::string& path, std::string_view data, const TWriteOptions& options = {});
// Throws EFileError when the file cannot be read or is larger than maxBytes.
std::string ReadWholeFile(const std::string& path, size_t maxBytes = size_t(1) << 30);
bool TryReadWholeFile(const std::string& path, std::string& out, size_t maxBytes = size_t(1) << 30);
// Writes all of `data` to an open descriptor, going on after signals; 0, or the
// errno of the failed write.
int WriteAllToFd(int fd, std::string_view data);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// True when the folder holds a regular file whose name ends in `extension`
// (case-insensitive) and is longer than it.
bool FolderHoldsFileWith(const std::string& folder, const std::string& extension);
// -1 when missing.
long long FileSize(const std::string& path);

// The full path of the running executable; tests and tools may set it.
std::string ProgramFilePath();
void SetProgramFilePath(const std::string& path);
// Folder of the executable with a trailing "/".
std::string ProgramFolder();
