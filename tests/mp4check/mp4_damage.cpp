// mp4-damage KIND IN.mp4 OUT.mp4: writes a copy of IN damaged one way and
// prints the number (from 1) of the sample it damaged, then the audio
// track's number (from 0) when that sample is audio.
//
//   video-byte     one byte of video sample 10 changed
//   drop-sample    the last video sample left out of the tables
//   swap-samples   two neighbouring video samples swapped
//   audio-byte     one byte of sample 20 of the first audio track changed
//   late-video-byte, late-audio-byte
//                  the same three quarters into the track
//   drop-track     the last audio track turned into a free box
//   chunk-offset   the first video chunk's offset one byte on
//   cut-mdat       the file cut inside its last sample
//   size-beyond    video sample 3 said to be 2^31 bytes long
//   count-max      the video sample count 2^32-1

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boxes.h"
#include "mp4_file.h"
#include "samples.h"

namespace {

using mp4check::fourcc;

void put32(std::vector<uint8_t>& file, uint64_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

std::vector<mp4check::Sample> samples_of(int fd, uint64_t size, const mp4check::Track& track,
                                         const mp4check::Mp4File& mp4) {
    mp4check::SampleCursor cursor(fd, size, track, mp4);
    std::vector<mp4check::Sample> samples;
    mp4check::Sample s;
    while (cursor.next(s) == mp4check::SampleCursor::Step::Sample) samples.push_back(s);
    return samples;
}

// The start of the last trak whose hdlr says "soun".
uint64_t last_audio_trak(mp4check::ByteWindow& window) {
    uint64_t found = 0;
    mp4check::BoxWalk top(window, 0, window.file_size());
    while (const auto box = top.next()) {
        if (box->type != fourcc("moov")) continue;
        mp4check::BoxWalk traks(window, *box);
        while (const auto trak = traks.next()) {
            const auto mdia = trak->type == fourcc("trak") ? find_child(window, *trak, fourcc("mdia")) : std::nullopt;
            const auto hdlr = mdia ? find_child(window, *mdia, fourcc("hdlr")) : std::nullopt;
            if (hdlr && mp4check::be32(window.view(hdlr->payload + 8, 4).data()) == fourcc("soun")) found = trak->start;
        }
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: mp4-damage KIND IN.mp4 OUT.mp4\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int fd = ::open(argv[2], O_RDONLY);
    if (fd < 0 || file.empty()) return 1;
    mp4check::ByteWindow window(fd, file.size(), 1 << 20);
    const mp4check::Mp4File mp4 = mp4check::read_mp4(window);
    if (!mp4.video || mp4.audio.empty()) return 1;
    const mp4check::Track& video = *mp4.video;
    const std::vector<mp4check::Sample> frames = samples_of(fd, file.size(), video, mp4);
    const std::vector<mp4check::Sample> audio = samples_of(fd, file.size(), mp4.audio[0], mp4);
    if (frames.size() < 12 || audio.size() < 20 || video.constant_size != 0) return 1;
    uint64_t damaged = 0;
    int track = -1;  // the audio track damaged, -1 for the video

    if (kind == "video-byte") {
        const mp4check::Sample& s = frames[9];
        file[s.offset + s.size - 1] ^= 0x01;  // in the last slice
        damaged = 10;
    } else if (kind == "late-video-byte") {
        const mp4check::Sample& s = frames[frames.size() * 3 / 4];
        file[s.offset + s.size - 1] ^= 0x01;
        damaged = frames.size() * 3 / 4 + 1;
    } else if (kind == "late-audio-byte") {
        const mp4check::Sample& s = audio[audio.size() * 3 / 4];
        file[s.offset + s.size / 2] ^= 0x10;
        damaged = audio.size() * 3 / 4 + 1;
    } else if (kind == "drop-sample") {
        put32(file, video.sizes.offset - 4, static_cast<uint32_t>(frames.size() - 1));
        damaged = frames.size();
    } else if (kind == "swap-samples") {
        for (size_t i = 1; i + 1 < frames.size() && !damaged; ++i) {
            const mp4check::Sample& a = frames[i];
            const mp4check::Sample& b = frames[i + 1];
            if (a.offset + a.size != b.offset || a.size == b.size) continue;
            std::vector<uint8_t> both(file.begin() + a.offset, file.begin() + b.offset + b.size);
            std::copy(both.begin() + a.size, both.end(), file.begin() + a.offset);
            std::copy(both.begin(), both.begin() + a.size, file.begin() + a.offset + b.size);
            put32(file, video.sizes.offset + 4 * i, b.size);
            put32(file, video.sizes.offset + 4 * (i + 1), a.size);
            damaged = i + 1;
        }
    } else if (kind == "audio-byte") {
        const mp4check::Sample& s = audio[19];
        file[s.offset + s.size / 2] ^= 0x10;
        damaged = 20;
    } else if (kind == "drop-track") {
        const uint64_t trak = last_audio_trak(window);
        if (trak == 0) return 1;
        std::memcpy(&file[trak + 4], "free", 4);
        damaged = mp4.audio.size();
    } else if (kind == "chunk-offset") {
        const uint64_t at = video.chunk_offsets.offset + (video.chunk_offsets.entry_size == 8 ? 4 : 0);
        put32(file, at, mp4check::be32(&file[at]) + 1);
        damaged = 1;
    } else if (kind == "cut-mdat") {
        // Inside the file's last sample, which only then lies beyond its end.
        mp4check::Sample last = frames.back();
        damaged = frames.size();
        for (size_t t = 0; t < mp4.audio.size(); ++t) {
            const std::vector<mp4check::Sample> samples = samples_of(fd, file.size(), mp4.audio[t], mp4);
            if (!samples.empty() && samples.back().offset > last.offset) {
                last = samples.back();
                damaged = samples.size();
                track = static_cast<int>(t);
            }
        }
        file.resize(last.offset + last.size / 2);
    } else if (kind == "size-beyond") {
        put32(file, video.sizes.offset + 4 * 2, 0x80000000u);
        damaged = 3;
    } else if (kind == "count-max") {
        put32(file, video.sizes.offset - 4, 0xFFFFFFFFu);
        damaged = frames.size() + 1;
    } else {
        std::fprintf(stderr, "mp4-damage: no such damage: %s\n", kind.c_str());
        return 2;
    }
    ::close(fd);
    if (!damaged) return 1;
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    std::printf("%llu", static_cast<unsigned long long>(damaged));
    if (track >= 0) std::printf(" %d", track);
    std::printf("\n");
    return out ? 0 : 1;
}
