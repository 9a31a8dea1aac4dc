#include "platform/gx/FragmentPipeline.h"

#include "platform/gx/FragmentScanFours.h"
#include "platform/gx/HostSimd.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::gx {

void FragmentState::Prepare() {
  sampledCount = 0;
  needsDerivatives = false;
  anyIndirect = false;
  for (uint32_t s = 0; s < tev.StageCount(); ++s) {
    const TevStage& stage = tev.Stage(s);
    if (stage.texMap >= kTevTextureMaps) continue;
    sampled[sampledCount++] = SampledStage{static_cast<uint8_t>(s), stage.texMap,
                                           static_cast<uint8_t>(stage.texCoord % kRasterTexCoords),
                                           indirect.tev[s].enabled};
    needsDerivatives = needsDerivatives || maps[stage.texMap]->NeedsLod();
    anyIndirect = anyIndirect || indirect.tev[s].enabled;
    const uint8_t indirectMap = indirect.stages[indirect.tev[s].indirectStage].texMap;
    if (indirect.tev[s].enabled && indirectMap < kTevTextureMaps) {
      needsDerivatives = needsDerivatives || maps[indirectMap]->NeedsLod();
    }
  }
  for (uint32_t count = 0; count <= kRasterTexCoords; ++count) {
    for (uint32_t i = 0; i < kMaxTevStages; ++i) {
      const bool brought = i < sampledCount && sampled[i].texCoord < count;
      sampledCoordinate[count][i] = static_cast<uint8_t>(brought ? sampled[i].texCoord : kRasterTexCoords);
    }
  }
  const bool zTextureReads = zTexture.Enabled() && sampledCount > 0 && !pixelEngine.DepthBeforeTexturing();
  zTextureStage = zTextureReads ? sampled[sampledCount - 1].stage : kNoZTextureStage;
  tev.Prepare();
}

void FragmentShader::Use(const FragmentState& state) {
  if (&state == m_state) return;
  Flush();
  m_state = &state;
}

void FragmentShader::DrawFragment(const Fragment& f) {
  const FragmentState& state = *m_state;
  // With the depth test before texturing, each test must see the pixels before it
  // written: such fragments go through one at a time. DrawPixel and EarlyDepthTest
  // change only the frame buffer (see the file comment).
  PixelEngine& pixelEngine = const_cast<PixelEngine&>(state.pixelEngine);
  const bool early = pixelEngine.DepthBeforeTexturing();
  if (early && !pixelEngine.EarlyDepthTest(f.x, f.y, f.depth)) return;
  const uint32_t slot = m_pendingCount;
  m_channels[0][slot] = f.colors[0];
  m_channels[1][slot] = f.colors[1];
  for (uint32_t i = 0; i < state.sampledCount; ++i) {
    const FragmentState::SampledStage& sampled = state.sampled[i];
    const FragmentTexCoord& tc =
        sampled.indirect ? IndirectCoordinate(f, sampled.stage) : f.texCoords[sampled.texCoord];
    m_s[i][slot] = tc.s;
    m_t[i][slot] = tc.t;
    // A map whose texel does not depend on the level of detail is spared working it out.
    m_lod[i][slot] = state.maps[sampled.map]->NeedsLod()
                         ? TextureLod(tc, state.mapWidth[sampled.map], state.mapHeight[sampled.map])
                         : 0.0f;
  }
  m_pending[slot] = PixelAt{f.x, f.y, f.depth};
  m_pendingCount = slot + 1;
  if (early || m_pendingCount == kFragmentBatch) Flush();
}

