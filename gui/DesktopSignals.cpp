#include "DesktopSignals.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QVariantMap>

namespace {

constexpr int LauncherInterval = 250;  // ms: at most four signals a second

}  // namespace

void NotifyBatchEnd(const QString& summary, const QString& body, bool failed)
{
    // Qt connects to the session bus on the first use and keeps the answer, a bus or none.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("tovrane")},
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(failed ? 2 : 1)},
        {QStringLiteral("category"),
         failed ? QStringLiteral("transfer.error") : QStringLiteral("transfer.complete")},
    };
    notify << QStringLiteral("Tovrane") << 0u << QStringLiteral("tovrane") << summary << body << QStringList()
           << hints << -1;
    // Sent without waiting; the reply, an id or an error, is dropped when it comes.
    bus.asyncCall(notify);
}

TLauncherEntry::TLauncherEntry()
{
    // A precise timer never fires early, so two signals are never closer than the interval.
    Held.setTimerType(Qt::PreciseTimer);
    Held.setSingleShot(true);
    Held.callOnTimeout([this] { Send(true); });
}

void TLauncherEntry::Progress(double fraction)
{
    Fraction = fraction;
    if (Held.isActive())
        return;
    const qint64 since = SinceSent.isValid() ? SinceSent.elapsed() : LauncherInterval;
    if (since >= LauncherInterval)
        Send(true);
    else
        Held.start(int(LauncherInterval - since));
}

void TLauncherEntry::Finish()
{
    Held.stop();
    Send(false);
    // The next batch starts without a wait.
    SinceSent.invalidate();
}

void TLauncherEntry::Send(bool visible)
{
    SinceSent.start();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage update = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/tovrane"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    update << QStringLiteral("application://tovrane.desktop")
           << QVariantMap{{QStringLiteral("progress"), Fraction}, {QStringLiteral("progress-visible"), visible}};
    bus.send(update);
}
