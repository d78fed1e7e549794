#include "mp4_output.h"

#include <new>

#include "tool_error.h"

namespace outside {

Mp4Output::Mp4Output(const std::string& path, const std::string& name, const char* format) : name_(name) {
    check_av(avformat_alloc_output_context2(&context_, nullptr, format, path.c_str()),
             "cannot start " + quoted(name));
    check_av(avio_open(&context_->pb, path.c_str(), AVIO_FLAG_WRITE), "cannot write " + quoted(name));
}

Mp4Output::~Mp4Output() {
    if (context_->pb)
        avio_closep(&context_->pb);
    avformat_free_context(context_);
}

AVStream* Mp4Output::add_stream() {
    AVStream* stream = avformat_new_stream(context_, nullptr);
    if (!stream)
        throw std::bad_alloc();
    return stream;
}

void Mp4Output::write_header() {
    check_av(avformat_write_header(context_, nullptr), "cannot write " + quoted(name_));
}

void Mp4Output::write(AVPacket* packet) {
    const AVRational stream_base = context_->streams[packet->stream_index]->time_base;
    av_packet_rescale_ts(packet, packet->time_base, stream_base);
    packet->time_base = stream_base;
    check_av(av_interleaved_write_frame(context_, packet), "cannot write " + quoted(name_));
}

void Mp4Output::finish() {
    check_av(av_write_trailer(context_), "cannot write " + quoted(name_));
    const int written = context_->pb->error;
    const int closed = avio_closep(&context_->pb);
    check_av(written < 0 ? written : closed, "cannot write " + quoted(name_));
}

}  // namespace outside
