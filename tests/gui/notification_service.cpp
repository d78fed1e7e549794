// A notification server for tests: owns org.freedesktop.Notifications on the session bus
// and appends one JSON line per Notify call to RECORD. Prints "ready" on standard output
// once it owns the name (it waits in the queue while another server holds it). With
// --no-reply it records the calls and never answers them, as a hung server would.
//
//   notification-service [--no-reply] RECORD
//
// A line: {"app_name", "replaces_id", "app_icon", "summary", "body", "actions",
// "hints": {name: "SIGNATURE VALUE"}, "expire_timeout"}, e.g. "urgency": "y 2".

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>
#include <cstdio>

namespace {

// A hint's value with its D-Bus type: numbers as numbers (a byte is no character here).
QString TypedText(const QVariant& value)
{
    const QString signature = QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
    switch (value.metaType().id()) {
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return signature + ' ' + QString::number(value.toLongLong());
    case QMetaType::ULongLong:
        return signature + ' ' + QString::number(value.toULongLong());
    default:
        return signature + ' ' + value.toString();
    }
}

}  // namespace

class TNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    TNotificationServer(const QString& recordPath, bool reply) : Record(recordPath), Reply(reply) {}

    bool Open() { return Record.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered); }

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities() { return {QStringLiteral("body")}; }

    Q_SCRIPTABLE QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("Tovrane tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notification-service");
    }

    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                             const QString& body, const QStringList& actions, const QVariantMap& hints,
                             int expireTimeout)
    {
        QJsonObject typedHints;
        for (auto hint = hints.begin(); hint != hints.end(); ++hint)
            typedHints[hint.key()] = TypedText(hint.value());
        const QJsonObject call{
            {"app_name", appName},
            {"replaces_id", qint64(replacesId)},
            {"app_icon", appIcon},
            {"summary", summary},
            {"body", body},
            {"actions", QJsonArray::fromStringList(actions)},
            {"hints", typedHints},
            {"expire_timeout", expireTimeout},
        };
        // One write a line, so a reader never sees half of one.
        Record.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n');
        if (!Reply)
            setDelayedReply(true);  // and never sent
        return ++LastId;
    }

    Q_SCRIPTABLE void CloseNotification(uint) {}

private:
    QFile Record;
    bool Reply;
    uint LastId = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool reply = !arguments.removeOne(QStringLiteral("--no-reply"));
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: notification-service [--no-reply] RECORD\n");
        return 2;
    }
    TNotificationServer server(arguments.first(), reply);
    if (!server.Open()) {
        std::fprintf(stderr, "notification-service: cannot open %s\n", qPrintable(arguments.first()));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "notification-service: no session bus\n");
        return 1;
    }
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportScriptableSlots)) {
        std::fprintf(stderr, "notification-service: cannot register the object\n");
        return 1;
    }
    // In the queue for the name: a server that has just been ended may still hold it.
    const QString name = QStringLiteral("org.freedesktop.Notifications");
    bool ready = false;
    const auto sayReady = [&ready] {
        if (!ready) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        ready = true;
    };
    // Queued to this thread: the signal comes from Qt's D-Bus thread.
    QObject::connect(bus.interface(), &QDBusConnectionInterface::serviceRegistered, &app, [&](const QString& acquired) {
        if (acquired == name)
            sayReady();
    });
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned = bus.interface()->registerService(
        name, QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!owned.isValid()) {
        std::fprintf(stderr, "notification-service: cannot ask for %s: %s\n", qPrintable(name),
                     qPrintable(owned.error().message()));
        return 1;
    }
    if (owned.value() == QDBusConnectionInterface::ServiceRegistered)
        sayReady();
    return app.exec();
}

#include "notification_service.moc"
