#include "platform/gx/GpuPipeline.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/os/OSReport.h"

namespace kestrel::gx {
namespace {

float BitsToFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

Color8 UnpackColor(uint32_t rgba) {
  return Color8{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
}

uint32_t Field(uint32_t word, uint32_t shift, uint32_t width) {
  return (word >> shift) & ((1u << width) - 1);
}

TevStage StageFromRegisters(const uint32_t* r) {
  TevStage s;
  const uint32_t color = r[kTevColorEnv];
  const uint32_t alpha = r[kTevAlphaEnv];
  const uint32_t order = r[kTevOrder];
  const uint32_t konst = r[kTevKonstSel];
  s.texCoord = static_cast<uint8_t>(Field(order, 0, 8) == 0xFF ? 0 : Field(order, 0, 8));
  s.texMap = Field(order, 16, 1) != 0 ? static_cast<uint8_t>(Field(order, 8, 8)) : kTevNoTexture;
  s.channel = static_cast<TevChannel>(Field(order, 24, 8));
  s.colorD = static_cast<TevColorArg>(Field(color, 0, 4));
  s.colorC = static_cast<TevColorArg>(Field(color, 4, 4));
  s.colorB = static_cast<TevColorArg>(Field(color, 8, 4));
  s.colorA = static_cast<TevColorArg>(Field(color, 12, 4));
  s.colorBias = static_cast<TevBias>(Field(color, 16, 2));
  s.colorOp = static_cast<TevOp>(Field(color, 18, 1));
  s.colorClamp = Field(color, 19, 1) != 0;
  s.colorScale = static_cast<TevScale>(Field(color, 20, 2));
  s.colorOut = static_cast<TevRegister>(Field(color, 22, 2));
  s.alphaD = static_cast<TevAlphaArg>(Field(alpha, 0, 3));
  s.alphaC = static_cast<TevAlphaArg>(Field(alpha, 3, 3));
  s.alphaB = static_cast<TevAlphaArg>(Field(alpha, 6, 3));
  s.alphaA = static_cast<TevAlphaArg>(Field(alpha, 9, 3));
  s.alphaBias = static_cast<TevBias>(Field(alpha, 16, 2));
  s.alphaOp = static_cast<TevOp>(Field(alpha, 18, 1));
  s.alphaClamp = Field(alpha, 19, 1) != 0;
  s.alphaScale = static_cast<TevScale>(Field(alpha, 20, 2));
  s.alphaOut = static_cast<TevRegister>(Field(alpha, 22, 2));
  s.rasSwap = static_cast<uint8_t>(Field(alpha, 24, 2));
  s.texSwap = static_cast<uint8_t>(Field(alpha, 26, 2));
  s.kColorSel = static_cast<TevKColorSel>(Field(konst, 0, 8));
  s.kAlphaSel = static_cast<TevKAlphaSel>(Field(konst, 8, 8));
  return s;
}

uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

GpuPipeline::GpuPipeline(EmbeddedFrameBuffer& buffer)
    : m_buffer(buffer), m_pixelEngine(buffer), m_copy(buffer), m_rasteriser(*this),
      m_assembler(m_rasteriser) {}

void GpuPipeline::LoadRasteriser(const RegisterState& state) {
  // XF viewport: scale (w/2, -h/2, (far - near) x max depth), offset (left + w/2,
  // top + h/2, far x max depth).
  const float sx = state.XFFloat(kXFViewport), sy = state.XFFloat(kXFViewport + 1);
  const float sz = state.XFFloat(kXFViewport + 2), ox = state.XFFloat(kXFViewport + 3);
  const float oy = state.XFFloat(kXFViewport + 4), oz = state.XFFloat(kXFViewport + 5);
  Viewport v;
  v.width = 2.0f * sx;
  v.height = -2.0f * sy;
  v.left = ox - sx;
  v.top = oy + sy;
  v.farZ = oz / static_cast<float>(kMaxDepth);
  v.nearZ = v.farZ - sz / static_cast<float>(kMaxDepth);
  m_rasteriser.SetViewport(v);
  const uint32_t origin = state.bp[kBPScissorOrigin], size = state.bp[kBPScissorSize];
  m_rasteriser.SetScissor(Scissor{origin & 0xFFFF, origin >> 16, size & 0xFFFF, size >> 16});
  m_rasteriser.SetCullMode(static_cast<CullMode>(state.bp[kBPCullMode] & 3));
  m_rasteriser.SetCoPlanar(state.bp[kBPCoPlanar] != 0);
  m_rasteriser.SetInterpolatedCounts(state.xf[kXFNumChans], state.xf[kXFNumTexGens]);
}

void GpuPipeline::LoadTev(const RegisterState& state) {
  m_tev.SetStageCount(state.bp[kBPNumTevStages]);
  for (uint32_t s = 0; s < kMaxTevStages; ++s) {
    m_tev.SetStage(s, StageFromRegisters(&state.bp[kBPTevStage0 + 8 * s]));
  }
  for (uint32_t r = 0; r < 4; ++r) {
    const uint32_t ra = state.bp[kBPTevRegister0 + 2 * r];
    const uint32_t gb = state.bp[kBPTevRegister0 + 2 * r + 1];
    m_tev.SetRegister(static_cast<TevRegister>(r),
                      TevColor{static_cast<int16_t>(ra & 0xFFFF), static_cast<int16_t>(gb & 0xFFFF),
                               static_cast<int16_t>(gb >> 16), static_cast<int16_t>(ra >> 16)});
  }
  for (uint32_t k = 0; k < kTevKonstColors; ++k) {
    m_tev.SetKonstColor(k, UnpackColor(state.bp[kBPKonstColor0 + k]));
  }
  for (uint32_t t = 0; t < kTevSwapTables; ++t) {
    const uint32_t w = state.bp[kBPSwapTable0 + t];
    m_tev.SetSwapTable(t, TevSwapTable{static_cast<ColorComponent>(Field(w, 0, 2)),
                                       static_cast<ColorComponent>(Field(w, 2, 2)),
                                       static_cast<ColorComponent>(Field(w, 4, 2)),
                                       static_cast<ColorComponent>(Field(w, 6, 2))});
  }
}

void GpuPipeline::LoadPixelEngine(const RegisterState& state) {
  const uint32_t z = state.bp[kBPZMode];
  m_pixelEngine.SetDepthMode(Field(z, 0, 1) != 0, static_cast<CompareFunction>(Field(z, 1, 3)),
                             Field(z, 4, 1) != 0);
  m_pixelEngine.SetDepthBeforeTexturing(state.bp[kBPZCompLoc] != 0);
  const uint32_t b = state.bp[kBPBlendMode];
  m_pixelEngine.SetBlendMode(static_cast<BlendMode>(Field(b, 0, 2)),
                             static_cast<BlendFactor>(Field(b, 2, 3)),
                             static_cast<BlendFactor>(Field(b, 5, 3)),
                             static_cast<LogicOp>(Field(b, 8, 4)));
  const uint32_t a = state.bp[kBPAlphaCompare];
  m_pixelEngine.SetAlphaCompare(static_cast<CompareFunction>(Field(a, 0, 3)),
                                static_cast<uint8_t>(Field(a, 3, 8)),
                                static_cast<AlphaOp>(Field(a, 11, 2)),
                                static_cast<CompareFunction>(Field(a, 13, 3)),
                                static_cast<uint8_t>(Field(a, 16, 8)));
  m_pixelEngine.SetColorUpdate(state.bp[kBPColorUpdate] != 0);
  m_pixelEngine.SetAlphaUpdate(state.bp[kBPAlphaUpdate] != 0);
  m_pixelEngine.SetDither(state.bp[kBPDither] != 0);
  m_pixelEngine.SetFog(static_cast<FogType>(state.bp[kBPFogType]),
                       BitsToFloat(state.bp[kBPFogStart]), BitsToFloat(state.bp[kBPFogEnd]),
                       BitsToFloat(state.bp[kBPFogNear]), BitsToFloat(state.bp[kBPFogFar]),
                       UnpackColor(state.bp[kBPFogColor]));
  FogRangeTable table;
  for (uint32_t k = 0; k < kFogRangeEntries; ++k) {
    table.factor[k] = static_cast<uint16_t>(state.bp[kBPFogRangeTable0 + k]);
  }
  const uint32_t range = state.bp[kBPFogRange];
  m_pixelEngine.SetFogRangeAdjust(Field(range, 0, 1) != 0, Field(range, 1, 16), table);
}

void GpuPipeline::LoadTextures(const RegisterState& state) {
  bool used[kTevTextureMaps] = {};
  for (uint32_t s = 0; s < m_tev.StageCount(); ++s) {
    const uint8_t map = m_tev.Stage(s).texMap;
    if (map < kTevTextureMaps) used[map] = true;
    const TevIndirectStage& ind = m_indirect.tev[s];
    const uint8_t indirectMap = m_indirect.stages[ind.indirectStage].texMap;
    if (ind.enabled && map < kTevTextureMaps && indirectMap < kTevTextureMaps) {
      used[indirectMap] = true;
    }
  }
  for (uint32_t m = 0; m < kTevTextureMaps; ++m) {
    if (!used[m]) continue;
    const uint32_t* r = &state.bp[kBPTexMap0 + 8 * m];
    TextureObject o;
    o.imageAddress = r[kTexMapImage];
    o.width = static_cast<uint16_t>(Field(r[kTexMapSize], 0, 11));
    o.height = static_cast<uint16_t>(Field(r[kTexMapSize], 11, 11));
    o.format = static_cast<TextureFormat>(Field(r[kTexMapSize], 22, 4));
    const uint32_t mode = r[kTexMapMode];
    o.wrapS = static_cast<WrapMode>(Field(mode, 0, 2));
    o.wrapT = static_cast<WrapMode>(Field(mode, 2, 2));
    o.magFilter = static_cast<TextureFilter>(Field(mode, 4, 1));
    o.minFilter = static_cast<TextureFilter>(Field(mode, 5, 3));
    o.mipmap = Field(mode, 8, 1) != 0;
    o.maxAnisotropy = static_cast<uint8_t>(Field(mode, 9, 2));
    o.biasClamp = Field(mode, 11, 1) != 0;
    o.edgeLod = Field(mode, 12, 1) != 0;
    o.minLod = static_cast<int16_t>(r[kTexMapLod] & 0xFFFF) / 256.0f;
    o.maxLod = static_cast<int16_t>(r[kTexMapLod] >> 16) / 256.0f;
    o.lodBias = static_cast<float>(static_cast<int32_t>(r[kTexMapLodBias])) / 256.0f;
    const uint32_t tlut = r[kTexMapTlut];
    if (tlut < 16) {
      o.paletteAddress = state.bp[kBPTlut0 + 2 * tlut];
      o.paletteFormat = static_cast<TlutFormat>(Field(state.bp[kBPTlut0 + 2 * tlut + 1], 0, 2));
      o.paletteEntries = static_cast<uint16_t>(Field(state.bp[kBPTlut0 + 2 * tlut + 1], 8, 16));
    }
    m_maps[m].Load(o);  // a refused texture samples opaque black
    m_mapWidth[m] = o.width;
    m_mapHeight[m] = o.height;
  }
}

void GpuPipeline::Primitive(const PrimitiveBatch& batch, const RegisterState& state) {
  const uint64_t start = NowNs();
  m_loader.LoadFromRegisters(state);
  if (m_loader.VertexBytes(batch.format) != batch.vertexSize) {
    ++m_refused;  // the loader refused part of the vertex description (it reported it)
    return;
  }
  m_transform.LoadFromRegisters(state);
  LoadRasteriser(state);
  LoadTev(state);
  m_indirect.Load(state);
  LoadPixelEngine(state);
  LoadTextures(state);
  m_sampledCount = 0;
  for (uint32_t s = 0; s < m_tev.StageCount(); ++s) {
    const TevStage& stage = m_tev.Stage(s);
    if (stage.texMap >= kTevTextureMaps) continue;
    m_sampled[m_sampledCount++] = SampledStage{static_cast<uint8_t>(s), stage.texMap,
                                               static_cast<uint8_t>(stage.texCoord % kRasterTexCoords),
                                               m_indirect.tev[s].enabled};
  }
  const uint64_t loaded = NowNs();
  m_times.settingsNs += loaded - start;

  PrimitiveType type;
  if (!PrimitiveFromCommand(batch.primitive, type)) return;
  std::vector<HostVertex> host(batch.vertexCount);
  const size_t size = static_cast<size_t>(batch.vertexCount) * batch.vertexSize;
  if (m_loader.LoadVertices(batch.format, batch.vertices, size, batch.vertexCount, host.data()) == 0) {
    ++m_refused;
    return;
  }
  std::vector<ClipVertex> clip(batch.vertexCount);
  for (uint32_t i = 0; i < batch.vertexCount; ++i) m_transform.TransformVertex(host[i], clip[i]);
  const uint64_t transformed = NowNs();
  m_assembler.Draw(type, clip.data(), batch.vertexCount);
  FlushFragments();
  m_times.verticesNs += transformed - loaded;
  m_times.drawNs += NowNs() - transformed;
  ++m_times.primitives;
}

void GpuPipeline::DrawFragment(const Fragment& f) {
  // With the depth test before texturing, each test must see the pixels before it
  // written: such fragments go through one at a time.
  const bool early = m_pixelEngine.DepthBeforeTexturing();
  if (early && !m_pixelEngine.EarlyDepthTest(f.x, f.y, f.depth)) return;
  // Texels of stages without a map are never read (Tev), so a slot's old ones may stay.
  TevInputs& inputs = m_pendingInputs[m_pendingCount];
  inputs.channels[0] = f.colors[0];
  inputs.channels[1] = f.colors[1];
  for (uint32_t i = 0; i < m_sampledCount; ++i) {
    const SampledStage& sampled = m_sampled[i];
    const TextureMap& map = m_maps[sampled.map];
    const FragmentTexCoord& tc =
        sampled.indirect ? IndirectCoordinate(f, sampled.stage) : f.texCoords[sampled.texCoord];
    // A map whose texel does not depend on the level of detail is spared working it out.
    const float lod = map.NeedsLod() ? TextureLod(tc, m_mapWidth[sampled.map], m_mapHeight[sampled.map]) : 0.0f;
    inputs.textures[sampled.stage] = TexelToColor8(map.Sample(tc.s, tc.t, lod));
  }
  m_pending[m_pendingCount++] = PendingFragment{f.x, f.y, f.depth};
  if (early || m_pendingCount == kFragmentBatch) FlushFragments();
}

void GpuPipeline::FlushFragments() {
  if (m_pendingCount == 0) return;
  Color8 colors[kFragmentBatch];
  m_tev.EvaluateBatch(m_pendingInputs, m_pendingCount, colors);
  for (uint32_t i = 0; i < m_pendingCount; ++i) {
    const PendingFragment& p = m_pending[i];
    m_pixelEngine.DrawPixel(p.x, p.y, p.depth, colors[i]);
  }
  m_pendingCount = 0;
}

FragmentTexCoord GpuPipeline::IndirectCoordinate(const Fragment& f, uint32_t s) const {
  const TevStage& stage = m_tev.Stage(s);
  FragmentTexCoord tc = f.texCoords[stage.texCoord % kRasterTexCoords];
  const TevIndirectStage& ind = m_indirect.tev[s];
  if (!ind.enabled) return tc;
  const IndirectStage& is = m_indirect.stages[ind.indirectStage];
  if (is.texMap >= kTevTextureMaps) return tc;
  // The indirect coordinate, derivatives included, divided by 2^scale per axis.
  FragmentTexCoord ic = f.texCoords[is.texCoord % kRasterTexCoords];
  const float ss = std::ldexp(1.0f, -(is.scaleS > 8 ? 8 : is.scaleS));
  const float st = std::ldexp(1.0f, -(is.scaleT > 8 ? 8 : is.scaleT));
  ic.s *= ss, ic.dsdx *= ss, ic.dsdy *= ss;
  ic.t *= st, ic.dtdx *= st, ic.dtdy *= st;
  const float lod =
      m_maps[is.texMap].NeedsLod() ? TextureLod(ic, m_mapWidth[is.texMap], m_mapHeight[is.texMap]) : 0.0f;
  int32_t offsets[3];
  IndirectOffsets(m_maps[is.texMap].Sample(ic.s, ic.t, lod), ind.format, ind.bias, offsets);
  int32_t ds = 0, dt = 0;
  IndirectCoordinateOffset(m_indirect.matrices[ind.matrix], offsets, ds, dt);
  // Offsets are in 1/128 texels of the stage's texture at level 0; the sum is made
  // in double and rounded to float once. The derivatives stay those of the
  // unmoved coordinate (GX.md).
  const double unit = 1 << kIndirectOffsetFractionBits;
  const uint32_t w = m_mapWidth[stage.texMap] == 0 ? 1 : m_mapWidth[stage.texMap];
  const uint32_t h = m_mapHeight[stage.texMap] == 0 ? 1 : m_mapHeight[stage.texMap];
  tc.s = static_cast<float>(static_cast<double>(tc.s) + ds / (unit * w));
  tc.t = static_cast<float>(static_cast<double>(tc.t) + dt / (unit * h));
  return tc;
}

void GpuPipeline::LoadCopies(const RegisterState& state) {
  const uint32_t* bp = state.bp;
  m_copy.SetCopyClear(UnpackColor(bp[kBPCopyClearColor]), bp[kBPCopyClearDepth]);
  const uint8_t taps[kCopyFilterTaps] = {
      static_cast<uint8_t>(bp[kBPCopyFilterTaps0]), static_cast<uint8_t>(bp[kBPCopyFilterTaps0] >> 8),
      static_cast<uint8_t>(bp[kBPCopyFilterTaps0] >> 16), static_cast<uint8_t>(bp[kBPCopyFilterTaps0] >> 24),
      static_cast<uint8_t>(bp[kBPCopyFilterTaps1]), static_cast<uint8_t>(bp[kBPCopyFilterTaps1] >> 8),
      static_cast<uint8_t>(bp[kBPCopyFilterTaps1] >> 16)};
  const uint8_t pattern[12][2] = {};
  m_copy.SetCopyFilter(bp[kBPCopyFilter] != 0, pattern, true, taps);
}

void GpuPipeline::RegisterLoaded(uint16_t reg, uint32_t value, const RegisterState& state) {
  const uint32_t* bp = state.bp;
  switch (reg) {
    case kBPPixelFormat:
      m_buffer.SetPixelFormat(static_cast<PixelFormat>(value & 7));
      break;
    case kBPCopyDisplay:
      LoadCopies(state);
      m_copy.SetDisplayCopySource(static_cast<uint16_t>(bp[kBPDispCopySource]),
                                  static_cast<uint16_t>(bp[kBPDispCopySource] >> 16),
                                  static_cast<uint16_t>(bp[kBPDispCopySize]),
                                  static_cast<uint16_t>(bp[kBPDispCopySize] >> 16));
      m_copy.SetDisplayCopyDestination(static_cast<uint16_t>(bp[kBPDispCopyStride]),
                                       static_cast<uint16_t>(bp[kBPDispCopyStride] >> 16));
      if (bp[kBPDispCopyYScale] != 0) m_copy.SetDisplayCopyYScale(BitsToFloat(bp[kBPDispCopyYScale]));
      m_copy.SetDisplayCopyGamma(bp[kBPDispCopyGamma]);
      m_copy.CopyDisplay(value, bp[kBPCopyDisplayClear] != 0);
      break;
    case kBPCopyTexture: {
      LoadCopies(state);
      m_copy.SetTextureCopySource(static_cast<uint16_t>(bp[kBPTexCopySource]),
                                  static_cast<uint16_t>(bp[kBPTexCopySource] >> 16),
                                  static_cast<uint16_t>(bp[kBPTexCopySize]),
                                  static_cast<uint16_t>(bp[kBPTexCopySize] >> 16));
      const uint32_t d = bp[kBPTexCopyDest];
      m_copy.SetTextureCopyDestination(static_cast<uint16_t>(Field(d, 0, 12)),
                                       static_cast<uint16_t>(Field(d, 12, 12)), Field(d, 24, 4),
                                       Field(d, 28, 1) != 0);
      m_copy.CopyTexture(value, bp[kBPCopyTextureClear] != 0);
      break;
    }
    default: break;
  }
}

}  // namespace kestrel::gx
