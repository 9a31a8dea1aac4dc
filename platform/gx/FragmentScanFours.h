#pragma once
// The direct scan four pixels at a time with AVX2 (see HostSimd.h): the two-pixel
// SSE2 steps of FragmentShader::ScanDirectRows in 256-bit lanes of doubles, a pixel a
// lane, each lane rounding as the lone operation rounds, so every value has the bits
// the one-pixel form gives it. The per-pixel divisions (1/w and 1/q) are the main cost
// of a perspective triangle's pixel; here one division instruction makes four.
// Included by FragmentPipeline.cpp alone, which instantiates it for its scans.

#include "platform/gx/FragmentPipeline.h"
#include "platform/gx/HostSimd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace kestrel::gx {

#if defined(__x86_64__) && defined(__GNUC__)

namespace scan_fours {

// A plane's a and c in every lane, and its b py for the row.
struct QuadPlane {
  __m256d a, c, by;
};

KESTREL_AVX2 inline QuadPlane QuadPlaneOf(double a, double c, double by) {
  return QuadPlane{_mm256_set1_pd(a), _mm256_set1_pd(c), _mm256_set1_pd(by)};
}

// The plane at the four pixel centres, (c + a px) + b py as AttributePlane::At sums it.
KESTREL_AVX2 inline __m256d QuadAt(const QuadPlane& plane, __m256d px) {
  return _mm256_add_pd(_mm256_add_pd(plane.c, _mm256_mul_pd(plane.a, px)), plane.by);
}

// RoundColor and RoundDepth on four lanes, as the two-lane form: max gives its second
// operand for a NaN, so NaN and values at or below 0 give 0, values from the top's
// half below give the top; between, v + 0.5 is positive and truncation is floor.
KESTREL_AVX2 inline __m128i RoundQuad(__m256d v, double top) {
  const __m256d bounded = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(top - 0.5));
  return _mm256_cvttpd_epi32(_mm256_add_pd(bounded, _mm256_set1_pd(0.5)));
}

// Lanes holding a q the one-pixel form divides by (not 0, not infinite, not NaN), as
// four 32-bit masks.
KESTREL_AVX2 inline __m128 UsableQuad(__m256d q) {
  const __m256d finite = _mm256_cmp_pd(_mm256_sub_pd(q, q), _mm256_setzero_pd(), _CMP_EQ_OQ);
  const __m256 mask = _mm256_castpd_ps(_mm256_and_pd(_mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_NEQ_UQ), finite));
  return _mm_shuffle_ps(_mm256_castps256_ps128(mask), _mm256_extractf128_ps(mask, 1), _MM_SHUFFLE(2, 0, 2, 0));
}

// Four pixels' colours from their rounded components (pixel p in 32-bit lane p of
// each), as sixteen bytes r g b a per pixel.
KESTREL_AVX2 inline __m128i PackQuadColors(const __m128i component[4]) {
  const __m128i rgLow = _mm_unpacklo_epi32(component[0], component[1]);
  const __m128i baLow = _mm_unpacklo_epi32(component[2], component[3]);
  const __m128i rgHigh = _mm_unpackhi_epi32(component[0], component[1]);
  const __m128i baHigh = _mm_unpackhi_epi32(component[2], component[3]);
  const __m128i first = _mm_packs_epi32(_mm_unpacklo_epi64(rgLow, baLow), _mm_unpackhi_epi64(rgLow, baLow));
  const __m128i second = _mm_packs_epi32(_mm_unpacklo_epi64(rgHigh, baHigh), _mm_unpackhi_epi64(rgHigh, baHigh));
  return _mm_packus_epi16(first, second);
}

}  // namespace scan_fours

