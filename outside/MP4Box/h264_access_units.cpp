#include "h264_access_units.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "h264_nal.h"
#include "h264_slice.h"
#include "tool_error.h"

namespace outside {
namespace {

constexpr size_t READ_SIZE = 1 << 20;
constexpr uint8_t START_CODE[] = {0, 0, 0, 1};

void append(std::vector<uint8_t>& bytes, const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
}

void copy_into(AVPacket* packet, const std::vector<uint8_t>& bytes) {
    check_av(av_new_packet(packet, static_cast<int>(bytes.size())), "out of memory");
    std::memcpy(packet->data, bytes.data(), bytes.size());
}

}  // namespace

AccessUnitReader::AccessUnitReader(const std::string& path)
    : path_(path), buffer_(READ_SIZE + AV_INPUT_BUFFER_PADDING_SIZE) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_)
        throw ToolError("cannot open " + quoted(path) + ": " + std::strerror(errno));
    parser_.reset(av_parser_init(AV_CODEC_ID_H264));
    parser_context_.reset(avcodec_alloc_context3(nullptr));
    if (!parser_ || !parser_context_)
        throw std::bad_alloc();
}

AccessUnitReader::~AccessUnitReader() {
    std::fclose(file_);
}

void AccessUnitReader::refill() {
    buffer_filled_ = std::fread(buffer_.data(), 1, READ_SIZE, file_);
    buffer_used_ = 0;
    if (std::ferror(file_))
        throw ToolError("cannot read " + quoted(path_) + ": " + std::strerror(errno));
    if (buffer_filled_ == 0)
        file_ended_ = true;
    std::memset(buffer_.data() + buffer_filled_, 0, AV_INPUT_BUFFER_PADDING_SIZE);
}

bool AccessUnitReader::next_parsed(const uint8_t*& data, int& size) {
    for (;;) {
        if (buffer_used_ == buffer_filled_ && !file_ended_)
            refill();
        // At the end of the file an empty input flushes the last access unit.
        const uint8_t* input = file_ended_ ? nullptr : buffer_.data() + buffer_used_;
        const int input_size = file_ended_ ? 0 : static_cast<int>(buffer_filled_ - buffer_used_);
        uint8_t* output = nullptr;
        int output_size = 0;
        const int used = av_parser_parse2(parser_.get(), parser_context_.get(), &output, &output_size,
                                          input, input_size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        buffer_used_ += static_cast<size_t>(used);
        if (output_size > 0) {
            data = output;
            size = output_size;
            return true;
        }
        if (file_ended_)
            return false;
    }
}

bool AccessUnitReader::is_configured_set(const uint8_t* nal, size_t size) const {
    for (const std::vector<uint8_t>& set : configured_sets_)
        if (set.size() == size && std::memcmp(set.data(), nal, size) == 0)
            return true;
    return false;
}

std::vector<AccessUnitReader::Nal> AccessUnitReader::split_units(const uint8_t* data, size_t size) {
    std::vector<Nal> nals;
    for_each_nal(data, size, [&](int type, const uint8_t* nal, size_t nal_size) { nals.push_back({type, nal, nal_size}); });
    return nals;
}

AccessUnitReader::UnitKind AccessUnitReader::classify(const std::vector<Nal>& nals) {
    UnitKind kind;
    std::optional<Slice> previous;
    int headers = 0;
    for (const Nal& nal : nals) {
        kind.has_slice = kind.has_slice || is_slice(nal.type);
        kind.idr = kind.idr || nal.type == NAL_IDR_SLICE;
        // Partitions B and C carry no slice header; A does.
        if (nal.type != NAL_SLICE && nal.type != NAL_PARTITION_A && nal.type != NAL_IDR_SLICE)
            continue;
        const std::optional<Slice> slice = read_slice(nal.data, nal.size);
        kind.intra_only = kind.intra_only && slice && is_intra_slice(slice->type);
        if (headers++ > 0)
            kind.one_picture = kind.one_picture && previous && slice && continues_picture(*previous, *slice);
        previous = slice;
    }
    return kind;
}

void AccessUnitReader::take_configuration(const std::vector<Nal>& nals) {
    for (const Nal& nal : nals) {
        if ((nal.type != NAL_SPS && nal.type != NAL_PPS) || is_configured_set(nal.data, nal.size))
            continue;
        configured_sets_.emplace_back(nal.data, nal.data + nal.size);
        (nal.type == NAL_SPS ? has_sps_ : has_pps_) = true;
        append(parameter_sets_, START_CODE, sizeof START_CODE);
        append(parameter_sets_, nal.data, nal.size);
    }
}

// FFmpeg's extract_extradata (with remove) and filter_units take every SPS and
// PPS out of the samples. Here only exact copies of the configuration's sets
// go: a parameter set that changes mid-stream stays in its sample, so a
// decoder that starts from the configuration still sees the new one.
std::vector<uint8_t> AccessUnitReader::strip(const std::vector<Nal>& nals) const {
    std::vector<uint8_t> sample;
    for (const Nal& nal : nals) {
        const bool parameter_set = nal.type == NAL_SPS || nal.type == NAL_PPS;
        if (nal.type == NAL_AUD || (parameter_set && is_configured_set(nal.data, nal.size)))
            continue;
        append(sample, START_CODE, sizeof START_CODE);
        append(sample, nal.data, nal.size);
    }
    return sample;
}

bool AccessUnitReader::next(AccessUnit& unit) {
    const uint8_t* data = nullptr;
    int size = 0;
    std::vector<Nal> nals;
    UnitKind kind;
    // Units without a picture (stray bytes, a lone end of stream) are no samples.
    do {
        if (!next_parsed(data, size))
            return false;
        nals = split_units(data, static_cast<size_t>(size));
        if (first_unit_)
            take_configuration(nals);
        kind = classify(nals);
    } while (!kind.has_slice);

    // The cut into access units goes by the slice headers, so a damaged
    // header can join a picture to the one before: fail rather than lose it.
    if (!kind.one_picture)
        throw ToolError(quoted(path_) + " has a damaged slice header in picture " + std::to_string(units_ + 1) +
                        " (decode order)");
    ++units_;
    if (first_unit_) {
        if (!has_sps_ || !has_pps_)
            throw ToolError(quoted(path_) + " is not an H.264 stream with SPS and PPS at its start");
        first_unit_bytes_.assign(data, data + size);
        first_unit_ = false;
    }

    unit.idr = kind.idr;
    // A picture of I slices refers to no other: decoding can start there
    // (an open GOP's leading pictures aside), so players may seek there.
    unit.sync = kind.idr || kind.intra_only;
    unit.picture_order = parser_->output_picture_number;
    unit.sample = make_packet();
    copy_into(unit.sample.get(), strip(nals));
    return true;
}

}  // namespace outside
