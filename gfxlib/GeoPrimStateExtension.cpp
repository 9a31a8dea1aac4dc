// Applying render states to the GPU, the current vertex format and the coplanar
// depth mode.

#include <cstring>

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TevStage.h"

namespace ZQGL {

constinit GeoPrimState GeoPrimStateExtension::gCurrentState;
bool GeoPrimStateExtension::gStateInitialized = false;
bool GeoPrimStateExtension::gZWritesEnable = true;
bool GeoPrimStateExtension::gColourWritesEnable = true;
bool GeoPrimStateExtension::gCullClockwise = false;
bool GeoPrimStateExtension::gCoPlanarZModeEnabled = false;
uint32_t GeoPrimStateExtension::gVertexFormat = 0;
int32_t GeoPrimStateExtension::gVertexDataType = 0;

namespace {

// The depth-write switch a state asks for: its own override, or the render context's.
bool DepthWrites(const GeoPrimState& state) {
  if (state.mZWrites == 0) return GeoPrimStateExtension::gZWritesEnable;
  return state.mZWrites == 1;
}

void SendDepthMode(const GeoPrimState& state) {
  GXSetCullMode(GX_CULL_NONE);
  GXSetZMode(true, static_cast<GXCompare>(state.mDepthTestMethod), DepthWrites(state));
}

// A copy of the state in which every field differs from the state's own, so that the
// first Use after a reset sends everything.
GeoPrimState AllFieldsDifferent(const GeoPrimState& state) {
  GeoPrimState different = state;
  unsigned char bytes[sizeof(GeoPrimState)];
  std::memcpy(bytes, &state, sizeof bytes);
  for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(byte + 1);
  std::memcpy(static_cast<void*>(&different), bytes, sizeof bytes);
  return different;
}

// The blend part of Use. False when the transparency turned to chroma key.
bool SendBlending(const GeoPrimState& state, const GeoPrimState& last) {
  constexpr int32_t kNoBlending = -1;
  int32_t mode = state.mAlphaBlendMode;
  const int32_t transparency = state.mTransparencyMethod;
  bool lastModeMarkedDifferent = false;
  bool result = true;
  if (transparency != last.mTransparencyMethod) {
    if (transparency == TM_OPAQUE) mode = kNoBlending;
    else if (transparency == TM_ALPHA) lastModeMarkedDifferent = true;
    else if (transparency == TM_CHROMAKEY) result = false;
  }
  const bool modeChanged = lastModeMarkedDifferent || mode != last.mAlphaBlendMode;
  if (!(modeChanged || mode == ABM_CUSTOM)) return result;
  if (!(transparency == TM_ALPHA || mode == kNoBlending)) return result;
  // No blending unless the state's mode names one.
  uint32_t gxMode = GX_BM_NONE, source = GX_BL_ONE, destination = GX_BL_ZERO, logic = GX_LO_COPY;
  if (mode != kNoBlending) state.GetBlendMode(gxMode, source, destination, logic);
  GXSetBlendMode(static_cast<GXBlendMode>(gxMode), static_cast<GXBlendFactor>(source),
                 static_cast<GXBlendFactor>(destination), static_cast<GXLogicOp>(logic));
  GXSetZCompLoc(false);
  return result;
}

void SendAlphaTest(const GeoPrimState& state, const GeoPrimState& last) {
  bool changed = state.mAlphaTestEnable != last.mAlphaTestEnable;
  if (state.mAlphaTestEnable && (state.mAlphaCompareValue != last.mAlphaCompareValue ||
                                 state.mAlphaTestMethod != last.mAlphaTestMethod)) {
    changed = true;
  }
  if (!changed) return;
  if (state.mAlphaTestEnable) {
    GXSetAlphaCompare(static_cast<GXCompare>(state.mAlphaTestMethod),
                      static_cast<uint8_t>(state.mAlphaCompareValue & 0xFF), GX_AOP_OR, GX_NEVER, 0);
  } else {
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
  }
}

void SendAlphaWrites(const GeoPrimState& state, const GeoPrimState& last) {
  // While the render context overrides alpha writes, states leave them alone.
  int overrideWrites = -1;
  RenderContextExtensionBase::GetAlphaWritesOverride(overrideWrites);
  if (overrideWrites != -1) return;
  if (state.mAlphaWrites != last.mAlphaWrites) GXSetAlphaUpdate(state.mAlphaWrites != 0);
}

}  // namespace

GeoPrimState& GeoPrimStateExtension::State() { return static_cast<GeoPrimState&>(*this); }
const GeoPrimState& GeoPrimStateExtension::State() const {
  return static_cast<const GeoPrimState&>(*this);
}

void GeoPrimStateExtension::SetZWritesEnable(bool enable) { State().mZWrites = enable ? 1 : 2; }

void GeoPrimStateExtension::SetBlendMode(uint32_t mode, uint32_t source, uint32_t destination,
                                         uint32_t logic) {
  GeoPrimState& state = State();
  state.mCustomBlendMode = static_cast<int32_t>(mode);
  state.mCustomSourceFactor = static_cast<int32_t>(source);
  state.mCustomDestinationFactor = static_cast<int32_t>(destination);
  state.mCustomLogicOp = static_cast<int32_t>(logic);
  state.mAlphaBlendMode = ABM_CUSTOM;
}

void GeoPrimStateExtension::GetBlendMode(uint32_t& mode, uint32_t& source, uint32_t& destination,
                                         uint32_t& logic) const {
  const GeoPrimState& state = State();
  const auto set = [&](uint32_t m, uint32_t s, uint32_t d) { mode = m, source = s, destination = d; };
  logic = GX_LO_COPY;
  switch (state.mAlphaBlendMode) {
    case ABM_OFF: set(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO); break;
    case ABM_BLEND: set(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA); break;
    case ABM_ADD: set(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE); break;
    case ABM_ATTENUATE: set(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ZERO); break;
    case ABM_MODULATE: set(GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_ZERO); break;
    case ABM_SUBTRACT: set(GX_BM_SUBTRACT, GX_BL_ONE, GX_BL_ONE); break;
    case ABM_CUSTOM:
      set(static_cast<uint32_t>(state.mCustomBlendMode), static_cast<uint32_t>(state.mCustomSourceFactor),
          static_cast<uint32_t>(state.mCustomDestinationFactor));
      logic = static_cast<uint32_t>(state.mCustomLogicOp);
      break;
    default: break;
  }
}

bool GeoPrimStateExtension::Use() const {
  const GeoPrimState& state = State();
  if (!gStateInitialized) {
    gCurrentState = AllFieldsDifferent(state);
    gStateInitialized = true;
  }
  SendDepthMode(state);
  const bool result = SendBlending(state, gCurrentState);
  SendAlphaTest(state, gCurrentState);
  SendAlphaWrites(state, gCurrentState);
  gCurrentState = state;
  return result;
}

void GeoPrimStateExtension::SetRenderContextStates() {
  SendDepthMode(gCurrentState);
  GXSetColorUpdate(gColourWritesEnable);
}

namespace {

// The GPU attribute of each bit of a vertex format word (bits 0-21).
constexpr uint32_t kNormalBinormalTangent = 25;  // an attribute of its own on the GPU
constexpr uint32_t kFormatBitCount = 22;

uint32_t AttributeOfFormatBit(uint32_t bit) {
  if (bit <= 10) return bit;            // matrix indices 0-8, position 9, normal 10
  if (bit == 11) return kNormalBinormalTangent;
  return bit - 1;                       // colours 11-12, texture coordinates 13-20
}

}  // namespace

void GeoPrimStateExtension::SetCurrentVertex(uint32_t format, int32_t type) {
  if (format == gVertexFormat && type == gVertexDataType) return;
  if (type != -1) {
    GXClearVtxDesc();
    for (uint32_t bit = 0; bit < kFormatBitCount; ++bit) {
      if (!(format & (1u << bit))) continue;
      const GXAttrType attributeType = bit <= 8 ? GX_DIRECT : static_cast<GXAttrType>(type);
      GXSetVtxDesc(static_cast<GXAttr>(AttributeOfFormatBit(bit)), attributeType);
    }
  }
  gVertexFormat = format;
  gVertexDataType = type;
}

void GeoPrimStateExtension::GetCurrentVertex(uint32_t& format, int32_t& type) {
  format = gVertexFormat;
  type = gVertexDataType;
}

void GeoPrimStateExtension::SetAttributeFormat(GXVtxFmt format, GXAttr attribute, GXCompCnt count,
                                               GXCompType type, uint8_t fraction) {
  GXSetVtxAttrFmt(format, attribute, count, type, fraction);
}

void GeoPrimStateExtension::EnableCoPlanarZMode(const float points[9]) {
  const uint32_t savedFormat = gVertexFormat;
  const int32_t savedType = gVertexDataType;
  GXAttrType savedDescriptors[GX_VA_MAX_ATTR];
  for (uint32_t a = 0; a < GX_VA_MAX_ATTR; ++a) savedDescriptors[a] = GXGetVtxDesc(static_cast<GXAttr>(a));

  SetCurrentVertex(1u << GX_VA_POS, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  if (gCoPlanarZModeEnabled) GXSetCoPlanar(false);
  const GXCullMode savedCull = GXGetCullMode();
  GXSetCullMode(GX_CULL_ALL);
  // The GPU reads the texture maps the TEV stages name as it takes any primitive, this
  // culled one too, and the stages still hold the previous draw's (its texture may be
  // gone): one stage naming no map, and the render method's own stages are sent again
  // before its draw.
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  TevStage::gTevStageDirtyFlag = 1;
  // Culled, so nothing is drawn, but the GPU takes the triangle's plane as the
  // reference for the coplanar primitives that follow.
  GXBegin(GX_TRIANGLES, GX_VTXFMT5, 3);
  for (int i = 0; i < 9; ++i) GXWriteF32(points[i]);
  GXEnd();
  GXSetCullMode(savedCull);

  GXClearVtxDesc();
  for (uint32_t a = 0; a < GX_VA_MAX_ATTR; ++a) {
    if (savedDescriptors[a] != GX_NONE) GXSetVtxDesc(static_cast<GXAttr>(a), savedDescriptors[a]);
  }
  gVertexFormat = savedFormat;
  gVertexDataType = savedType;
  GXSetCoPlanar(true);
  gCoPlanarZModeEnabled = true;
}

void GeoPrimStateExtension::DisableCoPlanarZMode() {
  GXSetCoPlanar(false);
  gCoPlanarZModeEnabled = false;
}

}  // namespace ZQGL
