#include "platform/clocksetter/TimedatedClockSetter.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QVariant>

namespace {
constexpr int kAutomaticTimeoutMs = 10000;
// A password prompt may take the user a while.
constexpr int kInteractiveTimeoutMs = 120000;
}  // namespace

bool TTimedatedClockSetter::SetTime(int64_t utcMicroseconds, bool interactive, std::string& error) {
  QDBusConnection bus = busAddress_.empty()
                            ? QDBusConnection::systemBus()
                            : QDBusConnection::connectToBus(QString::fromStdString(busAddress_),
                                                            QStringLiteral("quovix-clock-setter"));
  if (!bus.isConnected()) {
    error = "D-Bus nicht erreichbar: " + bus.lastError().message().toStdString();
    return false;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                                     QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
  call << QVariant::fromValue<qlonglong>(utcMicroseconds) << QVariant(false) << QVariant(interactive);
  call.setInteractiveAuthorizationAllowed(interactive);
  const QDBusMessage reply = bus.call(call, QDBus::Block, interactive ? kInteractiveTimeoutMs : kAutomaticTimeoutMs);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  error = reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString();
  return false;
}
