/*
 * Parses tovrane-cli's arguments into TCliOptions. Each option is a rule: its name, whether it
 * takes a value, and a handler that checks the value, stores it and returns false to reject it.
 * ReadCommandLine gets these rules and the list that receives the file arguments. Those are then
 * made full paths, and the combinations no single rule can see are checked last.
 */
#include "Options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "Choices.h"
#include "CommandLine.h"

// The text --help shows; the bitrate range it names is the one LOWEST_BITRATE and HIGHEST_BITRATE
// hold below.
const char* const USAGE =
    "usage: tovrane-cli [--fps RATE] [--bitrate RATE|copy] [--keep-mp3] [--jobs N]\n"
    "                   [--skip-existing] [--keep-date] [--no-verify]\n"
    "                   [--output-dir DIR] FILE...\n"
    "       tovrane-cli --verify [--keep-mp3] [--output-dir DIR] FILE...\n"
    "Converts PMP files into MP4 files beside them (or in DIR). A FILE that is a\n"
    "folder stands for the files below it whose names end in .pmp (any case), in\n"
    "path order. Each MP4 is read back and checked against its source before it\n"
    "takes its name: the video's pictures, their number and key frames, and each\n"
    "audio frame kept, frame by frame; audio encoded again from MP3 is checked\n"
    "for its length and format, not for its sound. Other tracks and the layout\n"
    "of the file are not judged. An MP4 that differs fails its file.\n"
    "  --fps RATE       video frame rate: auto (the default) reads it from each\n"
    "                   file's header, 23.976 when the header has none; or, for\n"
    "                   every file, a rate above 0 and at most 1000: a decimal\n"
    "                   such as 23.976, 25.000 or 29.970, or a fraction such as\n"
    "                   30000/1001\n"
    "  --bitrate RATE   AAC bitrate for MP3 sources: 128K, 192K, 256K or a whole\n"
    "                   number of bit/s from 8000 to 1000000 (default 128K)\n"
    "  --bitrate copy, --keep-mp3\n"
    "                   keep the MP3 audio of MP3 sources as it is, without\n"
    "                   encoding it again: lossless and fast, and played by\n"
    "                   today's players; the AAC bitrates suit the PSP and older\n"
    "                   phones and players, which take AAC only (the last of\n"
    "                   --bitrate and --keep-mp3 wins)\n"
    "  --jobs N, -j N   convert up to N files at once, N from 1 to 64 (default: the\n"
    "                   number of CPUs this process may use, at most 64)\n"
    "  --skip-existing  leave out a file whose MP4 already exists and is not empty\n"
    "  --keep-date      give each converted MP4 the modification time of its source\n"
    "  --no-verify      do not check the MP4s against their sources (saves the\n"
    "                   time of reading them again)\n"
    "  --output-dir DIR put every MP4 into the folder DIR, which must exist, and\n"
    "                   work there too: nothing is written beside the inputs, so\n"
    "                   files in folders that cannot be written convert\n"
    "  --verify         convert nothing: check each FILE's MP4 where a conversion\n"
    "                   would have written it (in DIR with --output-dir; MP3\n"
    "                   audio kept with --keep-mp3) and print \"一致\" (identical),\n"
    "                   the first difference or \"没有 MP4\" (no MP4) after its\n"
    "                   name; exit status 0 when every MP4 holds its source, 1\n"
    "                   otherwise. MP4s other programs made are read too: only\n"
    "                   their content is judged\n"
    "  --help           show this text\n"
    "  --version        show the version\n";

namespace {

// Digits only, with no sign or spaces, so an empty value fails; together with the size limits the
// callers apply, stoull, stoi and stoll stay in range and never throw.
bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

using tovrane::HIGHEST_FRAME_RATE;
using tovrane::HIGHEST_RATE_TERM;
// The bit rates the AAC encoder takes.
constexpr long long LOWEST_BITRATE = 8000;
constexpr long long HIGHEST_BITRATE = 1000000;

// A frame rate the multiplexer takes: a decimal of at most 4 + 9 digits
// (23.976, 25) or a fraction N/D (30000/1001), above 0 and at most HIGHEST_FRAME_RATE.
bool IsFrameRate(const std::string& text) {
    // With a slash, both terms have up to 10 digits and each is at most HIGHEST_RATE_TERM. n/d is
    // tested as n <= limit * d, so no division rounds: 30000/1001 passes as 30000 <= limit * 1001,
    // and a zero denominator fails.
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        const std::string num = text.substr(0, slash), den = text.substr(slash + 1);
        if (!AllDigits(num) || !AllDigits(den) || num.size() > 10 || den.size() > 10) return false;
        const uint64_t n = std::stoull(num), d = std::stoull(den);
        return n > 0 && d > 0 && n <= HIGHEST_RATE_TERM && d <= HIGHEST_RATE_TERM && n <= HIGHEST_FRAME_RATE * d;
    }
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    // Without a dot the fraction is "0", so "25" is read as 25 with a scale of 1; "25." leaves an
    // empty fraction and fails, and so does ".5".
    const std::string fraction = dot == std::string::npos ? "0" : text.substr(dot + 1);
    if (!AllDigits(whole) || !AllDigits(fraction) || whole.size() > 4 || fraction.size() > 9) return false;
    uint64_t scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    // The decimal becomes a whole number in units of its last digit: 23.976 gives scale 1000 and
    // scaled 23976, compared with the limit times 1000 without floating point; 0.000 gives 0 and
    // fails.
    const uint64_t scaled = std::stoull(whole) * scale + std::stoull(fraction);
    return scaled > 0 && scaled <= HIGHEST_FRAME_RATE * scale;
}

