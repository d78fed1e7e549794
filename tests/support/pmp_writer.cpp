/*
 * Turns the File and Packet descriptions into little-endian bytes: a header of 32-bit words, one
 * index word per packet, then the packets. The File overload serialises every packet first,
 * because each index entry is built from a packet's serialised size. A packet is a frame-count
 * byte, two skipped words, the video size, every audio frame size, then the video, the audio
 * frames stream by stream and the trailer. Any optional field that is set replaces the value the
 * frames would give.
 */
#include "pmp_writer.h"

namespace testpmp {

namespace {

constexpr uint32_t MAGIC = 0x6D706D70;  // "pmpm"

void put32(Bytes& out, uint32_t v) {
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

uint8_t frames_per_stream(const Packet& p) {
    if (p.audio_frames) return *p.audio_frames;
    // Without audio_frames, the count is the first stream's frame count; a packet with no audio
    // streams writes 0.
    return p.audio.empty() ? 0 : static_cast<uint8_t>(p.audio.front().size());
}

}  // namespace

Bytes serialise(const Packet& p) {
    if (p.raw) return *p.raw;
    Bytes out;
    out.push_back(frames_per_stream(p));
    // Two words the reader skips: filled with a recognisable pattern.
    put32(out, 0xA5A5A5A5);
    put32(out, 0x5A5A5A5A);
    put32(out, p.video_size ? *p.video_size : static_cast<uint32_t>(p.video.size()));
    if (p.audio_sizes) {
        for (uint32_t size : *p.audio_sizes) put32(out, size);
    } else {
        for (const auto& stream : p.audio)
            for (const Bytes& frame : stream) put32(out, static_cast<uint32_t>(frame.size()));
    }
    append(out, p.video);
    for (const auto& stream : p.audio)
        for (const Bytes& frame : stream) append(out, frame);
    append(out, p.trailer);
    return out;
}

Bytes serialise(const File& f) {
    std::vector<Bytes> packets;
    for (const Packet& p : f.packets) packets.push_back(serialise(p));

    Bytes out;
    put32(out, MAGIC);
    put32(out, f.version);
    put32(out, f.video_format);
    put32(out, f.frame_count ? *f.frame_count : static_cast<uint32_t>(packets.size()));
    put32(out, f.width);
    put32(out, f.height);
    put32(out, f.rate_den);  // frame duration, in units of 1 / rate_num seconds
    put32(out, f.rate_num);
    put32(out, f.audio_format);
    put32(out, f.audio_stream_count);
    put32(out, 1);  // audio bits per sample code: not read
    put32(out, 2);  // audio channels: not read
    put32(out, f.audio_rate);
    put32(out, 0);

    for (size_t i = 0; i < packets.size(); ++i) {
        const auto over = f.index_override.find(i);
        uint32_t entry = over != f.index_override.end() ? over->second
                                                         : static_cast<uint32_t>(packets[i].size()) << 1;
        if (f.odd_index_bits) entry |= 1;
        put32(out, entry);
    }
    for (const Bytes& p : packets) append(out, p);
    // Only shortens: a limit at or past the file's length leaves the file whole.
    if (f.truncate_at && *f.truncate_at < out.size()) out.resize(*f.truncate_at);
    return out;
}

}  // namespace testpmp
