/*
 * Finds the running executable's folder and checks that each listed tool there is an executable
 * regular file, reporting the first one that is not.
 */
#include "tools/ToolCheck.h"

#include "texts/Translate.h"

#include <QtGlobal>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "job/Commands.h"

namespace tovrane {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to an executable regular file passes; access checks execute
    // permission for the real user.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string ProgramAppDir() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
    // When /proc/self/exe cannot be resolved, the current folder is used.
    if (error) return "./";
    const std::string folder = program.parent_path().string();
    return folder.ends_with('/') ? folder : folder + "/";
}

bool CheckTools(const std::string& appDir, std::string& message) {
    for (const char* name : TOOL_NAMES) {
        const std::string path = appDir + name;
        if (!IsExecutableFile(path)) {
            message = Filled(Translated("ToolCheck", QT_TRANSLATE_NOOP("ToolCheck", "缺少 \"%1\"")), {path});
            return false;
        }
    }
    return true;
}

}  // namespace tovrane