// A full path without a closing "/" (but "/" itself).
std::string FullFolderPath(const std::string& folder) {
    // absolute puts the current folder before a relative name without resolving ".." or links; the
    // loop drops trailing slashes, so "out/" and "out" give the same path.
    std::string path = std::filesystem::absolute(folder).string();
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

bool ParseJobs(const std::string& text, int& jobs) {
    if (!AllDigits(text) || text.size() > 2) return false;
    const int value = std::stoi(text);
    if (value < 1 || value > tovrane::MOST_JOBS) return false;
    jobs = value;
    return true;
}

bool ParseBitrate(const std::string& text, int32_t& bitrate, bool& keepMp3) {
    // "copy" sets only KeepMp3 and leaves the bitrate as it was, and any other accepted value
    // clears KeepMp3 again.
    if (text == "copy") {
        keepMp3 = true;
        return true;
    }
    keepMp3 = false;
    for (const tovrane::TBitrateItem& item : tovrane::BITRATE_ITEMS) {
        if (text == item.Name) {
            bitrate = item.Value;
            return true;
        }
    }
    if (!AllDigits(text) || text.size() > 10) return false;
    const long long value = std::stoll(text);
    if (value < LOWEST_BITRATE || value > HIGHEST_BITRATE) return false;
    bitrate = static_cast<int32_t>(value);
    return true;
}

// "scheme://...": a URL, not a name in the current folder.
bool IsAddress(const std::string& argument) {
    const size_t colon = argument.find("://");
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(argument[0])))
        return false;
    return std::all_of(argument.begin(), argument.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

TParseResult ParseOptions(const std::vector<std::string>& arguments, TCliOptions& options, std::string& error) {
    // The handler holds a reference to the field in options and always succeeds, since an
    // assignment of true yields true.
    const auto flag = [](bool& option) {
        return [&option](const std::string&) { return option = true; };
    };
    const auto jobs = [&options](const std::string& value) { return ParseJobs(value, options.Jobs); };
    const std::vector<tovrane::TOptionRule> rules = {
        {"--skip-existing", false, flag(options.SkipExisting)},
        {"--keep-date", false, flag(options.KeepDate)},
        {"--keep-mp3", false, flag(options.KeepMp3)},
        {"--verify", false, flag(options.CheckOnly)},
        {"--no-verify", false, [&options](const std::string&) {
             options.Verify = false;
             return true;
         }},
        {"--fps", true,
         [&options](const std::string& value) {
             // The value is stored as written, the decimal or fraction text rather than a number;
             // a rejected value leaves the earlier one in place.
             const bool valid = value == tovrane::AUTO_FRAME_RATE || IsFrameRate(value);
             if (valid) options.FrameRate = value;
             return valid;
         }},
        {"--bitrate", true,
         [&options](const std::string& value) { return ParseBitrate(value, options.AudioBitrate, options.KeepMp3); }},
        {"--jobs", true, jobs},
        {"-j", true, jobs},
        {"--output-dir", true,
         [&options](const std::string& value) {
             if (value.empty()) return false;
             options.OutputDir = FullFolderPath(value);
             return true;
         }},
    };
    std::vector<std::string> files;
    // Unknown options are errors, not files; any result other than Run is returned as it is, with
    // the files unused.
    const TParseResult result = tovrane::ReadCommandLine(arguments, rules, tovrane::TUnknownOption::Bad, files, error);
    if (result != TParseResult::Run) return result;
    // A full path, so no tool takes a name with a leading "-" for an option; an
    // address ("https://...") stays as it is and fails as no local file.
    for (const std::string& file : files)
        options.Files.push_back(IsAddress(file) ? file : std::filesystem::absolute(file).string());
    if (options.Files.empty()) {
        error = "no file given";
        return TParseResult::Bad;
    }
    // --verify checks existing MP4s, which --no-verify would rule out, so the pair is refused.
    if (options.CheckOnly && !options.Verify) {
        error = "--verify and --no-verify together";
        return TParseResult::Bad;
    }
    return TParseResult::Run;
}
