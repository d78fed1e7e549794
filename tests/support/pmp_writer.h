#pragma once
// Builds PMP files for tests: a structured description serialised to bytes,
// with ways to make malformed files on purpose.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testpmp {

using Bytes = std::vector<uint8_t>;

struct Packet {
    Bytes video;
    // audio[s][j]: frame j of stream s. Every stream carries the same number
    // of frames; that number is the packet's audio_frames byte.
    std::vector<std::vector<Bytes>> audio;

    // Malformed packets: values written instead of the ones the frames give.
    std::optional<uint8_t> audio_frames;
    std::optional<uint32_t> video_size;
    std::optional<std::vector<uint32_t>> audio_sizes;
    // Bytes after the audio frames, counted in the packet's size.
    Bytes trailer;
    // When set, the whole packet as written; every other field is ignored.
    std::optional<Bytes> raw;
};

struct File {
    uint32_t version = 1;
    uint32_t video_format = 1;
    uint32_t audio_format = 1;  // 0: MP3, otherwise AAC
    uint32_t audio_stream_count = 0;
    uint32_t audio_rate = 44100;
    uint32_t width = 480;
    uint32_t height = 272;
    // Frame rate rate_num / rate_den: the header's words at 24 and 28 say a
    // frame lasts rate_den / rate_num seconds.
    uint32_t rate_num = 30000;
    uint32_t rate_den = 1001;
    std::vector<Packet> packets;

    // Malformed files.
    std::optional<uint32_t> frame_count;        // instead of packets.size()
    std::map<size_t, uint32_t> index_override;  // index entry i written as given
    bool odd_index_bits = false;                // set bit 0 of every index entry
    std::optional<size_t> truncate_at;          // cut the file after this many bytes
};

// The packet's bytes as they appear after the index.
Bytes serialise(const Packet& packet);
// The whole file.
Bytes serialise(const File& file);

}  // namespace testpmp
