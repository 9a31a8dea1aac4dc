/*
 * Decodes the register state into settings for the vertex loader, transform unit, rasteriser, TEV
 * and pixel engine, and draws primitives with them. Primitive brings those stages up to date in
 * that order and then draws: on the calling thread, where the rasteriser's triangles come back
 * through Triangle, or by handing whole primitives to the workers outside co-planar mode.
 * Handed-over work carries a shared snapshot of the fragment settings, so a change builds a new
 * snapshot and leaves the old one alone. RegisterLoaded handles registers that act when written,
 * and waits for the workers before the frame buffer is read or changed. Bits in m_mapsToDecode
 * link the two, marking textures to decode again at their next use.
 */
#include "platform/gx/GpuPipeline.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/gx/TileWorkers.h"
#include "platform/os/OSReport.h"

namespace kestrel::gx {
namespace {

// Copies the bits, since reading the integer through a float pointer would break the aliasing
// rules. 0x3F800000 gives 1.0.
float BitsToFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Red is the top byte and alpha the lowest; the casts drop the bytes above. 0xFF8000FF gives red
// 255, green 128, blue 0 and alpha 255.
Color8 UnpackColor(uint32_t rgba) {
  return Color8{static_cast<uint8_t>(rgba >> 24), static_cast<uint8_t>(rgba >> 16),
                static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba)};
}

}  // namespace

// A stage owns eight consecutive registers. The stage number is not masked here, so the caller
// must keep it below kMaxTevStages, as LoadTev does.
TevStage TevStageFromRegisters(const RegisterState& state, uint32_t stage) {
  const uint32_t* r = &state.bp[kBPTevStage0 + 8 * stage];
  TevStage s;
  const uint32_t color = r[kTevColorEnv];
  const uint32_t alpha = r[kTevAlphaEnv];
  const uint32_t order = r[kTevOrder];
  const uint32_t konst = r[kTevKonstSel];
  const uint32_t coordinate = tev_order::kTexCoord.Get(order);
  // The marker for no coordinate becomes 0, so that code using the stage never meets the marker as
  // an index.
  s.texCoord = static_cast<uint8_t>(coordinate == kTevOrderNone ? 0 : coordinate);
  // A disabled texture hides whatever map number the order still holds, and LoadTextures then does
  // not count that map as used.
  s.texMap = tev_order::kTextureEnabled.Get(order) != 0 ? static_cast<uint8_t>(tev_order::kTexMap.Get(order))
                                                        : kTevNoTexture;
  s.channel = static_cast<TevChannel>(tev_order::kChannel.Get(order));
  s.colorD = static_cast<TevColorArg>(tev_color_env::kD.Get(color));
  s.colorC = static_cast<TevColorArg>(tev_color_env::kC.Get(color));
  s.colorB = static_cast<TevColorArg>(tev_color_env::kB.Get(color));
  s.colorA = static_cast<TevColorArg>(tev_color_env::kA.Get(color));
  // Bias, operation, clamp, scale and output sit at the same bits in the colour and alpha words,
  // so the tev_op fields serve both.
  s.colorBias = static_cast<TevBias>(tev_op::kBias.Get(color));
  s.colorOp = static_cast<TevOp>(tev_op::kOp.Get(color));
  s.colorClamp = tev_op::kClamp.Get(color) != 0;
  s.colorScale = static_cast<TevScale>(tev_op::kScale.Get(color));
  s.colorOut = static_cast<TevRegister>(tev_op::kOutput.Get(color));
  s.alphaD = static_cast<TevAlphaArg>(tev_alpha_env::kD.Get(alpha));
  s.alphaC = static_cast<TevAlphaArg>(tev_alpha_env::kC.Get(alpha));
  s.alphaB = static_cast<TevAlphaArg>(tev_alpha_env::kB.Get(alpha));
  s.alphaA = static_cast<TevAlphaArg>(tev_alpha_env::kA.Get(alpha));
  s.alphaBias = static_cast<TevBias>(tev_op::kBias.Get(alpha));
  s.alphaOp = static_cast<TevOp>(tev_op::kOp.Get(alpha));
  s.alphaClamp = tev_op::kClamp.Get(alpha) != 0;
  s.alphaScale = static_cast<TevScale>(tev_op::kScale.Get(alpha));
  s.alphaOut = static_cast<TevRegister>(tev_op::kOutput.Get(alpha));
  // The swap table choices of the whole stage are kept in the alpha word.
  s.rasSwap = static_cast<uint8_t>(tev_alpha_env::kRasterSwap.Get(alpha));
  s.texSwap = static_cast<uint8_t>(tev_alpha_env::kTextureSwap.Get(alpha));
  s.kColorSel = static_cast<TevKColorSel>(tev_konst_sel::kColor.Get(konst));
  s.kAlphaSel = static_cast<TevKAlphaSel>(tev_konst_sel::kAlpha.Get(konst));
  return s;
}

