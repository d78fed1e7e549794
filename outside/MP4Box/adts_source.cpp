#include "adts_source.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "tool_error.h"

namespace outside {
namespace {

constexpr int SAMPLES_PER_FRAME = 1024;

// Sampling frequency index -> Hz.
constexpr int ADTS_RATES[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                              22050, 16000, 12000, 11025, 8000,  7350};
// Channel configuration -> channels.
constexpr int ADTS_CHANNELS[] = {0, 1, 2, 3, 4, 5, 6, 8};

std::vector<uint8_t> read_whole_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ToolError("cannot open " + quoted(path) + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        throw ToolError("cannot read " + quoted(path));
    return bytes;
}

bool same_configuration(const AdtsHeader& a, const AdtsHeader& b) {
    return a.object_type == b.object_type && a.rate_index == b.rate_index &&
           a.channel_config == b.channel_config;
}

}  // namespace

bool read_adts_header(const uint8_t* data, size_t size, AdtsHeader& header) {
    if (size < 7 || data[0] != 0xff || (data[1] & 0xf6) != 0xf0)  // syncword, layer 0
        return false;
    const bool has_crc = (data[1] & 0x01) == 0;
    header.object_type = (data[2] >> 6) + 1;
    header.rate_index = (data[2] >> 2) & 0x0f;
    header.channel_config = ((data[2] & 0x01) << 2) | (data[3] >> 6);
    header.frame_size = (static_cast<size_t>(data[3] & 0x03) << 11) | (static_cast<size_t>(data[4]) << 3) |
                        (data[5] >> 5);
    const int raw_blocks = (data[6] & 0x03) + 1;
    header.header_size = has_crc ? 9 : 7;
    return header.rate_index < static_cast<int>(std::size(ADTS_RATES)) && header.channel_config != 0 &&
           raw_blocks == 1 && header.frame_size > header.header_size && header.frame_size <= size;
}

AdtsSource::AdtsSource(const std::string& path, Mp4Output& output)
    : path_(path), stream_(read_whole_file(path)) {
    if (!read_adts_header(stream_.data(), stream_.size(), first_))
        throw ToolError(quoted(path) + " is not an ADTS AAC stream");
    const int rate = ADTS_RATES[first_.rate_index];
    sample_time_ = {1, rate};

    AVStream* stream = output.add_stream();
    stream_index_ = stream->index;
    stream->time_base = sample_time_;
    AVCodecParameters* parameters = stream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = AV_CODEC_ID_AAC;
    parameters->sample_rate = rate;
    parameters->frame_size = SAMPLES_PER_FRAME;
    av_channel_layout_default(&parameters->ch_layout, ADTS_CHANNELS[first_.channel_config]);
    // AudioSpecificConfig: object type (5 bits), frequency index (4),
    // channel configuration (4), GASpecificConfig zeros (3).
    const unsigned config = (static_cast<unsigned>(first_.object_type) << 11) |
                            (static_cast<unsigned>(first_.rate_index) << 7) |
                            (static_cast<unsigned>(first_.channel_config) << 3);
    parameters->extradata = static_cast<uint8_t*>(av_mallocz(2 + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata)
        throw std::bad_alloc();
    parameters->extradata[0] = static_cast<uint8_t>(config >> 8);
    parameters->extradata[1] = static_cast<uint8_t>(config);
    parameters->extradata_size = 2;
}

bool AdtsSource::next(AVPacket* packet) {
    if (position_ == stream_.size())
        return false;
    AdtsHeader header;
    const uint8_t* frame = stream_.data() + position_;
    if (!read_adts_header(frame, stream_.size() - position_, header) || !same_configuration(header, first_))
        throw ToolError(quoted(path_) + " has a broken ADTS frame at byte " + std::to_string(position_));
    const size_t payload = header.frame_size - header.header_size;
    check_av(av_new_packet(packet, static_cast<int>(payload)), "out of memory");
    std::memcpy(packet->data, frame + header.header_size, payload);
    position_ += header.frame_size;
    packet->stream_index = stream_index_;
    packet->time_base = sample_time_;
    packet->pts = packet->dts = frames_ * SAMPLES_PER_FRAME;
    packet->duration = SAMPLES_PER_FRAME;
    packet->flags |= AV_PKT_FLAG_KEY;
    ++frames_;
    return true;
}

}  // namespace outside
