#include "reminders/FormReminderUi.h"

#include <QPointer>

#include "core/FileUtils.h"
#include "platform/SoundPlayer.h"
#include "platform/notifications/DesktopNotifier.h"
#include "reminders/DialogReminderSetUp.h"
#include "reminders/FormReminderNotify.h"
#include "reminders/FormReminders.h"
#include "reminders/ReminderCalendar.h"
#include "shell/FormMessage.h"
#include "shell/OrvanoTVGuideApplication.h"
#include "shell/QtMainThreadDispatcher.h"
#include "shell/settings/IniFileMediaManager.h"

namespace {
void AppLog(const std::string& text, TLogLevel level) {
  if (OrvanoTVGuideApplicationExists()) OrvanoTVGuideApplication().Log(text, level);
}

class TReminderQtUi : public IReminderUi {
 public:
  void SetManager(TReminderManager* manager) { manager_ = manager; }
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
      if (!IniFileMediaManager().Reminder().DesktopNotification()) return;
    } catch (const std::exception& e) {
      AppLog(std::string("Erinnerung: ") + e.what(), llWarning);
      return;
    }
    if (!desktop_) desktop_ = std::make_unique<TDesktopNotifier>();
    std::function<void()> open;
    if (!note.ChannelId.empty()) {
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
      if (MessageDlg(p).checked) dialogs.SetShowNotifySuccessExportToOutlook(false);
    } catch (const std::exception& e) {
      AppLog(std::string("Erinnerung: ") + e.what(), llWarning);
    }
  }
  bool SetUpDialog(const std::string& title, const std::array<bool, kReminderKindCount>& enabled,
                   const std::function<bool(const TReminderChoice&)>& accept, TReminderChoice& choice) override {
    TdlgReminderSetUp dialog(title, enabled, accept);
    choice = StoredReminderChoice(enabled);
    return dialog.Execute(choice);
  }
  void ShowRemindersWindow() override {
    if (!manager_) return;
    if (!list_) {
      list_ = new TfrmReminders(*manager_);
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

 private:
  TReminderManager* manager_ = nullptr;
  std::unique_ptr<TfrmReminderNotify> notify_;
  std::unique_ptr<TDesktopNotifier> desktop_;
  QPointer<TfrmReminders> list_;
};

// Owns what the manager uses; the manager goes first.
class TReminderSubsystem : public IReminderManager {
 public:
  TReminderSubsystem(const std::string& file, std::function<void(const std::string&, TDateTime, TDateTime)> go)
      : sound_(CreateSoundPlayer([](const std::string& t) { AppLog(t, llWarning); })),
        calendar_(ProgramFolder() + "Termine") {
    TReminderManagerDeps d;
    d.dispatcher = &dispatcher_;
    d.ui = &ui_;
    d.sound = sound_.get();
    d.calendar = &calendar_;
    d.soundFile = [] {
      try {
        return IniFileMediaManager().Reminder().SoundFile();
      } catch (const std::exception&) {
        return std::string();
      }
    };
    d.log = AppLog;
    d.onOpenGuide = [go = std::move(go)](const std::string& channel, TDateTime day, TDateTime start) {
      AppLog("Erinnerung: zum TV-Programm " + channel + " " + FormatDate(day) + " " + FormatTime(start), llInfo);
      if (go) go(channel, day, start);
    };
    manager_ = std::make_unique<TReminderManager>(file, std::move(d));
    ui_.SetManager(manager_.get());
  }
  ~TReminderSubsystem() override {
    manager_.reset();
    ui_.SetManager(nullptr);
  }
  bool HasReminder(const std::string& aid, const std::string& channelId, TDateTime start) override {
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
  TQtMainThreadDispatcher dispatcher_;
  std::unique_ptr<ISoundPlayer> sound_;
  TReminderCalendar calendar_;
  TReminderQtUi ui_;
  std::unique_ptr<TReminderManager> manager_;
};
}  // namespace

std::unique_ptr<IReminderManager> CreateReminderSubsystem(
    const std::string& file, std::function<void(const std::string&, TDateTime, TDateTime)> goToTelecast) {
  return std::make_unique<TReminderSubsystem>(file, std::move(goToTelecast));
}