// The mask keeps the index within the four tables, so table 5 would read table 1.
TevSwapTable SwapTableFromRegisters(const RegisterState& state, uint32_t table) {
  const uint32_t w = state.bp[kBPSwapTable0 + (table & 3)];
  return TevSwapTable{static_cast<ColorComponent>(swap_table::kRed.Get(w)),
                      static_cast<ColorComponent>(swap_table::kGreen.Get(w)),
                      static_cast<ColorComponent>(swap_table::kBlue.Get(w)),
                      static_cast<ColorComponent>(swap_table::kAlpha.Get(w))};
}

DepthSettings DepthSettingsFromRegisters(const RegisterState& state) {
  const uint32_t z = state.bp[kBPZMode];
  return DepthSettings{z_mode::kEnable.Get(z) != 0, static_cast<CompareFunction>(z_mode::kFunction.Get(z)),
                       z_mode::kUpdate.Get(z) != 0};
}

// A pair of operation and format that IsZTextureSetting turns down gives a default ZTexture, so no
// unknown number is cast into the enums. The bias is cut to the depth range.
ZTexture ZTextureFromRegisters(const RegisterState& state) {
  const uint32_t word = state.bp[kBPZTexture];
  const uint32_t op = z_texture::kOp.Get(word), format = z_texture::kFormat.Get(word);
  if (!IsZTextureSetting(op, format)) return ZTexture{};
  return ZTexture{static_cast<ZTextureOp>(op), static_cast<TextureFormat>(format),
                  state.bp[kBPZTextureBias] & kMaxDepth};
}

BlendSettings BlendSettingsFromRegisters(const RegisterState& state) {
  const uint32_t b = state.bp[kBPBlendMode];
  return BlendSettings{static_cast<BlendMode>(blend_mode::kMode.Get(b)),
                       static_cast<BlendFactor>(blend_mode::kSource.Get(b)),
                       static_cast<BlendFactor>(blend_mode::kDestination.Get(b)),
                       static_cast<LogicOp>(blend_mode::kLogic.Get(b))};
}

AlphaCompareSettings AlphaCompareFromRegisters(const RegisterState& state) {
  const uint32_t a = state.bp[kBPAlphaCompare];
  return AlphaCompareSettings{static_cast<CompareFunction>(alpha_compare::kComp0.Get(a)),
                              static_cast<uint8_t>(alpha_compare::kRef0.Get(a)),
                              static_cast<AlphaOp>(alpha_compare::kOp.Get(a)),
                              static_cast<CompareFunction>(alpha_compare::kComp1.Get(a)),
                              static_cast<uint8_t>(alpha_compare::kRef1.Get(a))};
}

