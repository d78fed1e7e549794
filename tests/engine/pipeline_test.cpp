// The conversion of each file and the batch engine against the fake tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <mutex>
#include <thread>

#include "batch/Batch.h"
#include "job/ConvJob.h"
#include "job/StepTexts.h"
#include "files/Paths.h"
#include "tools/Terminate.h"
#include "tools/ToolSlots.h"
#include "files/LockName.h"
#include "fake_input.h"
#include "fake_tools.h"
#include "pmp_writer.h"
#include "test_support.h"

using namespace engine_test;
using tovrane::TFileOutcome;

namespace {

// The step texts a front end shows: BEGIN comes before any stage, then SPLIT, COMPRESS and MUX for
// the three stages. Each ConversionCase lists its steps without BEGIN, and the test puts it in
// front.
const std::string BEGIN = "处理：";
const std::string SPLIT = "处理：分离视频和音频数据";
const std::string COMPRESS = "处理：压缩音频数据";
const std::string MUX = "处理：合成MP4";

// Everything a batch tells its front end, read off its snapshots; the engine
// makes one call at a time.
class TRecorder : public tovrane::TBatchObserver {
public:
    std::vector<std::string> ProgressTexts;  // the progress text at each step shown
    std::vector<std::string> Steps;          // the step text at each step shown
    std::vector<std::string> Commands;       // text form of each command run
    std::vector<double> Fractions;           // the batch's progress at each change
    std::vector<size_t> Ended;               // the files in the order they ended
    std::vector<size_t> Totals;              // the batch's size at each join seen
    // At each step shown, with the file as it stands then.
    std::function<void(const tovrane::TBatchFile&)> OnShow;
    std::function<void(double)> OnProgress;
    // Files between their split and their end, and the most at once.
    std::set<size_t> Running;
    size_t MostRunning = 0;

    // Compares each file in the snapshot with the state last seen for its Id in told_. An end is
    // recorded once per file. A step is recorded only when a running or waiting file changes phase
    // or stage, so repeated snapshots of one stage add nothing.
    void Changed(const tovrane::TBatchSnapshot& snapshot) override {
        // A change in the number of files after the first snapshot is a join; the first snapshot
        // only sets the size. Example: a batch of one that grows to three pushes 3 once.
        const size_t total = snapshot.Files.size();
        if (!told_.empty() && total != told_.size()) Totals.push_back(total);
        // Indexing told_ by file.Id below needs every Id to be less than the number of files in
        // the snapshot; resizing keeps the states already seen.
        told_.resize(total);
        for (const tovrane::TBatchFile& file : snapshot.Files) {
            // std::exchange stores the new state and hands back the old one, so the next snapshot
            // is compared with this one.
            const tovrane::TFileState before = std::exchange(told_[file.Id], file.State);
            const tovrane::TFileState& state = file.State;
            if (state.Phase == TPhase::Ended) {
                // A skipped file is never listed as ended, and a file already ended is not listed
                // again; the Jobs tests count on each Id appearing once in Ended.
                if (before.Phase != TPhase::Ended && !file.Skip) {
                    Ended.push_back(file.Id);
                    Running.erase(file.Id);
                }
                continue;
            }
            // Only running or waiting-for-room files are shown. The same phase and stage twice is
            // one step, which is why two streams compressing at once still give a single COMPRESS
            // step.
            const bool shown = state.Phase == TPhase::Running || state.Phase == TPhase::WaitingForRoom;
            if (!shown || (before.Phase == state.Phase && before.Stage == state.Stage)) continue;
            // The position shown is the Id plus one out of the current total, so the second file
            // of three reads "(2/3)" at every step it shows.
            ProgressTexts.push_back(tovrane::ProgressText(file.Path, file.Id + 1, total));
            Steps.push_back(tovrane::StepText(state));
            // Entering Split counts as starting to run; MostRunning is the largest number of files
            // seen between their split and their end at once.
            if (state.Stage == tovrane::TStage::Split) {
                Running.insert(file.Id);
                MostRunning = std::max(MostRunning, Running.size());
            }
            // OnShow runs inside Changed, so whatever it does, throwing, cancelling or adding
            // files, happens inside the engine's call to the observer; the throw, cancel and join
            // tests depend on this.
            if (OnShow) OnShow(file);
        }
        // Only a change from the previous value is kept, so equal consecutive fractions collapse
        // into one entry and OnProgress fires once per change.
        if (Fractions.empty() || Fractions.back() != snapshot.Fraction) {
            Fractions.push_back(snapshot.Fraction);
            if (OnProgress) OnProgress(snapshot.Fraction);
        }
    }
    void CommandStarted(const std::string& text) override { Commands.push_back(text); }

private:
    using TPhase = tovrane::TFileState::TPhase;
    // The last state seen for each file, indexed by its Id.
    std::vector<tovrane::TFileState> told_;
};

// The paths of the batch's files, in order.
std::vector<std::string> Paths(const tovrane::TBatch& batch) {
    std::vector<std::string> paths;
    // Reads the paths through a fresh snapshot, so files that joined after planning are included.
    for (const tovrane::TBatchFile& file : batch.Snapshot().Files) paths.push_back(file.Path);
    return paths;
}

// A batch of files as tovrane-cli runs one: closed at once.
tovrane::TBatchOutcome RunClosed(const std::vector<std::string>& files, const tovrane::TBatchSettings& settings,
                                 tovrane::TBatchObserver& observer) {
    // Plan turns the entries into the batch's files and Add takes them. Close comes before Run so
    // no file can join and Run returns once these files are done.
    tovrane::TBatch batch(settings, observer);
    batch.Add(batch.Plan(Entries(files)));
    batch.Close();
    return batch.Run();
}

// Installs the fake tools in app_ and points their call log at log_. Each test builds inputs with
// Input, then a batch with Batch, Run or Convert, and reads Calls, the recorder and the listings
// afterwards.
class PipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_tools::Install(app_);
        fs::create_directories(work_);
        // The fake tools append every call to this file; Calls reads it back.
        env_.Set("FAKE_LOG", log_.string());
    }
    // Clears a terminate request a test made, so it cannot stop the next test's batch.
    void TearDown() override { tovrane::ClearTerminate(); }

    // A dropped file of that name in the work folder; returns its path.
    std::string Input(const std::string& name) {
        const fs::path path = work_ / name;
        // Every input made this way holds the same fake PMP content, so tests can check afterwards
        // that it is unchanged.
        write_file(path, testfile::FakePmp());
        files_.push_back(path.string());
        return path.string();
    }
    // A batch of the files so far, told to a new recorder; closed unless it is
    // to stay open for files that join.
    tovrane::TBatch& Batch(const std::string& frameRate = "23.976", int32_t bitrate = 128000, int jobs = 1,
                           tovrane::TFreeSpaceSource freeSpace = tovrane::FolderFreeSpace, bool open = false) {
        // A new recorder for every batch, so the recorded texts and counts belong to this run
        // only.
        recorder_ = std::make_unique<TRecorder>();
        // AppDir is given with a trailing slash. outputDir_ empty means each output goes beside
        // its input. FreeSpace defaults to the real folder's free space.
        batch_ = std::make_unique<tovrane::TBatch>(tovrane::TBatchSettings{.FrameRate = frameRate,
                                                                           .AudioBitrate = bitrate,
                                                                           .Jobs = jobs,
                                                                           .AppDir = app_.string() + "/",
                                                                           .OutputDir = outputDir_,
                                                                           .FreeSpace = std::move(freeSpace)},
                                                   *recorder_);
        // Every file in files_ so far joins; when open is true the caller must Close the batch, or
        // Run keeps waiting for files to join.
        batch_->Add(batch_->Plan(Entries(files_)));
        if (!open) batch_->Close();
        return *batch_;
    }
    tovrane::TBatchOutcome Run(const std::string& frameRate = "23.976", int32_t bitrate = 128000, int jobs = 1) {
        return Batch(frameRate, bitrate, jobs).Run();
    }
    // P alone, as a batch of one.
    TFileOutcome Convert(const std::string& P) {
        // Replaces the inputs, so only P is converted even if Input added others earlier.
        files_ = {P};
        // at(0) throws if the batch gave no outcome, rather than reading past the end.
        return Run().Files.at(0);
    }
    std::vector<fake_tools::Call> Calls() const { return fake_tools::ReadLog(log_); }
    std::set<std::string> WorkListing() const { return Listing(work_); }

    // temp_ must come first: the members below are built from temp_.path(), and members are
    // initialised in the order they are declared.
    TempDir temp_;
    const fs::path app_ = temp_.path() / "app";
    const fs::path work_ = temp_.path() / "work";
    const fs::path log_ = temp_.path() / "calls.log";
    ScopedEnv env_;
    std::vector<std::string> files_;
    // The batch's output folder; empty: beside each input.
    std::string outputDir_;
    // recorder_ is declared before batch_, so batch_ is destroyed first and never outlives the
    // observer it was given.
    std::unique_ptr<TRecorder> recorder_;
    std::unique_ptr<tovrane::TBatch> batch_;
};

// A PMP file of three packets whose last one is cut off: 2 of 3 frames whole.
void WriteCutPmp(const fs::path& path) {
    // Three packets of 100 video bytes each, the i-th filled with the byte value i. The last 10
    // bytes of the serialised file are cut off, so only the third packet is broken and 2 of 3
    // frames remain whole, as the "2/3" entries expect.
    testpmp::File part;
    for (int i = 0; i < 3; ++i) {
        testpmp::Packet packet;
        packet.video = testpmp::Bytes(100, uint8_t(i));
        part.packets.push_back(packet);
    }
    const testpmp::Bytes bytes = testpmp::serialise(part);
    write_file(path, std::string(bytes.begin(), bytes.end() - 10));
}

// Puts P in place of the {P} in each argument of the tables' calls, argument by argument, so they
// can be compared with the log.
std::vector<fake_tools::Call> WithPath(const std::vector<fake_tools::Call>& calls, const std::string& P) {
    std::vector<fake_tools::Call> filled = calls;
    for (auto& call : filled)
        for (auto& argument : call) argument = engine_test::WithPath(argument, P);
    return filled;
}

