#include "platform/gx/FragmentPipeline.h"

#include <cmath>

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
  ScanDirect<kAny, kAny>(setup, area);
}

template <uint32_t kColors, uint32_t kTexCoords>
void FragmentShader::ScanDirect(const TriangleSetup& setup, const ScanArea& area) {
  const FragmentState& state = *m_state;
  // The fragment as DrawFragment would take it: slots past the area's counts read 0.
  Fragment f;
  raster_scan::Planes planes;
  raster_scan::LoadPlanes(setup, area, planes);
  const uint32_t sampledCount = state.sampledCount;
  const uint32_t texCoordCount = kTexCoords == raster_scan::kAreaCount ? area.texCoordCount : kTexCoords;
  for (int64_t y = area.y0; y <= area.y1; ++y) {
    int64_t first, last;
    raster_scan::RowRun(setup, area, y, first, last);
    for (int64_t x = first; x <= last; ++x) {
      raster_scan::FillFragmentWith<kColors, kTexCoords, false>(setup, planes, area, static_cast<int32_t>(x),
                                                                 static_cast<int32_t>(y), f);
      // DrawFragment's store, with no level of detail needed (any is ignored).
      const uint32_t slot = m_pendingCount;
      m_channels[0][slot] = f.colors[0];
      m_channels[1][slot] = f.colors[1];
      for (uint32_t i = 0; i < sampledCount; ++i) {
        const uint32_t t = state.sampled[i].texCoord;
        const bool filled = t < texCoordCount;
        m_s[i][slot] = filled ? f.texCoords[t].s : 0.0f;
        m_t[i][slot] = filled ? f.texCoords[t].t : 0.0f;
        m_lod[i][slot] = 0.0f;
      }
      m_pending[slot] = PixelAt{f.x, f.y, f.depth};
      m_pendingCount = slot + 1;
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
