// RunAndWait: starting, the argument vector, the wait slices and giving up.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>

#include "tools/RunAndWait.h"
#include "tools/Terminate.h"
#include "test_support.h"

using namespace engine_test;
using Clock = std::chrono::steady_clock;
using Kind = tovrane::TToolEnd::TKind;

namespace {

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// waits.
double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The "sh" after the script fills $0, so the extra strings arrive in the script as $1, $2 and so
// on; the result is RunAndWait's own true or false.
bool RunShell(const std::string& script, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {"-c", script, "sh"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return tovrane::RunAndWait("/bin/sh", arguments);
}

// Each path fails to start for its own reason: it does not exist, it has no execute permission, it
// is executable but has no "#!" line, or it is a folder. Each must give false without waiting out
// a slice.
TEST(RunAndWait, ProgramsThatCannotStartGiveFalseAtOnce) {
    TempDir temp;
    write_file(temp.path() / "not-executable", "#!/bin/sh\n");
    write_file(temp.path() / "no-interpreter-line", "true\n");
    fs::permissions(temp.path() / "no-interpreter-line", fs::perms::owner_all);
    fs::create_directory(temp.path() / "folder");
    for (const char* name : {"missing", "not-executable", "no-interpreter-line", "folder"}) {
        const auto start = Clock::now();
        EXPECT_FALSE(tovrane::RunAndWait((temp.path() / name).string(), {})) << name;
        EXPECT_LT(SecondsSince(start), 0.5) << name;
    }
}

// For Exited the code is the exit status; for Signalled it is the number of the signal that ended
// the shell, even after output was written.
TEST(RunAndWait, TellsHowTheProgramEnded) {
    const struct {
        const char* script;
        Kind kind;
        int code;
    } CASES[] = {
        {"exit 0", Kind::Exited, 0},
        {"exit 3", Kind::Exited, 3},
        {"echo partial > /dev/null; kill -KILL $$", Kind::Signalled, SIGKILL},
        {"kill -SEGV $$", Kind::Signalled, SIGSEGV},
    };
    for (const auto& c : CASES) {
        tovrane::TToolEnd end;
        EXPECT_TRUE(tovrane::RunAndWait("/bin/sh", {"-c", c.script}, end)) << c.script;
        EXPECT_EQ(end.Kind, c.kind) << c.script;
        EXPECT_EQ(end.Code, c.code) << c.script;
    }
}

TEST(RunAndWait, QuickChildReturnsWithinOneSliceAndIsReaped) {
    const auto start = Clock::now();
    EXPECT_TRUE(tovrane::RunAndWait("/bin/true", {}));
    // 0.1 s is the slice length the bound takes, and 0.4 s more is allowed for a loaded machine.
    EXPECT_LT(SecondsSince(start), 0.1 + 0.4);  // one slice, plus room for a busy machine
    // waitpid with -1 fails with ECHILD only when this process has no child left, so the child was
    // already reaped.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(RunAndWait, WaitsForTheChildToEnd) {
    TempDir temp;
    const auto start = Clock::now();
    EXPECT_TRUE(RunShell("sleep 0.3; echo done > \"$1\"", {(temp.path() / "done").string()}));
    // The lower bound shows the call did not return before the script's sleep ended, and the
    // file's contents show the script ran to its end.
    EXPECT_GE(SecondsSince(start), 0.3);
    EXPECT_EQ(read_file(temp.path() / "done"), "done\n");
}

TEST(RunAndWait, ArgumentsArriveAsGivenWithNullStdioInTheCurrentFolder) {
    TempDir temp;
    const fs::path out = temp.path() / "out";
    const std::vector<std::string> odd = {"a b", "\"q\" 'x'", "-fps", "$HOME;`id`", "视频", ""};
    std::vector<std::string> extra = {out.string()};
    extra.insert(extra.end(), odd.begin(), odd.end());
    // The script writes the targets of fds 0 to 2, then each argument in brackets, then its
    // working folder, so quotes, spaces, "$" and backquotes, non-ASCII text and the empty string
    // can be checked byte for byte.
    ASSERT_TRUE(RunShell(
        "f=$1; shift; fds=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$fds\" > \"$f\";"
        " for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> \"$f\"; pwd >> \"$f\"",
        extra));

    std::string expected = "/dev/null\n/dev/null\n/dev/null\n";
    for (const auto& argument : odd) expected += "[" + argument + "]\n";
    expected += fs::current_path().string() + "\n";
    EXPECT_EQ(read_file(out), expected);
}

class RunAndWaitTerminate : public ::testing::Test {
protected:
    // Clears the terminate request so that a flag set by one test cannot end the waits of a later
    // one.
    void TearDown() override { tovrane::ClearTerminate(); }
};

TEST_F(RunAndWaitTerminate, EndsTheWaitWithinASliceAndLeavesTheChildRunning) {
    TempDir temp;
    const fs::path pidFile = temp.path() / "pid";
    // The flag is set by an event of this thread, so this also shows that
    // the thread's events are handled between the slices.
    Clock::time_point requested;
    // The timer fires only if RunAndWait handles this thread's events during its wait; the lambda
    // records when the request was made.
    QTimer::singleShot(300, [&requested] {
        requested = Clock::now();
        tovrane::RequestTerminate();
    });
    const auto start = Clock::now();
    EXPECT_TRUE(RunShell("echo $$ > \"$1\"; exec sleep 20", {pidFile.string()}));
    const double waited = SecondsSince(start);

    // A default time point means the lambda never ran.
    ASSERT_NE(requested, Clock::time_point{}) << "the timer event was not handled";
    EXPECT_LT(SecondsSince(requested), 0.1 + 0.4);
    EXPECT_LT(waited, 5.0);
    // The shell execs sleep, so the pid it wrote is the sleep itself; kill with signal 0 only
    // checks that it still exists, and it is then killed and reaped here.
    const pid_t child = std::stoi(read_file(pidFile).value_or(""));
    EXPECT_EQ(kill(child, 0), 0) << "child no longer running";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST_F(RunAndWaitTerminate, EndChildEndsTheToolAndWhatItStartedWithinASecond) {
    const struct {
        const char* name;
        const char* script;  // $1: a time no other process sleeps
        Kind kind;
    } CASES[] = {
        {"EndsOnSigterm", "sleep \"$1\" & wait", Kind::Signalled},
        {"IgnoresSigterm", "trap '' TERM; sleep \"$1\" & wait; wait", Kind::Signalled},
    };
    for (const auto& c : CASES) {
        // The marker is an odd sleep length built from this process's id, so any sleep left
        // running can be found by its argument; for example pid 12345 gives "29.4345".
        const std::string marker = "29.4" + std::to_string(getpid() % 1000);
        QTimer::singleShot(300, [] { tovrane::RequestTerminate(); });
        tovrane::TToolEnd end;
        const auto start = Clock::now();
        EXPECT_TRUE(tovrane::RunAndWait("/bin/sh", {"-c", c.script, "sh", marker}, end,
                                        tovrane::TOnTerminate::EndChild));
        // The bound is the 0.3 s timer, one 0.1 s slice, the one second EndChild is allowed, and
        // 0.5 s of room.
        EXPECT_LT(SecondsSince(start), 0.3 + 0.1 + 1.0 + 0.5) << c.name;
        EXPECT_EQ(end.Kind, c.kind) << c.name;
        // Both the shell and the sleep it started in the background must be gone, including when
        // the shell ignores SIGTERM.
        EXPECT_TRUE(testproc::processes_left_with({.argument = marker}).empty()) << c.name;
        tovrane::ClearTerminate();
    }
}

TEST_F(RunAndWaitTerminate, SignalSetsTheFlag) {
    tovrane::InstallTerminateHandlers(*QCoreApplication::instance());
    EXPECT_FALSE(tovrane::Terminating());
    // Once the handlers are installed, SIGHUP must set the flag; TearDown clears it afterwards.
    raise(SIGHUP);
    EXPECT_TRUE(tovrane::Terminating());
}

}  // namespace

// Entries given are set over the process's own environment for the child alone.
TEST(RunAndWait, SetsTheGivenEnvironmentOverItsOwn) {
    setenv("TOVRANE_TEST_KEPT", "kept", 1);
    setenv("TOVRANE_TEST_SET", "before", 1);
    tovrane::TToolEnd end;
    // The child must see KEPT as inherited, SET overridden, and NEW added.
    EXPECT_TRUE(tovrane::RunAndWait(
        "/bin/sh", {"-c", R"(test "$TOVRANE_TEST_KEPT" = kept && test "$TOVRANE_TEST_SET" = after && test "$TOVRANE_TEST_NEW" = new)"},
        end, tovrane::TOnTerminate::LeaveRunning, tovrane::TEvents::Handle, nullptr, {},
        {"TOVRANE_TEST_SET=after", "TOVRANE_TEST_NEW=new"}));
    EXPECT_EQ(end.Kind, Kind::Exited);
    EXPECT_EQ(end.Code, 0);
    // The parent still has its own value, so the override reached the child alone.
    EXPECT_STREQ(getenv("TOVRANE_TEST_SET"), "before");
    unsetenv("TOVRANE_TEST_KEPT");
    unsetenv("TOVRANE_TEST_SET");
}