void FragmentShader::Scan(const TriangleSetup& setup, const ScanArea& area) {
  const FragmentState& state = *m_state;
  if (state.pixelEngine.DepthBeforeTexturing() || state.anyIndirect || area.derivatives) {
    ScanTriangleTo(setup, area, m_fragment, *this);
    return;
  }
  // The usual counts get loops of their own.
  constexpr uint32_t kAny = raster_scan::kAreaCount;
  if (area.colorCount == 1 && area.texCoordCount == 1) return ScanDirect<1, 1>(setup, area);
  if (area.colorCount == 1 && area.texCoordCount == 0) return ScanDirect<1, 0>(setup, area);
  if (area.colorCount == 2 && area.texCoordCount == 1) return ScanDirect<2, 1>(setup, area);
  if (area.colorCount == 1 && area.texCoordCount == 3) return ScanDirect<1, 3>(setup, area);
  ScanDirect<kAny, kAny>(setup, area);
}

// The scan's per-pixel steps are written once as lambdas and inlined into the loop, so
// that the planes stay in registers.
#if defined(__GNUC__)
#define KESTREL_INLINE_LAMBDA __attribute__((always_inline))
#define KESTREL_NOINLINE_LAMBDA __attribute__((noinline))
#else
#define KESTREL_INLINE_LAMBDA
#define KESTREL_NOINLINE_LAMBDA
#endif

namespace {

// The plane of coordinate t's q as the scan divides by it: the first coordinate's
// comes paired with 1/w even when the area has no coordinates (then it is 1).
AttributePlane DivisorPlane(const TriangleSetup& setup, uint32_t texCoordCount, uint32_t t) {
  if (texCoordCount == 0) return AttributePlane{0.0, 0.0, 1.0};
  return setup.attributes[kColorAttributes + 3 * t + 2];
}

}  // namespace

bool FragmentShader::DivisorsAreFlat(const TriangleSetup& setup, uint32_t texCoordCount) {
  const AttributePlane q0 = DivisorPlane(setup, texCoordCount, 0);
  bool flat = setup.invW.a == 0.0 && setup.invW.b == 0.0 && q0.a == 0.0 && q0.b == 0.0;
  for (uint32_t t = 1; t < texCoordCount; ++t) {
    const AttributePlane q = DivisorPlane(setup, texCoordCount, t);
    flat = flat && q.a == 0.0 && q.b == 0.0;
  }
  return flat;
}

void FragmentShader::FlatDivisorsAt(const TriangleSetup& setup, const ScanArea& area, uint32_t texCoordCount,
                                    FlatDivisors& out) {
  // At the area's first pixel centre, as the scans evaluate a plane: (c + a px) + b py,
  // and 1/w with the first q's reciprocal divided together.
  const double px = area.x0 + 0.5, py = area.y0 + 0.5;
  const auto at = [&](const AttributePlane& plane) { return (plane.c + plane.a * px) + plane.b * py; };
  const double invW = at(setup.invW), firstQ = at(DivisorPlane(setup, texCoordCount, 0));
  double reciprocals[2];
  raster_scan::detail::Reciprocals(invW, firstQ, reciprocals);
  out.w = invW > 0.0 ? reciprocals[0] : 0.0;
  for (uint32_t t = 0; t < texCoordCount; ++t) {
    const double q = t == 0 ? firstQ : at(DivisorPlane(setup, texCoordCount, t));
    out.qValid[t] = q != 0.0 && std::isfinite(q);
    out.invQ[t] = t == 0 ? reciprocals[1] : 1.0 / q;
  }
}

template <uint32_t kColors, uint32_t kTexCoords>
void FragmentShader::ScanDirect(const TriangleSetup& setup, const ScanArea& area) {
  const uint32_t texCoordCount = kTexCoords == raster_scan::kAreaCount ? area.texCoordCount : kTexCoords;
  // Kept out of line: its planes take a large frame, which the four-pixel scan's
  // way through here would otherwise set up and take down every triangle.
  const auto scanTwos = [&]<bool kFlatDivisors>(const FlatDivisors& flat) KESTREL_NOINLINE_LAMBDA {
    raster_scan::Planes planes;
    raster_scan::LoadPlanes(setup, area, planes);
    ScanDirectRows<kColors, kTexCoords, kFlatDivisors>(setup, area, planes, flat);
  };
  const auto scan = [&]<bool kFlatDivisors>(const FlatDivisors& flat) {
    if (HostHasAvx2()) {
      // The four-pixel scan puts the set-up's planes in its lanes itself.
      ScanRowsFours<kColors, kTexCoords, kFlatDivisors>(setup, area, flat);
      return;
    }
    scanTwos.template operator()<kFlatDivisors>(flat);
  };
  if (!DivisorsAreFlat(setup, texCoordCount)) {
    // Nothing reads the quotients then; a shared empty record spares a perspective
    // triangle from clearing one.
    static constexpr FlatDivisors kUnread{};
    scan.template operator()<false>(kUnread);
    return;
  }
  FlatDivisors flat;
  FlatDivisorsAt(setup, area, texCoordCount, flat);
  scan.template operator()<true>(flat);
}

