// The library's TEV stage table: defaults, the over-bright doubling of the last
// stage, and the GPU state SetHardware leaves, read back from the register state once
// the command processor has decoded everything.

#include "gfxlib/TevStage.h"

#include <gtest/gtest.h>

#include "core/VOP.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/GX.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"

// This file's names stay its own when test files are compiled together.
namespace tev_stage_test {

namespace {

using ZQGL::TevStage;
using ZQGL::TevStages::gTevStages;

// Drives the static stage table and compares it with what reaches the GPU. A test edits gTevStages
// or a separate TevStage copied in with Use, sets the active count and the over-bright flags, and
// calls Send, which runs SetHardware and waits for the command processor. ReadStage then unpacks
// the decoded registers of one stage into a SentStage. The table, the flags and the dirty flag are
// shared by all tests, so the fixture resets them around each one, and SetHardware sends only
// while the table is marked as changed.
uint32_t Field(uint32_t word, int shift, int bits) { return (word >> shift) & ((1u << bits) - 1); }

uint32_t Bp(uint32_t reg) { return kestrel::gx::Registers().bp[reg]; }
// Each stage owns eight consecutive registers, with reg as the offset inside that block.
uint32_t StageBp(int stage, uint16_t reg) { return Bp(kestrel::gx::kBPTevStage0 + 8 * stage + reg); }

// The decoded registers of one GPU stage.
struct SentStage {
  // ReadStage fills this struct by position, so reordering members here without reordering its
  // initialiser would silently swap values.
  uint32_t colourIn[4], alphaIn[4];  // a, b, c, d
  uint32_t colourScale, alphaScale, colourClamp, alphaClamp, colourOut, alphaOut;
  uint32_t coordinate, map, textureEnabled, channel, kColourSel, kAlphaSel, rasSwap, texSwap;
};

// Unpacks four register words. The two swap selections come from the alpha word, bits 24 and 26,
// not from the konst or order word.
SentStage ReadStage(int stage) {
  const uint32_t c = StageBp(stage, kestrel::gx::kTevColorEnv);
  const uint32_t a = StageBp(stage, kestrel::gx::kTevAlphaEnv);
  const uint32_t order = StageBp(stage, kestrel::gx::kTevOrder);
  const uint32_t konst = StageBp(stage, kestrel::gx::kTevKonstSel);
  // Colour inputs take four bits each from bit 12 downwards and alpha inputs three bits each from
  // bit 9. The default inputs 15, 8, 10, 15 therefore read from a colour word ending in 0xF8AF.
  return SentStage{{Field(c, 12, 4), Field(c, 8, 4), Field(c, 4, 4), Field(c, 0, 4)},
                   {Field(a, 9, 3), Field(a, 6, 3), Field(a, 3, 3), Field(a, 0, 3)},
                   Field(c, 20, 2), Field(a, 20, 2), Field(c, 19, 1), Field(a, 19, 1),
                   Field(c, 22, 2), Field(a, 22, 2),
                   Field(order, 0, 8), Field(order, 8, 8), Field(order, 16, 1), Field(order, 24, 8),
                   Field(konst, 0, 8), Field(konst, 8, 8), Field(a, 24, 2), Field(a, 26, 2)};
}

class TevStageTest : public testing::Test {
 protected:
  static constexpr uint32_t kFifoSize = 64 * 1024;

