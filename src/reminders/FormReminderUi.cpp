/*
 * Connects the reminder manager to its Qt windows and to the services it depends on.
 * TReminderSubsystem owns a main-thread dispatcher, a sound player, the calendar, the login data,
 * the notify service and TReminderQtUi. It hands pointers to them to TReminderManager and forwards
 * its IReminderManager calls to that manager. TReminderQtUi shows the notification window, the
 * desktop notification, message boxes, the set-up dialog and the reminders list.
 * TNotifyServiceQtUi does the same for the notify service and the login. Several settings are read
 * from IniFileMediaManager when they are needed rather than once.
 */
#include "reminders/FormReminderUi.h"

#include <QPointer>

#include "core/FileUtils.h"
#include "core/StrUtils.h"
#include "internet/ProxyDat.h"
#include "platform/SoundPlayer.h"
#include "platform/notifications/DesktopNotifier.h"
#include "reminders/DialogReminderService.h"
#include "reminders/DialogReminderSetUp.h"
#include "reminders/FormReminderNotify.h"
#include "reminders/FormReminders.h"
#include "reminders/ReminderCalendar.h"
#include "reminders/ReminderNotifyService.h"
#include "shell/FormMessage.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/QtMainThreadDispatcher.h"
#include "shell/serviceconfig/OrvanoDat.h"
#include "shell/settings/IniFileMediaManager.h"
#include "shell/settings/OpenInBrowser.h"
#include "shell/settings/ProxySettingsFromIni.h"

namespace {
// Messages are dropped while no application object exists.
void AppLog(const std::string& text, TLogLevel level) {
  if (OrvanoTVGuideApplicationExists()) OrvanoTVGuideApplication().Log(text, level);
}

class TReminderQtUi : public IReminderUi {
 public:
  void SetManager(TReminderManager* manager) { manager_ = manager; }
  // list_ is a QPointer, so a list window that was already deleted on close leaves it null, and
  // the delete then does nothing.
  ~TReminderQtUi() override {
    delete list_;
    desktop_.reset();
    notify_.reset();
  }

  void ShowNotification(const TOrvanoReminderNote& note) override {
    if (!notify_)
      notify_ = std::make_unique<TfrmReminderNotify>([this](const TOrvanoReminderNote& n) {
        if (manager_) manager_->OpenGuide(n);
      });
    notify_->ShowReminder(note);
    ShowDesktopNotification(note);
  }
  // The desktop's notification as well, when the user wants it and a service runs.
  void ShowDesktopNotification(const TOrvanoReminderNote& note) {
    try {
      // Reading the setting can throw. The error is logged and only the desktop notification is
      // skipped; the program's own window has already been shown.
      if (!IniFileMediaManager().Reminder().DesktopNotification()) return;
    } catch (const std::exception& e) {
      AppLog(std::string("Erinnerung: ") + e.what(), llWarning);
      return;
    }
    if (!desktop_) desktop_ = std::make_unique<TDesktopNotifier>();
    std::function<void()> open;
    if (!note.ChannelId.empty()) {
      // The lambda keeps its own shared copy, because the desktop action can fire after the
      // caller's note is gone.
      std::shared_ptr<TOrvanoReminderNote> copy = note.Clone();
      open = [this, copy] {
        // The program's own window of the same reminder has done its job too.
        if (notify_ && notify_->Current() && notify_->Current()->Id == copy->Id) notify_->CloseCurrent();
        if (manager_) manager_->OpenGuide(*copy);
      };
    }
    desktop_->Notify(note.Caption, DesktopNotificationBody(note), "Zum TV-Programm", std::move(open));
  }
  void ShowMessage(const std::string& text, bool warning) override {
    TMessageParams p;
    p.text = text;
    p.type = warning ? TMsgDlgType::mtWarning : TMsgDlgType::mtInformation;
    MessageDlg(p);
  }
  TReminderAnswer Ask(const std::string& text, bool withCancel) override {
    TMessageParams p;
    p.text = text;
    p.type = TMsgDlgType::mtConfirmation;
    p.buttons = {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo};
    if (withCancel) p.buttons.push_back(TMsgDlgBtn::mbCancel);
    const int r = MessageDlg(p).result;
    if (r == mrYes) return TReminderAnswer::Yes;
    // Any other result counts as No when no Cancel button was offered, and as Cancel otherwise.
    if (r == mrNo || !withCancel) return TReminderAnswer::No;
    return TReminderAnswer::Cancel;
  }
  void CalendarSuccess(const std::string& text) override {
    try {
      auto& dialogs = IniFileMediaManager().MessageDialogs();
      // The key keeps its old name so existing settings files still work.
      if (!dialogs.ShowNotifySuccessExportToOutlook()) return;
      TMessageParams p;
      p.text = text;
      p.checkCaption = "Dieses Fenster nicht mehr anzeigen";
      // Ticking the box turns the message off by writing the setting.
      if (MessageDlg(p).checked) dialogs.SetShowNotifySuccessExportToOutlook(false);
    } catch (const std::exception& e) {
      AppLog(std::string("Erinnerung: ") + e.what(), llWarning);
    }
  }
  bool SetUpDialog(const std::string& title, const std::array<bool, kReminderKindCount>& enabled,
                   const std::function<bool(const TReminderChoice&)>& accept, TReminderChoice& choice) override {
    TdlgReminderSetUp dialog(title, enabled, accept);
    // The stored choice is the start value. Execute puts it into the boxes and overwrites it with
    // the user's pick only on confirm.
    choice = StoredReminderChoice(enabled);
    return dialog.Execute(choice);
  }
  void ShowRemindersWindow() override {
    if (!manager_) return;
    if (!list_) {
      list_ = new TfrmReminders(*manager_);
      // With delete-on-close, the QPointer turns null once the window is closed. The next call
      // then builds a fresh window, and RemindersWindowOpen reports false until then.
      list_->setAttribute(Qt::WA_DeleteOnClose);
      list_->CentreOnScreen();
    }
    list_->show();
    list_->raise();
    list_->activateWindow();
  }
  bool RemindersWindowOpen() const override { return list_ != nullptr; }
  void RemoveRow(int32_t id) override {
    if (list_) list_->RemoveRow(id);
  }
  void ListChanged() override {
    if (list_) list_->Refresh();
  }

