#pragma once
// What ffprobe shows of a media file.

#include <map>
#include <string>
#include <vector>

namespace testproc {

// The entries ffprobe shows of one stream, packet or frame: name -> value.
using ProbeEntries = std::map<std::string, std::string>;

// What `ffprobe` (its path) shows of `file`: `entries` as for -show_entries
// ("stream=codec_type,sample_rate", "packet=pts,flags"), of the streams
// `streams` selects ("v:0", "a:1", "2"; empty: every one), in ffprobe's
// order. Packets are counted for nb_read_packets. Throws when ffprobe fails.
std::vector<ProbeEntries> probe(const std::string& ffprobe, const std::string& file, const std::string& entries,
                                const std::string& streams = {});

// The stream entry `entry` ("duration") of the first stream `streams`
// selects; empty when ffprobe shows none.
std::string stream_entry(const std::string& ffprobe, const std::string& file, const std::string& streams,
                         const std::string& entry);
// The same as a number; throws when ffprobe shows none.
double stream_number(const std::string& ffprobe, const std::string& file, const std::string& streams,
                     const std::string& entry);

}  // namespace testproc
