#pragma once
// A named block of bytes shared by the programs of one user: a file-backed
// mapping in the instance folder. Text is stored as single-byte bytes; every
// access is checked against the block's size.
#include <cstdint>
#include <stdexcept>
#include <string>

class EMemoryMappedFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kMappingCreateError = "CreateFileMapping fehlgeschlagen";

class TMemoryMappedFile {
 public:
  // Creates the block or opens the one another process made. Throws
  // EMemoryMappedFileError(kMappingCreateError).
  TMemoryMappedFile(const std::string& name, int32_t size);
  virtual ~TMemoryMappedFile();
  TMemoryMappedFile(const TMemoryMappedFile&) = delete;
  TMemoryMappedFile& operator=(const TMemoryMappedFile&) = delete;

  // Writers throw EMemoryMappedFileError when the text does not fit (a plain
  // string takes size - 1 bytes at most, a sized one size - 5); the block is then
  // unchanged.
  virtual void WriteString(const std::string& text);
  // Up to the first zero byte or the end of the block.
  virtual std::string ReadString() const;
  virtual void WriteInteger(int32_t value);
  virtual int32_t ReadInteger() const;
  virtual void WriteSizedString(const std::string& text);
  // A stored length that is negative or larger than the block is cut to the block.
  virtual std::string ReadSizedString() const;

  const std::string& Name() const { return name_; }
  int32_t Size() const { return size_; }

 private:
  int fd_ = -1;
  unsigned char* view_ = nullptr;
  int32_t size_ = 0;
  std::string name_;
};
