/*
 * Opens a WAV file through libavformat and accepts it only if it holds a single audio stream in
 * one of the listed PCM codecs. It then sets up a libavcodec decoder and a libswresample converter
 * to planar float, keeping the same layout and rate. next() takes frames from decode(), which
 * alternates between receiving decoded frames and feeding it packets read from the file, and
 * passes each frame through the converter. seek() repositions the demuxer and flushes the decoder.
 * The first packet read after a seek sets skip_, the number of leading samples next() then drops.
 */
#include "wav_reader.h"

#include <algorithm>
#include <new>

#include "av_errors.h"
#include "tool_error.h"

namespace outside {
namespace {

// Any codec_id outside this list makes the constructor throw, naming the codec.
constexpr AVCodecID PCM_CODECS[] = {AV_CODEC_ID_PCM_U8, AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S24LE,
                                    AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_F32LE};

}  // namespace

WavReader::WavReader(const std::string& path)
    : path_(path), input_(open_input(path, "wav")), packet_(make_packet()), frame_(make_frame()) {
    // stream_ is taken only after this check, so streams[0] exists and is audio.
    if (input_->nb_streams != 1 || input_->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        throw ToolError(quoted(path) + " is not a WAV audio file");
    stream_ = input_->streams[0];
    const AVCodecParameters* parameters = stream_->codecpar;
    if (std::find(std::begin(PCM_CODECS), std::end(PCM_CODECS), parameters->codec_id) == std::end(PCM_CODECS))
        throw ToolError(quoted(path) + " is not PCM audio (" + avcodec_get_name(parameters->codec_id) + ")");
    // The {1, sample_rate()} time bases used in sample_count and seek need a positive rate.
    if (channels() < 1 || sample_rate() < 1)
        throw ToolError(quoted(path) + " has no channels or no sample rate");

    // A null context from avcodec_alloc_context3 is thrown as std::bad_alloc.
    decoder_.reset(avcodec_alloc_context3(avcodec_find_decoder(parameters->codec_id)));
    if (!decoder_)
        throw std::bad_alloc();
    // The stream's parameters must reach the context before avcodec_open2, so the decoder knows
    // channels, rate and sample format.
    check_av(avcodec_parameters_to_context(decoder_.get(), parameters), "out of memory");
    check_av(avcodec_open2(decoder_.get(), nullptr, nullptr), "cannot read " + quoted(path));
    // Only the sample format changes: the same channels at the same rate.
    check_av(swr_alloc_set_opts2(&converter_, &decoder_->ch_layout, AV_SAMPLE_FMT_FLTP, decoder_->sample_rate,
                                 &decoder_->ch_layout, decoder_->sample_fmt, decoder_->sample_rate, 0, nullptr),
             "out of memory");
    check_av(swr_init(converter_), "cannot convert the samples of " + quoted(path));
}

WavReader::~WavReader() {
    // swr_free takes the pointer's address and sets converter_ to null.
    swr_free(&converter_);
}

std::optional<int64_t> WavReader::sample_count() const {
    if (stream_->duration == AV_NOPTS_VALUE || stream_->duration <= 0)
        return {};
    // Converts the duration from the stream time base to samples, e.g. 88200 in a 1/44100 time
    // base at 44100 Hz gives 88200.
    return av_rescale_q(stream_->duration, stream_->time_base, {1, sample_rate()});
}

void WavReader::seek(int64_t first) {
    // AVSEEK_FLAG_BACKWARD asks for a position at or before the timestamp, so the exact start is
    // reached later by dropping samples.
    const int64_t timestamp = av_rescale_q(first, {1, sample_rate()}, stream_->time_base);
    check_av(av_seek_frame(input_.get(), stream_->index, timestamp, AVSEEK_FLAG_BACKWARD),
             "cannot read " + quoted(path_));
    // Flushing discards frames decoded before the seek, and clearing input_ended_ lets decode()
    // read packets again after an earlier end.
    avcodec_flush_buffers(decoder_.get());
    input_ended_ = false;
    // find_seek_target uses this on the first packet read after the seek. Until then skip_ stays
    // 0.
    seek_target_ = first;
    skip_ = 0;
}

// After a seek: how many samples of PACKET lie before the target.
void WavReader::find_seek_target(const AVPacket& packet) {
    // Falls back to dts when the packet has no pts.
    const int64_t timestamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (timestamp == AV_NOPTS_VALUE)
        throw ToolError("cannot read " + quoted(path_) + ": no position after a seek");
    // Example: target 1000 and a packet starting at sample 896 give skip_ 104. A negative value
    // means the demuxer landed past the target, which dropping samples cannot undo.
    skip_ = *seek_target_ - av_rescale_q(timestamp, stream_->time_base, {1, sample_rate()});
    if (skip_ < 0)
        throw ToolError("cannot read " + quoted(path_) + ": a seek went past its place");
    seek_target_.reset();
}

// Each pass first tries to take a decoded frame. On EAGAIN it feeds one more packet and tries
// again.
bool WavReader::decode() {
    for (;;) {
        const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
        if (received == 0)
            return true;
        if (received == AVERROR_EOF)
            return false;
        // Any result other than a frame, EOF or EAGAIN goes to check_av.
        if (received != AVERROR(EAGAIN))
            check_av(received, "cannot read " + quoted(path_));
        // Once draining has begun, EAGAIN means no frame will come.
        if (input_ended_)
            return false;
        const int result = av_read_frame(input_.get(), packet_.get());
        if (result == AVERROR_EOF) {
            input_ended_ = true;
            // A null packet starts draining: later receives return the frames still held, then
            // AVERROR_EOF.
            check_av(avcodec_send_packet(decoder_.get(), nullptr), "cannot read " + quoted(path_));
            continue;
        }
        check_av(result, "cannot read " + quoted(path_));
        // Runs before the packet is sent and unreferenced, because it reads the packet's
        // timestamps.
        if (seek_target_)
            find_seek_target(*packet_);
        // The decoder drops a cut last sample frame.
        const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
        // Unreferenced before the send result is checked, so packet_ is empty for the next
        // av_read_frame.
        av_packet_unref(packet_.get());
        check_av(sent, "cannot read " + quoted(path_));
    }
}

// Sizes every plane to the frame's sample count, converts into it, trims to the count converted,
// then drops up to skip_ samples from the front. Example: with skip_ 104 and 64-sample frames, the
// first frame is dropped whole (skip_ becomes 40) and the loop goes on.
bool WavReader::next(Planes& planes) {
    while (decode()) {
        const int samples = frame_->nb_samples;
        if (samples <= 0) {
            av_frame_unref(frame_.get());
            continue;
        }
        // Rate and layout are unchanged by the converter, so the frame's sample count is room
        // enough for its output.
        planes.assign(static_cast<size_t>(channels()), std::vector<float>(static_cast<size_t>(samples)));
        std::vector<uint8_t*> out;
        for (std::vector<float>& plane : planes)
            out.push_back(reinterpret_cast<uint8_t*>(plane.data()));
        const int converted = swr_convert(converter_, out.data(), samples,
                                          const_cast<const uint8_t**>(frame_->extended_data), samples);
        // Unreferenced before the error check, so frame_ is free for the next receive.
        av_frame_unref(frame_.get());
        check_av(converted, "cannot convert the samples of " + quoted(path_));
        const int64_t dropped = std::min<int64_t>(skip_, converted);
        skip_ -= dropped;
        for (std::vector<float>& plane : planes) {
            plane.resize(static_cast<size_t>(converted));
            plane.erase(plane.begin(), plane.begin() + dropped);
        }
        if (converted > dropped)
            return true;
    }
    return false;
}

}  // namespace outside
