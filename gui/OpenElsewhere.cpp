#include "OpenElsewhere.h"

#include "MainForm.h"
#include "files/Paths.h"
#include "tools/Terminate.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <unistd.h>

namespace {

// Long enough for a program that is busy drawing; its handler only queues the paths.
constexpr int CALL_TIMEOUT_MS = 5000;
// How long a start asks again an owner of the name that cannot answer yet, and how often.
constexpr qint64 RETRY_FOR_MS = 2000;
constexpr unsigned long RETRY_EVERY_MS = 100;

// The paths' type on the bus: aay.
void RegisterPathsType()
{
    qDBusRegisterMetaType<QByteArrayList>();
}

enum class THandOver { Taken, NotYet, Refused };

// Errors that say the call reached no handler (the owner has not exported its object, or
// has just let go of the name) or that the owner is ending: asked again, or the name taken.
// A call that timed out is not asked again: the owner may still take it.
bool AnswerMayCome(QDBusError::ErrorType error)
{
    switch (error) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::Failed:
        return true;
    default:
        return false;
    }
}

// The owner of the name takes the paths, or without paths raises its window.
THandOver HandToOwner(QDBusConnection& bus, const std::vector<std::string>& paths)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(OPEN_SERVICE), QString::fromLatin1(OPEN_OBJECT),
                                                       QString::fromLatin1(OPEN_INTERFACE),
                                                       paths.empty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    // No program is started for the call: then this start is the program.
    call.setAutoStartService(false);
    if (paths.empty()) {
        call << qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    } else {
        QByteArrayList bytes;
        for (const std::string& path : paths)
            bytes << QByteArray::fromStdString(path);
        call << QVariant::fromValue(bytes);
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, CALL_TIMEOUT_MS);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return THandOver::Taken;
    return AnswerMayCome(QDBusError(reply).type()) ? THandOver::NotYet : THandOver::Refused;
}

}  // namespace

TOpenService::TOpenService(Tm_MainForm& form) : Form(form) {}

TOpenService::~TOpenService()
{
    if (!Registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(OPEN_OBJECT));
    bus.unregisterService(QString::fromLatin1(OPEN_SERVICE));
}

TSessionStart TOpenService::Start(const std::vector<std::string>& paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return TSessionStart::Alone;
    RegisterPathsType();
    if (!bus.registerObject(QString::fromLatin1(OPEN_OBJECT), this, QDBusConnection::ExportScriptableSlots))
        return TSessionStart::Alone;
    QElapsedTimer asking;
    asking.start();
    for (;;) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> name = bus.interface()->registerService(
            QString::fromLatin1(OPEN_SERVICE), QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
        if (!name.isValid())
            break;
        if (name.value() == QDBusConnectionInterface::ServiceRegistered) {
            Registered = true;
            return TSessionStart::Serving;
        }
        const THandOver handOver = HandToOwner(bus, paths);
        if (handOver == THandOver::Taken) {
            bus.unregisterObject(QString::fromLatin1(OPEN_OBJECT));
            return TSessionStart::HandedOver;
        }
        if (handOver == THandOver::Refused || asking.elapsed() >= RETRY_FOR_MS)
            break;
        QThread::msleep(RETRY_EVERY_MS);
    }
    bus.unregisterObject(QString::fromLatin1(OPEN_OBJECT));
    return TSessionStart::Alone;
}

bool TOpenService::CallerAccepted()
{
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (!uid.isValid() || uid.value() != getuid()) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("only this user's programs may open files here"));
        return false;
    }
    if (tovrane::Terminating()) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("Tovrane is ending"));
        return false;
    }
    return true;
}

void TOpenService::Open(const QByteArrayList& paths)
{
    if (!CallerAccepted())
        return;
    std::vector<std::string> files;
    for (const QByteArray& path : paths) {
        // Cut at its NUL byte, as every system call would cut it, it names another file.
        if (!tovrane::FitsSystemCalls(path.toStdString())) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("paths must not be empty nor hold a NUL byte"));
            return;
        }
        if (!path.startsWith('/')) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("paths must be absolute"));
            return;
        }
        files.push_back(path.toStdString());
    }
    Form.OpenFiles(std::move(files));
}

void TOpenService::Activate(const QString& token)
{
    if (!CallerAccepted())
        return;
    // Qt's Wayland platform hands this token to the compositor with the next activation.
    if (!token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    Form.ShowAgain();
    if (QWidget* front = QApplication::activeModalWidget()) {
        front->show();
        front->raise();
        front->activateWindow();
    }
}
