#pragma once
// H.264 Annex B byte streams: the search for start codes and the NAL unit
// types, for Quorvil's filter and MP4Box's reader. Each keeps its own rule
// for the edges (Quorvil's four-byte codes and buffer end, MP4Box's codes
// across reads) around this one scan. Standard library only (and SSE2 where the
// compiler has it).

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytes {

// nal_unit_type, the low five bits of a NAL header byte.
enum NalType : int {
    NAL_SLICE = 1,
    NAL_PARTITION_A = 2,
    NAL_IDR_SLICE = 5,
    NAL_SEI = 6,
    NAL_SPS = 7,
    NAL_PPS = 8,
    NAL_AUD = 9,
};

// The first place at or after AT where two zero bytes begin, 16 places at a
// time; AT when fewer than 17 bytes are left. Two zeros in a row are rare in
// coded video but at its start codes and emulation prevention (00 00 03).
inline const uint8_t* skip_to_zero_pair(const uint8_t* at, const uint8_t* end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; end - at >= 17; at += 16) {
        const __m128i here = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), zero);
        const __m128i next = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), zero);
        const unsigned pairs = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(here, next)));
        if (pairs != 0) return at + __builtin_ctz(pairs);
    }
#else
    (void)end;
#endif
    return at;
}

// The first 00 00 01 that lies whole in [FROM, END), or END when there is none.
inline const uint8_t* find_start_code(const uint8_t* from, const uint8_t* end) {
    for (const uint8_t* at = from; end - at >= 3;) {
        at = skip_to_zero_pair(at, end);
        if (end - at < 3) break;
        if (at[0] == 0 && at[1] == 0) {
            if (at[2] == 1) return at;
            // 00 00 00 may still be the start of 00 00 01 one byte on.
            at += at[2] == 0 ? 1 : 3;
        } else {
            at += at[1] == 0 ? 1 : 2;
        }
    }
    return end;
}

}  // namespace bytes