  void SetUp() override {
    // The ring stays allocated for the whole run: the command processor keeps it.
    static void* fifo = [] {
      // Inside a static initialiser, so memory is started and the ring allocated once, for the
      // first test; GXInit below runs again for every test on the same ring.
      VOP_startmemory();
      return VOP_allocalign("TevStageTest FIFO", kFifoSize, 32, 0x400);
    }();
    ASSERT_NE(fifo, nullptr);
    ASSERT_NE(GXInit(fifo, kFifoSize), nullptr);
    TevStage::SetPS2StyleOverBright(false, false);
    TevStage::ResetToDefault();
  }
  // Leaves the shared table and flags at their defaults for whatever runs next, then waits so that
  // no commands from this test are pending.
  void TearDown() override {
    TevStage::SetPS2StyleOverBright(false, false);
    TevStage::ResetToDefault();
    GXDrawDone();
  }
  // Register checks must come after this, since SetHardware only queues commands and the registers
  // change once they are decoded.
  static void Send() {
    TevStage::SetHardware();
    GXDrawDone();  // flushes and waits until the command processor is idle
  }
};

TEST_F(TevStageTest, DefaultStageModulatesTextureByRasterisedColour) {
  const TevStage s;
  // Pins the size of the structure, so adding or widening a field fails here.
  EXPECT_EQ(sizeof(TevStage), 100u);
  const uint32_t alphaIn[] = {s.mAlphaA, s.mAlphaB, s.mAlphaC, s.mAlphaD};
  const uint32_t colourIn[] = {s.mColourA, s.mColourB, s.mColourC, s.mColourD};
  const uint32_t expectedAlphaIn[] = {7, 4, 5, 7};
  // The TEV computes d + (1 - c) * a + c * b. With a and d zero (15 for colour, 7 for alpha), b
  // the texture (8, 4) and c the rasterised colour (10, 5), that leaves texture times colour.
  const uint32_t expectedColourIn[] = {15, 8, 10, 15};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(alphaIn[i], expectedAlphaIn[i]) << i;
    EXPECT_EQ(colourIn[i], expectedColourIn[i]) << i;
  }
  EXPECT_EQ(s.mAlphaOp, GX_TEV_ADD);
  EXPECT_EQ(s.mAlphaBias, GX_TB_ZERO);
  EXPECT_EQ(s.mAlphaScale, GX_CS_SCALE_1);
  EXPECT_EQ(s.mAlphaClamp, 1);
  EXPECT_EQ(s.mAlphaOut, GX_TEVPREV);
  EXPECT_EQ(s.mColourOp, GX_TEV_ADD);
  EXPECT_EQ(s.mColourBias, GX_TB_ZERO);
  EXPECT_EQ(s.mColourScale, GX_CS_SCALE_1);
  EXPECT_EQ(s.mColourClamp, 1);
  EXPECT_EQ(s.mColourOut, GX_TEVPREV);
  EXPECT_EQ(s.mTextureMap, 0u);
  EXPECT_EQ(s.mTexCoord, GX_TEXCOORD0);
  EXPECT_EQ(s.mColourChannel, GX_COLOR0A0);
  EXPECT_EQ(s.mKColourSel, 12u);
  EXPECT_EQ(s.mKAlphaSel, 0u);
  EXPECT_EQ(s.mRasSwap, GX_TEV_SWAP0);
  EXPECT_EQ(s.mTexSwap, GX_TEV_SWAP0);
}

TEST_F(TevStageTest, ResetThenSetHardwareLeavesOneModulatingStageAndTheSwapTables) {
  // Goes straight to the GPU without touching the table; the reset in SetUp has marked the table,
  // so Send replaces the 9 with 1.
  GXSetNumTevStages(9);  // something else for the reset to replace
  Send();
  EXPECT_EQ(Bp(kestrel::gx::kBPNumTevStages), 1u);
  const SentStage s = ReadStage(0);
  EXPECT_EQ(s.colourIn[0], 15u);
  EXPECT_EQ(s.colourIn[1], 8u);
  EXPECT_EQ(s.colourIn[2], 10u);
  EXPECT_EQ(s.colourIn[3], 15u);
  EXPECT_EQ(s.alphaIn[0], 7u);
  EXPECT_EQ(s.alphaIn[1], 4u);
  EXPECT_EQ(s.alphaIn[2], 5u);
  EXPECT_EQ(s.alphaIn[3], 7u);
  EXPECT_EQ(s.colourScale, 0u);
  EXPECT_EQ(s.colourClamp, 1u);
  EXPECT_EQ(s.alphaClamp, 1u);
  EXPECT_EQ(s.colourOut, 0u);
  EXPECT_EQ(s.coordinate, 0u);
  EXPECT_EQ(s.map, 0u);
  EXPECT_EQ(s.textureEnabled, 1u);
  EXPECT_EQ(s.channel, static_cast<uint32_t>(GX_COLOR0A0));
  EXPECT_EQ(s.kColourSel, 12u);
  EXPECT_EQ(s.kAlphaSel, 0u);
  EXPECT_EQ(s.rasSwap, 0u);
  EXPECT_EQ(s.texSwap, 0u);
  // Swap tables: channel selections for red 0-1, green 2-3, blue 4-5, alpha 6-7.
  const uint32_t tables[] = {0 | 1 << 2 | 2 << 4 | 3 << 6, 0 | 0 << 2 | 0 << 4 | 3 << 6,
                             1 | 1 << 2 | 1 << 4 | 3 << 6, 2 | 2 << 2 | 2 << 4 | 3 << 6};
  // Table 0 passes the channels straight through, 0xE4 when packed. Tables 1, 2 and 3 copy red,
  // green or blue into all three colour channels, and each keeps alpha.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(Bp(kestrel::gx::kBPSwapTable0 + t), tables[t]) << t;
}

// Slot 0 is left out because its default modulates. In the others a and c are zero and d is one,
// so b has no effect and the colour is one whatever came before; alpha likewise comes from d
// alone.
TEST_F(TevStageTest, ResetGivesTheOtherEntriesTheirOwnMapAndConstantOutputs) {
  for (int i = 1; i < TevStage::kMaxStages; ++i) {
    const TevStage& s = gTevStages[i];
    EXPECT_EQ(s.mTextureMap, static_cast<uint32_t>(i));
    EXPECT_EQ(s.mTexCoord, static_cast<GXTexCoordID>(i));
    EXPECT_EQ(s.mColourA, GX_CC_ZERO);
    EXPECT_EQ(s.mColourC, GX_CC_ZERO);
    EXPECT_EQ(s.mColourD, GX_CC_ONE);
    EXPECT_EQ(s.mAlphaB, GX_CA_ZERO);
    EXPECT_EQ(s.mAlphaD, GX_CA_KONST);
    EXPECT_EQ(s.mKAlphaSel, 0u);  // KONST alpha without a konst of its own reads 1
  }
  // Sixteen makes every slot active, so the last one can be read back to show that a slot is sent
  // to the stage of its own index.
  TevStage::SetNumActiveStages(16);
  Send();
  EXPECT_EQ(Bp(kestrel::gx::kBPNumTevStages), 16u);
  const SentStage last = ReadStage(15);
  EXPECT_EQ(last.map, 15u);
  EXPECT_EQ(last.coordinate, 15u);
  EXPECT_EQ(last.colourIn[3], static_cast<uint32_t>(GX_CC_ONE));
  EXPECT_EQ(last.alphaIn[3], static_cast<uint32_t>(GX_CA_KONST));
}

// stored goes into the colour and alpha scale of both stages; the sent values are what the last
// stage should show on the GPU.
struct DoublingCase {
  GXTevScale stored;
  bool colourFlag, alphaFlag;
  GXTevScale sentColour, sentAlpha;
};

// GX numbers the scales 1, 2, 4 and one half as 0 to 3, so a step up is not simply adding one: 4
// has to stay at 4 instead of becoming one half, and one half has to go to 1. The rows also show
// that the colour and alpha flags work independently.
TEST_F(TevStageTest, OverBrightRaisesOnlyTheLastActiveStageOneStep) {
  const DoublingCase cases[] = {
      {GX_CS_SCALE_1, true, false, GX_CS_SCALE_2, GX_CS_SCALE_1},
      {GX_CS_SCALE_2, true, false, GX_CS_SCALE_4, GX_CS_SCALE_2},
      {GX_CS_SCALE_4, true, false, GX_CS_SCALE_4, GX_CS_SCALE_4},
      {GX_CS_DIVIDE_2, true, false, GX_CS_SCALE_1, GX_CS_DIVIDE_2},
      {GX_CS_SCALE_1, false, true, GX_CS_SCALE_1, GX_CS_SCALE_2},
      {GX_CS_DIVIDE_2, true, true, GX_CS_SCALE_1, GX_CS_SCALE_1},
      {GX_CS_SCALE_2, false, false, GX_CS_SCALE_2, GX_CS_SCALE_2},
  };
  for (const DoublingCase& c : cases) {
    // Slots and active count from the previous row are discarded, so each row starts alike.
    TevStage::ResetToDefault();
    for (int i = 0; i < 2; ++i) {
      gTevStages[i].SetColourOp(GX_TEV_ADD, GX_TB_ZERO, c.stored, true, GX_TEVPREV);
      gTevStages[i].SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, c.stored, true, GX_TEVPREV);
    }
    TevStage::SetNumActiveStages(2);
    TevStage::SetPS2StyleOverBright(c.colourFlag, c.alphaFlag);
    Send();
    const SentStage first = ReadStage(0);
    const SentStage last = ReadStage(1);
    EXPECT_EQ(first.colourScale, static_cast<uint32_t>(c.stored)) << c.stored;
    EXPECT_EQ(first.alphaScale, static_cast<uint32_t>(c.stored)) << c.stored;
    EXPECT_EQ(last.colourScale, static_cast<uint32_t>(c.sentColour)) << c.stored;
    EXPECT_EQ(last.alphaScale, static_cast<uint32_t>(c.sentAlpha)) << c.stored;
    // The raise is applied while sending. Were it written back, every further send would raise it
    // again, 1 to 2 to 4.
    EXPECT_EQ(gTevStages[1].mColourScale, c.stored);  // the table itself is untouched
  }
}