// Reverses the packing of GXLoadTexObj. It reads registers only and decodes no image, so it is
// cheap enough for UpdateFragmentState to call for every map.
TextureObject TextureObjectFromRegisters(const RegisterState& state, uint32_t map) {
  const uint32_t* r = &state.bp[kBPTexMap0 + 8 * (map & 7)];
  TextureObject o;
  o.imageAddress = r[kTexMapImage];
  o.width = static_cast<uint16_t>(tex_map_size::kWidth.Get(r[kTexMapSize]));
  o.height = static_cast<uint16_t>(tex_map_size::kHeight.Get(r[kTexMapSize]));
  o.format = static_cast<TextureFormat>(tex_map_size::kFormat.Get(r[kTexMapSize]));
  const uint32_t mode = r[kTexMapMode];
  o.wrapS = static_cast<WrapMode>(tex_map_mode::kWrapS.Get(mode));
  o.wrapT = static_cast<WrapMode>(tex_map_mode::kWrapT.Get(mode));
  o.magFilter = static_cast<TextureFilter>(tex_map_mode::kMagFilter.Get(mode));
  o.minFilter = static_cast<TextureFilter>(tex_map_mode::kMinFilter.Get(mode));
  o.mipmap = tex_map_mode::kMipmap.Get(mode) != 0;
  o.maxAnisotropy = static_cast<uint8_t>(tex_map_mode::kAnisotropy.Get(mode));
  o.biasClamp = tex_map_mode::kBiasClamp.Get(mode) != 0;
  o.edgeLod = tex_map_mode::kEdgeLod.Get(mode) != 0;
  // The cast to int16_t brings back the sign that the unsigned field lost. 2304 gives 9.0 levels
  // and 0xFF80 gives -0.5.
  o.minLod = static_cast<int16_t>(tex_map_lod::kMin.Get(r[kTexMapLod])) / 256.0f;
  o.maxLod = static_cast<int16_t>(tex_map_lod::kMax.Get(r[kTexMapLod])) / 256.0f;
  // The bias was written sign-extended over the whole register, so it is read as 32 bits:
  // 0xFFFFFF40 is -192, or -0.75 levels.
  o.lodBias = static_cast<float>(static_cast<int32_t>(r[kTexMapLodBias])) / 256.0f;
  const uint32_t tlut = r[kTexMapTlut];
  // The limit also keeps the palette registers below in range. Without a palette, the palette
  // members keep their defaults.
  if (tlut < 16) {
    const uint32_t format = state.bp[kBPTlut0 + 2 * tlut + 1];
    o.paletteAddress = state.bp[kBPTlut0 + 2 * tlut];
    o.paletteFormat = static_cast<TlutFormat>(tlut_format::kFormat.Get(format));
    o.paletteEntries = static_cast<uint16_t>(tlut_format::kEntries.Get(format));
  }
  return o;
}

namespace {

uint16_t Half(RegisterField half, uint32_t word) { return static_cast<uint16_t>(half.Get(word)); }

// The steady clock never runs backwards, so the unsigned differences added to m_times cannot wrap.
uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

GpuPipeline::GpuPipeline(EmbeddedFrameBuffer& buffer, uint32_t threads)
    : m_buffer(buffer), m_copy(buffer), m_pixelEngine(buffer), m_emptyMap(std::make_shared<TextureMap>()),
      m_rasteriser(m_shader) {
  // Each slot starts on the same empty map, so a fragment state built before a map is used still
  // holds a valid pointer for it.
  for (auto& map : m_maps) map = m_emptyMap;
  // With 0 or 1 threads m_workers stays null, and the rest of the class takes that as drawing on
  // the calling thread.
  if (threads > 1) {
    m_workers = std::make_unique<TileWorkers>(threads);
    // The copies spread their lines and clears over the workers (idle by then).
    m_copy.SetPartRunner([this](const EfbCopy::PartJob& job) { m_workers->RunOnAll(job); });
  }
  // The rasteriser now refers back to this object, so the pipeline must stay at its address for as
  // long as it draws.
  m_rasteriser.SetTriangleSink(this);
}

// Work still queued draws into the frame buffer, so it has to end before the members are
// destroyed.
GpuPipeline::~GpuPipeline() { Finish(); }

uint32_t GpuPipeline::Threads() const { return m_workers ? m_workers->Count() : 1; }

// Without workers there is nothing to wait for, since Primitive draws before it returns.
void GpuPipeline::Finish() {
  if (m_workers) m_workers->Finish();
}

void GpuPipeline::StartHandedOver() {
  if (m_workers) m_workers->PublishIfIdle();
}

bool GpuPipeline::Busy() const { return m_workers && m_workers->Pending(); }

// Receives the triangles that m_rasteriser assembles. With workers these come from co-planar
// primitives only, because Primitive hands the others over whole.
void GpuPipeline::Triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                           const RasterParams& params) {
  if (m_workers) {
    // The snapshot goes along with the triangle, so register loads that follow do not change how
    // it is drawn.
    m_workers->Add(a, b, c, params, m_fragmentState);
    return;
  }
  ScanArea area;
  // m_setup and area are only used when the setup accepts the triangle; otherwise it is dropped.
  if (SetUpForScan(a, b, c, params, m_setup, area)) m_shader.Scan(m_setup, area);
}