 private:
  TReminderManager* manager_ = nullptr;
  std::unique_ptr<TfrmReminderNotify> notify_;
  std::unique_ptr<TDesktopNotifier> desktop_;
  QPointer<TfrmReminders> list_;
};

// The notification service's dialogs, and the account login's.
class TNotifyServiceQtUi : public INotifyServiceUi, public ILogInDialog {
 public:
  void Message(const std::string& text, bool error) override {
    TMessageParams p;
    p.text = text;
    p.type = error ? TMsgDlgType::mtError : TMsgDlgType::mtInformation;
    MessageDlg(p);
  }
  bool AskSmsRegistration() override { return AskForSMSRegister(); }
  void OpenPage(const std::string& address) override { OpenInBrowser(address); }
  bool RunCall(const std::string& text, const std::function<void(const TCancelHook&)>& work) override {
    TfrmReminderServiceProgress progress(text);
    // The progress window lives only for this call; its Execute returns false when the user
    // cancelled.
    return progress.Execute(work);
  }
  bool Ask(std::string& userName, std::string& password, TLogInAction& action) override {
    std::string signUp;
    try {
      std::unique_ptr<TOrvanoDat> dat;
      // If loading the configuration throws, the login dialog opens without a sign-up link.
      LoadServiceConfiguration(dat);
      signUp = Trim(dat->TarnobyDotNET().LinkCreateNewAccount);
    } catch (const std::exception&) {
      // No sign-up link then.
    }
    TfrmOrvanoMediaTarnobyDotNetLogInData dialog(signUp);
    return dialog.Execute(userName, password, action);
  }
};

std::string LogInFileSetting() {
  // Without a settings manager, the file name is empty.
  return IniFileMediaManagerExists() ? IniFileMediaManager().TarnobyDotNET().TarnobyDotNetDat() : std::string();
}

// Owns what the manager uses; the manager goes first.
class TReminderSubsystem : public IReminderManager {
 public:
  // Members are built in declaration order, which the initializer list follows. serviceUi_ exists
  // before login_ takes its address, and both exist before ServiceDeps hands their addresses to
  // service_.
  TReminderSubsystem(const std::string& file, std::function<void(const std::string&, TDateTime, TDateTime)> go)
      : sound_(CreateSoundPlayer([](const std::string& t) { AppLog(t, llWarning); })),
        calendar_(ProgramFolder() + "Termine"),
        login_(TStoredLogIn{[](std::string& user, std::string& password) {
                              // Each call reads the credential file named in the settings at that
                              // moment; the store lambda below writes it the same way.
                              const TCredentials c = ReadCredentialFile(LogInFileSetting());
                              user = c.UserName;
                              password = c.Password;
                            },
                            [](const std::string& user, const std::string& password) {
                              WriteCredentialFile(LogInFileSetting(), TCredentials{user, password});
                            }},
               &serviceUi_),
        service_(ServiceDeps()) {
    TReminderManagerDeps d;
    d.service = &service_;
    d.dispatcher = &dispatcher_;
    d.ui = &ui_;
    d.sound = sound_.get();
    d.calendar = &calendar_;
    d.soundFile = [] {
      try {
        // The sound file is looked up on each use, so a changed setting takes effect at once; a
        // settings error gives an empty name.
        return IniFileMediaManager().Reminder().SoundFile();
      } catch (const std::exception&) {
        return std::string();
      }
    };
    d.log = AppLog;
    d.onOpenGuide = [go = std::move(go)](const std::string& channel, TDateTime day, TDateTime start) {
      // Every go-to-telecast request is logged before the caller's function, if any, runs.
      AppLog("Erinnerung: zum TV-Programm " + channel + " " + FormatDate(day) + " " + FormatTime(start), llInfo);
      if (go) go(channel, day, start);
    };
    manager_ = std::make_unique<TReminderManager>(file, std::move(d));
    // Until this point ui_ has no manager, so its callbacks do nothing.
    ui_.SetManager(manager_.get());
  }
  ~TReminderSubsystem() override {
    // The manager is destroyed before the objects it points to. The UI is then detached, so a
    // later notification action cannot reach the deleted manager.
    manager_.reset();
    ui_.SetManager(nullptr);
  }
  bool HasReminder(const std::string& aid, const std::string& channelId, TDateTime start) override {
    // This and the following overrides forward unchanged to the manager.
    return manager_->HasReminder(aid, channelId, start);
  }
  int32_t IdOfTelecast(const std::string& aid, const std::string& channelId, TDateTime start) override {
    return manager_->IdOfTelecast(aid, channelId, start);
  }
  bool SetUpReminder(const TTeleCasting& telecast, TDateTime day) override {
    return manager_->SetUpReminder(telecast, day);
  }
  bool SetUpReminders(const std::vector<const TTeleCasting*>& telecasts, const std::vector<TDateTime>& days) override {
    return manager_->SetUpReminders(telecasts, days);
  }
  TOrvanoReminderNote* Add(std::unique_ptr<TOrvanoReminderNote> note, bool silent) override {
    return manager_->Add(std::move(note), silent);
  }
  void DeleteByIds(const std::vector<int32_t>& ids) override { manager_->DeleteByIds(ids); }
  void ShowWindow() override { manager_->ShowWindow(); }
  uint64_t ChangeCount() const override { return manager_->ChangeCount(); }

