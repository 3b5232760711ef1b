/*
 * Reads and writes the encrypted credential record through TProxyDat, which owns one
 * TEncryptStreamProxy in FStream and forwards its accessors to it. CredentialFileForReading and
 * CredentialFileForWriting turn a setting value into a concrete path. ReadCredentialFile and
 * WriteCredentialFile combine that path with a TProxyDat load or save.
 */
#include "internet/ProxyDat.h"

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "crypt/EncryptStream.h"

// Starts with an empty record, so the accessors can be used before any load.
TProxyDat::TProxyDat() : FStream(std::make_unique<TEncryptStreamProxy>()) {}

TProxyDat::~TProxyDat() = default;

void TProxyDat::LoadFromFile(const std::string& fileName) {
  if (!FileExists(fileName)) throw EProxyDatError("Datei " + fileName + " nicht gefunden");
  // Read into a fresh record so a damaged file leaves the current values alone.
  auto fresh = std::make_unique<TEncryptStreamProxy>();
  fresh->LoadFromFile(fileName);
  FStream = std::move(fresh);
}

void TProxyDat::SaveToFile(const std::string& fileName) { FStream->SaveToFile(fileName); }

const std::string& TProxyDat::UserName() const { return FStream->UserName(); }
const std::string& TProxyDat::Password() const { return FStream->Password(); }
void TProxyDat::SetUserName(std::string_view value) { FStream->SetUserName(value); }
void TProxyDat::SetPassword(std::string_view value) { FStream->SetPassword(value); }

namespace {
bool NamesNoFile(const std::string& value) { return Trim(ExtractFileName(value)).empty(); }
}  // namespace

std::string CredentialFileForReading(const std::string& settingValue) {
  if (NamesNoFile(settingValue)) return "";
  // A value without a folder, such as "proxy.dat", or a full path to a file that does not exist,
  // falls back to ProgramFolder() + "proxy.dat". That path may itself be missing, so callers still
  // have to check it.
  if (Trim(ExtractFilePath(settingValue)).empty() || !FileExists(settingValue))
    return ProgramFolder() + ExtractFileName(settingValue);
  return settingValue;
}

std::string CredentialFileForWriting(const std::string& settingValue) {
  if (NamesNoFile(settingValue)) return "";
  const std::string folder = ExtractFilePath(settingValue);
  // Writing falls back only when the folder is missing, so a new file can be created at a full
  // path whose folder already exists.
  if (Trim(folder).empty() || !DirectoryExists(folder)) return ProgramFolder() + ExtractFileName(settingValue);
  return settingValue;
}

TCredentials ReadCredentialFile(const std::string& settingValue, const TInternetLog& log) {
  TCredentials result;
  std::string file;
  try {
    file = CredentialFileForReading(settingValue);
    // A missing file returns empty credentials without logging anything; only exceptions are
    // reported.
    if (file.empty() || !FileExists(file)) return result;
    TProxyDat dat;
    dat.LoadFromFile(file);
    result.UserName = dat.UserName();
    result.Password = dat.Password();
  } catch (const std::exception& e) {
    // Resets anything assigned before the throw, so a failure never returns half-filled
    // credentials.
    result = {};
    if (log) {
      try {
        // The log call has its own try block so that a throwing log cannot break the never-throws
        // rule. Level 1 is a warning.
        log("TProxyDat.LoadFromFile: " + file + ": " + e.what() + "; Zugangsdaten bleiben leer", 1);
      } catch (...) {
      }
    }
  } catch (...) {
    result = {};
  }
  return result;
}

void WriteCredentialFile(const std::string& settingValue, const TCredentials& credentials) {
  const std::string file = CredentialFileForWriting(settingValue);
  // An empty name throws before any TProxyDat is built.
  if (file.empty()) throw EProxyDatError("TProxyDat.SaveToFile: no file name");
  TProxyDat dat;
  dat.SetUserName(credentials.UserName);
  dat.SetPassword(credentials.Password);
  dat.SaveToFile(file);
}