// The same filling for the text form of commands.
std::vector<std::string> WithPath(const std::vector<std::string>& texts, const std::string& P) {
    std::vector<std::string> filled;
    for (const auto& text : texts) filled.push_back(engine_test::WithPath(text, P));
    return filled;
}

// The stream a decode or encode command is for (the n of its P.n.wav); -1 for other commands.
int StreamOf(const std::string& command) {
    // Only decoder and encoder commands belong to a stream. The number is read backwards from the
    // last ".wav": in "lame --decode work.1.mp3 work.1.wav" the digits just before it give 1. For
    // an encoder the input .wav is the last one, so it gives that stream.
    if (!command.starts_with("lame") && !command.starts_with("neroAacEnc_SSE2")) return -1;
    // Assumes every decoder or encoder command names a .wav; each one in these tables does.
    size_t end = command.rfind(".wav"), begin = end;
    while (begin > 0 && std::isdigit(static_cast<unsigned char>(command[begin - 1]))) --begin;
    return std::stoi(command.substr(begin, end - begin));
}

// Each argument is followed by one space, the last one too, so an expected joined call must end in
// a space.
std::string Joined(const fake_tools::Call& call) {
    std::string text;
    for (const std::string& argument : call) text += argument + " ";
    return text;
}

// The streams of one file are compressed side by side: within each run of
// decode and encode commands, those of stream 0 first, then stream 1's, ...,
// each stream's own in the order they ran.
template <typename T, typename Text>
std::vector<T> StreamByStream(std::vector<T> items, Text text) {
    const auto stream = [&](const T& item) { return StreamOf(text(item)); };
    for (auto begin = items.begin(); begin != items.end();) {
        if (stream(*begin) < 0) {
            ++begin;
            continue;
        }
        // The run ends at the first command that belongs to no stream, such as the multiplexer, so
        // commands are never moved across a stage.
        const auto end = std::find_if(begin, items.end(), [&](const T& item) { return stream(item) < 0; });
        std::stable_sort(begin, end, [&](const T& a, const T& b) { return stream(a) < stream(b); });
        begin = end;
    }
    return items;
}

// Sorts the logged calls, read through their joined text.
std::vector<fake_tools::Call> StreamByStream(const std::vector<fake_tools::Call>& calls) {
    return StreamByStream(calls, Joined);
}

// Sorts the recorded command texts as they stand.
std::vector<std::string> StreamByStream(const std::vector<std::string>& texts) {
    return StreamByStream(texts, [](const std::string& text) { return text; });
}

// --- the commands of every stage ----------------------------------------------

struct ConversionCase {
    const char* name;
    // The value given to FAKE_QUORVIL_OUTPUT: the suffixes of the files the fake splitter writes,
    // "=empty" for an empty one.
    const char* quorvilOutput;
    const char* frameRate;
    int32_t bitrate;
    // The calls expected in the log, with {P} where the input path goes.
    std::vector<fake_tools::Call> calls;
    std::vector<std::string> texts;  // empty: not compared
    std::vector<std::string> steps;  // after the batch's own "处理："
    const char* outContent;          // what the fake multiplexer put in, in order
};

// Lets googletest show a failing case by its name.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// AAC streams are given to the multiplexer as they are. MP3 streams are decoded by lame and
// encoded by neroAacEnc_SSE2 into .m4a, and then the checker is told --audio-encoded. Counting
// stops at the first empty or absent stream: with .0, an empty .1 and .2 only stream 0 is used. An
// empty AAC stream 0 is chosen over a full MP3, so there is no compression step.
const ConversionCase CONVERSIONS[] = {
    {"Aac1Stream", ".264 .0.aac", "23.976", 128000,
     {{"Quorvil", "{P}", "--output-prefix=work"},
      {"MP4Box", "-fps", "23.976", "-add", "work.264", "-add", "work.0.aac", "work.mux.mp4"},
      {"tovrane-verify", "{P}", "work.mux.mp4"}},
     {R"(Quorvil "{P}" --output-prefix=work)",
      R"(MP4Box -fps 23.976 -add "work.264" -add "work.0.aac" "work.mux.mp4")",
      R"(tovrane-verify "{P}" "work.mux.mp4")"},
     {SPLIT, MUX}, "work.264\nwork.0.aac\n"},
    {"Aac2Streams", ".264 .0.aac .1.aac", "25.000", 192000,
     {{"Quorvil", "{P}", "--output-prefix=work"},
      {"MP4Box", "-fps", "25.000", "-add", "work.264", "-add", "work.0.aac", "-add", "work.1.aac", "work.mux.mp4"},
      {"tovrane-verify", "{P}", "work.mux.mp4"}},
     {R"(Quorvil "{P}" --output-prefix=work)",
      R"(MP4Box -fps 25.000 -add "work.264" -add "work.0.aac" -add "work.1.aac" "work.mux.mp4")",
      R"(tovrane-verify "{P}" "work.mux.mp4")"},
     {SPLIT, MUX}, "work.264\nwork.0.aac\nwork.1.aac\n"},
    {"Mp3OneStream", ".264 .0.mp3", "29.970", 192000,
     {{"Quorvil", "{P}", "--output-prefix=work"},
      {"lame", "--decode", "work.0.mp3", "work.0.wav"},
      {"neroAacEnc_SSE2", "-br", "192000", "-if", "work.0.wav", "-of", "work.0.m4a"},
      {"MP4Box", "-fps", "29.970", "-add", "work.264", "-add", "work.0.m4a", "work.mux.mp4"},
      {"tovrane-verify", "--audio-encoded", "{P}", "work.mux.mp4"}},
     {R"(Quorvil "{P}" --output-prefix=work)",
      R"(lame --decode "work.0.mp3" "work.0.wav")",
      R"(neroAacEnc_SSE2 -br 192000 -if "work.0.wav" -of "work.0.m4a")",
      R"(MP4Box -fps 29.970 -add "work.264" -add "work.0.m4a" "work.mux.mp4")",
      R"(tovrane-verify --audio-encoded "{P}" "work.mux.mp4")"},
     {SPLIT, COMPRESS, MUX}, "work.264\nwork.0.m4a\n"},
    {"Mp3TwoStreams", ".264 .0.mp3 .1.mp3", "23.976", 256000,
     {{"Quorvil", "{P}", "--output-prefix=work"},
      {"lame", "--decode", "work.0.mp3", "work.0.wav"},
      {"neroAacEnc_SSE2", "-br", "256000", "-if", "work.0.wav", "-of", "work.0.m4a"},
      {"lame", "--decode", "work.1.mp3", "work.1.wav"},
      {"neroAacEnc_SSE2", "-br", "256000", "-if", "work.1.wav", "-of", "work.1.m4a"},
      {"MP4Box", "-fps", "23.976", "-add", "work.264", "-add", "work.0.m4a", "-add", "work.1.m4a", "work.mux.mp4"},
      {"tovrane-verify", "--audio-encoded", "{P}", "work.mux.mp4"}},
     {R"(Quorvil "{P}" --output-prefix=work)",
      R"(lame --decode "work.0.mp3" "work.0.wav")",
      R"(neroAacEnc_SSE2 -br 256000 -if "work.0.wav" -of "work.0.m4a")",
      R"(lame --decode "work.1.mp3" "work.1.wav")",
      R"(neroAacEnc_SSE2 -br 256000 -if "work.1.wav" -of "work.1.m4a")",
      R"(MP4Box -fps 23.976 -add "work.264" -add "work.0.m4a" -add "work.1.m4a" "work.mux.mp4")",
      R"(tovrane-verify --audio-encoded "{P}" "work.mux.mp4")"},
     {SPLIT, COMPRESS, MUX}, "work.264\nwork.0.m4a\nwork.1.m4a\n"},
    // Stream counting: an empty first stream means none, still compressed for mp3.
    {"EmptyFirstMp3", ".264 .0.mp3=empty", "23.976", 128000,
     {{"Quorvil", "{P}", "--output-prefix=work"}, {"MP4Box", "-fps", "23.976", "-add", "work.264", "work.mux.mp4"},
      {"tovrane-verify", "--audio-encoded", "{P}", "work.mux.mp4"}},
     {}, {SPLIT, COMPRESS, MUX}, "work.264\n"},
    {"EmptyAacBeatsFullMp3", ".264 .0.aac=empty .0.mp3", "23.976", 128000,
     {{"Quorvil", "{P}", "--output-prefix=work"}, {"MP4Box", "-fps", "23.976", "-add", "work.264", "work.mux.mp4"},
      {"tovrane-verify", "{P}", "work.mux.mp4"}},
     {}, {SPLIT, MUX}, "work.264\n"},
    {"GapAtStream1", ".264 .0.aac .1.aac=empty .2.aac", "23.976", 128000,
     {{"Quorvil", "{P}", "--output-prefix=work"},
      {"MP4Box", "-fps", "23.976", "-add", "work.264", "-add", "work.0.aac", "work.mux.mp4"},
      {"tovrane-verify", "{P}", "work.mux.mp4"}},
     {}, {SPLIT, MUX}, "work.264\nwork.0.aac\n"},
    {"MissingStream1Mp3", ".264 .0.mp3 .2.mp3", "23.976", 128000,
     {{"Quorvil", "{P}", "--output-prefix=work"},
      {"lame", "--decode", "work.0.mp3", "work.0.wav"},
      {"neroAacEnc_SSE2", "-br", "128000", "-if", "work.0.wav", "-of", "work.0.m4a"},
      {"MP4Box", "-fps", "23.976", "-add", "work.264", "-add", "work.0.m4a", "work.mux.mp4"},
      {"tovrane-verify", "--audio-encoded", "{P}", "work.mux.mp4"}},
     {}, {SPLIT, COMPRESS, MUX}, "work.264\nwork.0.m4a\n"},
};

class ConversionTest : public PipelineTest, public ::testing::WithParamInterface<ConversionCase> {};

