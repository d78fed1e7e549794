/*
 * Creates FFmpeg packets, frames and demuxer contexts inside owning handles, turning allocation
 * failure into std::bad_alloc and open or probe errors into ToolError.
 */
#include "av_handles.h"

#include <new>

#include "av_errors.h"
#include "tool_error.h"

namespace outside {

Packet make_packet() {
    Packet packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    return packet;
}

Frame make_frame() {
    Frame frame(av_frame_alloc());
    if (!frame)
        throw std::bad_alloc();
    return frame;
}

InputContext open_input(const std::string& path, const char* format) {
    AVFormatContext* context = nullptr;
    check_av(avformat_open_input(&context, path.c_str(), av_find_input_format(format), nullptr),
             "cannot read " + quoted(path));
    // Wrapped before the stream-info probe, so the context is closed if that probe throws.
    InputContext input(context);
    check_av(avformat_find_stream_info(context, nullptr), "cannot read " + quoted(path));
    return input;
}

}  // namespace outside
