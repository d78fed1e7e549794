#pragma once
// Packs video access units and audio frames into PMP packets by time.

#include <cstdint>
#include <string>
#include <vector>

#include "pmp_writer.h"

namespace testpmp {

struct Timing {
    uint32_t fps_num = 30000;
    uint32_t fps_den = 1001;
    uint32_t audio_rate = 44100;        // Hz
    uint32_t samples_per_frame = 1024;  // per audio frame
};

struct Interleaved {
    std::vector<Packet> packets;
    std::string error;  // empty on success
};

// One packet per access unit. Audio frame i goes to the first packet whose end
// time is after the frame's start (frames past the last packet go to the last
// one); every stream gets the same number of frames per packet, taken from the
// length all streams share. At most 255 frames per stream fit in one packet.
Interleaved interleave(std::vector<Bytes> video, std::vector<std::vector<Bytes>> audio, const Timing& timing);

}  // namespace testpmp