void GpuPipeline::LoadTev(const RegisterState& state) {
  m_tev.SetStageCount(state.bp[kBPNumTevStages]);
  // Stages past the stage count are decoded as well, so m_tev mirrors the registers whatever the
  // count is.
  for (uint32_t s = 0; s < kMaxTevStages; ++s) {
    m_tev.SetStage(s, TevStageFromRegisters(state, s));
  }
  // A colour spans two registers: red in the low half and alpha in the high half of the first,
  // green low and blue high in the second.
  for (uint32_t r = 0; r < 4; ++r) {
    const uint32_t ra = state.bp[kBPTevRegister0 + 2 * r];
    const uint32_t gb = state.bp[kBPTevRegister0 + 2 * r + 1];
    // The halves are signed, unlike the 8-bit konst colours: 0xFF00 is -256.
    const auto component = [](uint32_t half) { return static_cast<int16_t>(half); };
    m_tev.SetRegister(static_cast<TevRegister>(r),
                      TevColor{component(halves::kLow.Get(ra)), component(halves::kLow.Get(gb)),
                               component(halves::kHigh.Get(gb)), component(halves::kHigh.Get(ra))});
  }
  for (uint32_t k = 0; k < kTevKonstColors; ++k) {
    m_tev.SetKonstColor(k, UnpackColor(state.bp[kBPKonstColor0 + k]));
  }
  for (uint32_t t = 0; t < kTevSwapTables; ++t) m_tev.SetSwapTable(t, SwapTableFromRegisters(state, t));
}

// Must run before the FragmentState is built, which takes its pixel engine from m_pixelEngine.
void GpuPipeline::LoadPixelEngine(const RegisterState& state) {
  const DepthSettings depth = DepthSettingsFromRegisters(state);
  m_pixelEngine.SetDepthMode(depth.compare, depth.function, depth.update);
  m_pixelEngine.SetDepthBeforeTexturing(state.bp[kBPZCompLoc] != 0);
  const BlendSettings blend = BlendSettingsFromRegisters(state);
  m_pixelEngine.SetBlendMode(blend.mode, blend.source, blend.destination, blend.logic);
  const AlphaCompareSettings a = AlphaCompareFromRegisters(state);
  m_pixelEngine.SetAlphaCompare(a.comp0, a.ref0, a.op, a.comp1, a.ref1);
  m_pixelEngine.SetColorUpdate(state.bp[kBPColorUpdate] != 0);
  m_pixelEngine.SetAlphaUpdate(state.bp[kBPAlphaUpdate] != 0);
  m_pixelEngine.SetDither(state.bp[kBPDither] != 0);
  // The four fog distances are held in the registers as raw float bits, not as integers.
  m_pixelEngine.SetFog(static_cast<FogType>(state.bp[kBPFogType]),
                       BitsToFloat(state.bp[kBPFogStart]), BitsToFloat(state.bp[kBPFogEnd]),
                       BitsToFloat(state.bp[kBPFogNear]), BitsToFloat(state.bp[kBPFogFar]),
                       UnpackColor(state.bp[kBPFogColor]));
  FogRangeTable table;
  for (uint32_t k = 0; k < kFogRangeEntries; ++k) {
    table.factor[k] = static_cast<uint16_t>(state.bp[kBPFogRangeTable0 + k]);
  }
  const uint32_t range = state.bp[kBPFogRange];
  m_pixelEngine.SetFogRangeAdjust(fog_range::kEnable.Get(range) != 0, fog_range::kCenter.Get(range), table);
}

