#pragma once
// The GX calls the game makes, over Kestrel's GPU. Calls that the game writes by hand
// on the console (display-list calls, primitive headers and vertex data, transform
// unit loads) go through the write-gather pipe functions GXWrite*; every other call
// writes Kestrel's own register-load packets (Packets.h, GX.md).
//
// Enumerator values are the GPU's numbers where the game depends on them (matrix
// ids, texture formats, TEV and pixel-engine values, primitive codes) and Kestrel's
// own elsewhere.
//
// Threads: GX calls are made by one thread at a time (the game's render thread);
// callbacks run on the command processor's thread under the interrupt lock.

#include <cstdint>

using GXBool = bool;

// ---- Vertices --------------------------------------------------------------------
enum GXAttr : uint32_t {
  GX_VA_PNMTXIDX = 0, GX_VA_TEX0MTXIDX = 1, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX,
  GX_VA_TEX3MTXIDX, GX_VA_TEX4MTXIDX, GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX, GX_VA_TEX7MTXIDX,
  GX_VA_POS = 9, GX_VA_NRM = 10, GX_VA_CLR0 = 11, GX_VA_CLR1 = 12, GX_VA_TEX0 = 13, GX_VA_TEX1,
  GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5, GX_VA_TEX6, GX_VA_TEX7, GX_VA_MAX_ATTR,
  GX_VA_NULL = 0xFF,
};
enum GXAttrType : uint32_t { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };
enum GXCompCnt : uint32_t {
  GX_POS_XY = 0, GX_POS_XYZ = 1, GX_NRM_XYZ = 0, GX_NRM_NBT = 1, GX_CLR_RGB = 0, GX_CLR_RGBA = 1,
  GX_TEX_S = 0, GX_TEX_ST = 1,
};
enum GXCompType : uint32_t {
  GX_U8 = 0, GX_S8 = 1, GX_U16 = 2, GX_S16 = 3, GX_F32 = 4,
  GX_RGB565 = 0, GX_RGB8 = 1, GX_RGBX8 = 2, GX_RGBA4 = 3, GX_RGBA6 = 4, GX_RGBA8 = 5,
};
enum GXVtxFmt : uint32_t {
  GX_VTXFMT0 = 0, GX_VTXFMT1, GX_VTXFMT2, GX_VTXFMT3, GX_VTXFMT4, GX_VTXFMT5, GX_VTXFMT6,
  GX_VTXFMT7,
};
enum GXPrimitive : uint8_t {
  GX_QUADS = 0x80, GX_TRIANGLES = 0x90, GX_TRIANGLESTRIP = 0x98, GX_TRIANGLEFAN = 0xA0,
  GX_LINES = 0xA8, GX_LINESTRIP = 0xB0, GX_POINTS = 0xB8,
};

// ---- Matrices ----------------------------------------------------------------------
using Mtx = float[3][4];
using Mtx44 = float[4][4];
enum GXPosNrmMtx : uint32_t { GX_PNMTX0 = 0, GX_PNMTX1 = 3, GX_PNMTX2 = 6, GX_PNMTX3 = 9 };
enum GXTexMtx : uint32_t {
  GX_TEXMTX0 = 30, GX_TEXMTX1 = 33, GX_TEXMTX2 = 36, GX_TEXMTX3 = 39, GX_TEXMTX4 = 42,
  GX_TEXMTX5 = 45, GX_TEXMTX6 = 48, GX_TEXMTX7 = 51, GX_TEXMTX8 = 54, GX_TEXMTX9 = 57,
  GX_IDENTITY = 60,
};
enum GXPTTexMtx : uint32_t { GX_PTTEXMTX0 = 64, GX_PTTEXMTX1 = 67, GX_PTIDENTITY = 125 };
enum GXTexMtxType : uint32_t { GX_MTX3x4 = 0, GX_MTX2x4 = 1 };
enum GXProjectionType : uint32_t { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };

