// Every packed register makes the round trip: a GX call writes it through the field
// table, the command processor loads it, and the decoder the drawing stages use gives
// back what the call set. The power-on values decode to the stages' own defaults.

#include <functional>

#include "GXTestSupport.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/gx/Indirect.h"
#include "platform/gx/Packets.h"
#include "platform/gx/RegisterState.h"
#include "platform/gx/TransformUnit.h"

using namespace kestrel::gx;
using gxtest::GXFixture;

namespace {

// Runs GX calls and reads the results back out of the register state, so that the packing on the
// call side and the unpacking on the drawing side are held to one layout. A table pairs a lambda
// that makes the calls with a lambda that decodes and compares, and one loop drives the pairs in
// order: call, Finish, check. The cases share the fixture's registers, with no reset in the loop,
// so what one case sets is still there for the next. A second test needs no GX call: it resets a
// RegisterState of its own and decodes that.
struct RoundTripCase {
  const char* name;
  std::function<void()> call;
  std::function<void(const RegisterState&)> check;
};

// The checks repeat this index as a plain 5, so the two must change together. A stage other than 0
// also shows a call or decoder that ignores its stage argument.
constexpr auto kStage5 = static_cast<GXTevStageID>(5);

}  // namespace

using RegisterFields = GXFixture;