// Finds the maps that the active stages sample and decodes those marked as changed. It reads m_tev
// and m_indirect, so both must be loaded first.
void GpuPipeline::LoadTextures(const RegisterState& state) {
  bool used[kTevTextureMaps] = {};
  m_usedMaps = 0;
  for (uint32_t s = 0; s < m_tev.StageCount(); ++s) {
    const uint8_t map = m_tev.Stage(s).texMap;
    if (map < kTevTextureMaps) used[map] = true;
    const TevIndirectStage& ind = m_indirect.tev[s];
    const uint8_t indirectMap = m_indirect.stages[ind.indirectStage].texMap;
    // An indirect map counts only when the stage has its indirect part enabled and samples a
    // texture of its own.
    if (ind.enabled && map < kTevTextureMaps && indirectMap < kTevTextureMaps) {
      used[indirectMap] = true;
    }
  }
  for (uint32_t m = 0; m < kTevTextureMaps; ++m) {
    // An unused map keeps its mark in m_mapsToDecode, so a change to it is not lost and it is
    // decoded once a stage samples it.
    if (!used[m]) continue;
    m_usedMaps = static_cast<uint8_t>(m_usedMaps | 1u << m);
    if ((m_mapsToDecode & (1u << m)) == 0) continue;
    // A fresh object is needed here. Earlier fragment states share the old map, and workers may
    // still be sampling it.
    auto map = std::make_shared<TextureMap>();
    map->Load(TextureObjectFromRegisters(state, m));  // a refused texture samples opaque black
    m_maps[m] = std::move(map);
    m_mapsToDecode = static_cast<uint8_t>(m_mapsToDecode & ~(1u << m));
  }
}

namespace {

// The BP registers the fragment stages take their settings from: TEV and indirect
// stage counts, indirect orders, scales and matrices, TEV stages, registers, konst
// colours and swap tables, the pixel engine's registers, texture maps and palettes.
struct RegisterRange {
  uint32_t first;
  // One past the last register, so end - first is the number of words.
  uint32_t end;
};
// The order of the ranges fixes where each lies in the saved words. A register that the fragment
// stages read must fall in one of them, or a change to it alone would leave the old fragment state
// in use.
constexpr RegisterRange kFragmentRegisters[] = {
    {kBPNumTevStages, kBPNumIndStages + 1}, {kBPIndOrder0, kBPIndMatrix0 + 8 * 4},
    {kBPTevStage0, kBPTevStage0 + 8 * kMaxTevStages}, {kBPTevRegister0, kBPSwapTable0 + 4},
    {kBPZMode, kBPFogRangeTable0 + kFogRangeEntries}, {kBPTexMap0, kBPTexMap0 + 8 * kTevTextureMaps},
    {kBPTlut0, kBPTlut0 + 2 * 16}};

// Whether the fragment registers still hold `words`; when not, `words` takes their
// values and `mapsChanged` gains a bit for each texture map whose registers (or
// palettes) changed.
bool SameFragmentRegisters(const RegisterState& state, std::vector<uint32_t>& words, uint8_t& mapsChanged) {
  // Empty words mean a first look, which must report a change even if nothing differs.
  bool same = !words.empty();
  if (words.empty()) {
    size_t total = 0;
    for (const RegisterRange& r : kFragmentRegisters) total += r.end - r.first;
    words.resize(total);
  }
  size_t i = 0;
  for (const RegisterRange& r : kFragmentRegisters) {
    const size_t n = r.end - r.first;
    const uint32_t* now = &state.bp[r.first];
    // Freshly resized words are zero and could equal registers that are still zero, so the test of
    // same makes the first look copy the ranges anyway.
    if (std::memcmp(&words[i], now, n * sizeof(uint32_t)) != 0 || !same) {
      if (r.first == kBPTexMap0) {
        for (uint32_t m = 0; m < kTevTextureMaps; ++m) {
          // Compares the eight words of one map with their saved values, so it has to come before
          // the memcpy below replaces them.
          if (std::memcmp(&words[i + 8 * m], now + 8 * m, 8 * sizeof(uint32_t)) != 0) mapsChanged |= 1u << m;
        }
      } else if (r.first == kBPTlut0) {
        // A palette may serve several maps and its registers do not say which, so all of them are
        // marked.
        mapsChanged = 0xFF;
      }
      std::memcpy(&words[i], now, n * sizeof(uint32_t));
      same = false;
    }
    // Moves on for unchanged ranges too, or the later ones would be compared with the wrong words.
    i += n;
  }
  return same;
}

}  // namespace

