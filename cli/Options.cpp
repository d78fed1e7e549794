#include "Options.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>

#include "Choices.h"

const char* const USAGE =
    "usage: tovrane-cli [--fps RATE] [--bitrate RATE|copy] [--keep-mp3] [--jobs N]\n"
    "                   [--skip-existing] [--keep-date] [--output-dir DIR] FILE...\n"
    "Converts PMP files into MP4 files beside them (or in DIR). A FILE that is a\n"
    "folder stands for the files below it whose names end in .pmp (any case), in\n"
    "path order.\n"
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
    "  --output-dir DIR put every MP4 into the folder DIR, which must exist, and\n"
    "                   work there too: nothing is written beside the inputs, so\n"
    "                   files in folders that cannot be written convert\n"
    "  --help           show this text\n"
    "  --version        show the version\n";

namespace {

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

constexpr long long HIGHEST_FRAME_RATE = 1000;
// The bit rates the AAC encoder takes.
constexpr long long LOWEST_BITRATE = 8000;
constexpr long long HIGHEST_BITRATE = 1000000;

// A frame rate the multiplexer takes: a decimal of at most 4 + 9 digits
// (23.976, 25) or a fraction N/D (30000/1001), above 0 and at most 1000.
bool IsFrameRate(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash != std::string::npos) {
        const std::string num = text.substr(0, slash), den = text.substr(slash + 1);
        if (!AllDigits(num) || !AllDigits(den) || num.size() > 10 || den.size() > 10) return false;
        const long long n = std::stoll(num), d = std::stoll(den);
        return n > 0 && d > 0 && n <= INT32_MAX && d <= INT32_MAX && n <= HIGHEST_FRAME_RATE * d;
    }
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "0" : text.substr(dot + 1);
    if (!AllDigits(whole) || !AllDigits(fraction) || whole.size() > 4 || fraction.size() > 9) return false;
    long long scale = 1;
    for (size_t i = 0; i < fraction.size(); ++i) scale *= 10;
    const long long scaled = std::stoll(whole) * scale + std::stoll(fraction);
    return scaled > 0 && scaled <= HIGHEST_FRAME_RATE * scale;
}

// A full path without a closing "/" (but "/" itself).
std::string FullFolderPath(const std::string& folder) {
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
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            if (argument.empty()) {
                error = "empty file name";
                return TParseResult::Bad;
            }
            // A full path, so no tool takes a name with a leading "-" for an option; an
            // address ("https://...") stays as it is and fails as no local file.
            options.Files.push_back(IsAddress(argument) ? argument : std::filesystem::absolute(argument).string());
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help") return TParseResult::Help;
        if (argument == "--version") return TParseResult::Version;

        if (argument == "--skip-existing") {
            options.SkipExisting = true;
            continue;
        }
        if (argument == "--keep-date") {
            options.KeepDate = true;
            continue;
        }
        if (argument == "--keep-mp3") {
            options.KeepMp3 = true;
            continue;
        }

        std::string name = argument, value;
        const size_t equals = argument.find('=');
        const bool takesValue =
            name == "--fps" || name == "--bitrate" || name == "--jobs" || name == "-j" || name == "--output-dir";
        if (equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else if (takesValue) {
            if (i + 1 == arguments.size()) {
                error = name + " needs a value";
                return TParseResult::Bad;
            }
            value = arguments[++i];
        }
        bool valid = false;
        if (name == "--fps") {
            valid = value == tovrane::AUTO_FRAME_RATE || IsFrameRate(value);
            if (valid) options.FrameRate = value;
        } else if (name == "--bitrate") {
            valid = ParseBitrate(value, options.AudioBitrate, options.KeepMp3);
        } else if (name == "--jobs" || name == "-j") {
            valid = ParseJobs(value, options.Jobs);
        } else if (name == "--output-dir") {
            valid = !value.empty();
            if (valid) options.OutputDir = FullFolderPath(value);
        } else {
            error = "unknown option " + argument;
            return TParseResult::Bad;
        }
        if (!valid) {
            error = "bad value for " + name + ": " + value;
            return TParseResult::Bad;
        }
    }
    if (options.Files.empty()) {
        error = "no file given";
        return TParseResult::Bad;
    }
    return TParseResult::Run;
}
