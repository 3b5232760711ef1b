// Stands in for systemd-timedated on a private session bus: owns its name,
// answers SetTime and prints each call as
// "SetTime <usec> <relative> <interactive> <auth-allowed>" on stdout.
// With "--fail" every call gets the error reply timedated gives while automatic
// synchronisation is on.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <cstdio>

class TFakeTimedate : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.timedate1")

 public:
  explicit TFakeTimedate(bool fail) : fail_(fail) {}

 public slots:
  void SetTime(qlonglong usec, bool relative, bool interactive) {
    std::printf("SetTime %lld %d %d %d\n", static_cast<long long>(usec), relative ? 1 : 0, interactive ? 1 : 0,
                message().isInteractiveAuthorizationAllowed() ? 1 : 0);
    std::fflush(stdout);
    if (fail_)
      sendErrorReply(QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"),
                     QStringLiteral("Automatic time synchronization is enabled"));
  }

 private:
  bool fail_;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool fail = argc > 1 && QByteArray(argv[1]) == "--fail";
  TFakeTimedate service(fail);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/timedate1"), &service, QDBusConnection::ExportAllSlots) ||
      !bus.registerService(QStringLiteral("org.freedesktop.timedate1"))) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "FakeTimedated.moc"