// Rebuilds the fragment snapshot when something it depends on has changed. It tries the cheapest
// test first: the count of loads, then the register values, then the marks on the maps in use.
void GpuPipeline::UpdateFragmentState(const RegisterState& state) {
  // Every change below comes with a BP load (registers, texture loads and copies,
  // metric clears and tokens): with none since the last look, nothing changed.
  if (m_fragmentState != nullptr && &state == m_fragmentLooked && state.pixelSideLoads == m_fragmentLookedLoads) return;
  // The address is remembered beside the count, because another RegisterState could have reached
  // the same count.
  m_fragmentLooked = &state;
  m_fragmentLookedLoads = state.pixelSideLoads;
  // Changed maps are added to the marks that RegisterLoaded has already set in m_mapsToDecode.
  const bool same = SameFragmentRegisters(state, m_fragmentRegisters, m_mapsToDecode);
  // Counting starts at a metric clear and stops at a token, not at a register load.
  const bool sameCounting =
      m_fragmentState != nullptr && m_fragmentState->pixelEngine.Counting() == m_pixelEngine.Counting();
  // Equal registers are not enough: a copy or an invalidation can mark a map whose registers
  // stayed the same. Marks on unused maps do not force a rebuild.
  if (same && sameCounting && (m_mapsToDecode & m_usedMaps) == 0) return;
  LoadTev(state);
  m_indirect.Load(state);
  LoadPixelEngine(state);
  LoadTextures(state);
  // The previous snapshot may still be shared with queued work, so it is replaced and never
  // edited.
  auto fragment = std::make_shared<FragmentState>(m_pixelEngine);
  fragment->tev = m_tev;
  fragment->indirect = m_indirect;
  for (uint32_t m = 0; m < kTevTextureMaps; ++m) {
    fragment->maps[m] = m_maps[m];
    const TextureObject o = TextureObjectFromRegisters(state, m);
    fragment->mapWidth[m] = o.width;
    fragment->mapHeight[m] = o.height;
  }
  fragment->zTexture = ZTextureFromRegisters(state);
  // Prepare works on the finished settings, so it follows the last of them and comes before the
  // state is shared.
  fragment->Prepare();
  m_fragmentState = std::move(fragment);
  // The shader is given the object through m_fragmentState, since fragment is null after the move.
  m_shader.Use(*m_fragmentState);
}

