/*
 * Copies the video, audio and subtitle streams of an MP4 input into the output unchanged. The
 * constructor opens the input, adds one output stream per copied input stream and records the
 * mapping. next then reads packets, drops those of streams not copied and relabels the rest with
 * the output index and their input time base.
 */
#include "mp4_source.h"

#include <algorithm>

#include "av_errors.h"
#include "tool_error.h"

namespace outside {
namespace {

// Attached pictures (cover art) are left out, even though they are video streams.
bool is_copied(const AVStream* stream) {
    const AVMediaType type = stream->codecpar->codec_type;
    return (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_SUBTITLE) &&
           !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

}  // namespace

Mp4Source::Mp4Source(const std::string& path, Mp4Output& output)
    : path_(path), input_(open_input(path, "mp4")) {
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        const AVStream* in = input_->streams[i];
        if (!is_copied(in)) {
            output_index_.push_back(-1);
            continue;
        }
        AVStream* out = output.add_stream();
        check_av(avcodec_parameters_copy(out->codecpar, in->codecpar), "out of memory");
        // Cleared so the muxer picks its own tag instead of the input's.
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        out->avg_frame_rate = in->avg_frame_rate;
        out->sample_aspect_ratio = in->sample_aspect_ratio;
        out->disposition = in->disposition;
        check_av(av_dict_copy(&out->metadata, in->metadata, 0), "out of memory");
        // The map has one entry for each input stream, in order, so next can index it by the
        // packet's stream_index.
        output_index_.push_back(out->index);
    }
    // Throws when no stream qualifies for copying.
    if (std::count_if(output_index_.begin(), output_index_.end(), [](int index) { return index >= 0; }) == 0)
        throw ToolError(quoted(path) + " holds no tracks to copy");
}

// The index tells; a track without a count counts as none, so the index
// may fall short and be moved to the front afterwards.
int64_t Mp4Source::count_samples() {
    int64_t samples = 0;
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (output_index_[i] >= 0)
            samples += input_->streams[i]->nb_frames;
    return samples;
}

bool Mp4Source::next(AVPacket* packet) {
    for (;;) {
        const int result = av_read_frame(input_.get(), packet);
        if (result == AVERROR_EOF)
            return false;
        check_av(result, "cannot read " + quoted(path_));
        const size_t stream = static_cast<size_t>(packet->stream_index);
        // A stream index beyond the map, as for a stream that appears after opening, is treated as
        // not copied.
        const int index = stream < output_index_.size() ? output_index_[stream] : -1;
        if (index >= 0) {
            // Mp4Output::write rescales timestamps from this time base to the output stream's.
            packet->time_base = input_->streams[packet->stream_index]->time_base;
            packet->stream_index = index;
            return true;
        }
        // A dropped packet is released before the next read reuses it.
        av_packet_unref(packet);
    }
}

}  // namespace outside
