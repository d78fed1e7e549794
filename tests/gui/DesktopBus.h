#pragma once
// What a program says on the session bus, as a test sees it (the test runs on a private
// bus of its own, from dbus-run-session): a notification server that records every Notify
// call, and dbus-monitor watching the launcher entry's Update signal.
//
//     TNotificationService service;        // owns org.freedesktop.Notifications
//     QVERIFY2(service.Start(), qPrintable(service.Error));
//     ... the program notifies ...
//     QVERIFY(service.WaitForCalls(1));
//     QCOMPARE(service.Calls()[0].Hints["urgency"], "y 2");
//
//     TLauncherMonitor monitor;
//     QVERIFY2(monitor.Start(), qPrintable(monitor.Error));
//     ... the program emits ...
//     QVERIFY(monitor.WaitFor([](const QList<TLauncherSignal>& s) { return !s.isEmpty(); }));
//
// The waits run the event loop and give up after a generous deadline.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>

#include "run_process.h"
#include "whole_file.h"

#ifndef NOTIFICATION_SERVICE
#error "link the desktop-bus target: it names the notification-service program"
#endif

constexpr int DesktopBusDeadline = 20000;  // ms

// One Notify call as the server got it.
struct TNotifyCall {
    QString AppName;
    qint64 ReplacesId = 0;
    QString AppIcon;
    QString Summary;
    QString Body;
    QStringList Actions;
    QMap<QString, QString> Hints;  // name -> "SIGNATURE VALUE": "y 2", "s tovrane"
    int ExpireTimeout = 0;
};

class TNotificationService {
public:
    // With reply false the server takes every call and never answers it.
    explicit TNotificationService(bool reply = true) : Reply(reply) {}
    TNotificationService(const TNotificationService&) = delete;
    TNotificationService& operator=(const TNotificationService&) = delete;

    // Starts the server and waits until it owns the name; false with Error set otherwise.
    bool Start()
    {
        RecordPath = Dir.filePath(QStringLiteral("notify.jsonl")).toStdString();
        std::vector<std::string> argv = {NOTIFICATION_SERVICE};
        if (!Reply)
            argv.push_back("--no-reply");
        argv.push_back(RecordPath);
        Process = std::make_unique<testproc::Background>(argv);
        if (!Process->wait_for_out("ready\n", std::chrono::milliseconds(DesktopBusDeadline))) {
            Error = QStringLiteral("the notification service did not start (is there a session bus?)");
            return false;
        }
        return true;
    }

    // The calls recorded so far, in order.
    QList<TNotifyCall> Calls() const
    {
        const std::optional<std::string> record = testfile::read_file(RecordPath);
        if (!record)
            return {};
        QList<TNotifyCall> calls;
        // Whole lines only: the server writes each in one piece.
        for (const QByteArray& line : QByteArray::fromStdString(*record).split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.isEmpty())
                continue;
            TNotifyCall call;
            call.AppName = object["app_name"].toString();
            call.ReplacesId = object["replaces_id"].toInteger();
            call.AppIcon = object["app_icon"].toString();
            call.Summary = object["summary"].toString();
            call.Body = object["body"].toString();
            for (const QJsonValue& action : object["actions"].toArray())
                call.Actions << action.toString();
            const QJsonObject hints = object["hints"].toObject();
            for (auto hint = hints.begin(); hint != hints.end(); ++hint)
                call.Hints[hint.key()] = hint.value().toString();
            call.ExpireTimeout = object["expire_timeout"].toInt();
            calls << call;
        }
        return calls;
    }

    // Waits until at least count calls are recorded.
    bool WaitForCalls(qsizetype count) const
    {
        return QTest::qWaitFor([&] { return Calls().size() >= count; }, DesktopBusDeadline);
    }

    QString Error;

private:
    bool Reply;
    QTemporaryDir Dir;
    std::string RecordPath;
    std::unique_ptr<testproc::Background> Process;
};

// One com.canonical.Unity.LauncherEntry.Update signal as dbus-monitor showed it.
struct TLauncherSignal {
    QString Path;
    QString Interface;
    QString Member;
    QString AppUri;
    QMap<QString, QString> Properties;  // name -> "TYPE VALUE": "double 0.5", "boolean true"
};

class TLauncherMonitor {
public:
    TLauncherMonitor() = default;
    TLauncherMonitor(const TLauncherMonitor&) = delete;
    TLauncherMonitor& operator=(const TLauncherMonitor&) = delete;

    // Starts dbus-monitor and waits until it watches; false with Error set otherwise.
    bool Start()
    {
        Process = std::make_unique<testproc::Background>(std::vector<std::string>{
            "dbus-monitor", "--session", "type='signal',interface='com.canonical.Unity.LauncherEntry',member='Update'"});
        // Once it is a monitor, the bus takes its own name away: from then on it sees everything.
        if (!Process->wait_for_out("member=NameLost", std::chrono::milliseconds(DesktopBusDeadline))) {
            Error = QStringLiteral("dbus-monitor did not start (is there a session bus?)");
            return false;
        }
        return true;
    }

    // The signals seen so far, in order; one still being written is left for later.
    QList<TLauncherSignal> Signals()
    {
        QList<TLauncherSignal> seen;
        if (!Process)
            return seen;
        static const QRegularExpression header(QStringLiteral("^signal .* path=([^;]*); interface=([^;]*); member=(\\S+)$"));
        static const QRegularExpression text(QStringLiteral("^\\s+string \"(.*)\"$"));
        static const QRegularExpression variant(QStringLiteral("^\\s+variant\\s+(\\S+) (.*)$"));
        const QStringList lines = QString::fromStdString(Process->out()).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch start = header.match(lines[i]);
            if (!start.hasMatch() || start.captured(3) != QStringLiteral("Update"))
                continue;
            TLauncherSignal signal{start.captured(1), start.captured(2), start.captured(3), {}, {}};
            QString key;
            bool complete = false;
            // The body: the app URI, then the dictionary, closed by "   ]".
            qsizetype body = i + 1;
            for (; body < lines.size() && lines[body].startsWith(' '); ++body) {
                if (lines[body] == QStringLiteral("   ]")) {
                    complete = true;
                    break;
                }
                if (const auto match = text.match(lines[body]); match.hasMatch()) {
                    if (signal.AppUri.isNull())
                        signal.AppUri = match.captured(1);
                    else
                        key = match.captured(1);
                } else if (const auto match = variant.match(lines[body]); match.hasMatch()) {
                    signal.Properties[key] = match.captured(1) + ' ' + match.captured(2);
                }
            }
            i = body - (complete ? 0 : 1);
            if (complete)
                seen << signal;
        }
        return seen;
    }

    // Waits until done says yes to the signals seen.
    bool WaitFor(const std::function<bool(const QList<TLauncherSignal>&)>& done)
    {
        return QTest::qWaitFor([&] { return done(Signals()); }, DesktopBusDeadline);
    }

    QString Error;

private:
    std::unique_ptr<testproc::Background> Process;
};