// Runs one input through a batch of one and checks the tool calls, the command texts, the steps
// and that only the input and its MP4 are left.
TEST_P(ConversionTest, RunsEveryStageAndLeavesOnlyTheOutput) {
    const ConversionCase& c = GetParam();
    env_.Set("FAKE_QUORVIL_OUTPUT", c.quorvilOutput);
    const std::string P = Input("clip.pmp");
    const tovrane::TBatchOutcome outcome = Run(c.frameRate, c.bitrate);

    EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::Converted);
    EXPECT_EQ(outcome.ErrorLog(), "");
    // Streams may be compressed side by side, so both sides are put into stream order before they
    // are compared.
    EXPECT_EQ(StreamByStream(Calls()), WithPath(c.calls, P));
    if (!c.texts.empty()) {
        EXPECT_EQ(StreamByStream(recorder_->Commands), WithPath(c.texts, P));
    }
    std::vector<std::string> steps = {BEGIN};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    EXPECT_EQ(recorder_->Steps, steps);
    // One progress text for each step shown, all naming the only file as 1 of 1.
    EXPECT_EQ(recorder_->ProgressTexts, std::vector<std::string>(steps.size(), "进度：clip.pmp (1/1)"));
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"clip.pmp", "clip.mp4"}));
    // The fake multiplexer writes the names it was given, one per line, so the content shows which
    // files were added and in what order.
    EXPECT_EQ(read_file(work_ / "clip.mp4"), engine_test::WithPath(c.outContent, P));
}

// Each case is named after its name field; the empty prefix leaves just that name.
INSTANTIATE_TEST_SUITE_P(, ConversionTest, ::testing::ValuesIn(CONVERSIONS),
                         [](const auto& info) { return std::string(info.param.name); });

// --- names ------------------------------------------------------------------

struct NameCase {
    const char* test;
    const char* input;
    const char* output;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.test; }

// Names with spaces, quotes, a leading dash, non-ASCII text and shell characters, each of which
// must reach every tool as one untouched argument.
const NameCase NAMES[] = {
    {"Spaces", "my clip  2.pmp", "my clip  2.mp4"},
    {"Quotes", "say \"hi\" 'now'.pmp", "say \"hi\" 'now'.mp4"},
    {"LeadingDash", "-fps clip.pmp", "-fps clip.mp4"},
    {"Utf8", "视频 ü.pmp", "视频 ü.mp4"},
    {"ShellCharacters", "$HOME `id` ;|&.pmp", "$HOME `id` ;|&.mp4"},
    {"NoExtension", "clip", "clip.mp4"},
    {"UpperMp4KeepsInput", "clip.MP4", "clip.MP4.mp4"},
    {"Mp4KeepsInput", "clip.mp4", "clip.mp4.mp4"},
};

class NameTest : public PipelineTest, public ::testing::WithParamInterface<NameCase> {};

// With the default fake output of one AAC stream, exactly three tools run.
TEST_P(NameTest, PassesTheNameAsOneArgument) {
    const NameCase& c = GetParam();
    const std::string P = Input(c.input);
    const tovrane::TBatchOutcome outcome = Run();

    EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::Converted) << outcome.ErrorLog();
    const auto calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    // The whole path is one argument and equals P exactly, dash and quotes included.
    EXPECT_EQ(calls[0], (fake_tools::Call{"Quorvil", P, "--output-prefix=work"}));
    EXPECT_EQ(calls[1], (fake_tools::Call{"MP4Box", "-fps", "23.976", "-add", "work.264", "-add", "work.0.aac",
                                          "work.mux.mp4"}));
    EXPECT_EQ(calls[2], (fake_tools::Call{"tovrane-verify", P, "work.mux.mp4"}));
    // The text form shown to the front end puts the path in double quotes.
    EXPECT_EQ(recorder_->Commands[0], "Quorvil \"" + P + "\" --output-prefix=work");
    EXPECT_EQ(recorder_->ProgressTexts[0], std::string("进度：") + c.input + " (1/1)");
    EXPECT_EQ(WorkListing(), (std::set<std::string>{c.input, c.output}));
    // The input keeps its content after the conversion.
    EXPECT_EQ(read_file(P), testfile::FakePmp());
}

INSTANTIATE_TEST_SUITE_P(, NameTest, ::testing::ValuesIn(NAMES),
                         [](const auto& info) { return std::string(info.param.test); });

// --- failures ----------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    // Removing a tool from app_ makes its stage fail to start.
    const char* removedTool;  // nullptr: all present
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Each case fails one stage through the fake tools' settings or a removed tool, and names the
// message that stage's failure logs.
const FailureCase FAILURES[] = {
    {"SplitterMissing", {}, "Quorvil", "分离视频和音频数据失败..."},
    {"NoVideo", {{"FAKE_QUORVIL_OUTPUT", ""}}, nullptr, "导出视频数据失败..."},
    {"EmptyVideo", {{"FAKE_QUORVIL_OUTPUT", ".264=empty .0.aac"}}, nullptr, "导出视频数据失败..."},
    {"NoAudio", {{"FAKE_QUORVIL_OUTPUT", ".264"}}, nullptr, "导出音频数据失败..."},
    {"DecoderMissing", {{"FAKE_QUORVIL_OUTPUT", ".264 .0.mp3"}}, "lame", "压缩音频数据失败..."},
    {"EncoderMissing", {{"FAKE_QUORVIL_OUTPUT", ".264 .0.mp3"}}, "neroAacEnc_SSE2", "压缩音频数据失败..."},
    {"DecoderWritesNothing", {{"FAKE_QUORVIL_OUTPUT", ".264 .0.mp3"}, {"FAKE_LAME", "fail"}}, nullptr,
     "压缩音频数据失败..."},
    {"SecondEncodeFails",
     {{"FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3"}, {"FAKE_NERO", "fail"}, {"FAKE_NERO_ON", ".1.wav"}},
     nullptr, "压缩音频数据失败..."},
    {"MultiplexerMissing", {}, "MP4Box", "合成MP4失败..."},
    {"VideoMuxFails", {{"FAKE_MP4BOX", "fail"}}, nullptr, "合成MP4失败..."},
    // The checker reads the multiplexer's MP4 before it takes its name.
    {"CheckerMissing", {}, "tovrane-verify", "核对MP4失败..."},
    {"CheckerFails", {{"FAKE_VERIFY", "fail"}}, nullptr, "核对MP4失败..."},
    {"Mp4Differs", {{"FAKE_VERIFY", "differs"}}, nullptr, "MP4 与源文件不一致：第 1 帧视频不同"},
};

// Each stage's tool failing the way real tools fail: an exit status of 1 with
// its output untouched, half an output and status 1 (a full disk), or half an
// output and death by SIGKILL.
const std::pair<const char*, const char*> REAL_FAILURES[] = {
    {"Fails", "fail"}, {"WritesHalfAndFails", "partial"}, {"KilledAfterHalf", "killed"}};

// One stage of tool failure, set through FAKE_<key> to a mode and through FAKE_<key>_ON so that
// only a call naming that text fails. Example: Decode1 fails lame only on .1.mp3, after stream 0
// has been decoded.
struct StageCase {
    const char* stage;
    const char* quorvilOutput;
    const char* key;  // FAKE_<key>
    const char* on;   // FAKE_<key>_ON
    const char* message;
};

const StageCase STAGES[] = {
    {"Decode1", ".264 .0.mp3 .1.mp3", "LAME", ".1.mp3", "压缩音频数据失败..."},
    {"Encode0", ".264 .0.mp3", "NERO", ".0.wav", "压缩音频数据失败..."},
    {"MuxVideo", ".264 .0.aac", "MP4BOX", ".264", "合成MP4失败..."},
    {"MuxAudio1", ".264 .0.aac .1.aac", "MP4BOX", ".1.aac", "合成MP4失败..."},
    {"MuxM4a0", ".264 .0.mp3", "MP4BOX", ".0.m4a", "合成MP4失败..."},
};

// Five stages times three ways of failing gives fifteen cases, and the splitter killed after half
// its output makes sixteen.
std::vector<FailureCase> ToolFailures() {
    // The names must live as long as the test suite that holds their pointers, hence static.
    static std::vector<std::string> names;  // FailureCase holds plain pointers
    std::vector<FailureCase> cases;
    // Reserving all fifteen names first means push_back never reallocates, so the c_str pointers
    // already handed out stay valid.
    names.reserve(std::size(STAGES) * std::size(REAL_FAILURES));
    for (const StageCase& stage : STAGES) {
        const std::string key = std::string("FAKE_") + stage.key;
        for (const auto& [how, mode] : REAL_FAILURES) {
            names.push_back(std::string(stage.stage) + how);
            cases.push_back({names.back().c_str(),
                             {{"FAKE_QUORVIL_OUTPUT", stage.quorvilOutput}, {key, mode}, {key + "_ON", stage.on}},
                             nullptr, stage.message});
        }
    }
    cases.push_back({"SplitterKilledAfterHalf", {{"FAKE_QUORVIL", "killed"}}, nullptr, "分离视频和音频数据失败..."});
    return cases;
}

class FailureTest : public PipelineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, LogsTheStageAndRemovesEveryWorkFile) {
    const FailureCase& c = GetParam();
    // The environment and the removed tool are set before the input is made and the batch runs.
    for (const auto& [name, value] : c.env) env_.Set(name, value);
    if (c.removedTool) fs::remove(app_ / c.removedTool);
    const std::string P = Input("clip.pmp");
    const TFileOutcome outcome = Convert(P);

    EXPECT_EQ(outcome.End, TFileOutcome::TEnd::Failed);
    // The entry is the input's path with the failing stage's message.
    EXPECT_EQ(outcome.Entry, ErrorEntry(P, c.message));
    // Whatever stage failed, and however the tool ended, only the input is left in its folder.
    EXPECT_EQ(WorkListing(), std::set<std::string>{"clip.pmp"});
}

INSTANTIATE_TEST_SUITE_P(, FailureTest, ::testing::ValuesIn(FAILURES),
                         [](const auto& info) { return std::string(info.param.name); });