// ---- Lighting ------------------------------------------------------------------------
enum GXChannelID : uint32_t {
  GX_COLOR0 = 0, GX_COLOR1 = 1, GX_ALPHA0 = 2, GX_ALPHA1 = 3, GX_COLOR0A0 = 4, GX_COLOR1A1 = 5,
  GX_COLOR_ZERO = 6, GX_COLOR_NULL = 0xFF,
};
enum GXColorSrc : uint32_t { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
enum GXLightID : uint32_t {
  GX_LIGHT0 = 1, GX_LIGHT1 = 2, GX_LIGHT2 = 4, GX_LIGHT3 = 8, GX_LIGHT4 = 16, GX_LIGHT5 = 32,
  GX_LIGHT6 = 64, GX_LIGHT7 = 128, GX_LIGHT_NULL = 0,
};
enum GXDiffuseFn : uint32_t { GX_DF_NONE = 0, GX_DF_SIGN = 1, GX_DF_CLAMP = 2 };
enum GXAttnFn : uint32_t { GX_AF_SPEC = 0, GX_AF_SPOT = 1, GX_AF_NONE = 2 };
enum GXSpotFn : uint32_t {
  GX_SP_OFF = 0, GX_SP_FLAT, GX_SP_COS, GX_SP_COS2, GX_SP_SHARP, GX_SP_RING1, GX_SP_RING2,
};
enum GXDistAttnFn : uint32_t { GX_DA_OFF = 0, GX_DA_GENTLE, GX_DA_MEDIUM, GX_DA_STEEP };

struct GXColor { uint8_t r, g, b, a; };
struct GXColorS10 { int16_t r, g, b, a; };

// A light object as the game builds it: 64 bytes of Kestrel's own layout, held in
// the CPU's memory until GXLoadLightObjImm.
struct GXLightObj {
  uint32_t color;       // RGBA8, R in the top byte
  float a[3];           // cosine attenuation
  float k[3];           // distance attenuation
  float position[3];
  float direction[3];
  uint32_t reserved[3];
};
static_assert(sizeof(GXLightObj) == 64);

// ---- Texture coordinates -----------------------------------------------------------
enum GXTexCoordID : uint32_t {
  GX_TEXCOORD0 = 0, GX_TEXCOORD1, GX_TEXCOORD2, GX_TEXCOORD3, GX_TEXCOORD4, GX_TEXCOORD5,
  GX_TEXCOORD6, GX_TEXCOORD7, GX_TEXCOORD_NULL = 0xFF,
};
enum GXTexGenType : uint32_t { GX_TG_MTX3x4 = 0, GX_TG_MTX2x4 = 1, GX_TG_BUMP0 = 2, GX_TG_SRTG = 10 };
enum GXTexGenSrc : uint32_t {
  GX_TG_POS = 0, GX_TG_NRM = 1, GX_TG_BINRM = 2, GX_TG_TANGENT = 3, GX_TG_TEX0 = 4, GX_TG_TEX1,
  GX_TG_TEX2, GX_TG_TEX3, GX_TG_TEX4, GX_TG_TEX5, GX_TG_TEX6, GX_TG_TEX7, GX_TG_COLOR0 = 19,
  GX_TG_COLOR1 = 20,
};

// ---- Textures ------------------------------------------------------------------------
enum GXTexMapID : uint32_t {
  GX_TEXMAP0 = 0, GX_TEXMAP1, GX_TEXMAP2, GX_TEXMAP3, GX_TEXMAP4, GX_TEXMAP5, GX_TEXMAP6,
  GX_TEXMAP7, GX_TEXMAP_NULL = 0xFF, GX_TEX_DISABLE = 0x100,
};
enum GXTexFmt : uint32_t {
  GX_TF_I4 = 0, GX_TF_I8 = 1, GX_TF_IA4 = 2, GX_TF_IA8 = 3, GX_TF_RGB565 = 4, GX_TF_RGB5A3 = 5,
  GX_TF_RGBA8 = 6, GX_TF_CMPR = 14,
  // Depth images: the depth copy (GXSetTexCopyDst) writes Z24X8; the depth texture step
  // (GXSetZTexture) reads all three.
  GX_TF_Z8 = 0x11, GX_TF_Z16 = 0x13, GX_TF_Z24X8 = 0x16,
  // A copy-only format (GXSetTexCopyDst): the red channel alone, one byte a texel.
  GX_CTF_R8 = 0x28,
};
enum GXCITexFmt : uint32_t { GX_TF_C4 = 8, GX_TF_C8 = 9, GX_TF_C14X2 = 10 };
enum GXTlutFmt : uint32_t { GX_TL_IA8 = 0, GX_TL_RGB565 = 1, GX_TL_RGB5A3 = 2 };
enum GXTlut : uint32_t { GX_TLUT0 = 0 };  // GX_TLUT0 + n, n 0-15
enum GXTexWrapMode : uint32_t { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };
enum GXTexFilter : uint32_t {
  GX_NEAR = 0, GX_LINEAR, GX_NEAR_MIP_NEAR, GX_LIN_MIP_NEAR, GX_NEAR_MIP_LIN, GX_LIN_MIP_LIN,
};
enum GXAnisotropy : uint32_t { GX_ANISO_1 = 0, GX_ANISO_2, GX_ANISO_4 };

// A texture object: 32 bytes of console memory (the 88-byte texture record holds
// one), big-endian fields of Kestrel's own layout (GX.md).
struct GXTexObj { uint8_t bytes[32]; };
// A palette object: 12 bytes of console memory.
struct GXTlutObj { uint8_t bytes[12]; };

// ---- TEV ---------------------------------------------------------------------------
enum GXTevStageID : uint32_t { GX_TEVSTAGE0 = 0 };  // GX_TEVSTAGE0 + n, n 0-15
enum GXTevColorArg : uint32_t {
  GX_CC_CPREV = 0, GX_CC_APREV, GX_CC_C0, GX_CC_A0, GX_CC_C1, GX_CC_A1, GX_CC_C2, GX_CC_A2,
  GX_CC_TEXC, GX_CC_TEXA, GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_HALF, GX_CC_KONST,
  GX_CC_ZERO,
};
enum GXTevAlphaArg : uint32_t {
  GX_CA_APREV = 0, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO,
};
// The comparisons keep c where a > b (or a == b) per component, the alpha form on
// the alpha operation and the colour form per colour component; they are sent with
// the compare bias and the comparison in the scale field.
enum GXTevOp : uint32_t {
  GX_TEV_ADD = 0, GX_TEV_SUB = 1,
  GX_TEV_COMP_RGB8_GT = 14, GX_TEV_COMP_RGB8_EQ = 15,
  GX_TEV_COMP_A8_GT = GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_A8_EQ = GX_TEV_COMP_RGB8_EQ,
};
enum GXTevBias : uint32_t { GX_TB_ZERO = 0, GX_TB_ADDHALF = 1, GX_TB_SUBHALF = 2 };
enum GXTevScale : uint32_t { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2, GX_CS_SCALE_4, GX_CS_DIVIDE_2 };
enum GXTevRegID : uint32_t { GX_TEVPREV = 0, GX_TEVREG0, GX_TEVREG1, GX_TEVREG2 };
enum GXTevKColorID : uint32_t { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
// Konst selections carry Tev.h's numbers (GX_TEV_KCSEL_K0 12, GX_TEV_KASEL_1 0,
// GX_TEV_KASEL_K0_A 28 ...).
enum GXTevKColorSel : uint32_t {
  GX_TEV_KCSEL_1 = 0, GX_TEV_KCSEL_K0 = 12, GX_TEV_KCSEL_K1 = 13, GX_TEV_KCSEL_K2 = 14,
  GX_TEV_KCSEL_K3 = 15,
};
enum GXTevKAlphaSel : uint32_t {
  GX_TEV_KASEL_1 = 0, GX_TEV_KASEL_K0_A = 28, GX_TEV_KASEL_K1_A = 29, GX_TEV_KASEL_K2_A = 30,
  GX_TEV_KASEL_K3_A = 31,
};
enum GXTevSwapSel : uint32_t { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3 };
enum GXTevColorChan : uint32_t { GX_CH_RED = 0, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };
enum GXIndTexStageID : uint32_t { GX_INDTEXSTAGE0 = 0 };
enum GXIndTexScale : uint32_t { GX_ITS_1 = 0 };
enum GXIndTexMtxID : uint32_t { GX_ITM_OFF = 0, GX_ITM_0 = 1, GX_ITM_1 = 2, GX_ITM_2 = 3 };
enum GXIndTexFormat : uint32_t { GX_ITF_8 = 0 };
enum GXIndTexBiasSel : uint32_t { GX_ITB_NONE = 0, GX_ITB_STU = 7 };
enum GXIndTexWrap : uint32_t { GX_ITW_OFF = 0 };
enum GXIndTexAlphaSel : uint32_t { GX_ITBA_OFF = 0 };

// ---- Pixel engine, culling, copies ---------------------------------------------------
enum GXCullMode : uint32_t { GX_CULL_NONE = 0, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL };
enum GXCompare : uint32_t {
  GX_NEVER = 0, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS,
};
enum GXAlphaOp : uint32_t { GX_AOP_AND = 0, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };
enum GXBlendMode : uint32_t { GX_BM_NONE = 0, GX_BM_BLEND, GX_BM_LOGIC, GX_BM_SUBTRACT };
enum GXBlendFactor : uint32_t {
  GX_BL_ZERO = 0, GX_BL_ONE, GX_BL_SRCCLR, GX_BL_INVSRCCLR, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA,
  GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_BL_DSTCLR = GX_BL_SRCCLR, GX_BL_INVDSTCLR = GX_BL_INVSRCCLR,
};
enum GXLogicOp : uint32_t { GX_LO_CLEAR = 0, GX_LO_COPY = 3 };
enum GXFogType : uint32_t {
  GX_FOG_NONE = 0, GX_FOG_PERSP_LIN = 2, GX_FOG_PERSP_EXP = 4, GX_FOG_PERSP_EXP2 = 5,
  GX_FOG_PERSP_REVEXP = 6, GX_FOG_PERSP_REVEXP2 = 7, GX_FOG_ORTHO_LIN = 10,
};
enum GXPixelFmt : uint32_t { GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24 = 1, GX_PF_RGB565_Z16 = 2 };
enum GXZFmt16 : uint32_t { GX_ZC_LINEAR = 0 };

// ---- FIFO and synchronisation ------------------------------------------------------
struct GXFifoObj {
  uint8_t* base;
  uint32_t size;
};
using GXDrawSyncCallback = void (*)(uint16_t token);
using GXDrawDoneCallback = void (*)();
using GXBreakPtCallback = void (*)();

// Sets up the FIFO over [base, base + size) of arena memory (whole 32-byte units),
// starts the command processor and resets the GPU to its power-on state. Null when
// the memory is refused.
GXFifoObj* GXInit(void* base, uint32_t size);
GXFifoObj* GXGetCPUFifo();
void GXGetFifoPtrs(GXFifoObj* fifo, void** readPointer, void** writePointer);
void GXFlush();

// The write-gather pipe: what the game writes straight to the FIFO.
void GXWriteU8(uint8_t value);
void GXWriteU16(uint16_t value);
void GXWriteU32(uint32_t value);
void GXWriteF32(float value);
void GXWriteBytes(const void* bytes, uint32_t count);
// Points the pipe at the caller's console memory, `capacity` bytes, until restored.
// Bytes past the capacity are dropped and reported when it is restored. False (and
// nothing redirected) for memory that is not console memory.
bool GXRedirectWriteGatherPipe(void* destination, uint32_t capacity);
// Returns the pipe to the FIFO; gives the bytes written to the buffer.
uint32_t GXRestoreWriteGatherPipe();
void GXBeginDisplayList(void* list, uint32_t capacity);
// The list's size in bytes (whole 32-byte units), or 0 when it overran its buffer.
uint32_t GXEndDisplayList();
void GXCallDisplayList(const void* list, uint32_t size);

void GXSetDrawSync(uint16_t token);
uint16_t GXReadDrawSync();
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback);
void GXSetDrawDone();
void GXWaitDrawDone();
void GXDrawDone();
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback callback);
// Arms a breakpoint at a FIFO address: the command processor stops before the byte
// there and calls the callback; it stays stopped until the breakpoint is disabled
// or armed again (at any address, the same one included).
void GXEnableBreakPt(void* fifoAddress);
void GXDisableBreakPt();
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback);

