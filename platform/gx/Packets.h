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
  kXFColor0Ctrl = 0x100E,        // colour 0, colour 1, alpha 0, alpha 1 controls:
  kXFAlpha0Ctrl = 0x1010,        //   enable 0, ambient source 1, material source 2,
                                 //   light mask 3-10, diffuse 11-12, attenuation 13-14
  kXFViewport = 0x101A,          // scale x y z, offset x y z (floats)
  kXFProjection = 0x1020,        // p0-p5 (floats), then type (0 perspective, 1 ortho)
  kXFNumTexGens = 0x103F,
  kXFTexGen0 = 0x1040,           // +i: type 0-3, source 4-8, matrix id 9-15,
                                 //     normalise 16, post matrix id 17-23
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
  kBPIndOrder0 = 0x0020,         // +stage: coordinate 0-3, map 4-7
  kBPIndScale0 = 0x0024,         // +stage: s scale 0-3, t scale 4-7
  kBPIndMatrix0 = 0x0030,        // +8 m + k: k 0-5 elements row by row (float bits),
                                 //           k 6 the scale exponent (signed)
  kBPTevStage0 = 0x0100,         // +8 s + kTev* below
  kBPTevRegister0 = 0x0200,      // +2 r: red (s16, low half) alpha (high half);
                                 // +2 r + 1: green (low), blue (high); r 0 = PREV
  kBPKonstColor0 = 0x0210,       // +k: RGBA8, R in the top byte
  kBPSwapTable0 = 0x0218,        // +t: r 0-1, g 2-3, b 4-5, a 6-7
  kBPZMode = 0x0300,             // enable 0, function 1-3, update 4
  kBPZCompLoc = 0x0301,          // 1 = before texturing
  kBPBlendMode = 0x0302,         // mode 0-1, source 2-4, destination 5-7, logic 8-11
  kBPAlphaCompare = 0x0303,      // comp0 0-2, ref0 3-10, op 11-12, comp1 13-15,
                                 // ref1 16-23
  kBPColorUpdate = 0x0304,
  kBPAlphaUpdate = 0x0305,
  kBPDither = 0x0306,
  kBPPixelFormat = 0x0307,       // pixel format 0-2, depth format 3-5
  kBPFogType = 0x0310,
  kBPFogColor = 0x0311,          // RGBA8
  kBPFogStart = 0x0312,          // floats as bits: start, end, near, far
  kBPFogEnd = 0x0313,
  kBPFogNear = 0x0314,
  kBPFogFar = 0x0315,
  kBPFogRange = 0x0316,          // enable 0, centre column 1-16
  kBPFogRangeTable0 = 0x0320,    // +k (0-9): entry in 1/256
  kBPTexMap0 = 0x0400,           // +8 m + kTexMap* below
  kBPTlut0 = 0x0500,             // +2 t: console address; +2 t + 1: format 0-1,
                                 //       entry count 8-23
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
  kBPTexCopyDest = 0x060C,       // width 0-11, height 12-23, format 24-27, box 28
  kBPCopyDisplay = 0x0610,       // destination address; performs the copy
  kBPCopyDisplayClear = 0x0611,  // written just before 0x0610: clear flag
  kBPCopyTexture = 0x0612,       // destination address; performs the copy
  kBPCopyTextureClear = 0x0613,
  kBPRegisterCount = 0x0700,
};

// Registers of one TEV stage, added to kBPTevStage0 + 8 s.
// Colour combiner: d 0-3, c 4-7, b 8-11, a 12-15, bias 16-17, op 18, clamp 19,
// scale 20-21, destination 22-23.
inline constexpr uint16_t kTevColorEnv = 0;
// Alpha combiner: d 0-2, c 3-5, b 6-8, a 9-11, bias 16-17, op 18, clamp 19,
// scale 20-21, destination 22-23, raster swap 24-25, texture swap 26-27.
inline constexpr uint16_t kTevAlphaEnv = 1;
// Order: coordinate 0-7 (0xFF none), map 8-15 (0xFF none), texture enabled 16,
// channel 24-31.
inline constexpr uint16_t kTevOrder = 2;
// Konst selections: colour 0-7, alpha 8-15.
inline constexpr uint16_t kTevKonstSel = 3;
// Indirect: stage 0-1, format 2-3, bias 4-6, matrix 7-10, wrap s 11-13, wrap t 14-16,
// add previous 17, unmodified LOD 18, alpha 19-20.
inline constexpr uint16_t kTevIndirect = 4;

// Registers of one texture map, added to kBPTexMap0 + 8 m.
inline constexpr uint16_t kTexMapImage = 0;    // console address of level 0
inline constexpr uint16_t kTexMapSize = 1;     // width 0-10, height 11-21, format 22-25
// Wrap s 0-1, wrap t 2-3, magnification 4, minification 5-7, mip chain 8,
// anisotropy 9-10, bias clamp 11, edge LOD 12.
inline constexpr uint16_t kTexMapMode = 2;
inline constexpr uint16_t kTexMapLod = 3;      // minimum (s16, low), maximum (s16, high) LOD
                                               // in 1/256 levels
inline constexpr uint16_t kTexMapLodBias = 4;  // s32, 1/256 levels
inline constexpr uint16_t kTexMapTlut = 5;     // palette slot (0xFF none)

}  // namespace kestrel::gx
