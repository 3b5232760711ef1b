// Stands in for the desktop's notification service on a private session bus:
// owns org.freedesktop.Notifications, prints each Notify call as one line
// "Notify<TAB>app<TAB>summary<TAB>body<TAB>action keys and labels joined by |"
// and answers with ids from 1 on. "--markup" announces body markup; "--invoke"
// picks the first action of every notification at once, as a user would.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

class TFakeNotifications : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  TFakeNotifications(bool markup, bool invoke) : markup_(markup), invoke_(invoke) {}

 signals:
  void ActionInvoked(uint id, const QString& key);
  void NotificationClosed(uint id, uint reason);

 public slots:
  QStringList GetCapabilities() {
    QStringList caps{QStringLiteral("body"), QStringLiteral("actions")};
    if (markup_) caps << QStringLiteral("body-markup");
    return caps;
  }
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap&, int) {
    const uint id = ++last_;
    std::printf("Notify\t%s\t%s\t%s\t%s\n", app.toUtf8().constData(), summary.toUtf8().constData(),
                body.toUtf8().constData(), actions.join('|').toUtf8().constData());
    std::fflush(stdout);
    if (invoke_ && !actions.isEmpty()) {
      const QString key = actions.first();
      QTimer::singleShot(0, this, [this, id, key] {
        emit ActionInvoked(id, key);
        emit NotificationClosed(id, 2);
      });
    }
    return id;
  }
  void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

 private:
  bool markup_, invoke_;
  uint last_ = 0;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  TFakeNotifications service(args.contains(QStringLiteral("--markup")), args.contains(QStringLiteral("--invoke")));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::printf("failed\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return app.exec();
}

#include "FakeNotifications.moc"