// ---- Vertex set-up and drawing --------------------------------------------------------
void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attribute, GXAttrType type);
// The descriptor type last set for an attribute (GX_NONE for attributes the GPU lacks).
GXAttrType GXGetVtxDesc(GXAttr attribute);
void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attribute, GXCompCnt count, GXCompType type,
                     uint8_t fraction);
void GXSetArray(GXAttr attribute, const void* base, uint8_t stride);
void GXInvalidateVtxCache();
// Writes the primitive header; the caller then writes `count` vertices.
void GXBegin(GXPrimitive primitive, GXVtxFmt format, uint16_t count);
inline void GXEnd() {}

void GXLoadPosMtxImm(const Mtx matrix, uint32_t id);
void GXLoadNrmMtxImm(const Mtx matrix, uint32_t id);
void GXLoadTexMtxImm(const Mtx matrix, uint32_t id, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t id);
void GXSetProjection(const Mtx44 matrix, GXProjectionType type);
// Seven floats: type, then p0-p5 of the projection last set.
void GXGetProjectionv(float* values);
// Sets the projection from the seven floats GXGetProjectionv gives.
void GXSetProjectionv(const float* values);
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
// Six floats: left, top, width, height, near and far of the viewport last set (as
// given, without the half-line move of a jittered field).
void GXGetViewportv(float* values);
// Screen position of a point: the model matrix (column vectors), then the projection
// and viewport in the forms GXGetProjectionv and GXGetViewportv give. x and y are in
// pixels, z runs from near to far of the viewport's depth range (0 to 1).
void GXProject(float x, float y, float z, const Mtx model, const float* projection, const float* viewport,
               float* screenX, float* screenY, float* screenZ);
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ,
                         float farZ, uint32_t field);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXSetCullMode(GXCullMode mode);