// The same test over the generated tool failures, under the RealTools prefix.
INSTANTIATE_TEST_SUITE_P(RealTools, FailureTest, ::testing::ValuesIn(ToolFailures()),
                         [](const auto& info) { return std::string(info.param.name); });

// The loop stops at 82 characters, 246 bytes, because one more would pass 247; the name with
// ".pmp" is 250 bytes.
TEST_F(PipelineTest, LongNamesConvertWithTheirWorkFolderNameCut) {
    // 251 bytes of 3-byte characters: the work folder's name keeps what fits, whole characters.
    std::string stem;
    while (stem.size() + 3 <= 247) stem += "视";
    const std::string name = stem + ".pmp";
    const std::string P = Input(name);
    size_t folderName = 0;
    // Keeps the splitter running long enough for the watcher to see the work folder.
    env_.Set("FAKE_QUORVIL_SLEEP", "0.3");
    // Polls the input's folder every 5 ms, at most 200 times, and records the length of the first
    // entry whose name starts with a dot, the work folder.
    std::thread look([&] {
        for (int i = 0; i < 200 && folderName == 0; ++i) {
            for (const std::string& entry : Listing(work_))
                if (entry.starts_with(".")) folderName = entry.size();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const TFileOutcome outcome = Convert(P);
    look.join();
    EXPECT_EQ(outcome.End, TFileOutcome::TEnd::Converted);
    // The work folder's name was cut to fit the 255-byte limit on a name, yet keeps more than 200
    // bytes of it.
    EXPECT_GT(folderName, 200u);
    EXPECT_LE(folderName, 255u);
    EXPECT_EQ(WorkListing(), (std::set<std::string>{name, stem + ".mp4"}));
}

// --- streams side by side ---------------------------------------------------------

TEST_F(PipelineTest, StreamsAreDecodedAndEncodedSideBySide) {
    // With one CPU the streams run one after another, so two decoders at once could never be seen.
    if (tovrane::CpuCount() < 2) GTEST_SKIP() << "one CPU: the streams run one after another";
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    // A time no other process sleeps, to count the decoders running at once.
    const std::string pause = "0.619";
    env_.Set("FAKE_LAME_SLEEP", pause);
    const std::string P = Input("clip.pmp");
    size_t mostAtOnce = 0;
    std::atomic<bool> ended{false};
    // Every 10 ms counts the processes that have the pause among their arguments and keeps the
    // largest count, until the conversion ends.
    std::thread watch([&] {
        while (!ended) {
            mostAtOnce = std::max(mostAtOnce, testproc::processes_with({.argument = pause}).size());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const TFileOutcome outcome = Convert(P);
    ended = true;
    watch.join();

    EXPECT_EQ(outcome.Entry, "");
    // Both streams' decoders ran at the same time, and no more than two.
    EXPECT_EQ(mostAtOnce, 2u);
    // The step text once, however many streams.
    EXPECT_EQ(recorder_->Steps, (std::vector<std::string>{BEGIN, SPLIT, COMPRESS, MUX}));
    EXPECT_EQ(read_file(work_ / "clip.mp4"), "work.264\nwork.0.m4a\nwork.1.m4a\n");
}

// Stream 1's decoder is killed while stream 0's encoder sleeps; the compression fails as a whole
// and the encoder still running is ended.
TEST_F(PipelineTest, StreamFailingWhileAnotherIsEncodedFailsTheCompressionAndLeavesNothing) {
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    env_.Set("FAKE_NERO_SLEEP", "0.5");
    env_.Set("FAKE_LAME", "killed");
    env_.Set("FAKE_LAME_ON", ".1.mp3");
    const std::string P = Input("clip.pmp");
    const TFileOutcome outcome = Convert(P);

    EXPECT_EQ(outcome.End, TFileOutcome::TEnd::Failed);
    EXPECT_EQ(outcome.Entry, ErrorEntry(P, "压缩音频数据失败..."));
    EXPECT_EQ(WorkListing(), std::set<std::string>{"clip.pmp"});
    // No process working on work.0.wav in the input's folder is left running.
    EXPECT_TRUE(testproc::processes_left_with({.argument = "work.0.wav", .cwd = work_.string()}).empty());
    // After the failure the multiplexer never starts.
    for (const auto& call : Calls()) {
        EXPECT_NE(call[0], "MP4Box");
        // Stream 1 never reaches its encoder.
        EXPECT_NE(Joined(call), "neroAacEnc_SSE2 -br 128000 -if work.1.wav -of work.1.m4a ");
    }
}

// The splitter's exit status of 1 alone does not fail the file; its outputs are there, so the
// conversion goes on.
TEST_F(PipelineTest, SplitterExitStatusIsNoFailure) {
    env_.Set("FAKE_QUORVIL_EXIT", "1");
    const std::string P = Input("clip.pmp");
    EXPECT_EQ(Convert(P).End, TFileOutcome::TEnd::Converted);
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"clip.pmp", "clip.mp4"}));
}

// The work files are not named after the input in its folder, so files that look like them are
// left alone, and the link at P.0.mp3 is not followed to the private file.
TEST_F(PipelineTest, FilesNamedLikeWorkFilesBesideTheInputAreNotOurs) {
    // What an older program left beside the input: never used, never removed, never written through.
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3");
    // The encoder fails, so cleanup runs; only files the conversion made itself may go.
    env_.Set("FAKE_NERO", "fail");
    const std::string P = Input("clip.pmp");
    write_file(work_ / "private", "private\n");
    std::set<std::string> expected = {"clip.pmp", "private"};
    for (const char* stale : {".264", ".0.m4a", ".0.wav", ".mux.mp4", ".mux.mp4.part", ".0.m4a.part"}) {
        write_file(P + stale, "stale\n");
        expected.insert(std::string("clip.pmp") + stale);
    }
    fs::create_symlink(work_ / "private", P + ".0.mp3");
    expected.insert("clip.pmp.0.mp3");
    EXPECT_EQ(Convert(P).Entry, ErrorEntry(P, "压缩音频数据失败..."));
    EXPECT_EQ(WorkListing(), expected);
    EXPECT_EQ(read_file(P + ".0.m4a"), "stale\n");
    EXPECT_EQ(read_file(work_ / "private"), "private\n");
}

TEST_F(PipelineTest, NonExecutableSplitterCannotStart) {
    // Read and write without execute, so the splitter cannot be started.
    fs::permissions(app_ / "Quorvil", fs::perms::owner_read | fs::perms::owner_write);
    const std::string P = Input("clip.pmp");
    EXPECT_EQ(Convert(P).Entry, ErrorEntry(P, "分离视频和音频数据失败..."));
}

// The log keeps the batch's order, a then b, even though c converts between them.
TEST_F(PipelineTest, ErrorLogKeepsTheOrderOfFailedFiles) {
    // a fails before any tool (its folder does not exist), c converts, b fails at the mux.
    const std::string a = (work_ / "gone" / "a.pmp").string();
    files_.push_back(a);
    const std::string c = Input("c.pmp");
    const std::string b = Input("b.pmp");
    env_.Set("FAKE_MP4BOX", "fail");
    // Matches only b's work folder, so only b's multiplexer fails.
    env_.Set("FAKE_MP4BOX_ON", "/.b.pmp.tovrane-");
    const tovrane::TBatchOutcome outcome = Run();

    EXPECT_EQ(outcome.Counts().Failed, 2);
    EXPECT_EQ(outcome.Counts().Converted, 1);
    EXPECT_EQ(outcome.ErrorLog(), ErrorEntry(a, "文件不存在") + ErrorEntry(b, "合成MP4失败..."));
    const std::vector<std::string>& texts = recorder_->ProgressTexts;
    // Each file's progress texts carry its own position, so any of c's reads "(2/3)".
    const std::vector<std::string> firstLines = {texts.front(), texts[2], texts.back()};
    EXPECT_EQ(firstLines, (std::vector<std::string>{"进度：a.pmp (1/3)", "进度：c.pmp (2/3)", "进度：b.pmp (3/3)"}));
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"b.pmp", "c.pmp", "c.mp4"}));
}

// Cut at the NUL byte each path would name clip.pmp, whose work files' cleanup would remove it.
TEST_F(PipelineTest, PathWithANulByteFailsAsMissingAndLeavesTheFileItWouldName) {
    const std::string P = Input("clip.pmp");
    // Both paths hold a NUL byte; each is rejected as a missing file and the file before the NUL
    // is not touched.
    files_ = {P + '\0', P + '\0' + "/x"};
    const tovrane::TBatchOutcome outcome = Run();

    EXPECT_EQ(outcome.ErrorLog(), ErrorEntry(files_[0], "文件不存在") + ErrorEntry(files_[1], "文件不存在"));
    // No tool runs for either path.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(read_file(P), testfile::FakePmp());
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"clip.pmp"}));
}

// A failing run leaves the earlier MP4 as it was. A run that converts replaces it with the new
// content, nothing appended.
TEST_F(PipelineTest, EarlierOutputNeitherPassesNorGrows) {
    const std::string P = Input("clip.pmp");
    write_file(work_ / "clip.mp4", "earlier\n");
    env_.Set("FAKE_MP4BOX", "fail");
    EXPECT_EQ(Convert(P).End, TFileOutcome::TEnd::Failed);
    EXPECT_EQ(read_file(work_ / "clip.mp4"), "earlier\n");

    env_.Set("FAKE_MP4BOX", "ok");
    EXPECT_EQ(Convert(P).End, TFileOutcome::TEnd::Converted);
    EXPECT_EQ(read_file(work_ / "clip.mp4"), "work.264\nwork.0.aac\n");
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"clip.pmp", "clip.mp4"}));
}

