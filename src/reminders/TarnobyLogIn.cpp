/*
 * Supplies the account login for e-mail jobs. It tries the stored pair, then the in-memory pair,
 * then the dialog, and applies the dialog's choice of how long the pair is kept.
 */
#include "reminders/TarnobyLogIn.h"

#include "core/StrUtils.h"

bool TTarnobyDotNETLogInInfo::GetLogIn(std::string& userName, std::string& password) {
  std::string user, pass;
  if (stored_.read) stored_.read(user, pass);
  // A pair counts only when both of its parts are non-blank; a stored user without a password
  // falls through to the next source.
  if (!Trim(user).empty() && !Trim(pass).empty()) {
    userName = user;
    password = pass;
    return true;
  }
  if (!Trim(userName_).empty() && !Trim(password_).empty()) {
    userName = userName_;
    password = password_;
    return true;
  }
  if (dialog_ == nullptr) return false;
  user = userName_;
  pass.clear();
  TLogInAction action = TLogInAction::ThisConnectionOnly;
  if (!dialog_->Ask(user, pass, action) || Trim(user).empty() || Trim(pass).empty()) return false;
  // ThisConnectionOnly and UntilQuit both erase the stored pair. Store writes the new pair but
  // leaves the in-memory pair as it was.
  switch (action) {
    case TLogInAction::ThisConnectionOnly:
      userName_.clear();
      password_.clear();
      WriteStored({}, {});
      break;
    case TLogInAction::UntilQuit:
      userName_ = user;
      password_ = pass;
      WriteStored({}, {});
      break;
    case TLogInAction::Store:
      WriteStored(user, pass);
      break;
  }
  userName = user;
  password = pass;
  return true;
}

void TTarnobyDotNETLogInInfo::ClearLogIn() {
  userName_.clear();
  password_.clear();
  WriteStored({}, {});
}

void TTarnobyDotNETLogInInfo::WriteStored(const std::string& user, const std::string& password) {
  if (!stored_.write) return;
  try {
    stored_.write(user, password);
  } catch (const std::exception&) {
    // The pair still serves this request; only keeping it failed.
  }
}
