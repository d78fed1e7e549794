/*
 * Drives one split. It reads the header, opens the video output and one audio output per written
 * track, then streams every packet's frames into them through the writers. A failure to open
 * closes what was already opened and stops. A failed write or close discards every output.
 */
#include "split.h"

#include <optional>

#include "packets.h"
#include "work_files.h"
#include "writers.h"

namespace quorvil {

namespace {

struct Tracks {
    Sink* video = nullptr;
    Sink* audio[pmp::MAX_TRACKS] = {};
    // Per-track AAC state, passed to every dumpaac call for that stream.
    AacTrack aac_tracks[pmp::MAX_TRACKS];
    bool aac = false;
    uint32_t rate = 0;
};

// Writes one packet's frames; false when a write failed.
bool write_packet(const PacketFrames& frames, uint32_t tracks, Tracks& t) {
    if (!dumpavc(*t.video, frames.video(), frames.video_size())) return false;
    return frames.audio_frames(tracks, [&t](uint32_t s, const uint8_t* frame, uint32_t length) {
        // audio_frames keeps s below tracks, so this Sink was opened.
        Sink& out = *t.audio[s];
        return t.aac ? dumpaac(out, frame, length, t.rate, t.aac_tracks[s]) : dumpmp3(out, frame, length);
    });
}

}  // namespace

void split(Source& in, const std::string& path, Outputs& out, const Printer& print) {
    const std::optional<PmpStreams> pmp = read_pmp_header(in, print);
    if (!pmp) return;
    const uint32_t tracks = pmp->tracks();

    Tracks t;
    t.aac = pmp->aac;
    t.rate = pmp->rate;
    bool opened = (t.video = out.open(path + work_files::VIDEO)) != nullptr;
    const char* extension = t.aac ? work_files::AAC : work_files::MP3;
    // Opening stops at the first failure, and the later audio slots stay null.
    for (uint32_t n = 0; opened && n < tracks; ++n)
        opened = (t.audio[n] = out.open(path + work_files::stream_suffix(n, extension))) != nullptr;
    if (!opened) {
        print("can not open output file\n");
        out.close_all();
        return;
    }

    const bool written =
        read_packets(in, *pmp, print, [&](const PacketFrames& frames) { return write_packet(frames, tracks, t); });
    // Index problems that read_packets printed still count as written; only a failed writer or
    // close discards the outputs.
    if (!written || !out.close_all()) {
        print("write fail\n");
        out.discard_all();
    }
}

}  // namespace quorvil
