// GX calls reach the register state through Kestrel's register-load packets.

#include <cstring>
#include <functional>

#include "GXTestSupport.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"

using namespace kestrel::gx;
using gxtest::GXFixture;

namespace {

enum class Group { CP, XF, BP };

// The expected value is the whole word that must stand at index reg of the group's array after the
// call, so stray bits fail a case too.
struct RegisterCase {
  const char* name;
  std::function<void()> call;
  Group group;
  uint32_t reg;
  uint32_t expected;
};

// Sees only what the command processor has decoded so far, so callers need Finish() first. The
// final return is reached only by a value outside the enum.
uint32_t Read(Group group, uint32_t reg) {
  const RegisterState& s = Registers();
  switch (group) {
    case Group::CP: return s.cp[reg];
    case Group::XF: return s.xf[reg];
    case Group::BP: return s.bp[reg];
  }
  return 0;
}

uint32_t Bits(float f) {
  uint32_t u;
  // Copying the bytes gives the bit pattern without breaking the aliasing rules; 1.0f gives
  // 0x3F800000.
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

using GXRegisterLoads = GXFixture;

TEST_F(GXRegisterLoads, PacketStreamDecodesToExpectedRegisterState) {
  // Every entry differs, so a matrix word names the cell it came from. Position matrix 1 starts 3
  // rows of 4 words in, and row 2, column 3 lies 8 + 3 words further, which holds 12. Normal
  // matrices are stored 3 by 3, so word 5 is row 1, column 2, the 7.
  const Mtx m = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  const RegisterCase cases[] = {
      {"vertex descriptor", [] { GXClearVtxDesc(); GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
                                 GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16); },
       Group::CP, kCPVcdLo, 1u << 18 | 3u << 26},
      {"attribute format", [] { GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_TEX0, GX_TEX_ST, GX_S16, 10); },
       Group::CP, CPVatRegister(5, GX_VA_TEX0), 1u | 3u << 4 | 10u << 8},
      {"current matrix", [] { GXSetCurrentMtx(GX_PNMTX2); }, Group::CP, kCPMatIndexA,
       6u | 60u << 6 | 60u << 12 | 60u << 18 | 60u << 24},
      {"position matrix row 2", [&m] { GXLoadPosMtxImm(m, GX_PNMTX1); }, Group::XF,
       3 * 4 + 8 + 3, Bits(12)},
      {"normal matrix", [&m] { GXLoadNrmMtxImm(m, GX_PNMTX1); }, Group::XF,
       kXFNormalMemory + 9 + 5, Bits(7)},
      {"post matrix", [&m] { GXLoadTexMtxImm(m, GX_PTTEXMTX1, GX_MTX3x4); }, Group::XF,
       kXFPostMatrixMemory + 12, Bits(1)},
      {"channel control", [] { GXSetChanCtrl(GX_ALPHA1, true, GX_SRC_REG, GX_SRC_REG, GX_LIGHT7,
                                             GX_DF_CLAMP, GX_AF_NONE); },
       Group::XF, kXFAlpha0Ctrl + 1, 1u | 128u << 3 | 2u << 11},
      {"material colour", [] { GXSetChanMatColor(GX_COLOR1A1, GXColor{1, 2, 3, 4}); }, Group::XF,
       kXFMatColor0 + 1, 0x01020304},
      {"texgen", [] { GXSetTexCoordGen2(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX6, true,
                                        GX_PTTEXMTX0); },
       Group::XF, kXFTexGen0 + 2, 1u | 4u << 4 | 48u << 9 | 1u << 16 | 64u << 17},
      {"z mode", [] { GXSetZMode(true, GX_GREATER, false); }, Group::BP, kBPZMode, 1u | 4u << 1},
      {"blend", [] { GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR); },
       Group::BP, kBPBlendMode, 1u | 4u << 2 | 5u << 5},
      {"alpha compare", [] { GXSetAlphaCompare(GX_GREATER, 254, GX_AOP_OR, GX_NEVER, 0); },
       Group::BP, kBPAlphaCompare, 4u | 254u << 3 | 1u << 11},
      {"tev colour in and op", [] {
         // The four inputs are packed last argument first: GX_CC_C0 is 2 in the low bits, then 10,
         // 8 and 15 follow at bits 4, 8 and 12.
         GXSetTevColorIn(GX_TEVSTAGE0 , GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_C0);
         // This fills other fields of the same register, so the expected word appears only if
         // neither call wipes out the other's bits.
         GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_2, true,
                         GX_TEVREG1); },
       Group::BP, kBPTevStage0 + kTevColorEnv,
       2u | 10u << 4 | 8u << 8 | 15u << 12 | 1u << 16 | 1u << 18 | 1u << 19 | 1u << 20 | 2u << 22},
      {"tev order on stage 3", [] { GXSetTevOrder(static_cast<GXTevStageID>(3), GX_TEXCOORD1,
                                                  GX_TEXMAP6, GX_COLOR1A1); },
       Group::BP, kBPTevStage0 + 8 * 3 + kTevOrder, 1u | 6u << 8 | 1u << 16 | 5u << 24},
      {"konst colour", [] { GXSetTevKColor(GX_KCOLOR2, GXColor{255, 0, 0, 255}); }, Group::BP,
       kBPKonstColor0 + 2, 0xFF0000FF},
      {"signed tev register", [] { GXSetTevColorS10(GX_TEVREG2, GXColorS10{-5, 1, 2, 300}); },
       Group::BP, kBPTevRegister0 + 6, 0xFFFBu | 300u << 16},
      {"fog start", [] { GXSetFog(GX_FOG_PERSP_EXP, 10, 20, 1, 100, GXColor{}); }, Group::BP,
       kBPFogStart, Bits(10)},
      {"draw sync", [] { GXSetDrawSync(0x8000); }, Group::BP, kBPDrawSync, 0x8000},
  };
  for (const RegisterCase& c : cases) {
    c.call();
    // The packets travel through the FIFO; without this wait the register could still hold its old
    // value.
    Finish();
    EXPECT_EQ(Read(c.group, c.reg), c.expected) << c.name;
  }
  EXPECT_EQ(DecodeFaultCount(DecodeFault::kRegisterInvalid), 0u);
}

