/*
 * Provides a fixed-size byte block shared between processes through a file in the instance folder,
 * mapped with MAP_SHARED so every process mapping the same name sees the same bytes. The
 * constructor opens the file, grows it if needed and maps it; the readers and writers then check
 * every access against size_. Integers take 4 bytes, little-endian. A sized string keeps its
 * length at offset 0, the text at offset 4 and a zero byte after it.
 */
#include "instance/MemoryMappedFile.h"

#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "instance/InstanceFolder.h"

TMemoryMappedFile::TMemoryMappedFile(const std::string& name, int32_t size) : size_(size), name_(name) {
  try {
    if (size <= 0) throw EMemoryMappedFileError(kMappingCreateError);
    struct stat st {};
    fd_ = OpenInstanceObjectFile(name, ".mmf", &st);
    if (fd_ < 0) throw EMemoryMappedFileError(kMappingCreateError);
    // Only grows: a block another process made larger stays intact for it.
    if (st.st_size < size && ::ftruncate(fd_, size) != 0) throw EMemoryMappedFileError(kMappingCreateError);
    void* view = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (view == MAP_FAILED) throw EMemoryMappedFileError(kMappingCreateError);
    view_ = static_cast<unsigned char*>(view);
  } catch (...) {
    if (fd_ >= 0) ::close(fd_);
    throw EMemoryMappedFileError(kMappingCreateError);
  }
}

TMemoryMappedFile::~TMemoryMappedFile() {
  if (view_ != nullptr) ::munmap(view_, static_cast<size_t>(size_));
  if (fd_ >= 0) ::close(fd_);
}

void TMemoryMappedFile::WriteString(const std::string& text) {
  // One byte is reserved for the terminator, so a 10-byte block takes at most 9 characters.
  if (text.size() + 1 > static_cast<size_t>(size_))
    throw EMemoryMappedFileError("TMemoryMappedFile.WriteString: text does not fit");
  std::memcpy(view_, text.data(), text.size());
  view_[text.size()] = 0;
}

std::string TMemoryMappedFile::ReadString() const {
  const void* end = std::memchr(view_, 0, static_cast<size_t>(size_));
  // Without a zero byte the whole block is returned.
  const size_t n = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - view_) : size_;
  return std::string(reinterpret_cast<const char*>(view_), n);
}

void TMemoryMappedFile::WriteInteger(int32_t value) {
  if (size_ < 4) throw EMemoryMappedFileError("TMemoryMappedFile.WriteInteger: block too small");
  const auto u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) view_[i] = static_cast<unsigned char>(u >> (8 * i));
}

int32_t TMemoryMappedFile::ReadInteger() const {
  if (size_ < 4) throw EMemoryMappedFileError("TMemoryMappedFile.ReadInteger: block too small");
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(view_[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

void TMemoryMappedFile::WriteSizedString(const std::string& text) {
  // Four bytes go to the length and one to the terminator, so a 10-byte block takes at most 5
  // characters. The size_ < 5 test keeps the unsigned subtraction from wrapping.
  if (size_ < 5 || text.size() > static_cast<size_t>(size_) - 5)
    throw EMemoryMappedFileError("TMemoryMappedFile.WriteSizedString: text does not fit");
  WriteInteger(static_cast<int32_t>(text.size()));
  std::memcpy(view_ + 4, text.data(), text.size());
  view_[4 + text.size()] = 0;
}

std::string TMemoryMappedFile::ReadSizedString() const {
  const int32_t length = ReadInteger();
  if (length <= 0) return {};
  const size_t room = static_cast<size_t>(size_) - 4;
  // The length is clipped to size_ - 4, and a zero byte before that point ends the text early.
  const size_t n = std::min(static_cast<size_t>(length), room);
  const void* zero = std::memchr(view_ + 4, 0, n);
  const size_t used = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - (view_ + 4)) : n;
  return std::string(reinterpret_cast<const char*>(view_ + 4), used);
}
