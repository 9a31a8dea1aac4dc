#pragma once
// Every packet the command processor accepts, and every register that Kestrel's own
// register-load packets address. This file is the one table of them (GX.md repeats it
// in prose). Packets the game writes by hand (display-list calls, primitives,
// transform-unit loads) keep the console's bytes; everything else is Kestrel's own.
//
// All multi-byte fields are big-endian.

#include <cstdint>

namespace kestrel::gx {

// ---- Opcodes -------------------------------------------------------------------
//  byte  length                 meaning
//  0x00  1                      no operation (padding to 32 bytes)
//  0x08  6  reg:u8 value:u32    command-processor (vertex format) register load
//  0x10  5+4n  n-1:u16 addr:u16 words...   transform-unit (XF) load of n words
//  0x20  5  index:u16 (n-1)<<12|addr:u16   indexed XF load from array A (0x28 B,
//  0x28,0x30,0x38                          0x30 C, 0x38 D): n words at
//                                          base + index * stride
//  0x40  9  address:u32 size:u32           call a display list (never nested)
//  0x48  1                      invalidate the vertex cache
//  0x61  7  reg:u16 value:u32   Kestrel's pixel-side (BP) register load
//  0x80-0xBF  3+data  count:u16, then count vertices in the format named by the
//             low 3 bits; 0x80 quads, 0x90 triangles, 0x98 strip, 0xA0 fan,
//             0xA8 lines, 0xB0 line strip, 0xB8 points (0x88 is refused)
inline constexpr uint8_t kOpNop = 0x00;
inline constexpr uint8_t kOpLoadCP = 0x08;
inline constexpr uint8_t kOpLoadXF = 0x10;
inline constexpr uint8_t kOpLoadXFIndexedA = 0x20;
inline constexpr uint8_t kOpLoadXFIndexedB = 0x28;
inline constexpr uint8_t kOpLoadXFIndexedC = 0x30;
inline constexpr uint8_t kOpLoadXFIndexedD = 0x38;
inline constexpr uint8_t kOpCallDisplayList = 0x40;
inline constexpr uint8_t kOpInvalidateVertexCache = 0x48;
inline constexpr uint8_t kOpLoadBP = 0x61;
inline constexpr uint8_t kOpPrimitiveFirst = 0x80;
inline constexpr uint8_t kOpPrimitiveLast = 0xBF;

// ---- CP registers (vertex formats and arrays; 8-bit numbers) ---------------------
// VCD: two bits per vertex attribute (0 none, 1 direct, 2 8-bit index, 3 16-bit
// index); attributes 0-15 in VCD_LO (attribute a at bits 2a), 16-20 in VCD_HI.
inline constexpr uint8_t kCPVcdLo = 0x00;
inline constexpr uint8_t kCPVcdHi = 0x01;
// Current matrices: position matrix row index (bits 0-5), texture matrices 0-3
// (bits 6-11, 12-17, 18-23, 24-29) in MATINDEX_A, 4-7 (bits 0-5 ...) in MATINDEX_B.
inline constexpr uint8_t kCPMatIndexA = 0x02;
inline constexpr uint8_t kCPMatIndexB = 0x03;
// Attribute format of format f (0-7) and attribute a (POS 9 ... TEX7 20):
// register 0x20 + 16 f + (a - 9); count bits 0-3, component type 4-7, fraction 8-12.
inline constexpr uint8_t kCPVatBase = 0x20;
inline constexpr uint8_t CPVatRegister(uint32_t format, uint32_t attribute) {
  return static_cast<uint8_t>(kCPVatBase + 16 * format + (attribute - 9));
}
// Arrays: n = attribute - 9 for POS ... TEX7 (0-11), 12-15 the indexed-XF arrays
// A-D. Base is a console address, stride in bytes.
inline constexpr uint8_t kCPArrayBase = 0xA0;
inline constexpr uint8_t kCPArrayStride = 0xB0;
inline constexpr uint32_t kCPRegisterCount = 0x100;

// ---- XF (transform-unit) memory, 32-bit word addresses ---------------------------
// 0x0000-0x00FF matrix memory: 64 rows of 4 floats; matrix id m starts at row m
//               (position matrices 3 rows, texture matrices 2 or 3 rows).
// 0x0400-0x045F normal matrices: 32 rows of 3 floats; PNMTX m at 0x400 + 3 m.
// 0x0500-0x05FF post-transform matrices: id 64 + k at 0x500 + 4 k.
// 0x0600-0x067F lights: 16 words each (LightWord).
// 0x1000-0x10FF registers (below).
inline constexpr uint32_t kXFMatrixMemory = 0x0000;
inline constexpr uint32_t kXFNormalMemory = 0x0400;
inline constexpr uint32_t kXFPostMatrixMemory = 0x0500;
inline constexpr uint32_t kXFLightMemory = 0x0600;
inline constexpr uint32_t kXFRegisters = 0x1000;
inline constexpr uint32_t kXFSize = 0x1100;
// Whether [address, address + count) is a range of XF words that exists.
bool IsXFRangeValid(uint32_t address, uint32_t count);

// Light words: colour (RGBA8), cosine attenuation a0 a1 a2, distance attenuation
// k0 k1 k2, position x y z, direction x y z (floats as their bits); 13-15 zero.
enum LightWord : uint32_t {
  kLightColor = 0, kLightA0 = 1, kLightK0 = 4, kLightPosition = 7, kLightDirection = 10,
  kLightWords = 16,
};

enum XFRegister : uint32_t {
  kXFNumChans = 0x1009,          // number of colour channels, 0-2
  kXFAmbColor0 = 0x100A,         // RGBA8, R in the top byte; +1 for channel 1
  kXFMatColor0 = 0x100C,         // RGBA8; +1 for channel 1
  kXFColor0Ctrl = 0x100E,        // colour 0, colour 1, alpha 0, alpha 1 controls
  kXFAlpha0Ctrl = 0x1010,        //   (fields: chan_ctrl)
  kXFViewport = 0x101A,          // scale x y z, offset x y z (floats)
  kXFProjection = 0x1020,        // p0-p5 (floats), then type (0 perspective, 1 ortho)
  kXFNumTexGens = 0x103F,
  kXFTexGen0 = 0x1040,           // +i (fields: tex_gen)
};

// ---- BP registers (pixel side; Kestrel's own, 16-bit numbers, 32-bit values) -----
enum BPRegister : uint16_t {
  kBPCullMode = 0x0001,          // 0 none, 1 front, 2 back, 3 all
  kBPNumTevStages = 0x0002,      // 1-16
  kBPNumIndStages = 0x0003,      // 0-4
  kBPCoPlanar = 0x0004,          // 0/1
  kBPScissorOrigin = 0x0008,     // x (bits 0-15), y (16-31)
  kBPScissorSize = 0x0009,       // width, height
  kBPDrawSync = 0x0010,          // token (16 bits): raises the draw-sync callback
  kBPDrawDone = 0x0011,          // any value: raises draw-done
  kBPPixMetricClear = 0x0012,
  kBPInvalidateTextures = 0x0013,
  kBPIndOrder0 = 0x0020,         // +stage (fields: ind_order)
  kBPIndScale0 = 0x0024,         // +stage (fields: ind_scale)
  kBPIndMatrix0 = 0x0030,        // +8 m + k: k 0-5 elements row by row (float bits),
                                 //           k 6 the scale exponent (signed)
  kBPTevStage0 = 0x0100,         // +8 s + kTev* below
  kBPTevRegister0 = 0x0200,      // +2 r: red (s16, low half) alpha (high half);
                                 // +2 r + 1: green (low), blue (high); r 0 = PREV
  kBPKonstColor0 = 0x0210,       // +k: RGBA8, R in the top byte
  kBPSwapTable0 = 0x0218,        // +t (fields: swap_table)
  kBPZMode = 0x0300,             // fields: z_mode
  kBPZCompLoc = 0x0301,          // 1 = before texturing
  kBPBlendMode = 0x0302,         // fields: blend_mode
  kBPAlphaCompare = 0x0303,      // fields: alpha_compare
  kBPColorUpdate = 0x0304,
  kBPAlphaUpdate = 0x0305,
  kBPDither = 0x0306,
  kBPPixelFormat = 0x0307,       // fields: pixel_format
  kBPZTexture = 0x0308,          // fields: z_texture
  kBPZTextureBias = 0x0309,      // 24 bits
  kBPFogType = 0x0310,
  kBPFogColor = 0x0311,          // RGBA8
  kBPFogStart = 0x0312,          // floats as bits: start, end, near, far
  kBPFogEnd = 0x0313,
  kBPFogNear = 0x0314,
  kBPFogFar = 0x0315,
  kBPFogRange = 0x0316,          // fields: fog_range
  kBPFogRangeTable0 = 0x0320,    // +k (0-9): entry in 1/256
  kBPTexMap0 = 0x0400,           // +8 m + kTexMap* below
  kBPTlut0 = 0x0500,             // +2 t: console address; +2 t + 1 (fields: tlut_format)
  kBPCopyClearColor = 0x0600,    // RGBA8
  kBPCopyClearDepth = 0x0601,    // 24 bits
  kBPDispCopySource = 0x0602,    // x, y
  kBPDispCopySize = 0x0603,      // width, height
  kBPDispCopyStride = 0x0604,    // destination width in pixels (low), most lines (high)
  kBPDispCopyYScale = 0x0605,    // float bits
  kBPDispCopyGamma = 0x0606,
  kBPCopyFilter = 0x0607,        // anti-alias 0; vertical filter taps in 0x0608/9
  kBPCopyFilterTaps0 = 0x0608,   // taps 0-3 (8 bits each)
  kBPCopyFilterTaps1 = 0x0609,   // taps 4-6
  kBPTexCopySource = 0x060A,     // x, y
  kBPTexCopySize = 0x060B,       // width, height
  kBPTexCopyDest = 0x060C,       // fields: tex_copy_dest
  kBPCopyDisplay = 0x0610,       // destination address; performs the copy
  kBPCopyDisplayClear = 0x0611,  // written just before 0x0610: clear flag
  kBPCopyTexture = 0x0612,       // destination address; performs the copy
  kBPCopyTextureClear = 0x0613,
  kBPRegisterCount = 0x0700,
};

// Registers of one TEV stage, added to kBPTevStage0 + 8 s (fields below).
inline constexpr uint16_t kTevColorEnv = 0;
inline constexpr uint16_t kTevAlphaEnv = 1;
inline constexpr uint16_t kTevOrder = 2;
inline constexpr uint16_t kTevKonstSel = 3;
inline constexpr uint16_t kTevIndirect = 4;

// Registers of one texture map, added to kBPTexMap0 + 8 m.
inline constexpr uint16_t kTexMapImage = 0;    // console address of level 0
inline constexpr uint16_t kTexMapSize = 1;     // fields below
inline constexpr uint16_t kTexMapMode = 2;     // fields below
inline constexpr uint16_t kTexMapLod = 3;      // fields below
inline constexpr uint16_t kTexMapLodBias = 4;  // s32, 1/256 levels
inline constexpr uint16_t kTexMapTlut = 5;     // palette slot (kTexMapNoTlut none)
inline constexpr uint32_t kTexMapNoTlut = 0xFF;

// ---- Register fields -------------------------------------------------------------
// Every register that packs several values is described here, field by field; the GX
// calls that write it, the power-on state and the stages that decode it all use
// these, so a layout is written once.
struct RegisterField {
  uint8_t shift;
  uint8_t width;
  constexpr uint32_t Mask() const { return width >= 32 ? ~0u : (1u << width) - 1u; }
  // The field's value in `word`.
  constexpr uint32_t Get(uint32_t word) const { return (word >> shift) & Mask(); }
  // `value` cut to the field's width and moved to its place (to be or-ed together).
  constexpr uint32_t Place(uint32_t value) const { return (value & Mask()) << shift; }
  // `word` with the field replaced by `value`.
  constexpr uint32_t Set(uint32_t word, uint32_t value) const {
    return (word & ~(Mask() << shift)) | Place(value);
  }
};

// TEV colour combiner (kTevColorEnv) and alpha combiner (kTevAlphaEnv): inputs d, c,
// b, a, then the operation's bias, op, clamp, scale and output register, shared by
// both; the alpha register also holds the two swap-table selections.
namespace tev_color_env {
inline constexpr RegisterField kD{0, 4}, kC{4, 4}, kB{8, 4}, kA{12, 4};
}
namespace tev_alpha_env {
inline constexpr RegisterField kD{0, 3}, kC{3, 3}, kB{6, 3}, kA{9, 3};
inline constexpr RegisterField kRasterSwap{24, 2}, kTextureSwap{26, 2};
}
namespace tev_op {
inline constexpr RegisterField kBias{16, 2}, kOp{18, 1}, kClamp{19, 1}, kScale{20, 2}, kOutput{22, 2};
}
// TEV order (kTevOrder): coordinate (kTevOrderNone: none), map (none the same), whether
// the map is sampled, colour channel.
namespace tev_order {
inline constexpr RegisterField kTexCoord{0, 8}, kTexMap{8, 8}, kTextureEnabled{16, 1}, kChannel{24, 8};
}
inline constexpr uint32_t kTevOrderNone = 0xFF;
// Konst selections (kTevKonstSel).
namespace tev_konst_sel {
inline constexpr RegisterField kColor{0, 8}, kAlpha{8, 8};
}
// Indirect texturing of a TEV stage (kTevIndirect).
namespace tev_indirect {
inline constexpr RegisterField kStage{0, 2}, kFormat{2, 2}, kBias{4, 3}, kMatrix{7, 4}, kWrapS{11, 3},
    kWrapT{14, 3}, kAddPrevious{17, 1}, kUnmodifiedLod{18, 1}, kAlpha{19, 2};
}
// Indirect stage order (kBPIndOrder0 + s) and coordinate scale (kBPIndScale0 + s).
namespace ind_order {
inline constexpr RegisterField kTexCoord{0, 4}, kTexMap{4, 4};
}
namespace ind_scale {
inline constexpr RegisterField kS{0, 4}, kT{4, 4};
}
// Swap table (kBPSwapTable0 + t): the source component of red, green, blue, alpha.
namespace swap_table {
inline constexpr RegisterField kRed{0, 2}, kGreen{2, 2}, kBlue{4, 2}, kAlpha{6, 2};
}
// Two 16-bit halves: scissor origin and size (x/width low), copy sources and sizes,
// display-copy destination (width low, lines high), TEV register components (signed).
namespace halves {
inline constexpr RegisterField kLow{0, 16}, kHigh{16, 16};
}
// Depth mode (kBPZMode).
namespace z_mode {
inline constexpr RegisterField kEnable{0, 1}, kFunction{1, 3}, kUpdate{4, 1};
}
// Depth texture step (kBPZTexture): operation (GXZTexOp) and depth image format.
namespace z_texture {
inline constexpr RegisterField kOp{0, 2}, kFormat{8, 8};
}
// Blend mode (kBPBlendMode).
namespace blend_mode {
inline constexpr RegisterField kMode{0, 2}, kSource{2, 3}, kDestination{5, 3}, kLogic{8, 4};
}
// Alpha compare (kBPAlphaCompare).
namespace alpha_compare {
inline constexpr RegisterField kComp0{0, 3}, kRef0{3, 8}, kOp{11, 2}, kComp1{13, 3}, kRef1{16, 8};
}
// Pixel format (kBPPixelFormat).
namespace pixel_format {
inline constexpr RegisterField kPixel{0, 3}, kDepth{3, 3};
}
// Fog range adjustment (kBPFogRange).
namespace fog_range {
inline constexpr RegisterField kEnable{0, 1}, kCenter{1, 16};
}
// Texture map size (kTexMapSize): 11 bits each, so sizes the unit refuses still arrive;
// the format takes six bits, as the depth image numbers need five.
namespace tex_map_size {
inline constexpr RegisterField kWidth{0, 11}, kHeight{11, 11}, kFormat{22, 6};
}
// Texture map modes (kTexMapMode).
namespace tex_map_mode {
inline constexpr RegisterField kWrapS{0, 2}, kWrapT{2, 2}, kMagFilter{4, 1}, kMinFilter{5, 3}, kMipmap{8, 1},
    kAnisotropy{9, 2}, kBiasClamp{11, 1}, kEdgeLod{12, 1};
}
// Texture map LOD range (kTexMapLod): minimum and maximum as signed 1/256 levels.
namespace tex_map_lod {
inline constexpr RegisterField kMin{0, 16}, kMax{16, 16};
}
// Palette format and entry count (kBPTlut0 + 2 t + 1).
namespace tlut_format {
inline constexpr RegisterField kFormat{0, 2}, kEntries{8, 16};
}
// Texture copy destination (kBPTexCopyDest): the format takes six bits, as copy
// formats run up to 0x2C.
namespace tex_copy_dest {
inline constexpr RegisterField kWidth{0, 12}, kHeight{12, 12}, kFormat{24, 6}, kBoxFilter{30, 1};
}

// Channel control (kXFColor0Ctrl + c, kXFAlpha0Ctrl + c); attenuation 0 none,
// 1 specular, 2 spot.
namespace chan_ctrl {
inline constexpr RegisterField kEnable{0, 1}, kAmbientSource{1, 1}, kMaterialSource{2, 1}, kLightMask{3, 8},
    kDiffuse{11, 2}, kAttenuation{13, 2};
}
// Texture coordinate generator (kXFTexGen0 + i).
namespace tex_gen {
inline constexpr RegisterField kType{0, 4}, kSource{4, 5}, kMatrix{9, 7}, kNormalize{16, 1}, kPostMatrix{17, 7};
}

// ---- Power-on values of the packed registers ---------------------------------------
// The graphics library's default stage: texture colour times rasterised colour
// (a ZERO, b TEXC, c RASC, d ZERO) and the same for alpha, clamped, into PREV.
inline constexpr uint32_t kDefaultTevColorEnv = tev_color_env::kA.Place(15) | tev_color_env::kB.Place(8) |
                                                tev_color_env::kC.Place(10) | tev_color_env::kD.Place(15) |
                                                tev_op::kClamp.Place(1);
inline constexpr uint32_t kDefaultTevAlphaEnv = tev_alpha_env::kA.Place(7) | tev_alpha_env::kB.Place(4) |
                                                tev_alpha_env::kC.Place(5) | tev_alpha_env::kD.Place(7) |
                                                tev_op::kClamp.Place(1);
// Konst selections: colour 1 (the fraction), alpha 1.
inline constexpr uint32_t kDefaultTevKonstSel = tev_konst_sel::kColor.Place(0) | tev_konst_sel::kAlpha.Place(0);
// Stages past the first: no coordinate, no map, no channel.
inline constexpr uint32_t kDefaultTevOrder = tev_order::kTexCoord.Place(kTevOrderNone) |
                                             tev_order::kTexMap.Place(kTevOrderNone) |
                                             tev_order::kChannel.Place(kTevOrderNone);
// Stage 0: coordinate 0 and map 0 sampled, channel COLOR0A0 (4).
inline constexpr uint32_t kDefaultTevOrder0 = tev_order::kTexCoord.Place(0) | tev_order::kTexMap.Place(0) |
                                              tev_order::kTextureEnabled.Place(1) | tev_order::kChannel.Place(4);
// Swap tables 0-3: RGBA, RRRA, GGGA, BBBA (components red 0, green 1, blue 2, alpha 3).
inline constexpr uint32_t SwapTableValue(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
  return swap_table::kRed.Place(red) | swap_table::kGreen.Place(green) | swap_table::kBlue.Place(blue) |
         swap_table::kAlpha.Place(alpha);
}
inline constexpr uint32_t kDefaultSwapTables[4] = {SwapTableValue(0, 1, 2, 3), SwapTableValue(0, 0, 0, 3),
                                                   SwapTableValue(1, 1, 1, 3), SwapTableValue(2, 2, 2, 3)};
// Depth on, LEQUAL (3), update on.
inline constexpr uint32_t kDefaultZMode = z_mode::kEnable.Place(1) | z_mode::kFunction.Place(3) |
                                          z_mode::kUpdate.Place(1);
// Blend NONE, source ONE (1), destination ZERO (0), logic COPY (3).
inline constexpr uint32_t kDefaultBlendMode = blend_mode::kMode.Place(0) | blend_mode::kSource.Place(1) |
                                              blend_mode::kDestination.Place(0) | blend_mode::kLogic.Place(3);
// ALWAYS (7) 0 AND ALWAYS 0.
inline constexpr uint32_t kDefaultAlphaCompare = alpha_compare::kComp0.Place(7) | alpha_compare::kOp.Place(0) |
                                                 alpha_compare::kComp1.Place(7);

}  // namespace kestrel::gx
