#pragma once
// The user's login at the account service for e-mail jobs: a stored login
// (encrypted in its credential file, never in the settings file in clear) and
// an in-memory one, and the login dialog when neither is there.
#include <functional>
#include <string>

enum class TLogInAction { ThisConnectionOnly = 0, UntilQuit = 1, Store = 2 };

// The login dialog; false when cancelled. `userName` comes in as the start value.
class ILogInDialog {
 public:
  virtual ~ILogInDialog() = default;
  virtual bool Ask(std::string& userName, std::string& password, TLogInAction& action) = 0;
};

struct TStoredLogIn {
  std::function<void(std::string& user, std::string& password)> read;
  // Throws when it cannot be written.
  std::function<void(const std::string& user, const std::string& password)> write;
};

class TTarnobyDotNETLogInInfo {
 public:
  TTarnobyDotNETLogInInfo(TStoredLogIn stored, ILogInDialog* dialog) : stored_(std::move(stored)), dialog_(dialog) {}
  virtual ~TTarnobyDotNETLogInInfo() = default;
  // The stored login, else the in-memory one, else the dialog's.
  virtual bool GetLogIn(std::string& userName, std::string& password);
  // Empties the in-memory and the stored login.
  virtual void ClearLogIn();

  const std::string& MemoryUserName() const { return userName_; }

 private:
  void WriteStored(const std::string& user, const std::string& password);

  TStoredLogIn stored_;
  ILogInDialog* dialog_;
  std::string userName_, password_;
};
