#include "mp4_output.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "av_errors.h"
#include "sample_entry.h"
#include "tool_error.h"

namespace outside {
namespace {

// The muxer enables the first track of each kind that has the default
// disposition, or the first of that kind when none has it; more than one
// would put each track into an alternate group of its own.
// The space reserved for the index: the movie and track headers, each
// track's configuration, and for each sample its entries in the sample
// tables. The muxer writes 16 bytes a sample for video with B-frames and 8
// for audio; a track of irregular times and chunks can take more, and then
// the file is written again.
constexpr int64_t MOVIE_BYTES = 1024;
constexpr int64_t TRACK_BYTES = 1024;
constexpr int64_t SAMPLE_BYTES = 24;

void mark_first_of_each_kind_default(AVFormatContext* context) {
    bool seen[AVMEDIA_TYPE_NB] = {};
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        AVStream* stream = context->streams[i];
        const int type = stream->codecpar->codec_type;
        stream->disposition &= ~AV_DISPOSITION_DEFAULT;
        if (type > AVMEDIA_TYPE_UNKNOWN && type < AVMEDIA_TYPE_NB && !seen[type]) {
            seen[type] = true;
            stream->disposition |= AV_DISPOSITION_DEFAULT;
        }
    }
}

}  // namespace

Mp4Output::Mp4Output(const PartFile& file, const std::string& name, const char* format)
    : name_(name), fd_(file.descriptor()), io_(open_descriptor_for_writing(file.descriptor())) {
    check_av(avformat_alloc_output_context2(&context_, nullptr, format, file.path().c_str()),
             "cannot start " + quoted(name));
    context_->pb = io_.get();
    // Whole buffers to the file, not one write for each packet.
    context_->flush_packets = 0;
    // MP3 below 16000 Hz (MPEG-2.5) is no standard MP4 to libavformat; GPAC writes it all the same.
    context_->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    // Moving the index to the front reads the media data back: from the
    // same descriptor, never by name.
    context_->opaque = this;
    context_->io_open = open_for_reading;
    context_->io_close2 = close_reading;
}

Mp4Output::~Mp4Output() {
    avformat_free_context(context_);
}

int Mp4Output::open_for_reading(AVFormatContext* context, AVIOContext** pb, const char* url, int flags,
                                AVDictionary**) {
    const Mp4Output& output = *static_cast<const Mp4Output*>(context->opaque);
    if (flags != AVIO_FLAG_READ || std::strcmp(url, output.context_->url) != 0)
        return AVERROR(EPERM);
    try {
        *pb = open_descriptor_for_reading(output.fd_).release();
    } catch (const std::bad_alloc&) {
        return AVERROR(ENOMEM);
    }
    return 0;
}

int Mp4Output::close_reading(AVFormatContext*, AVIOContext* pb) {
    DescriptorIoDeleter()(pb);
    return 0;
}

AVStream* Mp4Output::add_stream() {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (!stream)
        throw std::bad_alloc();
    return stream;
}

int64_t Mp4Output::index_reserve(int64_t samples) const {
    int64_t bytes = MOVIE_BYTES + SAMPLE_BYTES * samples;
    for (unsigned i = 0; i < context_->nb_streams; ++i)
        bytes += TRACK_BYTES + context_->streams[i]->codecpar->extradata_size;
    return bytes;
}

void Mp4Output::write_header(std::optional<int64_t> samples) {
    mark_first_of_each_kind_default(context_);
    AVDictionary* options = nullptr;
    const int64_t reserve = samples ? index_reserve(*samples) : 0;
    reserved_ = reserve > 0 && reserve <= INT32_MAX;
    check_av(reserved_ ? av_dict_set_int(&options, "moov_size", reserve, 0)
                       : av_dict_set(&options, "movflags", "+faststart", 0),
             "out of memory");
    const int result = avformat_write_header(context_, &options);
    av_dict_free(&options);
    check_written(result);
}

void Mp4Output::write(AVPacket* packet) {
    const AVRational stream_base = context_->streams[packet->stream_index]->time_base;
    av_packet_rescale_ts(packet, packet->time_base, stream_base);
    packet->time_base = stream_base;
    // The sources are interleaved by decode time already: straight to the
    // muxer, without libavformat's queue. It does not take the packet, so a
    // packet whose data is lent is written without a copy.
    const int result = av_write_frame(context_, packet);
    av_packet_unref(packet);
    check_written(result);
}

void Mp4Output::finish() {
    const int result = av_write_trailer(context_);
    // The muxer's only word for an index larger than its reserve.
    if (reserved_ && result == AVERROR(EINVAL) && io_->error >= 0)
        throw IndexReserveShort();
    check_written(result);
    avio_flush(io_.get());
    check_written(0);
    write_mp3_channel_counts();
}

// libavformat gives every MP4 audio sample entry but a few the channel
// count 2; an MP3 track has no other place for its own.
void Mp4Output::write_mp3_channel_counts() {
    for (unsigned i = 0; i < context_->nb_streams; ++i) {
        const AVCodecParameters* parameters = context_->streams[i]->codecpar;
        if (parameters->codec_id != AV_CODEC_ID_MP3)
            continue;
        const std::optional<int64_t> position =
            mp4a_channel_count_position(open_descriptor_for_reading(fd_).get(), i);
        if (!position)
            throw ToolError("cannot find the sample entry of track " + std::to_string(i + 1) + " in " + quoted(name_));
        avio_seek(io_.get(), *position, SEEK_SET);
        avio_wb16(io_.get(), static_cast<unsigned>(parameters->ch_layout.nb_channels));
        avio_flush(io_.get());
        check_written(0);
    }
}

// A write error of the file is the cause of any failure that follows it.
void Mp4Output::check_written(int result) {
    const int error = io_->error < 0 ? io_->error : result;
    if (error < 0)
        check_av(error, "cannot write " + quoted(name_));
}

}  // namespace outside