TEST_F(TevStageTest, DoubledColourWithScalesOneAndOneHalfSendsOneAndOne) {
  // Replaces the constant-output entry that the reset put in slot 1 with a modulating one.
  // Changing an over-bright flag below marks the table, so this direct assignment is sent.
  gTevStages[1] = TevStage();
  gTevStages[1].SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, true, GX_TEVPREV);
  TevStage::SetNumActiveStages(2);
  TevStage::SetPS2StyleOverBright(true, false);
  Send();
  EXPECT_EQ(ReadStage(0).colourScale, static_cast<uint32_t>(GX_CS_SCALE_1));
  EXPECT_EQ(ReadStage(1).colourScale, static_cast<uint32_t>(GX_CS_SCALE_1));
}

TEST_F(TevStageTest, SetHardwareSendsNothingUntilSomethingChanges) {
  // Uses up the mark left by the reset in SetUp; without it the next Send would overwrite the
  // marker.
  Send();
  GXSetNumTevStages(5);  // a marker a send would overwrite
  GXDrawDone();
  Send();
  EXPECT_EQ(Bp(kestrel::gx::kBPNumTevStages), 5u);

  // Neither copying a slot onto itself nor repeating the flags marks the table.
  gTevStages[3].Use(3);
  TevStage::SetPS2StyleOverBright(false, false);
  // Slot numbers just outside the table, -1 and kMaxStages, are ignored and leave the table
  // unmarked.
  gTevStages[0].Use(-1);
  gTevStages[0].Use(TevStage::kMaxStages);
  EXPECT_EQ(TevStage::gTevStageDirtyFlag, 0);
  Send();
  EXPECT_EQ(Bp(kestrel::gx::kBPNumTevStages), 5u);

  TevStage::SetPS2StyleOverBright(true, false);
  EXPECT_EQ(TevStage::gTevStageDirtyFlag, 1);
  Send();
  // The count goes out again although only a flag changed, so the marker 5 is replaced by the
  // table's own 1.
  EXPECT_EQ(Bp(kestrel::gx::kBPNumTevStages), 1u);
  // Both start opposite to the expected answers, so a getter that skipped one of them would be
  // caught.
  bool colour = false, alpha = true;
  TevStage::GetPS2StyleOverBright(colour, alpha);
  EXPECT_TRUE(colour);
  EXPECT_FALSE(alpha);
}

