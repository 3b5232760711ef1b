/*
 * Shows desktop notifications over the freedesktop Notifications interface, either on the session
 * bus or on a private connection to a given address. The constructor subscribes to ActionInvoked
 * and NotificationClosed. Available looks for the service and whether it accepts body markup.
 * Notify sends asynchronously and, once the reply brings the notification's id, keeps the callback
 * in actions_. ActionInvoked runs that callback once and drops it, and NotificationClosed just
 * drops it.
 */
#include "platform/notifications/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>
#include <atomic>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kActionKey = QStringLiteral("default");
constexpr int kQueryTimeoutMs = 1000;
// How long the service shows a notification (-1: its own choice).
constexpr int kExpireTimeout = -1;

// Numbers the private connections, so that several notifiers, even ones built on different
// threads, each get a distinct connection name.
std::atomic<int> gConnections{0};
}  // namespace

TDesktopNotifier::TDesktopNotifier(std::string busAddress, QObject* parent) : QObject(parent) {
  if (busAddress.empty()) {
    // The destructor recognises this name and leaves the shared session bus connected.
    connectionName_ = QStringLiteral("qt_default_session_bus");
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(ActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
  } else {
    connectionName_ = QStringLiteral("quovix_notifications_%1").arg(++gConnections);
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), connectionName_);
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(ActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(uint, uint)));
  }
}

TDesktopNotifier::~TDesktopNotifier() {
  if (connectionName_ != QStringLiteral("qt_default_session_bus")) QDBusConnection::disconnectFromBus(connectionName_);
}

bool TDesktopNotifier::Available() {
  // Only a positive answer is cached. While the service is missing, every call repeats up to two
  // blocking queries of at most one second each.
  if (available_) return *available_;
  QDBusConnection bus(connectionName_);
  bool up = false;
  if (bus.isConnected() && bus.interface() != nullptr) {
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("NameHasOwner"));
    ask << kService;
    const QDBusMessage owner = bus.call(ask, QDBus::Block, kQueryTimeoutMs);
    up = owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty() &&
         owner.arguments().first().toBool();
  }
  if (up) {
    const QDBusMessage caps = bus.call(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")), QDBus::Block,
        kQueryTimeoutMs);
    // markup_ changes only when GetCapabilities answers; otherwise the earlier value stays.
    if (caps.type() == QDBusMessage::ReplyMessage && !caps.arguments().isEmpty())
      markup_ = caps.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
  }
  // A service that starts later is still found: only a yes is kept.
  if (up) available_ = true;
  return up;
}

std::string TDesktopNotifier::BodyText(const std::string& body, bool markup) {
  // Escapes byte by byte and only &, < and >. Example: "a<b & c" becomes "a&lt;b &amp; c". UTF-8
  // sequences pass through unchanged.
  if (!markup) return body;
  std::string out;
  for (char c : body) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

bool TDesktopNotifier::Notify(const std::string& summary, const std::string& body, const std::string& actionLabel,
                              std::function<void()> onAction) {
  if (!Available()) return false;
  QDBusConnection bus(connectionName_);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  QStringList actions;
  // The action is offered under the key "default" only when there is a callback to run.
  if (onAction) actions << kActionKey << QString::fromStdString(actionLabel);
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("quovix"));
  // In order: application name, replaces id 0 (a new notification), icon, summary, body, actions,
  // hints and the expiry time.
  call << QStringLiteral("Quovix") << uint(0) << QStringLiteral("quovix") << QString::fromStdString(summary)
       << QString::fromStdString(BodyText(body, markup_)) << actions << hints << int(kExpireTimeout);
  // The answer (the notification's id) comes back through the event loop.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, onAction = std::move(onAction)](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> reply = *w;
            if (!reply.isError() && onAction) actions_[reply.value()] = onAction;
            w->deleteLater();
          });
  // True means only that the call was sent, not that the service showed the notification.
  return true;
}

void TDesktopNotifier::ActionInvoked(uint id, const QString& key) {
  const auto it = actions_.find(id);
  if (it == actions_.end() || key != kActionKey) return;
  // The callback is copied and erased before it runs, so it runs at most once and may call Notify
  // without disturbing the map entry.
  const std::function<void()> action = it->second;
  actions_.erase(it);
  action();
}

// The close reason is ignored; once the notification is closed, its callback can no longer be
// invoked.
void TDesktopNotifier::NotificationClosed(uint id, uint) { actions_.erase(id); }
