#pragma once
// One input of the multiplexer: adds its tracks to the output, then hands out
// their packets in decode order.

#include "av_handles.h"

namespace outside {

class TrackSource {
public:
    virtual ~TrackSource() = default;
    // Fills PACKET (stream_index of the output, timestamps in
    // packet->time_base); false at the end of the input. A packet without a
    // buffer of its own holds data that stays valid until the next call.
    virtual bool next(AVPacket* packet) = 0;
    // The samples it will hand out, from a first count before any is read
    // (for raw H.264 a count of pictures, which a stream may not keep to).
    virtual int64_t count_samples() = 0;
};

}  // namespace outside
