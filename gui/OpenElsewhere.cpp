#include "OpenElsewhere.h"

#include "MainForm.h"
#include "Terminate.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QWidget>
#include <unistd.h>

namespace {

// Long enough for a program that is busy drawing; its handler only queues the paths.
constexpr int CALL_TIMEOUT_MS = 5000;

// The paths' type on the bus: aay.
void RegisterPathsType()
{
    qDBusRegisterMetaType<QByteArrayList>();
}

}  // namespace

bool HandToRunningProgram(const std::vector<std::string>& paths)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    RegisterPathsType();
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
    return bus.call(call, QDBus::Block, CALL_TIMEOUT_MS).type() == QDBusMessage::ReplyMessage;
}

TOpenService::TOpenService(Tm_MainForm& form) : Form(form) {}

TOpenService::~TOpenService()
{
    if (!Registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(OPEN_OBJECT));
    bus.unregisterService(QString::fromLatin1(OPEN_SERVICE));
}

bool TOpenService::Register()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    RegisterPathsType();
    if (!bus.registerObject(QString::fromLatin1(OPEN_OBJECT), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(QString::fromLatin1(OPEN_SERVICE))) {
        bus.unregisterObject(QString::fromLatin1(OPEN_OBJECT));
        return false;
    }
    Registered = true;
    return true;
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
    QWidget* front = QApplication::activeModalWidget();
    if (!front)
        front = &Form;
    front->show();
    front->raise();
    front->activateWindow();
}
