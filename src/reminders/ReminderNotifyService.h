#pragma once
// Reminders by SMS (kind 3) and e-mail (kind 5) at the notification service.
// Each call runs on a worker behind the user interface's progress window, so
// the program stays responsive and the user can end the wait; the manager
// goes on with the result once it is back on the user-interface thread.
#include <functional>
#include <string>

#include "logging/Logging.h"
#include "reminders/ReminderManager.h"
#include "reminders/ReminderNotification.h"
#include "reminders/TarnobyLogIn.h"

struct TNotifyServiceConfig {
  std::string SmsServer, SmsAccount, SmsRegisterPage;
  std::string AddJob, RemoveJob, MailSender;
};

class INotifyServiceUi {
 public:
  virtual ~INotifyServiceUi() = default;
  virtual void Message(const std::string& text, bool error) = 0;
  // The SMS registration dialog; true for "&OK".
  virtual bool AskSmsRegistration() = 0;
  virtual void OpenPage(const std::string& address) = 0;
  // Runs `work` on a worker while a progress window with "&Abbrechen" is
  // shown; false when the user ended the wait (the work is cancelled then).
  virtual bool RunCall(const std::string& text, const std::function<void(const TCancelHook&)>& work) = 0;
};

struct TNotifyServiceDeps {
  // Read on every use; throws when unreadable.
  std::function<TNotifyServiceConfig()> config;
  std::function<std::string()> mobileNumber;
  std::function<TProxySettings()> proxy;
  TTarnobyDotNETLogInInfo* login = nullptr;
  INotifyServiceUi* ui = nullptr;
  std::function<void(const std::string&, TLogLevel)> log;
};

class TReminderNotifyService : public IReminderNotifyService {
 public:
  explicit TReminderNotifyService(TNotifyServiceDeps deps) : deps_(std::move(deps)) {}
  // SMS while the configuration names the gateway, e-mail while it names both job addresses.
  bool Offers(uint8_t kind) const override;
  bool RegisterSms(TOrvanoReminderNote& note, bool silent) override;
  bool AddMailJob(TOrvanoReminderNote& note, bool silent) override;
  bool DeleteMailJob(TOrvanoReminderNote& note) override;

  // The message of an SMS result (empty for 4, which shows the dialog).
  static std::string SmsResultText(TSMSResult result);

 private:
  bool Config(TNotifyServiceConfig& out) const;
  bool RunMailCall(const std::string& text, const std::function<bool(const TCancelHook&)>& call, bool& ok);
  void Log(const std::string& text, TLogLevel level) const;

  TNotifyServiceDeps deps_;
};
