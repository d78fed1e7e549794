#pragma once
// Reading the payload of an H.264 NAL unit bit by bit.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace outside {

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

    // u(n): COUNT bits, at most 32.
    std::optional<uint32_t> bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::optional<unsigned> b = bit();
            if (!b)
                return std::nullopt;
            value = value << 1 | *b;
        }
        return value;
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
        const std::optional<uint32_t> rest = bits(zeros);
        if (!rest)
            return std::nullopt;
        return static_cast<uint32_t>((uint64_t{1} << zeros | *rest) - 1);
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

}  // namespace outside