// An MP4 that differs from its source never takes a name: the earlier MP4
// stays, and an incomplete source leaves no MP4 of its whole packets.
TEST_F(PipelineTest, Mp4ThatDiffersLeavesTheEarlierOne) {
    // Both inputs fail as different from their source, the whole one and the cut one, so no MP4 of
    // either is made.
    const std::string P = Input("clip.pmp");
    write_file(work_ / "clip.mp4", "earlier\n");
    WriteCutPmp(work_ / "part.pmp");
    files_.push_back((work_ / "part.pmp").string());
    env_.Set("FAKE_VERIFY", "differs");
    const tovrane::TBatchOutcome outcome = Run();

    ASSERT_EQ(outcome.Files.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(outcome.Files[i].End, TFileOutcome::TEnd::Failed) << i;
        // The cause is Differs for each, not just the message.
        EXPECT_EQ(outcome.Files[i].Cause, tovrane::TFailureCause::Differs) << i;
        EXPECT_EQ(outcome.Files[i].Entry, ErrorEntry(files_[i], "MP4 与源文件不一致：第 1 帧视频不同"));
    }
    EXPECT_EQ(read_file(work_ / "clip.mp4"), "earlier\n");
    // Neither clip.mp4 is replaced nor any part.incomplete.mp4 made.
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"clip.pmp", "clip.mp4", "part.pmp"}));
}

// Without the check no checker runs, and the outcome says the MP4s were not checked.
TEST_F(PipelineTest, BatchWithoutTheCheckRunsNoChecker) {
    files_ = {Input("clip.pmp")};
    env_.Set("FAKE_VERIFY", "differs");
    TRecorder recorder;
    // Verify is off; the fake checker would report a difference if it ran.
    const tovrane::TBatchOutcome outcome =
        RunClosed(files_, {.FrameRate = "23.976", .AppDir = app_.string() + "/", .Verify = false}, recorder);

    EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::Converted);
    // The outcome records that the MP4s were not checked.
    EXPECT_FALSE(outcome.Verified);
    for (const auto& call : Calls()) EXPECT_NE(call.at(0), "tovrane-verify");
    EXPECT_EQ(read_file(work_ / "clip.mp4"), "work.264\nwork.0.aac\n");
}

// A folder where the output goes makes the mux fail, and the folder is left standing.
TEST_F(PipelineTest, OutputThatIsAFolderFailsAtTheMux) {
    const std::string P = Input("clip.pmp");
    fs::create_directory(work_ / "clip.mp4");
    EXPECT_EQ(Convert(P).Entry, ErrorEntry(P, "合成MP4失败..."));
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"clip.pmp", "clip.mp4"}));
    EXPECT_TRUE(fs::is_directory(work_ / "clip.mp4"));
}

// --- exceptions and termination --------------------------------------------------

struct ThrowCase {
    const char* name;
    const char* quorvilOutput;
    std::string throwAt;
    const char* message;
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

// Each case throws from the observer when file 0 shows that step, so the file fails with that
// stage's message.
const ThrowCase THROWS[] = {
    {"AtSplit", ".264 .0.aac", SPLIT, "分离视频和音频数据失败..."},
    {"AtCompress", ".264 .0.mp3", COMPRESS, "压缩音频数据失败..."},
    {"AtMux", ".264 .0.aac", MUX, "合成MP4失败..."},
};

class ThrowTest : public PipelineTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowTest, FailsThatFileAtItsStageAndTheBatchGoesOn) {
    const ThrowCase& c = GetParam();
    env_.Set("FAKE_QUORVIL_OUTPUT", c.quorvilOutput);
    const std::string first = Input("one.pmp");
    Input("two.pmp");
    tovrane::TBatch& batch = Batch();
    // The exception's text never appears; the error log holds only the stage's message.
    recorder_->OnShow = [&c](const tovrane::TBatchFile& file) {
        if (tovrane::StepText(file.State) == c.throwAt && file.Id == 0) throw std::runtime_error("shown nowhere");
    };
    const tovrane::TBatchOutcome outcome = batch.Run();

    EXPECT_EQ(outcome.Counts().Failed, 1);
    EXPECT_EQ(outcome.ErrorLog(), ErrorEntry(first, c.message));
    // The second file converts after the first failed, and the first leaves nothing behind.
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"one.pmp", "two.pmp", "two.mp4"}));
}

INSTANTIATE_TEST_SUITE_P(, ThrowTest, ::testing::ValuesIn(THROWS),
                         [](const auto& info) { return std::string(info.param.name); });

// The default fake output has no MP3, so after the split comes MUX; a terminate request when MUX
// is shown must stop before MP4Box starts.
TEST_F(PipelineTest, TerminatingStopsBeforeTheNextToolAndTheNextFile) {
    const std::string first = Input("one.pmp");
    Input("two.pmp");
    tovrane::TBatch& batch = Batch();
    recorder_->OnShow = [](const tovrane::TBatchFile& file) {
        if (tovrane::StepText(file.State) == MUX) tovrane::RequestTerminate();
    };
    const tovrane::TBatchOutcome outcome = batch.Run();

    // Only the first file's splitter ran.
    EXPECT_EQ(Calls(), (std::vector<fake_tools::Call>{{"Quorvil", first, "--output-prefix=work"}}));
    // Stopped by the end of the program: interrupted, not failed.
    EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::Interrupted);
    EXPECT_EQ(outcome.Files.at(1).End, TFileOutcome::TEnd::NotBegun);
    EXPECT_EQ(outcome.ErrorLog(), "");
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"one.pmp", "two.pmp"}));
}

// --- cancel and progress -------------------------------------------------------

struct CancelCase {
    const char* name;
    const char* quorvilOutput;
    const char* sleeper;  // the tool that runs while Cancel comes
    fake_tools::Call lastCall;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

// Each sleeper makes one tool sleep 30 s, so the case passes only if Cancel ends the tool instead
// of waiting for it.
const CancelCase CANCELS[] = {
    {"DuringSplit", ".264 .0.aac", "FAKE_QUORVIL_SLEEP", {"Quorvil", "{P}", "--output-prefix=work"}},
    {"DuringEncoder", ".264 .0.mp3", "FAKE_NERO_SLEEP",
     {"neroAacEnc_SSE2", "-br", "128000", "-if", "work.0.wav", "-of", "work.0.m4a"}},
    {"DuringMux", ".264 .0.aac", "FAKE_MP4BOX_SLEEP",
     {"MP4Box", "-fps", "23.976", "-add", "work.264", "-add", "work.0.aac", "work.mux.mp4"}},
    {"DuringCheck", ".264 .0.aac", "FAKE_VERIFY_SLEEP", {"tovrane-verify", "{P}", "work.mux.mp4"}},
};

class CancelTest : public PipelineTest, public ::testing::WithParamInterface<CancelCase> {};

// Cancel from another thread while a tool runs: the tool is ended, its file
// interrupted (no failure, no work file, its earlier output as it was) and no
// further file starts.
TEST_P(CancelTest, EndsTheToolAndInterruptsTheFile) {
    const CancelCase& c = GetParam();
    env_.Set("FAKE_QUORVIL_OUTPUT", c.quorvilOutput);
    env_.Set(c.sleeper, "30");
    const std::string first = Input("one.pmp");
    Input("two.pmp");
    write_file(work_ / "one.mp4", "earlier output");
    // The case's last call with the first file's path in place of {P}.
    const fake_tools::Call lastCall = WithPath(std::vector<fake_tools::Call>{c.lastCall}, first).front();
    tovrane::TBatch& batch = Batch();
    // Cancels only once the sleeping tool's call is the last in the log, which means it has
    // started.
    std::thread canceller([&] {
        EXPECT_TRUE(WaitFor([&] {
            const auto calls = Calls();
            return !calls.empty() && calls.back() == lastCall;
        }));
        batch.Cancel();
    });
    const tovrane::TBatchOutcome outcome = batch.Run();
    canceller.join();

    EXPECT_TRUE(outcome.Cancelled);
    // No tool started after the cancelled one.
    EXPECT_EQ(Calls().back(), lastCall);
    EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::Interrupted);
    EXPECT_EQ(outcome.Files.at(1).End, TFileOutcome::TEnd::NotBegun);
    EXPECT_EQ(outcome.ErrorLog(), "");
    EXPECT_EQ(WorkListing(), (std::set<std::string>{"one.pmp", "two.pmp", "one.mp4"}));
    EXPECT_EQ(read_file(work_ / "one.mp4"), "earlier output");
    // No process with the first file's path among its arguments is left running.
    EXPECT_TRUE(testproc::processes_left_with({.argument = first}).empty());
}

INSTANTIATE_TEST_SUITE_P(, CancelTest, ::testing::ValuesIn(CANCELS),
                         [](const auto& info) { return std::string(info.param.name); });

// Both streams' encoders sleep 30 s; cancelling after both have started must end both.
TEST_F(PipelineTest, CancelEndsTheEncodersOfEveryStream) {
    if (tovrane::CpuCount() < 2) GTEST_SKIP() << "one CPU: the streams run one after another";
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    env_.Set("FAKE_NERO_SLEEP", "30");
    const std::string P = Input("clip.pmp");
    tovrane::TBatch& batch = Batch();
    std::thread canceller([&] {
        EXPECT_TRUE(WaitFor([&] {
            const auto calls = Calls();
            // Waits until two encoder calls are logged, one per stream.
            return std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call[0] == "neroAacEnc_SSE2"; }) == 2;
        }));
        batch.Cancel();
    });
    const tovrane::TBatchOutcome outcome = batch.Run();
    canceller.join();

    EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::Interrupted);
    EXPECT_EQ(outcome.ErrorLog(), "");
    EXPECT_EQ(WorkListing(), std::set<std::string>{"clip.pmp"});
    EXPECT_TRUE(testproc::processes_left_with({.argument = "work.0.wav", .cwd = work_.string()}).empty());
    EXPECT_TRUE(testproc::processes_left_with({.argument = "work.1.wav", .cwd = work_.string()}).empty());
}

TEST_F(PipelineTest, CancelBeforeAFileStartsNone) {
    Input("one.pmp");
    tovrane::TBatch& batch = Batch();
    // Cancel before Run: no tool runs, and the file is NotBegun rather than interrupted.
    batch.Cancel();
    const tovrane::TBatchOutcome outcome = batch.Run();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::NotBegun);
}