template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
KESTREL_AVX2 int64_t FragmentShader::ScanFours(const ScanArea& area, const raster_scan::Planes& planes,
                                               const raster_scan::RowPlanes& row, const FlatDivisors& flat,
                                               int64_t x, int64_t last, int64_t y) {
  using namespace scan_fours;
  const FragmentState& state = *m_state;
  const uint32_t colorCount = kColors == raster_scan::kAreaCount ? area.colorCount : kColors;
  const uint32_t texCoordCount = kTexCoords == raster_scan::kAreaCount ? area.texCoordCount : kTexCoords;
  const uint32_t sampledCount = state.sampledCount;
  const QuadPlane depthQuad = QuadPlaneOf(planes.depthA, planes.depthC, row.depthBY);
  const QuadPlane invWQuad = QuadPlaneOf(planes.wqA[0], planes.wqC[0], row.wqBY[0]);
  const QuadPlane q0Quad = QuadPlaneOf(planes.wqA[1], planes.wqC[1], row.wqBY[1]);
  QuadPlane colorQuads[4 * kRasterColors];
  for (uint32_t k = 0; k < 4 * colorCount; ++k) {
    colorQuads[k] = QuadPlaneOf(planes.colorA[k], planes.colorC[k], row.colorBY[k]);
  }
  // Per sampled stage: its coordinate's planes, or none when the area lacks the
  // coordinate (the stage reads 0 there, as the one-pixel form stores).
  struct SampledQuads {
    bool filled;
    uint32_t texCoord;
    QuadPlane s, t, q;
  };
  SampledQuads sampled[kMaxTevStages];
  for (uint32_t i = 0; i < sampledCount; ++i) {
    const uint32_t k = state.sampled[i].texCoord;
    sampled[i].filled = kTexCoords != 0 && k < texCoordCount;
    sampled[i].texCoord = k;
    if (!sampled[i].filled) continue;
    sampled[i].s = QuadPlaneOf(planes.stA[2 * k], planes.stC[2 * k], row.stBY[2 * k]);
    sampled[i].t = QuadPlaneOf(planes.stA[2 * k + 1], planes.stC[2 * k + 1], row.stBY[2 * k + 1]);
    sampled[i].q = QuadPlaneOf(planes.qA[k], planes.qC[k], row.qBY[k]);
  }
  const __m256d one = _mm256_set1_pd(1.0);
  const auto column = static_cast<uint32_t>(x), line = static_cast<uint32_t>(y);
  __m256d px = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(x)), _mm256_set_pd(3.5, 2.5, 1.5, 0.5));
  uint32_t slot = m_pendingCount;
  int64_t next = x;
  for (; next + 3 <= last && slot + 4 <= kFragmentBatch; next += 4, slot += 4) {
    const __m128i depths = RoundQuad(QuadAt(depthQuad, px), static_cast<double>(kMaxDepth));
    __m256d w = _mm256_set1_pd(flat.w), q0 = _mm256_setzero_pd(), invQ0 = _mm256_set1_pd(flat.invQ[0]);
    if (!kFlatDivisors) {
      const __m256d invW = QuadAt(invWQuad, px);
      q0 = QuadAt(q0Quad, px);
      w = _mm256_and_pd(_mm256_div_pd(one, invW), _mm256_cmp_pd(invW, _mm256_setzero_pd(), _CMP_GT_OQ));
      invQ0 = _mm256_div_pd(one, q0);
    }
    for (uint32_t c = 0; c < 2; ++c) {
      __m128i quad = _mm_setzero_si128();
      if (c < colorCount) {
        __m128i component[4];
        for (uint32_t k = 0; k < 4; ++k) {
          component[k] = RoundQuad(_mm256_mul_pd(QuadAt(colorQuads[4 * c + k], px), w), 255.0);
        }
        quad = PackQuadColors(component);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&m_channels[c][slot]), quad);
    }
    for (uint32_t i = 0; i < sampledCount; ++i) {
      __m128 sQuad = _mm_setzero_ps(), tQuad = _mm_setzero_ps();
      if (sampled[i].filled) {
        const uint32_t k = sampled[i].texCoord;
        __m256d invQ;
        __m128 usable;
        if (kFlatDivisors) {
          invQ = _mm256_set1_pd(flat.invQ[k]);
          usable = _mm_castsi128_ps(_mm_set1_epi32(flat.qValid[k] ? -1 : 0));
        } else {
          const __m256d q = k == 0 ? q0 : QuadAt(sampled[i].q, px);
          usable = UsableQuad(q);
          invQ = k == 0 ? invQ0 : _mm256_div_pd(one, q);
        }
        sQuad = _mm_and_ps(_mm256_cvtpd_ps(_mm256_mul_pd(QuadAt(sampled[i].s, px), invQ)), usable);
        tQuad = _mm_and_ps(_mm256_cvtpd_ps(_mm256_mul_pd(QuadAt(sampled[i].t, px), invQ)), usable);
      }
      _mm_storeu_ps(&m_s[i][slot], sQuad);
      _mm_storeu_ps(&m_t[i][slot], tQuad);
      _mm_storeu_ps(&m_lod[i][slot], _mm_setzero_ps());
    }
    alignas(16) uint32_t depth[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(depth), depths);
    const auto first = column + static_cast<uint32_t>(next - x);
    for (uint32_t p = 0; p < 4; ++p) m_pending[slot + p] = PixelAt{first + p, line, depth[p]};
    px = _mm256_add_pd(px, _mm256_set1_pd(4.0));
  }
  m_pendingCount = slot;
  return next;
}

#else

template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
int64_t FragmentShader::ScanFours(const ScanArea&, const raster_scan::Planes&, const raster_scan::RowPlanes&,
                                  const FlatDivisors&, int64_t x, int64_t, int64_t) {
  return x;  // never called: the host has no AVX2 (HostSimd.h)
}

#endif

}  // namespace kestrel::gx