GXCullMode GXGetCullMode();
void GXSetCoPlanar(GXBool enable);

void GXSetNumChans(uint8_t count);
void GXSetChanCtrl(GXChannelID channel, GXBool enable, GXColorSrc ambientSource,
                   GXColorSrc materialSource, uint32_t lightMask, GXDiffuseFn diffuse,
                   GXAttnFn attenuation);
void GXSetChanAmbColor(GXChannelID channel, GXColor color);
void GXSetChanMatColor(GXChannelID channel, GXColor color);
void GXInitLightColor(GXLightObj* light, GXColor color);
void GXInitLightPos(GXLightObj* light, float x, float y, float z);
void GXInitLightDir(GXLightObj* light, float x, float y, float z);
void GXInitLightSpot(GXLightObj* light, float cutoffDegrees, GXSpotFn function);
void GXInitLightDistAttn(GXLightObj* light, float referenceDistance, float referenceBrightness,
                         GXDistAttnFn function);
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id);

void GXSetNumTexGens(uint8_t count);
void GXSetTexCoordGen2(GXTexCoordID coordinate, GXTexGenType type, GXTexGenSrc source,
                       uint32_t matrix, GXBool normalize, uint32_t postMatrix);
inline void GXSetTexCoordGen(GXTexCoordID coordinate, GXTexGenType type, GXTexGenSrc source,
                             uint32_t matrix) {
  GXSetTexCoordGen2(coordinate, type, source, matrix, false, GX_PTIDENTITY);
}