TEST_F(TevStageTest, UseCopiesIntoTheSlotAndSetHardwareSendsIt) {
  TevStage stage;
  stage.SetColourIn(GX_CC_ZERO, GX_CC_KONST, GX_CC_RASA, GX_CC_CPREV);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
  stage.SetColourOp(GX_TEV_SUB, GX_TB_ADDHALF, GX_CS_SCALE_2, false, GX_TEVREG2);
  stage.SetKColourSel(GX_TEV_KCSEL_K1);
  stage.SetKAlphaSel(GX_TEV_KASEL_K1_A);
  stage.SetSwapMode(GX_TEV_SWAP1, GX_TEV_SWAP2);
  // The high bit stays in the stage's own field; the order register should show plain map 3 with
  // texturing enabled.
  stage.SetTextureMapAndUVs(0x80000000u | GX_TEXMAP3, GX_TEXCOORD2);  // bit 31 never sent
  stage.SetColourSource(GX_COLOR1A1);
  // Clears the mark first, so the flag checked after Use can only have been set by Use.
  Send();
  stage.Use(1);
  EXPECT_EQ(TevStage::gTevStageDirtyFlag, 1);
  TevStage::SetNumActiveStages(2);
  Send();
  const SentStage s = ReadStage(1);
  EXPECT_EQ(s.colourIn[1], static_cast<uint32_t>(GX_CC_KONST));
  EXPECT_EQ(s.colourIn[2], static_cast<uint32_t>(GX_CC_RASA));
  EXPECT_EQ(s.colourIn[3], static_cast<uint32_t>(GX_CC_CPREV));
  EXPECT_EQ(s.alphaIn[2], static_cast<uint32_t>(GX_CA_KONST));
  EXPECT_EQ(s.colourScale, static_cast<uint32_t>(GX_CS_SCALE_2));
  EXPECT_EQ(s.colourClamp, 0u);
  EXPECT_EQ(s.colourOut, static_cast<uint32_t>(GX_TEVREG2));
  EXPECT_EQ(s.kColourSel, static_cast<uint32_t>(GX_TEV_KCSEL_K1));
  EXPECT_EQ(s.kAlphaSel, static_cast<uint32_t>(GX_TEV_KASEL_K1_A));
  EXPECT_EQ(s.rasSwap, 1u);
  EXPECT_EQ(s.texSwap, 2u);
  EXPECT_EQ(s.map, 3u);
  EXPECT_EQ(s.textureEnabled, 1u);
  EXPECT_EQ(s.coordinate, 2u);
  EXPECT_EQ(s.channel, static_cast<uint32_t>(GX_COLOR1A1));
}

