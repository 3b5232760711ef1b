/*
 * Sets the clock through timedated's SetTime with an absolute UTC time in microseconds. Each call
 * opens its bus through Bus. SetTime blocks until the reply arrives or the timeout passes.
 * SetTimeLater sends the call without waiting; its watcher is a child of pending_, and the result
 * reaches `done` from the event loop.
 */
#include "platform/clocksetter/TimedatedClockSetter.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QVariant>

namespace {
constexpr int kAutomaticTimeoutMs = 10000;
// A password prompt may take the user a while.
constexpr int kInteractiveTimeoutMs = 120000;
}  // namespace

namespace {
// An empty address means the system bus; any other address is opened as a named connection.
QDBusConnection Bus(const std::string& address) {
  return address.empty() ? QDBusConnection::systemBus()
                         : QDBusConnection::connectToBus(QString::fromStdString(address),
                                                         QStringLiteral("quovix-clock-setter"));
}

QDBusMessage SetTimeCall(int64_t utcMicroseconds, bool interactive) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                                     QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
  // The arguments follow SetTime's signature: microseconds as a 64-bit integer, relative=false for
  // an absolute time, then the interactive flag.
  call << QVariant::fromValue<qlonglong>(utcMicroseconds) << QVariant(false) << QVariant(interactive);
  // Only when this is set may the service ask the user for authorisation, which is why the
  // interactive timeout is so much longer.
  call.setInteractiveAuthorizationAllowed(interactive);
  return call;
}
}  // namespace

TTimedatedClockSetter::~TTimedatedClockSetter() = default;

bool TTimedatedClockSetter::SetTime(int64_t utcMicroseconds, bool interactive, std::string& error) {
  QDBusConnection bus = Bus(busAddress_);
  if (!bus.isConnected()) {
    error = "D-Bus nicht erreichbar: " + bus.lastError().message().toStdString();
    return false;
  }
  const QDBusMessage reply =
      bus.call(SetTimeCall(utcMicroseconds, interactive), QDBus::Block, interactive ? kInteractiveTimeoutMs : kAutomaticTimeoutMs);
  // Any other message type, such as an error reply or no reply within the timeout, is a failure
  // reported by error name and message.
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  error = reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString();
  return false;
}

void TTimedatedClockSetter::SetTimeLater(int64_t utcMicroseconds,
                                         std::function<void(bool ok, const std::string& error)> done) {
  QDBusConnection bus = Bus(busAddress_);
  if (!bus.isConnected()) {
    // A missing bus is reported at once, from inside this call, rather than through the event
    // loop.
    done(false, "D-Bus nicht erreichbar: " + bus.lastError().message().toStdString());
    return;
  }
  // Because watchers and their connections hang off pending_, destroying the setter removes them,
  // and `done` is then never called.
  if (!pending_) pending_ = std::make_unique<QObject>();
  auto* watcher =
      new QDBusPendingCallWatcher(bus.asyncCall(SetTimeCall(utcMicroseconds, false), kAutomaticTimeoutMs), pending_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending_.get(),
                   [done = std::move(done)](QDBusPendingCallWatcher* w) {
                     const QDBusMessage reply = w->reply();
                     // deleteLater, since the watcher is still emitting its own signal at this
                     // point.
                     w->deleteLater();
                     if (reply.type() == QDBusMessage::ReplyMessage)
                       done(true, {});
                     else
                       done(false, reply.errorName().toStdString() + ": " + reply.errorMessage().toStdString());
                   });
}