template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
void FragmentShader::ScanDirectRows(const TriangleSetup& setup, const ScanArea& area,
                                    const raster_scan::Planes& planes, const FlatDivisors& flat) {
  const FragmentState& state = *m_state;
  const uint32_t colorCount = kColors == raster_scan::kAreaCount ? area.colorCount : kColors;
  const uint32_t texCoordCount = kTexCoords == raster_scan::kAreaCount ? area.texCoordCount : kTexCoords;
  const uint32_t sampledCount = state.sampledCount;
  raster_scan::RowPlanes row;
  float s[kRasterTexCoords] = {}, t[kRasterTexCoords] = {};
  // Pixel x of the row at y: FillFragmentWith's values without derivatives, stored
  // straight into the batch as DrawFragment would store them (no level of detail is
  // needed).
  const auto onePixel = [&](int64_t x, int64_t y) KESTREL_INLINE_LAMBDA {
    const double px = static_cast<double>(x) + 0.5;
    const uint32_t depth = raster_scan::detail::RoundDepth((planes.depthC + planes.depthA * px) + row.depthBY);
    // w, and the first coordinate's q with its reciprocal, divided together.
    double w = flat.w, q0 = 0.0, invQ0 = flat.invQ[0];
    if (!kFlatDivisors) {
      double wq[2], reciprocals[2];
      raster_scan::detail::PairAt(planes.wqA, planes.wqC, row.wqBY, px, wq);
      raster_scan::detail::Reciprocals(wq[0], wq[1], reciprocals);
      w = wq[0] > 0.0 ? reciprocals[0] : 0.0;
      q0 = wq[1];
      invQ0 = reciprocals[1];
    }
    const uint32_t slot = m_pendingCount;
    for (uint32_t c = 0; c < 2; ++c) {
      m_channels[c][slot] = c < colorCount ? raster_scan::detail::ChannelAt(planes, row, c, px, w) : Color8{};
    }
    for (uint32_t k = 0; k < texCoordCount; ++k) {
      double invQ;
      if (kFlatDivisors) {
        if (!flat.qValid[k]) {
          s[k] = t[k] = 0.0f;
          continue;
        }
        invQ = flat.invQ[k];
      } else {
        const double q = k == 0 ? q0 : (planes.qC[k] + planes.qA[k] * px) + row.qBY[k];
        if (!(q != 0.0) || !std::isfinite(q)) {
          s[k] = t[k] = 0.0f;
          continue;
        }
        invQ = k == 0 ? invQ0 : 1.0 / q;
      }
      double st[2];
      raster_scan::detail::PairAt(planes.stA + 2 * k, planes.stC + 2 * k, row.stBY + 2 * k, px, st);
      s[k] = static_cast<float>(st[0] * invQ);
      t[k] = static_cast<float>(st[1] * invQ);
    }
    for (uint32_t i = 0; i < sampledCount; ++i) {
      const uint32_t k = state.sampled[i].texCoord;
      const bool filled = k < texCoordCount;
      m_s[i][slot] = filled ? s[k] : 0.0f;
      m_t[i][slot] = filled ? t[k] : 0.0f;
      m_lod[i][slot] = 0.0f;
    }
    m_pending[slot] = PixelAt{static_cast<uint32_t>(x), static_cast<uint32_t>(y), depth};
    m_pendingCount = slot + 1;
  };
#if defined(__SSE2__)
  // Pixels x and x + 1 together: onePixel's operations on each, a pixel a lane of SSE2
  // doubles (each lane rounds as the lone operation would), so the same values. Each
  // plane's a and c are in both lanes once a triangle, its b py once a row; each value
  // goes from its lanes straight into the batch.
  struct LanePlane {
    __m128d a, c, by;
  };
  const auto lanePlane = [](double a, double c) { return LanePlane{_mm_set1_pd(a), _mm_set1_pd(c), _mm_setzero_pd()}; };
  LanePlane depthLanes = lanePlane(planes.depthA, planes.depthC);
  LanePlane invWLanes = lanePlane(planes.wqA[0], planes.wqC[0]), q0Lanes = lanePlane(planes.wqA[1], planes.wqC[1]);
  LanePlane colorLanes[4 * kRasterColors];
  for (uint32_t k = 0; k < 4 * colorCount; ++k) colorLanes[k] = lanePlane(planes.colorA[k], planes.colorC[k]);
  LanePlane sLanes[kRasterTexCoords], tLanes[kRasterTexCoords], qLanes[kRasterTexCoords];
  for (uint32_t k = 0; k < texCoordCount; ++k) {
    sLanes[k] = lanePlane(planes.stA[2 * k], planes.stC[2 * k]);
    tLanes[k] = lanePlane(planes.stA[2 * k + 1], planes.stC[2 * k + 1]);
    qLanes[k] = lanePlane(planes.qA[k], planes.qC[k]);
  }
  const auto loadRowLanes = [&] {
    depthLanes.by = _mm_set1_pd(row.depthBY);
    invWLanes.by = _mm_set1_pd(row.wqBY[0]);
    q0Lanes.by = _mm_set1_pd(row.wqBY[1]);
    for (uint32_t k = 0; k < 4 * colorCount; ++k) colorLanes[k].by = _mm_set1_pd(row.colorBY[k]);
    for (uint32_t k = 0; k < texCoordCount; ++k) {
      sLanes[k].by = _mm_set1_pd(row.stBY[2 * k]);
      tLanes[k].by = _mm_set1_pd(row.stBY[2 * k + 1]);
      qLanes[k].by = _mm_set1_pd(row.qBY[k]);
    }
  };
  const auto lanes = [](const LanePlane& plane, __m128d px) {
    return _mm_add_pd(_mm_add_pd(plane.c, _mm_mul_pd(plane.a, px)), plane.by);
  };
  // Lanes that hold a q onePixel divides by: not 0, not infinite, not NaN; as 32-bit
  // lanes 0 and 1.
  const auto usableQ = [](__m128d q) {
    const __m128d finite = _mm_cmpeq_pd(_mm_sub_pd(q, q), _mm_setzero_pd());
    const __m128i mask = _mm_castpd_si128(_mm_and_pd(_mm_cmpneq_pd(q, _mm_setzero_pd()), finite));
    return _mm_castsi128_ps(_mm_shuffle_epi32(mask, _MM_SHUFFLE(2, 0, 2, 0)));
  };
  // RoundColor and RoundDepth on two lanes: max gives its second operand for a NaN, so
  // NaN and values at or below 0 give 0, and values from the top's half below give the
  // top; between, v + 0.5 is positive and truncation is floor.
  const auto roundLanes = [](__m128d v, double top) {
    const __m128d bounded = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(top - 0.5));
    return _mm_cvttpd_epi32(_mm_add_pd(bounded, _mm_set1_pd(0.5)));
  };
  // Each stage sampling a coordinate the area lacks reads 0 there, as onePixel stores.
  bool sampledFilled[kMaxTevStages] = {};
  for (uint32_t i = 0; i < sampledCount; ++i) sampledFilled[i] = state.sampled[i].texCoord < texCoordCount;
  const auto twoPixels = [&](int64_t x, int64_t y) KESTREL_INLINE_LAMBDA {
    const __m128d px = _mm_set_pd(static_cast<double>(x + 1) + 0.5, static_cast<double>(x) + 0.5);
    const __m128i depths = roundLanes(lanes(depthLanes, px), static_cast<double>(kMaxDepth));
    __m128d w = _mm_set1_pd(flat.w), q0 = _mm_setzero_pd(), invQ0 = _mm_set1_pd(flat.invQ[0]);
    if (!kFlatDivisors) {
      const __m128d invW = lanes(invWLanes, px);
      q0 = lanes(q0Lanes, px);
      w = _mm_and_pd(_mm_div_pd(_mm_set1_pd(1.0), invW), _mm_cmpgt_pd(invW, _mm_setzero_pd()));
      invQ0 = _mm_div_pd(_mm_set1_pd(1.0), q0);
    }
    const uint32_t slot = m_pendingCount;
    for (uint32_t c = 0; c < 2; ++c) {
      __m128i pair = _mm_setzero_si128();
      if (c < colorCount) {
        // Each component's two pixels as 32-bit lanes 0 and 1, then gathered per pixel.
        __m128i component[4];
        for (uint32_t k = 0; k < 4; ++k) {
          component[k] = roundLanes(_mm_mul_pd(lanes(colorLanes[4 * c + k], px), w), 255.0);
        }
        const __m128i rg = _mm_unpacklo_epi32(component[0], component[1]);
        const __m128i ba = _mm_unpacklo_epi32(component[2], component[3]);
        const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(rg, ba), _mm_unpackhi_epi64(rg, ba));
        pair = _mm_packus_epi16(words, words);
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(&m_channels[c][slot]), pair);
    }
    for (uint32_t i = 0; i < sampledCount; ++i) {
      __m128 sPair = _mm_setzero_ps(), tPair = _mm_setzero_ps();
      if (kTexCoords != 0 && sampledFilled[i]) {
        const uint32_t k = state.sampled[i].texCoord;
        __m128d invQ;
        __m128 usable;
        if (kFlatDivisors) {
          invQ = _mm_set1_pd(flat.invQ[k]);
          usable = _mm_castsi128_ps(_mm_set1_epi32(flat.qValid[k] ? -1 : 0));
        } else {
          const __m128d q = k == 0 ? q0 : lanes(qLanes[k], px);
          usable = usableQ(q);
          invQ = k == 0 ? invQ0 : _mm_div_pd(_mm_set1_pd(1.0), q);
        }
        sPair = _mm_and_ps(_mm_cvtpd_ps(_mm_mul_pd(lanes(sLanes[k], px), invQ)), usable);
        tPair = _mm_and_ps(_mm_cvtpd_ps(_mm_mul_pd(lanes(tLanes[k], px), invQ)), usable);
      }
      _mm_storel_pi(reinterpret_cast<__m64*>(&m_s[i][slot]), sPair);
      _mm_storel_pi(reinterpret_cast<__m64*>(&m_t[i][slot]), tPair);
      _mm_storel_pi(reinterpret_cast<__m64*>(&m_lod[i][slot]), _mm_setzero_ps());
    }
    const auto column = static_cast<uint32_t>(x), line = static_cast<uint32_t>(y);
    m_pending[slot] = PixelAt{column, line, static_cast<uint32_t>(_mm_cvtsi128_si32(depths))};
    m_pending[slot + 1] =
        PixelAt{column + 1, line, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(depths, 1)))};
    m_pendingCount = slot + 2;
  };
