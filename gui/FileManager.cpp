/*
 * Asks the session bus's FileManager1 service to show a file. It falls back to opening the file's
 * folder with QDesktopServices when there is no bus or the call ends in an error. The call is
 * asynchronous: a watcher on the heap waits for the answer and then deletes itself.
 */
#include "FileManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.FileManager1");
const QString PATH = QStringLiteral("/org/freedesktop/FileManager1");
// The file manager may start on the call: it gets this long to answer.
constexpr int ANSWER_MS = 5000;

void OpenFolder(const QString& file)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
}

}  // namespace

void ShowInFileManager(const QString& file)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        OpenFolder(file);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, SERVICE, QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; the id is left empty.
    call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ANSWER_MS));
    // The file is captured by value, because ShowInFileManager has returned long before the answer
    // comes.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [file](QDBusPendingCallWatcher* finished) {
        if (finished->isError())
            OpenFolder(file);
        // The watcher is inside its own signal, so it is deleted later rather than at once.
        finished->deleteLater();
    });
}
