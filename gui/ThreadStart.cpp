#include "ThreadStart.h"

#include <QtGlobal>
#include <cstdio>

namespace {

// Qt reports a failed start only as a warning; its text carries the reason.
QtMessageHandler forwardTo = nullptr;
std::string* warningSeen = nullptr;

void CatchStartWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (warningSeen && message.contains(QLatin1String("QThread::start")))
        *warningSeen = message.toStdString();
    if (forwardTo)
        forwardTo(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// "QThread::start: Thread creation error (Resource temporarily unavailable)" -> the text in brackets.
std::string ReasonOf(const std::string& warning)
{
    const size_t open = warning.rfind('(');
    if (open == std::string::npos || !warning.ends_with(')'))
        return {};
    return warning.substr(open + 1, warning.size() - open - 2);
}

}  // namespace

bool StartThread(QThread& thread, std::string& reason)
{
    std::string warning;
    warningSeen = &warning;
    forwardTo = qInstallMessageHandler(CatchStartWarning);
    thread.start();
    qInstallMessageHandler(forwardTo);
    warningSeen = nullptr;
    // A thread that started is running, or has already finished.
    if (thread.isRunning() || thread.isFinished())
        return true;
    reason = ReasonOf(warning);
    return false;
}
