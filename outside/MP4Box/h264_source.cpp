/*
 * Turns the access units of an H.264 file into packets of one video track. The constructor reads
 * the first unit and decodes it for the picture size, aspect and reorder depth. It then registers
 * a stream whose time base is one frame, with the avcC record as extradata. next reads units until
 * order_ yields a display position, then hands out the oldest waiting unit with decode time
 * handed_out_ minus the reorder delay. Units rotate through waiting_, lent_ and spare_ so that
 * their sample buffers are reused.
 */
#include "h264_source.h"

#include <climits>
#include <cstring>

#include "av_errors.h"
#include "picture_count.h"
#include "tool_error.h"

namespace outside {
namespace {

struct StreamShape {
    int width = 0;
    int height = 0;
    AVRational sample_aspect_ratio{0, 1};
    int reorder_depth = 0;
};

// Decodes the first access unit for the picture size, the pixel aspect and
// the number of frames the stream may reorder (the SPS's
// max_num_reorder_frames, or what its level allows when it has none).
StreamShape probe_shape(const std::vector<uint8_t>& first_unit, const std::string& path) {
    CodecContext decoder(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264)));
    if (!decoder)
        throw ToolError("no H.264 decoder");
    decoder->thread_count = 1;
    decoder->strict_std_compliance = FF_COMPLIANCE_STRICT;
    check_av(avcodec_open2(decoder.get(), nullptr, nullptr), "cannot start the H.264 decoder");
    Packet packet = make_packet();
    check_av(av_new_packet(packet.get(), static_cast<int>(first_unit.size())), "out of memory");
    std::memcpy(packet->data, first_unit.data(), first_unit.size());
    // The size and has_b_frames are read from the context right after the one packet is sent; no
    // frame is received.
    check_av(avcodec_send_packet(decoder.get(), packet.get()), "cannot decode " + quoted(path));
    if (decoder->width <= 0 || decoder->height <= 0)
        throw ToolError("cannot decode " + quoted(path) + ": no picture size");
    return {decoder->width, decoder->height, decoder->sample_aspect_ratio, decoder->has_b_frames};
}

}  // namespace

H264Source::H264Source(const std::string& path, AVRational frame_rate, Mp4Output& output)
    : path_(path), frame_time_(av_inv_q(frame_rate)), reader_(path) {
    // A unit is read before the probe so that the reader holds the first unit; that unit stays in
    // waiting_ for the first call of next.
    read_unit();
    if (ended_)
        throw ToolError(quoted(path) + " holds no H.264 pictures");
    const StreamShape shape = probe_shape(reader_.first_unit(), path);
    reorder_delay_ = shape.reorder_depth;

    AVStream* stream = output.add_stream();
    stream_index_ = stream->index;
    // At 25 fps the time base is 1/25, so timestamps count frames and each duration is 1.
    stream->time_base = frame_time_;
    stream->avg_frame_rate = frame_rate;
    stream->sample_aspect_ratio = shape.sample_aspect_ratio;
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_H264;
    parameters->width = shape.width;
    parameters->height = shape.height;
    parameters->sample_aspect_ratio = shape.sample_aspect_ratio;
    const std::vector<uint8_t>& configuration = reader_.configuration();
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(configuration.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata)
        throw std::bad_alloc();
    std::memcpy(parameters->extradata, configuration.data(), configuration.size());
    parameters->extradata_size = static_cast<int>(configuration.size());
}

void H264Source::read_unit() {
    AccessUnit unit;
    if (!spare_.empty()) {
        unit = std::move(spare_.back());
        spare_.pop_back();
    }
    if (!reader_.next(unit)) {
        ended_ = true;
        // After finish, next keeps taking positions from order_ until it has none, then returns
        // false.
        order_.finish();
        return;
    }
    order_.add(unit.picture_order, unit.idr);
    waiting_.push_back(std::move(unit));
}

int64_t H264Source::count_samples() { return count_h264_pictures(path_); }

bool H264Source::next(AVPacket* packet) {
    std::optional<int64_t> position;
    while (!(position = order_.take())) {
        if (ended_)
            return false;
        read_unit();
    }
    // Decode times run ahead by the reorder delay so that no picture is
    // shown before it is decoded.
    const int64_t decode_time = handed_out_ - reorder_delay_;
    // With a reorder delay of 2, the first packet gets decode time -2; a picture whose display
    // position falls below its decode time could not be shown in time.
    if (*position < decode_time)
        throw ToolError(quoted(path_) + " reorders more pictures than its SPS allows");
    // The unit handed out last is recycled only now, so the previous packet's data stays valid
    // until this call.
    spare_.push_back(std::move(lent_));
    lent_ = std::move(waiting_.front());
    waiting_.pop_front();
    if (lent_.sample.size() > INT_MAX)
        throw ToolError(quoted(path_) + ": picture " + std::to_string(handed_out_ + 1) +
                        " (decode order) is larger than 2 GiB");
    // The packet owns no buffer: its data belongs to lent_ until the next call.
    av_packet_unref(packet);
    packet->data = lent_.sample.data();
    packet->size = static_cast<int>(lent_.sample.size());
    if (lent_.sync)
        packet->flags |= AV_PKT_FLAG_KEY;
    packet->stream_index = stream_index_;
    packet->time_base = frame_time_;
    packet->dts = decode_time;
    packet->pts = *position;
    packet->duration = 1;
    ++handed_out_;
    return true;
}

}  // namespace outside
