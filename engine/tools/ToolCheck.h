#pragma once
// The start-up check that every tool lies in AppDir.

#include <string>

namespace tovrane {

// The running program's folder, ending in "/" (links resolved).
std::string ProgramAppDir();

// True when "Quorvil", "lame", "MP4Box", "neroAacEnc_SSE2" and "tovrane-verify" are executable
// regular files in appDir; otherwise false with message "缺少 \"<path>\"" (in the installed language) for
// the first one missing (message untouched on success).
bool CheckTools(const std::string& appDir, std::string& message);

}  // namespace tovrane
