#pragma once
// Word to the desktop over the session bus: a notification when a batch ends, and the
// batch's progress on the dock or task bar. Main thread only. Nothing here waits for a
// reply; without a session bus nothing is sent.

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

// Sends one desktop notification: app name "Tovrane", icon "tovrane", the hints
// desktop-entry "tovrane", urgency 2 (critical) when failed and 1 (normal) otherwise, and
// category "transfer.error" or "transfer.complete". It replaces no earlier one, expires
// as the server likes, and has no actions. Whether a server answers, and what, is ignored.
void NotifyBatchEnd(const QString& summary, const QString& body, bool failed);

// The batch's progress on the launcher entry of tovrane.desktop (the Unity LauncherEntry
// signal that the Ubuntu dock and KDE Plasma's task manager show).
class TLauncherEntry {
public:
    TLauncherEntry();

    // Shows the bar at fraction (0 to 1). At most one signal every quarter second: a value
    // given sooner is held until the quarter second is over and then sent, and a newer
    // value replaces a held one, so the last value given always reaches the bus.
    void Progress(double fraction);
    // Hides the bar at once, with the last fraction given; a held value goes with it.
    void Finish();

private:
    void Send(bool visible);

    double Fraction = 0;
    QElapsedTimer SinceSent;  // invalid until the first signal
    QTimer Held;              // runs while a value waits for its turn
};