#endif
  raster_scan::RowRunSteps runs(setup, area);
  for (int64_t y = area.y0; y <= area.y1; ++y) {
    int64_t first, last;
    runs.Next(first, last);
    if (first > last) continue;
    raster_scan::LoadRow(planes, area, static_cast<double>(y) + 0.5, row);
#if defined(__SSE2__)
    loadRowLanes();
#endif
    for (int64_t x = first; x <= last;) {
#if defined(__SSE2__)
      if (x < last && m_pendingCount + 2 <= kFragmentBatch) {
        twoPixels(x, y);
        x += 2;
      } else
#endif
      {
        onePixel(x, y);
        x += 1;
      }
      if (m_pendingCount == kFragmentBatch) Flush();
    }
  }
}

void FragmentShader::Flush() {
  const uint32_t count = m_pendingCount;
  if (count == 0) return;
  const FragmentState& state = *m_state;
  // Texels of stages without a map are never read (Tev), so their rows stay unset.
  TevRows rows;
  rows.channels[0] = m_channels[0];
  rows.channels[1] = m_channels[1];
  for (uint32_t i = 0; i < state.sampledCount; ++i) {
    const FragmentState::SampledStage& sampled = state.sampled[i];
    state.maps[sampled.map]->SampleRow(m_s[i], m_t[i], m_lod[i], count, m_texels[sampled.stage]);
    rows.textures[sampled.stage] = m_texels[sampled.stage];
  }
  Color8 colors[kFragmentBatch];
  state.tev.EvaluateRows(rows, count, colors);
  if (state.zTextureStage != FragmentState::kNoZTextureStage) {
    const Color8* texels = m_texels[state.zTextureStage];
    for (uint32_t i = 0; i < count; ++i) m_pending[i].depth = state.zTexture.Depth(m_pending[i].depth, texels[i]);
  }
  const_cast<PixelEngine&>(state.pixelEngine).DrawPixels(m_pending, colors, count);
  m_pendingCount = 0;
}

