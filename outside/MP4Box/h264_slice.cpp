#include "h264_slice.h"

#include "h264_nal.h"

namespace outside {
namespace {

// Bits of a NAL unit's payload with its emulation prevention bytes
// (00 00 03) taken out.
class PayloadBits {
public:
    PayloadBits(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    std::optional<unsigned> bit() {
        if (bit_ == 0 && !next_byte())
            return std::nullopt;
        bit_ = (bit_ + 7) % 8;
        return (byte_ >> bit_) & 1;
    }

    // ue(v): Exp-Golomb code, up to 31 leading zeros.
    std::optional<uint32_t> unsigned_golomb() {
        int zeros = 0;
        for (;;) {
            const std::optional<unsigned> b = bit();
            if (!b)
                return std::nullopt;
            if (*b)
                break;
            if (++zeros > 31)
                return std::nullopt;
        }
        uint64_t value = 1;
        for (int i = 0; i < zeros; ++i) {
            const std::optional<unsigned> b = bit();
            if (!b)
                return std::nullopt;
            value = value << 1 | *b;
        }
        return static_cast<uint32_t>(value - 1);
    }

private:
    bool next_byte() {
        if (zeros_ >= 2 && position_ < size_ && data_[position_] == 3) {
            ++position_;
            zeros_ = 0;
        }
        if (position_ >= size_)
            return false;
        byte_ = data_[position_++];
        zeros_ = byte_ == 0 ? zeros_ + 1 : 0;
        bit_ = 8;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
    int zeros_ = 0;
    uint8_t byte_ = 0;
    int bit_ = 0;  // bits of byte_ not read yet
};

}  // namespace

std::optional<Slice> read_slice(const uint8_t* nal, size_t size) {
    if (size < 2)
        return std::nullopt;
    PayloadBits bits(nal + 1, size - 1);
    const std::optional<uint32_t> first_mb = bits.unsigned_golomb();
    const std::optional<uint32_t> type = first_mb ? bits.unsigned_golomb() : std::nullopt;
    const std::optional<uint32_t> pps_id = type ? bits.unsigned_golomb() : std::nullopt;
    if (!pps_id || *type > 9 || *pps_id > 255)
        return std::nullopt;
    return Slice{nal[0] & 0x1f, (nal[0] & 0x60) != 0, *first_mb, static_cast<int>(*type), *pps_id};
}

bool continues_picture(const Slice& previous, const Slice& next) {
    return next.pps_id == previous.pps_id && (next.nal_type == NAL_IDR_SLICE) == (previous.nal_type == NAL_IDR_SLICE) &&
           next.reference == previous.reference && next.first_mb > previous.first_mb;
}

}  // namespace outside
