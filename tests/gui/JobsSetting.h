#pragma once
// Files converted at once for the batches dropped while it lives (the main window reads
// TOVRANE_JOBS at each drop); the setting before it comes back at its end.

#include <QByteArray>
#include <QtGlobal>

class TJobsSetting {
public:
    explicit TJobsSetting(const char* jobs) : Before(qgetenv("TOVRANE_JOBS")) { qputenv("TOVRANE_JOBS", jobs); }
    ~TJobsSetting() { qputenv("TOVRANE_JOBS", Before); }
    TJobsSetting(const TJobsSetting&) = delete;
    TJobsSetting& operator=(const TJobsSetting&) = delete;

private:
    const QByteArray Before;
};