 private:
  TNotifyServiceDeps ServiceDeps() {
    TNotifyServiceDeps d;
    // The service configuration is loaded again on each call; every field except the SMS account
    // is trimmed.
    d.config = [] {
      std::unique_ptr<TOrvanoDat> dat;
      LoadServiceConfiguration(dat);
      TNotifyServiceConfig c;
      c.SmsServer = Trim(dat->SMS().Server);
      c.SmsAccount = dat->SMS().Account;
      c.SmsRegisterPage = Trim(dat->SMS().URLRegister);
      c.AddJob = Trim(dat->EmailNotification().AddJob);
      c.RemoveJob = Trim(dat->EmailNotification().RemoveJob);
      c.MailSender = Trim(dat->EmailNotification().SenderTVGuideNotification);
      return c;
    };
    // The number is empty and the proxy settings are default-constructed when no settings manager
    // exists.
    d.mobileNumber = [] { return IniFileMediaManagerExists() ? IniFileMediaManager().Reminder().SmsNumber() : ""; };
    d.proxy = [] {
      return IniFileMediaManagerExists() ? ProxySettingsFromIni(IniFileMediaManager().Proxy()) : TProxySettings();
    };
    d.login = &login_;
    d.ui = &serviceUi_;
    d.log = AppLog;
    return d;
  }

  TQtMainThreadDispatcher dispatcher_;
  std::unique_ptr<ISoundPlayer> sound_;
  TReminderCalendar calendar_;
  TNotifyServiceQtUi serviceUi_;
  TTarnobyDotNETLogInInfo login_;
  TReminderNotifyService service_;
  TReminderQtUi ui_;
  std::unique_ptr<TReminderManager> manager_;
};
}  // namespace

std::unique_ptr<IReminderManager> CreateReminderSubsystem(
    const std::string& file, std::function<void(const std::string&, TDateTime, TDateTime)> goToTelecast) {
  return std::make_unique<TReminderSubsystem>(file, std::move(goToTelecast));
}
