#include "aac_silence.h"

#include <vector>

namespace outside {
namespace {

enum Element : unsigned { SCE = 0, CPE = 1, LFE = 3, END = 7 };

class BitWriter {
public:
    void put(unsigned value, int bits) {
        for (int bit = bits - 1; bit >= 0; --bit) {
            if (used_ % 8 == 0)
                bytes_.push_back(0);
            if ((value >> bit) & 1)
                bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
            ++used_;
        }
    }
    std::vector<uint8_t> bytes() const { return bytes_; }  // zero bits up to the byte end

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

// individual_channel_stream of a long window without scale factor bands.
void put_empty_channel(BitWriter& bits) {
    bits.put(100, 8);  // global_gain, unused without bands
    bits.put(0, 1);    // ics_reserved_bit
    bits.put(0, 2);    // window_sequence: ONLY_LONG_SEQUENCE
    bits.put(0, 1);    // window_shape
    bits.put(0, 6);    // max_sfb
    bits.put(0, 1);    // predictor_data_present
    bits.put(0, 1);    // pulse_data_present
    bits.put(0, 1);    // tns_data_present
    bits.put(0, 1);    // gain_control_data_present
}

std::vector<Element> elements_of(int channel_config) {
    switch (channel_config) {
    case 1: return {SCE};
    case 2: return {CPE};
    case 3: return {SCE, CPE};
    case 4: return {SCE, CPE, SCE};
    case 5: return {SCE, CPE, CPE};
    case 6: return {SCE, CPE, CPE, LFE};
    default: return {SCE, CPE, CPE, CPE, LFE};
    }
}

}  // namespace

std::vector<uint8_t> silent_aac_frame(int channel_config) {
    BitWriter bits;
    unsigned tags[8] = {};  // element_instance_tag, counted per element type
    for (Element element : elements_of(channel_config)) {
        bits.put(element, 3);
        bits.put(tags[element]++, 4);
        if (element == CPE) {
            bits.put(0, 1);  // common_window
            put_empty_channel(bits);
        }
        put_empty_channel(bits);
    }
    bits.put(END, 3);
    return bits.bytes();
}

}  // namespace outside
