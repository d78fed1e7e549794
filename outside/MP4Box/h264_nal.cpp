#include "h264_nal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace outside {
namespace {

// The first position at or after AT where two zero bytes begin, 16 at a
// time; AT when fewer than 17 bytes are left. Two zeros in a row are rare
// in a stream but at its start codes and emulation prevention bytes.
const uint8_t* skip_to_zero_pair(const uint8_t* at, const uint8_t* end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; end - at >= 17; at += 16) {
        const __m128i here = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), zero);
        const __m128i next = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), zero);
        const unsigned pairs = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(here, next)));
        if (pairs != 0)
            return at + __builtin_ctz(pairs);
    }
#else
    (void)end;
#endif
    return at;
}

}  // namespace

const uint8_t* after_start_code(const uint8_t* from, const uint8_t* end) {
    for (const uint8_t* at = from; end - at >= 3;) {
        at = skip_to_zero_pair(at, end);
        if (end - at < 3)
            break;
        if (at[0] == 0 && at[1] == 0) {
            if (at[2] == 1)
                return at + 3;
            // 00 00 00 may still be the start of 00 00 01 one byte on.
            at += at[2] == 0 ? 1 : 3;
        } else {
            at += at[1] == 0 ? 1 : 2;
        }
    }
    return end;
}

}  // namespace outside