// A new case needs its own row, and its check should look at what its own call wrote, since stage
// 5 still holds the settings of the rows before it.
TEST_F(RegisterFields, EveryPackedRegisterDecodesToWhatItsGXCallSet) {
  uint8_t* image = gxtest::GxMemory(1u << 20);
  const RoundTripCase cases[] = {
      {"TEV colour combiner",
       [] {
         // Four different inputs, so that two exchanged fields cannot decode to the expected
         // values.
         GXSetTevColorIn(kStage5, GX_CC_C1, GX_CC_TEXA, GX_CC_KONST, GX_CC_HALF);
         // Subtract with the clamp off here, add with the clamp on in the alpha row below: between
         // them both values of the two fields are seen.
         GXSetTevColorOp(kStage5, GX_TEV_SUB, GX_TB_SUBHALF, GX_CS_DIVIDE_2, false, GX_TEVREG2);
       },
       [](const RegisterState& s) {
         const TevStage t = TevStageFromRegisters(s, 5);
         EXPECT_EQ(t.colorA, TevColorArg::C1);
         EXPECT_EQ(t.colorB, TevColorArg::TEXA);
         EXPECT_EQ(t.colorC, TevColorArg::KONST);
         EXPECT_EQ(t.colorD, TevColorArg::HALF);
         EXPECT_EQ(t.colorOp, TevOp::SUB);
         EXPECT_EQ(t.colorBias, TevBias::SUBHALF);
         EXPECT_EQ(t.colorScale, TevScale::DIVIDE_2);
         EXPECT_FALSE(t.colorClamp);
         EXPECT_EQ(t.colorOut, TevRegister::REG2);
       }},
      {"TEV alpha combiner and swaps",
       [] {
         GXSetTevAlphaIn(kStage5, GX_CA_A2, GX_CA_KONST, GX_CA_TEXA, GX_CA_RASA);
         GXSetTevAlphaOp(kStage5, GX_TEV_ADD, GX_TB_ADDHALF, GX_CS_SCALE_4, true, GX_TEVREG1);
         // The first selection is for the rasterised colour and the second for the texel, which is
         // why rasSwap expects 2 and texSwap 3.
         GXSetTevSwapMode(kStage5, GX_TEV_SWAP2, GX_TEV_SWAP3);
       },
       [](const RegisterState& s) {
         const TevStage t = TevStageFromRegisters(s, 5);
         EXPECT_EQ(t.alphaA, TevAlphaArg::A2);
         EXPECT_EQ(t.alphaB, TevAlphaArg::KONST);
         EXPECT_EQ(t.alphaC, TevAlphaArg::TEXA);
         EXPECT_EQ(t.alphaD, TevAlphaArg::RASA);
         EXPECT_EQ(t.alphaOp, TevOp::ADD);
         EXPECT_EQ(t.alphaBias, TevBias::ADDHALF);
         EXPECT_EQ(t.alphaScale, TevScale::SCALE_4);
         EXPECT_TRUE(t.alphaClamp);
         EXPECT_EQ(t.alphaOut, TevRegister::REG1);
         EXPECT_EQ(t.rasSwap, 2);
         EXPECT_EQ(t.texSwap, 3);
       }},
      {"TEV order", [] { GXSetTevOrder(kStage5, GX_TEXCOORD6, GX_TEXMAP3, GX_COLOR1A1); },
       [](const RegisterState& s) {
         const TevStage t = TevStageFromRegisters(s, 5);
         EXPECT_EQ(t.texCoord, 6);
         EXPECT_EQ(t.texMap, 3);
         EXPECT_EQ(t.channel, TevChannel::COLOR1A1);
       }},
      {"TEV konst selections",
       [] {
         // The selection starts as the decoder's own enumerator and passes through the call as a
         // plain number, so the check also holds the two numberings equal.
         GXSetTevKColorSel(kStage5, static_cast<uint32_t>(TevKColorSel::KCSEL_K2_B));
         GXSetTevKAlphaSel(kStage5, static_cast<uint32_t>(TevKAlphaSel::KASEL_K3_G));
       },
       [](const RegisterState& s) {
         const TevStage t = TevStageFromRegisters(s, 5);
         EXPECT_EQ(t.kColorSel, TevKColorSel::KCSEL_K2_B);
         EXPECT_EQ(t.kAlphaSel, TevKAlphaSel::KASEL_K3_G);
       }},
      {"TEV indirect",
       [] {
         // A count, not an index: two stages are 0 and 1, which takes in the stage 1 set up below.
         GXSetNumIndStages(2);
         const auto stage1 = static_cast<GXIndTexStageID>(1);
         GXSetIndTexOrder(stage1, GX_TEXCOORD2, GX_TEXMAP4);
         // Unequal scales for S and T, so that a swap of the two shows.
         GXSetIndTexCoordScale(stage1, static_cast<GXIndTexScale>(2), static_cast<GXIndTexScale>(3));
         GXSetTevIndirect(kStage5, stage1, GX_ITF_8, static_cast<GXIndTexBiasSel>(3), GX_ITM_2, GX_ITW_OFF,
                          GX_ITW_OFF, false, false, GX_ITBA_OFF);
       },
       [](const RegisterState& s) {
         IndirectState indirect;
         // Load decodes the indirect settings of the whole register state at once, so both the TEV
         // stage entry and the indirect stage entry are read from this one object.
         indirect.Load(s);
         EXPECT_TRUE(indirect.tev[5].enabled);
         EXPECT_EQ(indirect.tev[5].indirectStage, 1);
         EXPECT_EQ(indirect.tev[5].format, GX_ITF_8);
         EXPECT_EQ(indirect.tev[5].bias, 3);
         EXPECT_EQ(indirect.tev[5].matrix, 2);
         EXPECT_EQ(indirect.stages[1].texCoord, 2);
         EXPECT_EQ(indirect.stages[1].texMap, 4);
         EXPECT_EQ(indirect.stages[1].scaleS, 2);
         EXPECT_EQ(indirect.stages[1].scaleT, 3);
       }},
      {"swap table", [] { GXSetTevSwapModeTable(GX_TEV_SWAP2, GX_CH_ALPHA, GX_CH_BLUE, GX_CH_RED, GX_CH_GREEN); },
       [](const RegisterState& s) {
         // No component stays in its own place (red takes alpha, green blue, blue red, alpha
         // green), so a table left at the identity fails in all four.
         const TevSwapTable expected{ColorComponent::ALPHA, ColorComponent::BLUE, ColorComponent::RED,
                                     ColorComponent::GREEN};
         EXPECT_EQ(SwapTableFromRegisters(s, 2), expected);
       }},
      {"depth mode", [] { GXSetZMode(false, GX_GEQUAL, true); },
       [](const RegisterState& s) {
         // Compare is off while update is on, so the two flags cannot stand in for each other.
         const DepthSettings d = DepthSettingsFromRegisters(s);
         EXPECT_FALSE(d.compare);
         EXPECT_EQ(d.function, CompareFunction::GEQUAL);
         EXPECT_TRUE(d.update);
       }},
      {"blend mode", [] { GXSetBlendMode(GX_BM_LOGIC, GX_BL_INVDSTALPHA, GX_BL_SRCALPHA, static_cast<GXLogicOp>(14)); },
       [](const RegisterState& s) {
         // The factors are expected back in logic mode too: the mode must not keep them from being
         // written.
         const BlendSettings b = BlendSettingsFromRegisters(s);
         EXPECT_EQ(b.mode, BlendMode::LOGIC);
         EXPECT_EQ(b.source, BlendFactor::INVDSTALPHA);
         EXPECT_EQ(b.destination, BlendFactor::SRCALPHA);
         EXPECT_EQ(b.logic, LogicOp::NAND);
       }},
      {"alpha compare", [] { GXSetAlphaCompare(GX_GREATER, 17, GX_AOP_XNOR, GX_NEQUAL, 250); },
       [](const RegisterState& s) {
         const AlphaCompareSettings a = AlphaCompareFromRegisters(s);
         EXPECT_EQ(a.comp0, CompareFunction::GREATER);
         EXPECT_EQ(a.ref0, 17);
         EXPECT_EQ(a.op, AlphaOp::XNOR);
         EXPECT_EQ(a.comp1, CompareFunction::NEQUAL);
         EXPECT_EQ(a.ref1, 250);
       }},
      {"texture map",
       [image] {
         // Static storage keeps the object alive after the lambda returns, while Finish runs.
         static GXTexObj object;
         // At 16 bits a texel the 128 x 16 base level takes 4096 bytes, so it and its mip levels
         // fit easily in the 1 MiB block.
         GXInitTexObj(&object, image, 128, 16, GX_TF_IA8, GX_MIRROR, GX_CLAMP, true);
         GXInitTexObjLOD(&object, GX_NEAR_MIP_LIN, GX_NEAR, 0.5f, 2.0f, -0.75f, true, true, GX_ANISO_4);
         GXLoadTexObj(&object, GX_TEXMAP6);
       },
       [image](const RegisterState& s) {
         const TextureObject o = TextureObjectFromRegisters(s, 6);
         // The decoded address has 32 bits, so the host pointer is narrowed to the same width
         // before the comparison.
         EXPECT_EQ(o.imageAddress, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image)));
         EXPECT_EQ(o.width, 128);
         EXPECT_EQ(o.height, 16);
         EXPECT_EQ(o.format, TextureFormat::IA8);
         EXPECT_EQ(o.wrapS, WrapMode::Mirror);
         EXPECT_EQ(o.wrapT, WrapMode::Clamp);
         EXPECT_EQ(o.minFilter, TextureFilter::NearMipLinear);
         EXPECT_EQ(o.magFilter, TextureFilter::Near);
         EXPECT_TRUE(o.mipmap);
         // Exact float comparison works because 0.5, 2 and -0.75 are whole quarters, with no
         // rounding in binary; a value such as 0.1 would need a tolerance.
         EXPECT_EQ(o.minLod, 0.5f);
         EXPECT_EQ(o.maxLod, 2.0f);
         EXPECT_EQ(o.lodBias, -0.75f);
         EXPECT_TRUE(o.biasClamp);
         EXPECT_TRUE(o.edgeLod);
         EXPECT_EQ(o.maxAnisotropy, GX_ANISO_4);
       }},
      {"channel control",
       [] { GXSetChanCtrl(GX_COLOR1, true, GX_SRC_VTX, GX_SRC_REG, 0xA5, GX_DF_SIGN, GX_AF_SPOT); },
       [](const RegisterState& s) {
         // This decoder takes a single register word, so the check picks the channel itself: one
         // past colour 0 is colour 1.
         const ChannelControl c = ChannelControlFromRegister(s.xf[kXFColor0Ctrl + 1]);
         EXPECT_TRUE(c.lighting);
         EXPECT_EQ(c.ambientSource, ColorSource::Vertex);
         EXPECT_EQ(c.materialSource, ColorSource::Register);
         // The two halves of the mask differ, so exchanged halves would come back as 0x5A.
         EXPECT_EQ(c.lightMask, 0xA5);
         EXPECT_EQ(c.diffuse, DiffuseFunction::Sign);
         EXPECT_EQ(c.attenuation, AttenuationFunction::Spot);
       }},
      {"texture coordinate generator",
       [] { GXSetTexCoordGen2(GX_TEXCOORD3, GX_TG_MTX3x4, GX_TG_NRM, GX_TEXMTX2, true, GX_PTTEXMTX1); },
       [](const RegisterState& s) {
         // Coordinate 3 is the fourth word from kXFTexGen0. The type, source, normalise flag and
         // both matrices must all come out of that one word.
         const TexGen g = TexGenFromRegister(s.xf[kXFTexGen0 + 3]);
         EXPECT_EQ(g.type, TexGenType::Matrix3x4);
         EXPECT_EQ(g.source, TexGenSource::Normal);
         // Matrices are compared in GX's own numbering, not as a count from zero.
         EXPECT_EQ(g.matrix, GX_TEXMTX2);
         EXPECT_TRUE(g.normalize);
         EXPECT_EQ(g.postMatrix, GX_PTTEXMTX1);
       }},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    // Must stand between the call and the check, which reads the registers as they are once Finish
    // returns.
    Finish();
    c.check(Registers());
  }
}