void GXInitTexObj(GXTexObj* object, void* image, uint16_t width, uint16_t height,
                  GXTexFmt format, GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* object, void* image, uint16_t width, uint16_t height,
                    GXCITexFmt format, GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap,
                    uint32_t tlut);
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter,
                     float minLod, float maxLod, float lodBias, GXBool biasClamp,
                     GXBool edgeLod, GXAnisotropy maxAniso);
void GXInitTexObjWrapMode(GXTexObj* object, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
void GXInitTexObjTlut(GXTexObj* object, uint32_t tlut);
void GXLoadTexObj(const GXTexObj* object, GXTexMapID map);
void GXInitTlutObj(GXTlutObj* tlut, void* lut, GXTlutFmt format, uint16_t entries);
void GXLoadTlut(const GXTlutObj* tlut, uint32_t name);
void GXInvalidateTexAll();

void GXSetNumTevStages(uint8_t count);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coordinate, uint32_t map,
                   GXChannelID channel);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                     GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c,
                     GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID output);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale,
                     GXBool clamp, GXTevRegID output);
void GXSetTevKColorSel(GXTevStageID stage, uint32_t selection);
void GXSetTevKAlphaSel(GXTevStageID stage, uint32_t selection);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel raster, GXTevSwapSel texture);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green,
                           GXTevColorChan blue, GXTevColorChan alpha);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID reg, GXColor color);
