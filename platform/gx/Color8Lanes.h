#pragma once
// Eight Color8 pixels in SSE2 registers as four rows of eight 16-bit components (red,
// green, blue, alpha), for the units that work several pixels side by side (TEV, the
// display copy). Only on hosts with SSE2 (every x86-64 host).

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gx/Color8.h"

namespace kestrel::gx {

#if defined(__SSE2__)

// Pixels 0-3 in `first`, 4-7 in `second` (RGBA8 each) to rows[0..3] = red, green,
// blue, alpha of pixels 0-7.
inline void ColorsToRows(__m128i first, __m128i second, __m128i rows[4]) {
  const __m128i u0 = _mm_unpacklo_epi8(first, second), u1 = _mm_unpackhi_epi8(first, second);
  const __m128i w0 = _mm_unpacklo_epi8(u0, u1), w1 = _mm_unpackhi_epi8(u0, u1);
  const __m128i z0 = _mm_unpacklo_epi8(w0, w1), z1 = _mm_unpackhi_epi8(w0, w1);
  const __m128i zero = _mm_setzero_si128();
  rows[0] = _mm_unpacklo_epi8(z0, zero);
  rows[1] = _mm_unpackhi_epi8(z0, zero);
  rows[2] = _mm_unpacklo_epi8(z1, zero);
  rows[3] = _mm_unpackhi_epi8(z1, zero);
}

// Eight consecutive pixels to rows.
inline void LoadColorRows(const Color8* pixels, __m128i rows[4]) {
  ColorsToRows(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)),
               _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels) + 1), rows);
}

// The rows back to eight RGBA8 pixels, each component saturated to 0 to 255.
inline void RowsToColors(const __m128i rows[4], Color8* out) {
  const __m128i rg = _mm_packus_epi16(rows[0], rows[1]);
  const __m128i ba = _mm_packus_epi16(rows[2], rows[3]);
  const __m128i rb = _mm_unpacklo_epi8(rg, ba), ga = _mm_unpackhi_epi8(rg, ba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(rb, ga));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out) + 1, _mm_unpackhi_epi8(rb, ga));
}

#endif

}  // namespace kestrel::gx