// Draws one batch with the registers as they stand, or hands it to the workers. Batches that
// cannot be loaded are counted in m_refused and leave the frame buffer alone.
void GpuPipeline::Primitive(const PrimitiveBatch& batch, const RegisterState& state) {
  const uint64_t start = NowNs();
  // Decoding the same registers again gives the same settings: each stage decodes
  // them only when cp or xf were loaded since it last did (many small primitives come
  // with no load between).
  if (m_loaderDecoded.Stale(state)) {
    m_loader.LoadFromRegisters(state);
    // The size of each format is kept, so the check below costs one comparison for each batch.
    for (uint32_t format = 0; format < kVertexFormatCount; ++format) m_vertexBytes[format] = m_loader.VertexBytes(format);
  }
  // The format is tested first because it indexes the array. With a different size, each vertex
  // after the first would be read from the wrong offset.
  if (batch.format >= kVertexFormatCount || m_vertexBytes[batch.format] != batch.vertexSize) {
    ++m_refused;  // the loader refused part of the vertex description (it reported it)
    return;
  }
  if (m_transformDecoded.Stale(state)) m_transform.LoadFromRegisters(state);
  UpdateFragmentState(state);
  // Needs the fragment state just updated, which knows whether derivatives are wanted.
  const RasterSettings raster = RasterSettingsFromRegisters(state, m_fragmentState->needsDerivatives);
  m_rasteriser.SetSettings(raster);
  const bool coPlanar = state.bp[kBPCoPlanar] != 0;
  // The rasteriser still holds the mode of the previous primitive here, so this is true only on
  // entering co-planar mode. SetCoPlanar must therefore come after it.
  if (m_workers && coPlanar && !m_rasteriser.CoPlanar()) {
    // The plane comes from the last triangle drawn before; the workers assembled it.
    if (const ReferenceTriangle* reference = m_workers->TakeReferenceTriangle()) {
      m_rasteriser.SetReferenceTriangle(reference);
    }
  }
  m_rasteriser.SetCoPlanar(coPlanar);
  const uint64_t loaded = NowNs();
  m_times.settingsNs += loaded - start;

  PrimitiveType type;
  // A command that names no primitive type ends here, with the settings already loaded but nothing
  // drawn.
  if (!PrimitiveFromCommand(batch.primitive, type)) return;
  // With pixel workers, the workers load and assemble primitives outside co-planar
  // mode: the vertex size was checked against the loader above, so their data loads
  // whenever there is any (the loader takes nothing from a draw of no vertices).
  if (m_workers && !coPlanar) {
    // Counted as refused, just as the path below does when the loader returns 0.
    if (batch.vertexCount == 0) {
      ++m_refused;
      return;
    }
    // While this sum stays the same, neither the loader nor the transform unit has decoded
    // registers again. AddPrimitive is then told that both are as they were at the last hand-over;
    // m_handedOver keeps that from being said for the first one.
    const uint64_t decodes = m_loaderDecoded.decodes + m_transformDecoded.decodes;
    m_workers->AddPrimitive(batch, type, m_loader, m_transform, raster, m_fragmentState,
                            m_handedOver && decodes == m_decodesHandedOver);
    m_handedOver = true;
    m_decodesHandedOver = decodes;
    // On this path the time covers only the hand-over, since the workers load and draw later.
    m_times.verticesNs += NowNs() - loaded;
    ++m_times.primitives;
    return;
  }
  // The buffer only grows, so a run of small primitives does not allocate each time.
  if (m_host.size() < batch.vertexCount) m_host.resize(batch.vertexCount);
  HostVertex* host = m_host.data();
  // Widened before multiplying, so a large batch cannot overflow 32 bits.
  const size_t size = static_cast<size_t>(batch.vertexCount) * batch.vertexSize;
  if (m_loader.LoadVertices(batch.format, batch.vertices, size, batch.vertexCount, host) == 0) {
    ++m_refused;
    return;
  }
  TransformVertices(m_transform, host, batch.vertexCount, m_clip);
  const uint64_t transformed = NowNs();
  // Assembled triangles come back through Triangle during this call.
  m_rasteriser.DrawPrimitive(type, m_clip.data(), batch.vertexCount);
  // With workers, Triangle passed everything on and m_shader scanned nothing, so there is nothing
  // to flush.
  if (!m_workers) m_shader.Flush();
  m_times.verticesNs += transformed - loaded;
  m_times.drawNs += NowNs() - transformed;
  ++m_times.primitives;
}

// Loads the settings that display and texture copies share. It runs right before each copy, so the
// registers of that moment count.
void GpuPipeline::LoadCopies(const RegisterState& state) {
  const uint32_t* bp = state.bp;
  m_copy.SetCopyClear(UnpackColor(bp[kBPCopyClearColor]), bp[kBPCopyClearDepth]);
  // Seven taps of one byte each, lowest byte first: four from the first register and three from
  // the second.
  const uint8_t taps[kCopyFilterTaps] = {
      static_cast<uint8_t>(bp[kBPCopyFilterTaps0]), static_cast<uint8_t>(bp[kBPCopyFilterTaps0] >> 8),
      static_cast<uint8_t>(bp[kBPCopyFilterTaps0] >> 16), static_cast<uint8_t>(bp[kBPCopyFilterTaps0] >> 24),
      static_cast<uint8_t>(bp[kBPCopyFilterTaps1]), static_cast<uint8_t>(bp[kBPCopyFilterTaps1] >> 8),
      static_cast<uint8_t>(bp[kBPCopyFilterTaps1] >> 16)};
  // No register is read for the sample pattern; the filter gets zeros.
  const uint8_t pattern[12][2] = {};
  m_copy.SetCopyFilter(bp[kBPCopyFilter] != 0, pattern, true, taps);
}