FragmentTexCoord FragmentShader::IndirectCoordinate(const Fragment& f, uint32_t s) const {
  const FragmentState& state = *m_state;
  const TevStage& stage = state.tev.Stage(s);
  FragmentTexCoord tc = f.texCoords[stage.texCoord % kRasterTexCoords];
  const TevIndirectStage& ind = state.indirect.tev[s];
  if (!ind.enabled) return tc;
  const IndirectStage& is = state.indirect.stages[ind.indirectStage];
  if (is.texMap >= kTevTextureMaps) return tc;
  // The indirect coordinate, derivatives included, divided by 2^scale per axis.
  FragmentTexCoord ic = f.texCoords[is.texCoord % kRasterTexCoords];
  const float ss = std::ldexp(1.0f, -(is.scaleS > 8 ? 8 : is.scaleS));
  const float st = std::ldexp(1.0f, -(is.scaleT > 8 ? 8 : is.scaleT));
  ic.s *= ss, ic.dsdx *= ss, ic.dsdy *= ss;
  ic.t *= st, ic.dtdx *= st, ic.dtdy *= st;
  const TextureMap& indirectMap = *state.maps[is.texMap];
  const float lod =
      indirectMap.NeedsLod() ? TextureLod(ic, state.mapWidth[is.texMap], state.mapHeight[is.texMap]) : 0.0f;
  int32_t offsets[3];
  IndirectOffsets(indirectMap.Sample(ic.s, ic.t, lod), ind.format, ind.bias, offsets);
  int32_t ds = 0, dt = 0;
  IndirectCoordinateOffset(state.indirect.matrices[ind.matrix], offsets, ds, dt);
  // Offsets are in 1/128 texels of the stage's texture at level 0; the sum is made
  // in double and rounded to float once. The derivatives stay those of the
  // unmoved coordinate (GX.md).
  const double unit = 1 << kIndirectOffsetFractionBits;
  const uint32_t w = state.mapWidth[stage.texMap] == 0 ? 1 : state.mapWidth[stage.texMap];
  const uint32_t h = state.mapHeight[stage.texMap] == 0 ? 1 : state.mapHeight[stage.texMap];
  tc.s = static_cast<float>(static_cast<double>(tc.s) + ds / (unit * w));
  tc.t = static_cast<float>(static_cast<double>(tc.t) + dt / (unit * h));
  return tc;
}

}  // namespace kestrel::gx
