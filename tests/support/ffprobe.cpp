/*
 * Runs ffprobe in its default output format and parses the text into one name-to-value map per
 * section, in ffprobe's order. stream_entry narrows that to one entry of the first selected
 * stream, and stream_number reads that entry as a number.
 */
#include "ffprobe.h"

#include <sstream>
#include <stdexcept>

#include "run_process.h"

namespace testproc {

std::vector<ProbeEntries> probe(const std::string& ffprobe, const std::string& file, const std::string& entries,
                                const std::string& streams) {
    std::vector<std::string> command = {ffprobe, "-v", "error", "-show_entries", entries, "-of", "default"};
    if (!streams.empty()) command.insert(command.end(), {"-select_streams", streams});
    // ffprobe fills nb_read_packets only when it is told to count packets.
    if (entries.find("nb_read_packets") != std::string::npos) command.push_back("-count_packets");
    command.push_back(file);
    const Result result = run(command, {.err = Stderr::Capture});
    // Standard error is captured, so that ffprobe's own message goes into the exception.
    if (result.exit_status != 0) throw std::runtime_error("ffprobe cannot read " + file + ": " + result.err);
    // "[STREAM]", "name=value" lines, "[/STREAM]"; flattened sections prefix
    // their names ("DISPOSITION:default=1").
    std::vector<ProbeEntries> shown;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        // Closing tags are skipped; the next opening tag starts a new map.
        if (line.starts_with("[/")) continue;
        // A line before any tag still gets a map, so its entry is kept.
        if (line.starts_with('[') || shown.empty()) shown.emplace_back();
        // Split at the first '=', so a value may hold '='; lines without one are dropped.
        if (equals != std::string::npos) shown.back().emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return shown;
}

std::string stream_entry(const std::string& ffprobe, const std::string& file, const std::string& streams,
                         const std::string& entry) {
    const std::vector<ProbeEntries> shown = probe(ffprobe, file, "stream=" + entry, streams);
    if (shown.empty()) return {};
    const auto found = shown.front().find(entry);
    return found == shown.front().end() ? std::string() : found->second;
}

double stream_number(const std::string& ffprobe, const std::string& file, const std::string& streams,
                     const std::string& entry) {
    const std::string value = stream_entry(ffprobe, file, streams, entry);
    if (value.empty()) throw std::runtime_error(file + " has no " + entry);
    return std::stod(value);
}

}  // namespace testproc