// Handles the registers whose loading has an effect of its own. Other registers are simply read
// from the state at the next primitive or copy.
void GpuPipeline::RegisterLoaded(uint16_t reg, uint32_t value, const RegisterState& state) {
  const uint32_t* bp = state.bp;
  // A map loaded again is decoded again at its next use, whatever its values: the
  // game loads a texture object (or invalidates textures) after changing its memory.
  if (reg >= kBPTexMap0 && reg < kBPTexMap0 + 8 * kTevTextureMaps) {
    // Eight registers belong to a map, so an offset of 26 falls in map 3 and sets bit 0x08.
    m_mapsToDecode = static_cast<uint8_t>(m_mapsToDecode | 1u << ((reg - kBPTexMap0) / 8));
  } else if ((reg >= kBPTlut0 && reg < kBPTlut0 + 2 * 16) || reg == kBPInvalidateTextures) {
    m_mapsToDecode = 0xFF;
  }
  // What reads or changes the frame buffer waits for the pixel workers (the command
  // processor has the pipeline finish before draw-done, tokens and breakpoints).
  switch (reg) {
    case kBPPixelFormat:
    case kBPCopyDisplay:
    case kBPCopyTexture:
    // Waiting here keeps pixels of primitives handed over earlier from being added after the
    // counters are cleared.
    case kBPPixMetricClear:
      Finish();
      break;
    default: break;
  }
  switch (reg) {
    case kBPPixMetricClear:
      GpuPixelMetrics().Clear();
      // The pixel engine now counts, which UpdateFragmentState notices through Counting, so the
      // next primitive gets a new snapshot even with equal registers.
      m_pixelEngine.SetMetrics(&GpuPixelMetrics());
      break;
    // There is no wait here, because snapshots already handed over keep the pixel engine they were
    // built with.
    case kBPDrawSync:
    case kBPDrawDone:
      // The primitives before the token still count; those after it do not.
      m_pixelEngine.SetMetrics(nullptr);
      break;
    case kBPPixelFormat:
      m_buffer.SetPixelFormat(static_cast<PixelFormat>(pixel_format::kPixel.Get(value)));
      break;
    case kBPCopyDisplay:
      LoadCopies(state);
      m_copy.SetDisplayCopySource(Half(halves::kLow, bp[kBPDispCopySource]), Half(halves::kHigh, bp[kBPDispCopySource]),
                                  Half(halves::kLow, bp[kBPDispCopySize]), Half(halves::kHigh, bp[kBPDispCopySize]));
      m_copy.SetDisplayCopyDestination(Half(halves::kLow, bp[kBPDispCopyStride]),
                                       Half(halves::kHigh, bp[kBPDispCopyStride]));
      // A register still at zero holds no scale, and the copy keeps the one it has.
      if (bp[kBPDispCopyYScale] != 0) m_copy.SetDisplayCopyYScale(BitsToFloat(bp[kBPDispCopyYScale]));
      m_copy.SetDisplayCopyGamma(bp[kBPDispCopyGamma]);
      // Starts the copy, so the source, size, stride, scale and gamma have to be set by now.
      m_copy.CopyDisplay(value, bp[kBPCopyDisplayClear] != 0);
      break;
    case kBPCopyTexture: {
      // Set again for each copy, since a display copy may have come between with other registers.
      LoadCopies(state);
      m_copy.SetTextureCopySource(Half(halves::kLow, bp[kBPTexCopySource]), Half(halves::kHigh, bp[kBPTexCopySource]),
                                  Half(halves::kLow, bp[kBPTexCopySize]), Half(halves::kHigh, bp[kBPTexCopySize]));
      const uint32_t d = bp[kBPTexCopyDest];
      m_copy.SetTextureCopyDestination(static_cast<uint16_t>(tex_copy_dest::kWidth.Get(d)),
                                       static_cast<uint16_t>(tex_copy_dest::kHeight.Get(d)),
                                       tex_copy_dest::kFormat.Get(d), tex_copy_dest::kBoxFilter.Get(d) != 0);
      m_copy.CopyTexture(value, bp[kBPCopyTextureClear] != 0);
      m_mapsToDecode = 0xFF;  // the copy may have written a texture's memory
      break;
    }
    default: break;
  }
}

}  // namespace kestrel::gx
