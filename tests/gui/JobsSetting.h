#pragma once
// Files converted at once for the batches dropped while it lives (the main window reads
// TOVRANE_JOBS at each drop); the setting before it comes back at its end.

#include "EnvironmentSetting.h"

class TJobsSetting : public TEnvironmentSetting {
public:
    explicit TJobsSetting(const char* jobs) : TEnvironmentSetting("TOVRANE_JOBS", jobs) {}
};