void GXSetNumIndStages(uint8_t count);
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coordinate, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT);
void GXSetIndTexMtx(GXIndTexMtxID id, const float matrix[2][3], int8_t scaleExponent);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indirectStage, GXIndTexFormat format,
                      GXIndTexBiasSel bias, GXIndTexMtxID matrix, GXIndTexWrap wrapS,
                      GXIndTexWrap wrapT, GXBool addPrevious, GXBool unmodifiedLod,
                      GXIndTexAlphaSel alpha);
void GXSetTevDirect(GXTevStageID stage);

void GXSetZMode(GXBool enable, GXCompare function, GXBool update);
void GXSetZCompLoc(GXBool beforeTexturing);
// The depth texture step: the texel of the last stage that samples a texture, read as
// a depth of `format` (GX_TF_Z8, GX_TF_Z16 or GX_TF_Z24X8) plus `bias` (24 bits),
// replaces or is added to each fragment's depth. GX.md says what is decided.
enum GXZTexOp : uint32_t { GX_ZT_DISABLE = 0, GX_ZT_ADD = 1, GX_ZT_REPLACE = 2 };
void GXSetZTexture(GXZTexOp op, GXTexFmt format, uint32_t bias);
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination,
                    GXLogicOp logic);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1,
                       uint8_t ref1);
void GXSetColorUpdate(GXBool enable);
void GXSetAlphaUpdate(GXBool enable);
void GXSetDither(GXBool enable);
void GXSetPixelFmt(GXPixelFmt pixelFormat, GXZFmt16 depthFormat);
void GXSetFog(GXFogType type, float start, float end, float nearZ, float farZ, GXColor color);
struct GXFogAdjTable { uint16_t r[10]; };
void GXInitFogAdjTable(GXFogAdjTable* table, uint16_t width, const Mtx44 projection);
void GXSetFogRangeAdj(GXBool enable, uint16_t center, const GXFogAdjTable* table);

void GXSetCopyClear(GXColor color, uint32_t depth);
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
void GXSetDispCopyYScale(float scale);
void GXSetDispCopyGamma(uint32_t gamma);
void GXSetCopyFilter(GXBool antiAlias, const uint8_t samplePattern[12][2], GXBool verticalFilter,
                     const uint8_t taps[7]);
void GXCopyDisp(void* destination, GXBool clear);
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, GXBool boxFilter);
void GXCopyTex(void* destination, GXBool clear);
void GXPixModeSync();
void GXClearPixMetric();
void GXReadPixMetric(uint32_t* topIn, uint32_t* topOut, uint32_t* bottomIn, uint32_t* bottomOut,
                     uint32_t* clearIn, uint32_t* copyClocks);

// Host additions: GXInit returns the CPU-side copies that GX calls keep of registers
// they set a field at a time to the power-on state.
void ResetCpuShadowState();
void ResetTevShadowState();