TEST_F(TevStageTest, DisabledTextureMapIsKeptAndSampledAsNothing) {
  gTevStages[0].SetTextureMapAndUVs(GX_TEX_DISABLE, GX_TEXCOORD_NULL);
  EXPECT_EQ(gTevStages[0].mTextureMap, static_cast<uint32_t>(GX_TEX_DISABLE));
  Send();
  // The table keeps GX_TEX_DISABLE as given, while on the GPU it appears as a cleared enable bit.
  // The coordinate reads 0xFF, the low eight bits of GX_TEXCOORD_NULL.
  EXPECT_EQ(ReadStage(0).textureEnabled, 0u);
  EXPECT_EQ(ReadStage(0).coordinate, 0xFFu);
}

// The count is limited before the last stage is chosen: with 200 requested, the doubling has to
// land on stage 15, the last that exists, and not be lost on a stage 199.
TEST_F(TevStageTest, ActiveCountAboveSixteenSendsTheSixteenStagesThereAre) {
  TevStage::SetNumActiveStages(200);
  TevStage::SetPS2StyleOverBright(true, false);
  Send();
  EXPECT_EQ(Bp(kestrel::gx::kBPNumTevStages), 16u);
  EXPECT_EQ(ReadStage(15).colourScale, static_cast<uint32_t>(GX_CS_SCALE_2));
}

}  // namespace

}  // namespace tev_stage_test
