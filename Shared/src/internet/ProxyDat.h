#pragma once
// The encrypted credential files ("proxy.dat" and the account service's file):
// a user name and a password, never in the settings file in plain text.
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "internet/ProgressHandler.h"

class TEncryptStreamProxy;

class EProxyDatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TProxyDat {
 public:
  TProxyDat();
  ~TProxyDat();
  TProxyDat(const TProxyDat&) = delete;
  TProxyDat& operator=(const TProxyDat&) = delete;

  // Throws EProxyDatError "Datei %s nicht gefunden" for a missing file, and the
  // protected-stream errors for a damaged one (the values are unchanged then).
  void LoadFromFile(const std::string& fileName);
  // Written atomically with mode 0600.
  void SaveToFile(const std::string& fileName);

  const std::string& UserName() const;
  const std::string& Password() const;
  void SetUserName(std::string_view value);
  void SetPassword(std::string_view value);

 private:
  std::unique_ptr<TEncryptStreamProxy> FStream;
};

struct TCredentials {
  std::string UserName;
  std::string Password;
};

// The file a setting names: the value itself, or the program folder followed by
// its file name when the folder part is blank or (reading) no such file exists /
// (writing) the folder does not exist. "" when the value names no file.
std::string CredentialFileForReading(const std::string& settingValue);
std::string CredentialFileForWriting(const std::string& settingValue);
// Missing file: both empty. Damaged file: both empty and a warning to `log`.
// Never throws.
TCredentials ReadCredentialFile(const std::string& settingValue, const TInternetLog& log = {});
// Throws on failure; the old file is then unchanged.
void WriteCredentialFile(const std::string& settingValue, const TCredentials& credentials);
