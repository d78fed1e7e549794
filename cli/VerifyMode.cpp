/*
 * Checks, file by file, the MP4 that a conversion would have written for each PMP source, and
 * converts nothing. VerdictOn picks the MP4 path, runs the verify command as a child program and
 * turns its verdict into a translated text. VerifyOutputs walks the two lists in step and prints
 * one flushed line per file on stdout. It folds the verdicts into an exit status and stops at once
 * when the program is ended.
 */
#include "VerifyMode.h"

#include <cstdio>
#include <optional>

#include "job/Commands.h"
#include "files/FileTests.h"
#include "files/Paths.h"
#include "tools/RunAndWait.h"
#include "files/SourceCheck.h"
#include "tools/Terminate.h"
#include "tools/ToolOutput.h"
#include "texts/Translate.h"
#include "job/Verification.h"

#include <QtGlobal>

namespace {

const char* const CONTEXT = "VerifyMode";
constexpr int EXIT_DIFFERENT = 1;
constexpr int EXIT_INTERRUPTED = 130;

struct TFileVerdict {
    bool Identical = false;
    std::string Text;
};

// The verdict on P's MP4 at out; none when the program was ended first.
std::optional<TFileVerdict> VerdictOn(const std::string& P, const std::string& out, bool keepMp3,
                                      const std::string& appDir) {
    // An incomplete source is checked against the incomplete-named path beside out, never against
    // out itself.
    const std::string mp4 = tovrane::CheckSource(P).Incomplete ? tovrane::IncompletePath(out) : out;
    if (!tovrane::FileExists(mp4))
        return TFileVerdict{false, tovrane::Translated(CONTEXT, QT_TRANSLATE_NOOP("VerifyMode", "没有 MP4"))};
    const tovrane::TToolOutput output;
    const tovrane::TCommand command = tovrane::VerifyCommand(P, mp4, !keepMp3);
    tovrane::TToolEnd end;
    const bool started = tovrane::RunAndWait(appDir + command.Program, command.Arguments, end,
                                             tovrane::TOnTerminate::EndChild, tovrane::TEvents::Handle, nullptr, {}, {},
                                             -1, output.Descriptor());
    // This is tested after the child has ended, so a run that was ended gives no verdict and the
    // caller returns 130.
    if (tovrane::Terminating()) return std::nullopt;
    const tovrane::TVerification verification =
        started ? tovrane::JudgeVerification(end, output.FirstLine()) : tovrane::TVerification{};
    switch (verification.Verdict) {
        case tovrane::TVerification::TVerdict::Identical:
            return TFileVerdict{true, tovrane::Translated(CONTEXT, QT_TRANSLATE_NOOP("VerifyMode", "一致"))};
        case tovrane::TVerification::TVerdict::Different: return TFileVerdict{false, verification.Difference};
        case tovrane::TVerification::TVerdict::Failed: break;
    }
    return TFileVerdict{false, tovrane::Translated(CONTEXT, QT_TRANSLATE_NOOP("VerifyMode", "无法核对"))};
}

}  // namespace

int VerifyOutputs(const std::vector<std::string>& files, const std::vector<std::string>& outputs, bool keepMp3,
                  const std::string& appDir) {
    int status = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::optional<TFileVerdict> verdict = VerdictOn(files[i], outputs[i], keepMp3, appDir);
        // Files after an interruption get no line at all.
        if (!verdict) return EXIT_INTERRUPTED;
        std::printf("%s: %s\n", files[i].c_str(), verdict->Text.c_str());
        std::fflush(stdout);
        // One file that is not identical sets the status to 1, but the loop goes on so that every
        // file still gets its line.
        if (!verdict->Identical) status = EXIT_DIFFERENT;
    }
    return status;
}
