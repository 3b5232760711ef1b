#pragma once
// Notifications of the desktop (org.freedesktop.Notifications on the session
// bus): a summary, a plain-text body and one action. The action's call-back
// runs on the thread of this object when the user picks it.
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

class TDesktopNotifier : public QObject {
  Q_OBJECT

 public:
  // An empty address means the session bus.
  explicit TDesktopNotifier(std::string busAddress = {}, QObject* parent = nullptr);
  ~TDesktopNotifier() override;

  // Whether a notification service is running; once it was, it is taken to stay.
  bool Available();
  // Sends the notification; `onAction` runs when the user picks `actionLabel`.
  // False when no service takes it.
  bool Notify(const std::string& summary, const std::string& body, const std::string& actionLabel,
              std::function<void()> onAction);
  // Notifications sent and not yet closed.
  size_t Open() const { return actions_.size(); }

  // The body as the service shows it: escaped where the service reads markup.
  static std::string BodyText(const std::string& body, bool markup);

 private slots:
  void ActionInvoked(uint id, const QString& key);
  void NotificationClosed(uint id, uint reason);

 private:
  QString connectionName_;
  std::optional<bool> available_;
  bool markup_ = false;
  std::map<uint32_t, std::function<void()>> actions_;
};
