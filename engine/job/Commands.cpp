/*
 * Builds the command of each conversion stage with CommandBuilder, which adds every argument to
 * the vector and to the text at once, so the two always list the same values. Quotation marks
 * appear only in Text; Arguments hold the bare paths.
 */
#include "job/Commands.h"

#include "files/Paths.h"
#include "work_files.h"

namespace tovrane {
namespace {

namespace work_files = quorvil::work_files;

// Builds the argument vector and its text form side by side; a path is
// shown in double quotation marks, a plain value as it is.
class CommandBuilder {
public:
    explicit CommandBuilder(std::string program) {
        command_.Text = program;
        // Text takes its copy first, because program is moved from on this line.
        command_.Program = std::move(program);
    }
    CommandBuilder& Plain(const std::string& value) {
        command_.Arguments.push_back(value);
        command_.Text += " " + value;
        return *this;
    }
    CommandBuilder& Quoted(const std::string& path) {
        command_.Arguments.push_back(path);
        command_.Text += " \"" + path + "\"";
        return *this;
    }
    // Moves the command out, so each builder yields one command.
    TCommand Done() { return std::move(command_); }

private:
    TCommand command_;
};

}  // namespace

TCommand SplitCommand(const std::string& P, const std::string& W) {
    // The prefix joins its option in one argument and is shown unquoted, even though it names
    // files.
    return CommandBuilder(SPLITTER).Quoted(P).Plain("--output-prefix=" + W).Done();
}

TCommand DecodeCommand(const std::string& P, int n) {
    return CommandBuilder(DECODER).Plain("--decode").Quoted(StreamPath(P, n, work_files::MP3)).Quoted(StreamPath(P, n, work_files::WAV)).Done();
}

TCommand EncodeCommand(int32_t audioBitrate, const std::string& P, int n) {
    return CommandBuilder(ENCODER)
        .Plain("-br")
        .Plain(std::to_string(audioBitrate))
        .Plain("-if")
        .Quoted(StreamPath(P, n, work_files::WAV))
        .Plain("-of")
        .Quoted(StreamPath(P, n, work_files::M4A))
        .Done();
}

TCommand MuxCommand(const std::string& frameRate, const std::vector<std::string>& inputs, const std::string& target) {
    CommandBuilder builder(MULTIPLEXER);
    builder.Plain("-fps").Plain(frameRate);
    // Each input gets its own -add, keeping the order of inputs: two inputs give -fps RATE -add
    // "a" -add "b" "target".
    for (const std::string& input : inputs) builder.Plain("-add").Quoted(input);
    return builder.Quoted(target).Done();
}

TCommand VerifyCommand(const std::string& P, const std::string& mp4, bool audioEncoded) {
    CommandBuilder builder(CHECKER);
    // The flag, when present, precedes both paths.
    if (audioEncoded) builder.Plain("--audio-encoded");
    return builder.Quoted(P).Quoted(mp4).Done();
}

}  // namespace tovrane
