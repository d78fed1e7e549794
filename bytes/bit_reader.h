#pragma once
// Fields of a byte string read bit by bit, most significant bit first: the
// elements of a raw AAC frame for Quorvil, the slice headers and parameter
// sets of H.264 (with their emulation prevention bytes taken out) for MP4Box.
// Standard library only.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace bytes {

class BitReader {
public:
    // Removed: a 03 byte after two zero bytes (emulation prevention in an
    // H.264 NAL unit's payload) is passed over as it is met.
    enum class Escapes { Kept, Removed };

    BitReader(const uint8_t* data, size_t size, Escapes escapes = Escapes::Kept)
        : data_(data), size_(size), escapes_(escapes) {}

    std::optional<unsigned> bit() {
        if (bit_ == 0 && !next_byte()) return std::nullopt;
        --bit_;
        return (byte_ >> bit_) & 1;
    }

    // u(n): COUNT bits, at most 32.
    std::optional<uint32_t> bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const std::optional<unsigned> b = bit();
            if (!b) return std::nullopt;
            value = value << 1 | *b;
        }
        return value;
    }

    // ue(v): Exp-Golomb code, up to 31 leading zeros.
    std::optional<uint32_t> unsigned_golomb() {
        int zeros = 0;
        for (;;) {
            const std::optional<unsigned> b = bit();
            if (!b) return std::nullopt;
            if (*b) break;
            if (++zeros > 31) return std::nullopt;
        }
        const std::optional<uint32_t> rest = bits(zeros);
        if (!rest) return std::nullopt;
        return static_cast<uint32_t>((uint64_t{1} << zeros | *rest) - 1);
    }

    // Passes over COUNT bits; past the end every later read fails.
    void skip(uint64_t count) {
        const uint64_t in_byte = count < uint64_t(bit_) ? count : uint64_t(bit_);
        bit_ -= static_cast<int>(in_byte);
        count -= in_byte;
        for (; count >= 8 && next_byte(); count -= 8) bit_ = 0;
        while (count > 0 && bit()) --count;
    }

    // On to the next byte boundary.
    void align() { bit_ = 0; }

private:
    bool next_byte() {
        if (escapes_ == Escapes::Removed && zeros_ >= 2 && position_ < size_ && data_[position_] == 3) {
            ++position_;
            zeros_ = 0;
        }
        if (position_ >= size_) return false;
        byte_ = data_[position_++];
        zeros_ = byte_ == 0 ? zeros_ + 1 : 0;
        bit_ = 8;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    Escapes escapes_;
    size_t position_ = 0;
    int zeros_ = 0;
    uint8_t byte_ = 0;
    int bit_ = 0;  // bits of byte_ not read yet
};

}  // namespace bytes