// The batch's progress never goes back, is half-way once the first of two
// files is done, and full at the end.
TEST_F(PipelineTest, ProgressRisesAndEndsFull) {
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    Input("one.pmp");
    Input("two.pmp");
    Run();

    const std::vector<double>& fractions = recorder_->Fractions;
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_NE(std::find(fractions.begin(), fractions.end(), 0.5), fractions.end());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
}

TEST_F(PipelineTest, FailedFileStillFillsItsShare) {
    // Empty splitter output fails the file at once, yet the bar still ends full.
    env_.Set("FAKE_QUORVIL_OUTPUT", "");
    Input("one.pmp");
    const tovrane::TBatchOutcome outcome = Run();
    EXPECT_EQ(outcome.Counts().Failed, 1);
    ASSERT_FALSE(recorder_->Fractions.empty());
    EXPECT_EQ(recorder_->Fractions.back(), 1.0);
}

TEST_F(PipelineTest, EmptyListShowsNothing) {
    // An empty batch shows no step and gives no outcome.
    const tovrane::TBatchOutcome outcome = Run();
    EXPECT_TRUE(recorder_->Steps.empty());
    EXPECT_TRUE(outcome.Files.empty());
}

// --- several jobs -----------------------------------------------------------

std::string Shown(const tovrane::TBatchOutcome& outcome) {
    std::string text;
    for (const TFileOutcome& file : outcome.Files)
        text += std::to_string(static_cast<int>(file.End)) + " " + file.Entry + " " + file.IncompleteOutput + "\n";
    return text;
}

// Each file split once at the most: no file is begun twice.
void ExpectEachSplitOnce(const std::vector<fake_tools::Call>& calls, const std::string& shown) {
    std::set<std::string> split;
    for (const auto& call : calls)
        if (call[0] == "Quorvil") {
            EXPECT_TRUE(split.insert(call.at(1)).second) << call.at(1) << " " << shown;
        }
}

struct JobsCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<TFileOutcome::TEnd> ends;  // of a.pmp, gone/b.pmp, c.pmp, d.pmp, part.pmp
};

void PrintTo(const JobsCase& c, std::ostream* os) { *os << c.name; }

using End = TFileOutcome::TEnd;

// In FailuresAtEachStage every input has one MP3 stream: a fails at the mux, c's encoder is
// killed, b fails because its folder is missing, d converts and part.pmp is incomplete. The
// decoder sleeps so that files overlap when there are several jobs.
const JobsCase JOBS_CASES[] = {
    {"AllConvert", {}, {End::Converted, End::Failed, End::Converted, End::Converted, End::Incomplete}},
    {"FailuresAtEachStage",
     {{"FAKE_QUORVIL_OUTPUT", ".264 .0.mp3"},
      {"FAKE_MP4BOX", "fail"}, {"FAKE_MP4BOX_ON", "/.a.pmp.tovrane-"},
      {"FAKE_NERO", "killed"}, {"FAKE_NERO_ON", "/.c.pmp.tovrane-"},
      {"FAKE_LAME_SLEEP", "0.2"}},
     {End::Failed, End::Failed, End::Failed, End::Converted, End::Incomplete}},
};

class JobsTest : public PipelineTest, public ::testing::WithParamInterface<JobsCase> {
protected:
    // a.pmp, b.pmp in a folder that is not there (its video cannot be written),
    // c.pmp, d.pmp and part.pmp, whose last packet is cut off.
    void Inputs() {
        // The order of the inputs is the order of the ends in each case.
        Input("a.pmp");
        files_.push_back((work_ / "gone" / "b.pmp").string());
        Input("c.pmp");
        Input("d.pmp");
        WriteCutPmp(work_ / "part.pmp");
        files_.push_back((work_ / "part.pmp").string());
    }
};

