// The start-up check that every tool lies in AppDir.

#include <gtest/gtest.h>

#include <functional>

#include "tools/ToolCheck.h"
#include "fake_tools.h"
#include "test_support.h"

using namespace engine_test;

namespace {

// change breaks the freshly installed fake tools in one way; missing is the tool the message must
// name.
struct ToolCase {
    const char* name;
    std::function<void(const fs::path& app)> change;
    const char* missing;  // nullptr: the check passes
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

// FirstOfTwoNamed and QuorvilFirst each remove two tools but expect one name, so the check names
// MP4Box before neroAacEnc_SSE2 and Quorvil before lame. A folder, a file without execute
// permission, a name spelled in other case and a dangling link all count as missing. A link to an
// executable does not.
const ToolCase TOOLS[] = {
    {"AllPresent", [](const fs::path&) {}, nullptr},
    {"LameMissing", [](const fs::path& app) { fs::remove(app / "lame"); }, "lame"},
    {"FirstOfTwoNamed",
     [](const fs::path& app) {
         fs::remove(app / "neroAacEnc_SSE2");
         fs::remove(app / "MP4Box");
     },
     "MP4Box"},
    {"QuorvilFirst",
     [](const fs::path& app) {
         fs::remove(app / "Quorvil");
         fs::remove(app / "lame");
     },
     "Quorvil"},
    {"FolderCountsAsMissing",
     [](const fs::path& app) {
         fs::remove(app / "lame");
         fs::create_directory(app / "lame");
     },
     "lame"},
    {"NotExecutable", [](const fs::path& app) { fs::permissions(app / "MP4Box", fs::perms::owner_read); }, "MP4Box"},
    {"OtherSpelling",
     [](const fs::path& app) { fs::rename(app / "MP4Box", app / "MP4BOX"); },
     "MP4Box"},
    {"LinkToExecutable",
     [](const fs::path& app) {
         fs::rename(app / "lame", app / "real-lame");
         fs::create_symlink(app / "real-lame", app / "lame");
     },
     nullptr},
    {"DanglingLink",
     [](const fs::path& app) {
         fs::remove(app / "lame");
         fs::create_symlink(app / "gone", app / "lame");
     },
     "lame"},
};

class ToolCheckTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolCheckTest, NamesTheFirstMissingTool) {
    TempDir temp;
    fake_tools::Install(temp.path());
    GetParam().change(temp.path());
    const std::string appDir = temp.path().string() + "/";
    // A sentinel: on success the message must be left as it was.
    std::string message = "untouched";

    const bool present = tovrane::CheckTools(appDir, message);
    if (!GetParam().missing) {
        EXPECT_TRUE(present);
        EXPECT_EQ(message, "untouched");
    } else {
        EXPECT_FALSE(present);
        // appDir ends in '/', so the tool's name follows it directly in the message.
        EXPECT_EQ(message, "缺少 \"" + appDir + GetParam().missing + "\"");
    }
}

INSTANTIATE_TEST_SUITE_P(, ToolCheckTest, ::testing::ValuesIn(TOOLS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramAppDir, IsTheFolderOfThisProgram) {
    const std::string appDir = tovrane::ProgramAppDir();
    ASSERT_TRUE(appDir.ends_with("/"));
    // engine-tests is this test program's own file, so the folder must be the one it runs from.
    EXPECT_TRUE(fs::is_regular_file(appDir + "engine-tests"));
}

}  // namespace
