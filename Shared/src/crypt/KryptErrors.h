#pragma once
// Errors of the protected and packed streams. Messages carry the class name in
// front where the callers' logs expect it.
#include <stdexcept>

class EKryptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The digest of a decrypted stream does not match: wrong pass phrase or damage.
class EKryptHashError : public EKryptError {
 public:
  using EKryptError::EKryptError;
};

// A cipher stream that cannot be one: "Invalid file format".
class ECipherError : public EKryptError {
 public:
  using EKryptError::EKryptError;
};

// Reading past the end of a stream, or a length that points there: "Stream read error".
class EStreamReadError : public std::runtime_error {
 public:
  EStreamReadError() : std::runtime_error("Stream read error") {}
};

// Corrupt or incomplete zlib data, or inflated data above the size cap.
class EZlibError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