TEST_F(GXRegisterLoads, TextureObjectReachesItsMapRegisters) {
  // The FIFO takes the first 64 KiB of this region, so an image 1 MiB in does not overlap it.
  uint8_t* image = gxtest::GxMemory(1u << 20);
  GXTexObj object;
  GXInitTexObjCI(&object, image, 64, 32, GX_TF_C8, GX_REPEAT, GX_MIRROR, true, 3);
  GXInitTexObjLOD(&object, GX_LIN_MIP_NEAR, GX_LINEAR, 0.5f, 3.0f, -1.25f, false, false,
                  GX_ANISO_2);
  GXLoadTexObj(&object, GX_TEXMAP2);
  Finish();
  const uint32_t* map = &Registers().bp[kBPTexMap0 + 8 * 2];
  EXPECT_EQ(map[kTexMapImage], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image)));
  EXPECT_EQ(map[kTexMapSize], 64u | 32u << 11 | 9u << 22);
  EXPECT_EQ(map[kTexMapMode], 1u | 2u << 2 | 1u << 4 | 3u << 5 | 1u << 8 | 1u << 9);
  // Levels of detail are stored in steps of 1/256: 0.5 -> 128, 3.0 -> 768 in the upper half, and
  // the bias -1.25 -> -320, read back as signed.
  EXPECT_EQ(map[kTexMapLod], 128u | 768u << 16);
  EXPECT_EQ(static_cast<int32_t>(map[kTexMapLodBias]), -320);
  EXPECT_EQ(map[kTexMapTlut], 3u);
}

TEST_F(GXRegisterLoads, ProjectionIsReadBackAsSet) {
  const Mtx44 p = {{2, 0, 0.5f, 0}, {0, 3, 0.25f, 0}, {0, 0, -1, -2}, {0, 0, -1, 0}};
  GXSetProjection(p, GX_PERSPECTIVE);
  float v[7];
  GXGetProjectionv(v);
  // The first value is the projection type, 0 for perspective; the other six are the matrix cells
  // that a perspective projection keeps.
  const float expected[7] = {0, 2, 0.5f, 3, 0.25f, -1, -2};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(v[i], expected[i]) << i;
  Finish();
  // The registers hold the six cells without the type in front, so index 4 is the -1 that
  // GXGetProjectionv returns at index 5.
  EXPECT_EQ(Registers().XFFloat(kXFProjection + 4), -1.0f);
}