// Runs the same batch with 1, 2 and 4 jobs; 1 comes first and its outcome and listing are what the
// others must match.
TEST_P(JobsTest, SeveralJobsGiveTheOutcomesOfOne) {
    const JobsCase& c = GetParam();
    for (const auto& [name, value] : c.env) env_.Set(name, value);
    Inputs();
    std::string oneJob;
    std::set<std::string> oneJobListing;
    for (const int jobs : {1, 2, 4}) {
        const std::string shown = std::to_string(jobs) + " jobs";
        // The log and the outputs of the last run are removed so that each run starts alike.
        fs::remove(log_);
        for (const char* output : {"a.mp4", "c.mp4", "d.mp4", "part.incomplete.mp4"}) fs::remove(work_ / output);
        const tovrane::TBatchOutcome outcome = Run("23.976", 128000, jobs);

        ASSERT_EQ(outcome.Files.size(), c.ends.size()) << shown;
        for (size_t i = 0; i < c.ends.size(); ++i) EXPECT_EQ(outcome.Files[i].End, c.ends[i]) << i << " " << shown;
        // The cut file ends as incomplete with 2 of 3 frames, and its MP4 is named with
        // ".incomplete".
        EXPECT_EQ(outcome.Files.back().Entry, ErrorEntry(files_.back(), "文件不完整：只转换了 2/3 帧..."));
        EXPECT_EQ(outcome.Files.back().IncompleteOutput, (work_ / "part.incomplete.mp4").string());
        ExpectEachSplitOnce(Calls(), shown);
        // Every file ended, and told so once.
        std::vector<size_t> ended = recorder_->Ended;
        std::sort(ended.begin(), ended.end());
        EXPECT_EQ(ended, (std::vector<size_t>{0, 1, 2, 3, 4})) << shown;
        if (jobs == 1) {
            oneJob = Shown(outcome);
            oneJobListing = WorkListing();
        }
        EXPECT_EQ(Shown(outcome), oneJob) << shown;
        EXPECT_EQ(WorkListing(), oneJobListing) << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(, JobsTest, ::testing::ValuesIn(JOBS_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Cancel, or the end of the program, while the first two of four files are in
// their multiplexers: both are interrupted, their tools ended and their work
// files gone, earlier outputs stay, and neither of the others begins.
TEST_F(PipelineTest, StopWithTwoJobsReachesEveryRunningFile) {
    const std::string pause = "31.7";
    env_.Set("FAKE_MP4BOX_SLEEP", pause);
    for (const char* name : {"a.pmp", "b.pmp", "c.pmp", "d.pmp"}) Input(name);
    write_file(work_ / "b.mp4", "earlier output");
    for (const bool cancel : {true, false}) {
        const std::string shown = cancel ? "cancel" : "end of the program";
        fs::remove(log_);
        // A new batch and recorder for each way of stopping.
        tovrane::TBatch& batch = Batch("23.976", 128000, 2);
        std::thread stopper([&] {
            EXPECT_TRUE(WaitFor([&] {
                const auto calls = Calls();
                return std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call[0] == "MP4Box"; }) == 2;
            }));
            if (cancel) batch.Cancel();
            else tovrane::RequestTerminate();
        });
        const tovrane::TBatchOutcome outcome = batch.Run();
        stopper.join();
        // The terminate request is cleared before the next run.
        tovrane::ClearTerminate();

        EXPECT_EQ(outcome.Cancelled, cancel) << shown;
        // Files 0 and 1 interrupted with no entry; files 2 and 3 equal a default-constructed
        // outcome.
        tovrane::TBatchOutcome expected;
        expected.Files.resize(4);
        expected.Files[0].End = expected.Files[1].End = End::Interrupted;
        EXPECT_EQ(Shown(outcome), Shown(expected)) << shown;
        // No multiplexer with the pause as an argument is left running.
        EXPECT_TRUE(testproc::processes_left_with({.argument = pause}).empty()) << shown;
        EXPECT_EQ(WorkListing(), (std::set<std::string>{"a.pmp", "b.pmp", "c.pmp", "d.pmp", "b.mp4"})) << shown;
        EXPECT_EQ(read_file(work_ / "b.mp4"), "earlier output") << shown;
    }
}

// --- free space ---------------------------------------------------------------

// A file system of a fixed size that the fake tools' few bytes never fill.
tovrane::TFreeSpaceSource FixedFreeSpace(uint64_t bytes) {
    // Every path is reported on one device with the same known free space; the fake tools write
    // too little to change it.
    return [bytes](const std::string&) { return tovrane::TFreeSpace{.Known = true, .Bytes = bytes, .Device = 7}; };
}

struct RoomCase {
    const char* name;
    uint64_t freeBytes;  // against 200 kB of work each file is expected to need
    size_t mostAtOnce;
    bool waited;
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

// Each file needs 200 kB of work. With 450000 two fit at once (400000) but not three. With 150000
// none fits, yet each still runs alone. With 900000 all four fit (800000) and none waits.
const RoomCase ROOM_CASES[] = {
    {"TwoFitAtOnce", 450000, 2, true},
    {"NoneFitsEvenAlone", 150000, 1, true},
    {"AllFit", 900000, 4, false},
};

class RoomTest : public PipelineTest, public ::testing::WithParamInterface<RoomCase> {};

// Four files and four jobs: a file begins only while the free space covers
// its work beside the running files'; one that cannot fit even alone still
// begins once it is alone.
TEST_P(RoomTest, FilesBeginWithinTheFreeSpace) {
    const RoomCase& c = GetParam();
    // Long enough that files which may run together do.
    env_.Set("FAKE_QUORVIL_SLEEP", "1");
    for (const char* name : {"a.pmp", "b.pmp", "c.pmp", "d.pmp"}) {
        // A header without frames: the work is twice the file's size.
        write_file(work_ / name, testfile::FakePmp(std::string(100000 - 56, 'x')));
        files_.push_back((work_ / name).string());
    }
    const tovrane::TBatchOutcome outcome = Batch("23.976", 128000, 4, FixedFreeSpace(c.freeBytes)).Run();

    EXPECT_EQ(outcome.Counts().Converted, 4);
    // MostRunning counts files between their split and their end, so it shows how many ran within
    // the free space at once.
    EXPECT_EQ(recorder_->MostRunning, c.mostAtOnce);
    const auto& steps = recorder_->Steps;
    // The waiting step text appears only when some file had to wait for room.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "处理：等待磁盘空间") > 0, c.waited);
}

INSTANTIATE_TEST_SUITE_P(, RoomTest, ::testing::ValuesIn(ROOM_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A stage that fails while its folder's disk has less than 1 MiB free names the
// full disk; with room to spare a failure keeps its stage.
TEST_F(PipelineTest, FailureOnAFullDiskNamesIt) {
    const std::string P = Input("clip.pmp");
    env_.Set("FAKE_MP4BOX", "fail");
    env_.Set("FAKE_MP4BOX_SLEEP", "0.3");
    // 1 MiB less one byte is below the line and names the full disk with the input's folder;
    // exactly 1 MiB keeps the stage's own message.
    const std::pair<uint64_t, std::string> CASES[] = {
        {(1 << 20) - 1, "磁盘空间不足：" + work_.string()},
        {1 << 20, "合成MP4失败..."},
    };
    for (const auto& [freeBytes, message] : CASES) {
        // A new batch for each free space, each with its own source.
        const TFileOutcome outcome = Batch("23.976", 128000, 1, FixedFreeSpace(freeBytes)).Run().Files.at(0);
        EXPECT_EQ(outcome.Entry, ErrorEntry(P, message)) << freeBytes;
    }
}

TEST_F(PipelineTest, CancelEndsTheWaitForRoom) {
    env_.Set("FAKE_MP4BOX_SLEEP", "30");
    // Two files of 200 kB work each against 300000 free: only one fits, so the other must wait
    // while the first sits in a 30-second mux.
    for (const char* name : {"a.pmp", "b.pmp"}) {
        write_file(work_ / name, testfile::FakePmp(std::string(100000 - 56, 'x')));
        files_.push_back((work_ / name).string());
    }
    tovrane::TBatch& batch = Batch("23.976", 128000, 2, FixedFreeSpace(300000));
    recorder_->OnShow = [&batch](const tovrane::TBatchFile& file) {
        // Cancels when the waiting file is shown, ending both the wait and the running file.
        if (file.State.Phase == tovrane::TFileState::TPhase::WaitingForRoom) batch.Cancel();
    };
    const tovrane::TBatchCounts counts = batch.Run().Counts();
    // Whichever began first is interrupted; the other never begins.
    EXPECT_EQ(counts.Interrupted, 1);
    EXPECT_EQ(counts.NotBegun, 1);
}

// --- the bar within a stage ----------------------------------------------------

// During an encoder that takes 5 s, the batch's share moves at least four
// times and never goes back.
TEST_F(PipelineTest, BarMovesDuringALongEncode) {
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3");
    env_.Set("FAKE_NERO_SLEEP", "5");
    // One MP3 stream, one frame that lasts a minute: the encode is expected to take seconds.
    testpmp::File header;
    header.audio_format = 0;
    header.audio_stream_count = 1;
    header.rate_num = 1;
    header.rate_den = 60;
    header.packets.resize(1);
    const testpmp::Bytes bytes = testpmp::serialise(header);
    write_file(work_ / "clip.pmp", std::string(bytes.begin(), bytes.end()));
    files_.push_back((work_ / "clip.pmp").string());

    tovrane::TBatch& batch = Batch();
    std::vector<double> duringEncode;
    // Records a fraction only while the last logged call is the encoder and its .m4a is not yet in
    // the work folder.
    recorder_->OnProgress = [&](double fraction) {
        bool encoding = false;
        // Only the last call counts: encoding stays true only if the encoder was the last tool to
        // start.
        for (const auto& call : Calls()) encoding = call[0] == "neroAacEnc_SSE2";
        if (encoding && !InWorkFolder(work_, "work.0.m4a")) duringEncode.push_back(fraction);
    };
    EXPECT_EQ(batch.Run().Counts().Converted, 1);

    EXPECT_TRUE(std::is_sorted(duringEncode.begin(), duringEncode.end()));
    const std::set<double> distinct(duringEncode.begin(), duringEncode.end());
    // Five distinct values are four moves at least; the bar still stays below full while the
    // encoder runs.
    EXPECT_GE(distinct.size(), 5u) << duringEncode.size();
    EXPECT_LT(*distinct.rbegin(), 1.0);
}

// --- files that join ---------------------------------------------------------------

// Files join while the first one runs: they are converted after it, side by
// side where jobs are free, the totals grow, the bar never goes back, and the
// outcome holds every file.
TEST_F(PipelineTest, FilesJoinARunningBatch) {
    // A one-second mux keeps the first file running while the others join.
    env_.Set("FAKE_MP4BOX_SLEEP", "1");
    const std::string a = Input("a.pmp");
    const std::string b = (work_ / "b.pmp").string(), c = (work_ / "c.pmp").string();
    write_file(b, testfile::FakePmp());
    write_file(c, testfile::FakePmp());
    // The batch is left open so that files can join once it runs.
    tovrane::TBatch& batch = Batch("23.976", 128000, 2, tovrane::FolderFreeSpace, true);
    bool joined = false;
    // When file 0 reaches Split, b and c join once, guarded by joined, and the batch is closed so
    // Run can end.
    recorder_->OnShow = [&](const tovrane::TBatchFile& file) {
        if (file.Id != 0 || file.State.Stage != tovrane::TStage::Split || joined) return;
        joined = batch.Add(batch.Plan(Entries({b, c})));
        batch.Close();
    };
    const tovrane::TBatchOutcome outcome = batch.Run();

    ASSERT_TRUE(joined);
    EXPECT_EQ(outcome.Counts().Converted, 3);
    EXPECT_EQ(Paths(batch), (std::vector<std::string>{a, b, c}));
    // The total grew once, from 1 to 3.
    EXPECT_EQ(recorder_->Totals, (std::vector<size_t>{3}));
    // With two jobs, two files ran side by side and no more.
    EXPECT_EQ(recorder_->MostRunning, 2u);
    const auto& texts = recorder_->ProgressTexts;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "进度：c.pmp (3/3)"), texts.end());
    const auto& fractions = recorder_->Fractions;
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_EQ(fractions.back(), 1.0);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) EXPECT_TRUE(fs::exists(work_ / name)) << name;
}

// A batch that has stopped or ended takes no more files, and keeps its own.
TEST_F(PipelineTest, StoppedOrEndedBatchTakesNoFiles) {
    const std::string a = Input("a.pmp");
    const std::string b = (work_ / "b.pmp").string();
    write_file(b, testfile::FakePmp());
    for (const bool cancel : {true, false}) {
        tovrane::TBatch& batch = Batch();
        // Cancelled before running, or run to its end: in either case Add refuses b and returns
        // false.
        if (cancel) batch.Cancel();
        else batch.Run();
        EXPECT_FALSE(batch.Add(batch.Plan(Entries({b})))) << cancel;
        // The batch still holds only a.
        EXPECT_EQ(Paths(batch), (std::vector<std::string>{a})) << cancel;
    }
}

// --- an output folder ------------------------------------------------------------

// The work folder dated long ago, so that any name made or removed there
// since shows in its modification time.
struct timespec DatedLongAgo(const fs::path& folder) {
    // Keeps the access time (UTIME_OMIT) and sets the modification time to a fixed moment in the
    // past.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    utimensat(AT_FDCWD, folder.c_str(), times, 0);
    struct stat info;
    // Returns the time as stored, which the file system may have rounded, so later comparisons are
    // against what it really holds.
    stat(folder.c_str(), &info);
    return info.st_mtim;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct timespec Modified(const fs::path& folder) {
    struct stat info;
    stat(folder.c_str(), &info);
    return info.st_mtim;
}

// An output folder that already holds two files; each test checks they survive and that nothing
// else is left but the MP4s.
class OutputFolderTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        fs::create_directories(out_);
        outputDir_ = out_.string();
        // What the folder held before: none of it is touched.
        write_file(out_ / "notes.txt", "mine\n");
        // Named like a work file the input would have beside it, showing that work in the folder
        // uses other names.
        write_file(out_ / "clip.pmp.264", "named like a work file beside the input\n");
    }
    std::string LockOf(const std::string& P) const { return tovrane::InputLockPath(P, outputDir_); }
    std::set<std::string> OutListing() const { return Listing(out_); }
    // What the output folder held before, plus the given names.
    std::set<std::string> OutListingWith(std::initializer_list<std::string> names) const {
        std::set<std::string> listing = before_;
        listing.insert(names.begin(), names.end());
        return listing;
    }

    const fs::path out_ = temp_.path() / "out";
    const std::set<std::string> before_ = {"notes.txt", "clip.pmp.264"};
};

// The tools work in a private folder in the output folder; nothing is made
// beside the input, and the folder ends as it was plus the MP4.
TEST_F(OutputFolderTest, WorkFilesGoIntoAPrivateFolderThere) {
    for (const char* output : {".264 .0.aac", ".264 .0.mp3"}) {
        env_.Set("FAKE_QUORVIL_OUTPUT", output);
        fs::remove(log_);
        fs::remove(out_ / "clip.mp4");
        const std::string P = Input("clip.pmp");
        // From here on, any name made or removed beside the input changes the folder's
        // modification time.
        const struct timespec inputFolder = DatedLongAgo(work_);
        std::vector<std::string> inFolderDuringSplit;
        const tovrane::TBatchOutcome outcome = Batch().Run();

        EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::Converted) << outcome.ErrorLog();
        const std::vector<fake_tools::Call> calls = Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), (fake_tools::Call{"Quorvil", P, "--output-prefix=work"}));
        EXPECT_EQ(calls.back().back(), "work.mux.mp4");
        EXPECT_EQ(recorder_->ProgressTexts.front(), "进度：clip.pmp (1/1)");
        // AAC streams reach the MP4 as they are; MP3 streams as their encoded .m4a.
        const std::string audio = std::string(output).ends_with("aac") ? ".0.aac" : ".0.m4a";
        EXPECT_EQ(read_file(out_ / "clip.mp4"), "work.264\nwork" + audio + "\n") << output;
        EXPECT_EQ(OutListing(), OutListingWith({"clip.mp4"})) << output;
        EXPECT_EQ(read_file(out_ / "notes.txt"), "mine\n");
        EXPECT_EQ(read_file(out_ / "clip.pmp.264"), "named like a work file beside the input\n");
        EXPECT_EQ(WorkListing(), std::set<std::string>{"clip.pmp"}) << output;
        // Proves that no name was made or removed beside the input, not even for a moment.
        EXPECT_TRUE(SameTime(Modified(work_), inputFolder)) << "a name was made or removed beside the input";
        // Clears the inputs, so the next round's Input makes a batch of one again.
        files_.clear();
    }
}

