#pragma once
// One environment variable set while it lives; the value before comes back at its end.

#include <QByteArray>
#include <QtGlobal>

class TEnvironmentSetting {
public:
    TEnvironmentSetting(const char* name, const QByteArray& value) : Name(name), Before(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~TEnvironmentSetting() { qputenv(Name, Before); }
    TEnvironmentSetting(const TEnvironmentSetting&) = delete;
    TEnvironmentSetting& operator=(const TEnvironmentSetting&) = delete;

private:
    const char* const Name;
    const QByteArray Before;
};