TEST_F(RegisterFields, PowerOnValuesDecodeToTheStagesDefaults) {
  RegisterState state;
  state.Reset();
  // The default member values are the reference, so a change to them or to what Reset loads has to
  // be made on both sides.
  const TevStage defaults;
  for (uint32_t s = 0; s < kMaxTevStages; ++s) {
    SCOPED_TRACE(s);
    const TevStage t = TevStageFromRegisters(state, s);
    EXPECT_EQ(t.colorA, defaults.colorA);
    EXPECT_EQ(t.colorB, defaults.colorB);
    EXPECT_EQ(t.colorC, defaults.colorC);
    EXPECT_EQ(t.colorD, defaults.colorD);
    EXPECT_EQ(t.colorClamp, defaults.colorClamp);
    EXPECT_EQ(t.colorOut, defaults.colorOut);
    EXPECT_EQ(t.alphaA, defaults.alphaA);
    EXPECT_EQ(t.alphaB, defaults.alphaB);
    EXPECT_EQ(t.alphaC, defaults.alphaC);
    EXPECT_EQ(t.alphaD, defaults.alphaD);
    EXPECT_EQ(t.alphaClamp, defaults.alphaClamp);
    // These two depend on the stage, so the defaults cannot serve for all: stage 0 starts with map
    // 0 and COLOR0A0, the later stages with no texture and no channel.
    EXPECT_EQ(t.texMap, s == 0 ? 0 : kTevNoTexture);
    EXPECT_EQ(t.channel, s == 0 ? TevChannel::COLOR0A0 : TevChannel::COLOR_NULL);
  }
  // A freshly built Tev supplies the expected swap tables, so its constructor and the reset
  // registers must agree.
  const Tev tev;
  for (uint32_t t = 0; t < kTevSwapTables; ++t) EXPECT_EQ(SwapTableFromRegisters(state, t), tev.SwapTable(t)) << t;
  const DepthSettings depth = DepthSettingsFromRegisters(state);
  EXPECT_TRUE(depth.compare);
  EXPECT_EQ(depth.function, CompareFunction::LEQUAL);
  EXPECT_TRUE(depth.update);
  const BlendSettings blend = BlendSettingsFromRegisters(state);
  EXPECT_EQ(blend.mode, BlendMode::NONE);
  // Source times one plus destination times zero is the source itself, the same picture that mode
  // NONE gives.
  EXPECT_EQ(blend.source, BlendFactor::ONE);
  EXPECT_EQ(blend.destination, BlendFactor::ZERO);
  EXPECT_EQ(blend.logic, LogicOp::COPY);
  const AlphaCompareSettings alpha = AlphaCompareFromRegisters(state);
  // ALWAYS passes whatever its reference is, so the reference values are left out here.
  EXPECT_EQ(alpha.comp0, CompareFunction::ALWAYS);
  EXPECT_EQ(alpha.comp1, CompareFunction::ALWAYS);
}