// A failure removes the work files in the folder, and only them.
TEST_F(OutputFolderTest, FailureLeavesTheFolderAsItWas) {
    // The multiplexer is killed while adding stream 1's .m4a, after both streams were compressed.
    env_.Set("FAKE_QUORVIL_OUTPUT", ".264 .0.mp3 .1.mp3");
    env_.Set("FAKE_MP4BOX", "killed");
    env_.Set("FAKE_MP4BOX_ON", ".1.m4a");
    const std::string P = Input("clip.pmp");
    const TFileOutcome outcome = Convert(P);
    EXPECT_EQ(outcome.Entry, ErrorEntry(P, "合成MP4失败..."));
    // The folder is exactly what it was before; nothing of the work stays.
    EXPECT_EQ(OutListing(), before_);
    EXPECT_EQ(WorkListing(), std::set<std::string>{"clip.pmp"});
}

// Whatever has the lock's name in the folder stays as it was, and that
// input fails before any tool runs: a file as one the lock cannot be made
// over, a link as busy.
TEST_F(OutputFolderTest, NameThatIsTakenFailsTheInputAndStays) {
    // The lock's name for this input in the output folder, computed as the engine computes it.
    const std::string P = Input("clip.pmp");
    const std::string lock = LockOf(P);
    const struct {
        std::function<void(const std::string&)> plant;
        std::string entry;
    } CASES[] = {
        {[](const std::string& name) { write_file(name, "not ours\n"); }, ErrorEntry(P, "分离视频和音频数据失败...")},
        {[](const std::string& name) { fs::create_symlink("/nowhere", name); }, ErrorEntry(P, "文件正在被另一个程序转换")},
    };
    for (const auto& c : CASES) {
        fs::remove(log_);
        // A regular file at the lock's name fails the input with the split's message; a link
        // counts as busy. Neither is followed or changed.
        c.plant(lock);
        const auto kind = fs::symlink_status(lock).type();
        const TFileOutcome outcome = Convert(P);
        EXPECT_EQ(outcome.Entry, c.entry);
        // The input fails before any tool runs.
        EXPECT_TRUE(Calls().empty());
        EXPECT_EQ(fs::symlink_status(lock).type(), kind);
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(read_file(lock), "not ours\n");
        }
        // The planted entry is still there, under the lock's file name.
        EXPECT_EQ(OutListing(), OutListingWith({tovrane::FileNamePart(lock)}));
        fs::remove(lock);
    }
    // The next file of the batch goes on.
    const std::string other = Input("other.pmp");
    // With the lock's name still taken, P fails and other converts in the same batch.
    write_file(lock, "not ours\n");
    files_ = {P, other};
    const tovrane::TBatchOutcome outcome = Batch().Run();
    EXPECT_EQ(outcome.Counts().Converted, 1);
    EXPECT_EQ(outcome.ErrorLog(), ErrorEntry(P, "分离视频和音频数据失败..."));
}

// Two inputs of one name from two folders: apart work files and two MP4s.
TEST_F(OutputFolderTest, InputsOfOneNameFromTwoFoldersGiveTwoMp4s) {
    fs::create_directories(work_ / "a");
    fs::create_directories(work_ / "b");
    const std::string a = Input("a/clip.pmp");
    const std::string b = Input("b/clip.pmp");
    // Two inputs of one name from two folders have two locks, so they can run at once.
    ASSERT_NE(LockOf(a), LockOf(b));
    for (const int jobs : {1, 2}) {
        // The second input's MP4 becomes clip.pmp.mp4 since clip.mp4 is the first one's.
        for (const char* mp4 : {"clip.mp4", "clip.pmp.mp4"}) fs::remove(out_ / mp4);
        const tovrane::TBatchOutcome outcome = Batch("23.976", 128000, jobs).Run();
        EXPECT_EQ(outcome.Counts().Converted, 2) << outcome.ErrorLog();
        EXPECT_EQ(read_file(out_ / "clip.mp4"), "work.264\nwork.0.aac\n") << jobs;
        EXPECT_EQ(read_file(out_ / "clip.pmp.mp4"), "work.264\nwork.0.aac\n") << jobs;
        EXPECT_EQ(OutListing(), OutListingWith({"clip.mp4", "clip.pmp.mp4"})) << jobs;
    }
}

// A name too long for a work name beside it converts into the folder, and
// an incomplete source leaves its MP4 of the whole packets there.
TEST_F(OutputFolderTest, LongNamesAndIncompleteSources) {
    // 247 bytes of stem make a 251-byte name, too long for a lock named P.lock beside it, yet it
    // converts into the folder.
    const std::string stem(251 - 4, 'a');
    const std::string longP = Input(stem + ".pmp");
    WriteCutPmp(work_ / "part.pmp");
    files_.push_back((work_ / "part.pmp").string());
    const tovrane::TBatchOutcome outcome = Batch().Run();

    EXPECT_EQ(outcome.Files.at(0).End, TFileOutcome::TEnd::Converted) << outcome.ErrorLog();
    EXPECT_EQ(Calls().front(), (fake_tools::Call{"Quorvil", longP, "--output-prefix=work"}));
    EXPECT_EQ(outcome.Files.at(1).End, TFileOutcome::TEnd::Incomplete);
    EXPECT_EQ(outcome.Files.at(1).Entry, ErrorEntry(files_.back(), "文件不完整：只转换了 2/3 帧..."));
    // The incomplete MP4 goes into the output folder, not beside its input.
    EXPECT_EQ(outcome.Files.at(1).IncompleteOutput, (out_ / "part.incomplete.mp4").string());
    EXPECT_EQ(OutListing(), OutListingWith({stem + ".mp4", "part.incomplete.mp4"}));
    EXPECT_EQ(WorkListing(), (std::set<std::string>{stem + ".pmp", "part.pmp"}));
}

// The lock lies in the folder with the work files: a second run of the input
// into the same folder fails at once, one into another folder converts beside it.
TEST_F(OutputFolderTest, LockInTheFolderLetsOtherFoldersConvertAtOnce) {
    // The first run's splitter sleeps two seconds, holding the lock while the other runs try.
    env_.Set("FAKE_QUORVIL_SLEEP", "2");
    const std::string P = Input("clip.pmp");
    const std::string lock = LockOf(P);
    tovrane::TBatch& first = Batch();
    TFileOutcome firstOutcome;
    // The first run goes on its own thread so the others can start while it still holds the lock.
    std::thread running([&] { firstOutcome = first.Run().Files.at(0); });
    // The first run holds its lock and is in its splitter; the others need not wait.
    EXPECT_TRUE(WaitFor([&] { return !Calls().empty(); }));
    EXPECT_TRUE(fs::exists(lock));
    // The later runs' splitters do not sleep, so they end while the first still runs.
    env_.Set("FAKE_QUORVIL_SLEEP", "0");

    TRecorder sameRecorder, otherRecorder;
    tovrane::TBatchSettings settings{.FrameRate = "23.976", .AppDir = app_.string() + "/", .OutputDir = outputDir_};
    // Same input, same output folder: the lock is held, so it fails at once as busy.
    EXPECT_EQ(RunClosed({P}, settings, sameRecorder).Files.at(0).Entry, ErrorEntry(P, "文件正在被另一个程序转换"));
    const fs::path otherOut = temp_.path() / "other-out";
    fs::create_directories(otherOut);
    settings.OutputDir = otherOut.string();
    // An output folder of its own means a lock of its own, so the same input converts into it at
    // once.
    const TFileOutcome otherOutcome = RunClosed({P}, settings, otherRecorder).Files.at(0);
    EXPECT_TRUE(fs::exists(lock)) << "the first run ended before the other one";
    running.join();

    EXPECT_EQ(firstOutcome.End, TFileOutcome::TEnd::Converted);
    EXPECT_EQ(otherOutcome.End, TFileOutcome::TEnd::Converted);
    EXPECT_EQ(OutListing(), OutListingWith({"clip.mp4"}));
    EXPECT_EQ(Listing(otherOut), std::set<std::string>{"clip.mp4"});
    EXPECT_EQ(WorkListing(), std::set<std::string>{"clip.pmp"});
}

// A folder that cannot be written (a read-only mount, which root cannot write
// either) fails its files before any tool runs; with an output folder they convert.
TEST_F(OutputFolderTest, FolderThatCannotBeWrittenFailsBeforeAnyTool) {
    const std::string P = Input("clip.pmp");
    // A read-only mount of the input's folder; without one the test cannot run.
    const ScopedReadOnly readOnly(work_);
    if (!readOnly.Mounted()) GTEST_SKIP() << "no read-only mount can be made here";
    const struct {
        std::string outputDir;
        std::string entry;
    } CASES[] = {
        {"", ErrorEntry(P, "无法写入文件夹：" + work_.string())},
        {work_.string(), ErrorEntry(P, "无法写入文件夹：" + work_.string())},
        {out_.string(), ""},
    };
    for (const auto& c : CASES) {
        fs::remove(log_);
        outputDir_ = c.outputDir;
        const TFileOutcome outcome = Convert(P);
        EXPECT_EQ(outcome.Entry, c.entry) << c.outputDir;
        // A tool ran exactly when no failure was logged.
        EXPECT_EQ(Calls().empty(), !c.entry.empty()) << c.outputDir;
    }
    EXPECT_EQ(WorkListing(), std::set<std::string>{"clip.pmp"});
    // Only the run into out_ made an MP4, and nothing was made beside the input.
    EXPECT_EQ(OutListing(), OutListingWith({"clip.mp4"}));
}

}  // namespace
