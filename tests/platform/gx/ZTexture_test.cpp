// The depth texture step: a depth image sampled by the last texturing stage replaces
// or is added to each fragment's depth, checked against depths worked out here from
// the stored values; and the round trip the post filters rely on (a depth copy drawn
// back as depth).

#include <vector>

#include "GpuSceneSupport.h"
#include "TextureTestSupport.h"
#include "platform/gx/ZTexture.h"

using namespace gxscene;
using kestrel::gx::TextureFormat;
namespace tt = kestrel::gx::test;

namespace {

// Stage 0 samples map 0 and passes the texel on, as the depth blit draws.
void TexelStage() {
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
}

// An 8x8 image of pseudo-random stored depths of `bits` bits.
std::vector<uint32_t> RandomDepths(uint32_t seed, uint32_t bits) {
  tt::TestRandom random(seed);
  std::vector<uint32_t> depths(64);
  for (uint32_t& d : depths) d = (random.Next() << 4 ^ random.Next()) & ((1u << bits) - 1);
  return depths;
}

// The stored values of that image in the layout the depth format shares.
std::vector<uint8_t> DepthImage(GXTexFmt format, const std::vector<uint32_t>& depths) {
  std::vector<uint32_t> values;
  TextureFormat layout = TextureFormat::RGBA8;
  for (uint32_t d : depths) {
    switch (format) {
      case GX_TF_Z8: layout = TextureFormat::I8, values.push_back(d); break;
      case GX_TF_Z16: layout = TextureFormat::IA8, values.push_back(d); break;  // high byte in the alpha place
      default: values.push_back(0xFF000000u | d); break;
    }
  }
  return tt::TileImage(layout, 8, 8, values);
}

}  // namespace

TEST_F(GXScene, DepthTextureReplacesOrAddsToEachFragmentsDepth) {
  // The quad is drawn once without the step to learn its own (flat) depth, then again
  // with it, its depth test always passing, so the buffer holds the step's result.
  struct Case {
    const char* name;
    GXZTexOp op;
    GXTexFmt format;
    uint32_t bits;
    uint32_t bias;
  };
  const Case cases[] = {
      {"replace Z24X8", GX_ZT_REPLACE, GX_TF_Z24X8, 24, 0},
      {"replace Z16 with bias", GX_ZT_REPLACE, GX_TF_Z16, 16, 0x120000},
      {"replace Z8 with bias", GX_ZT_REPLACE, GX_TF_Z8, 8, 0xABCD00},
      {"add Z16", GX_ZT_ADD, GX_TF_Z16, 16, 0x000100},
      {"add Z24X8 past the far end", GX_ZT_ADD, GX_TF_Z24X8, 24, 0x300000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint32_t> depths = RandomDepths(c.bits * 7 + c.bias, c.bits);
    buffer.Clear(Color8{0, 0, 0, 255}, kestrel::gx::kMaxDepth);
    SetUpScene(true);
    TexelStage();
    LoadTexture(DepthImage(c.format, depths), 8, 8, c.format);
    GXSetZMode(true, GX_ALWAYS, true);
    Quad(0, 0, 64, 64, -0.75f, Rgba(255, 255, 255));
    Finish();
    const uint32_t own = buffer.ReadDepth(0, 0);
    ASSERT_EQ(buffer.ReadDepth(63, 63), own) << "the quad's depth is flat";
    GXSetZTexture(c.op, c.format, c.bias);
    Quad(0, 0, 64, 64, -0.75f, Rgba(255, 255, 255));
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z24X8, 0);
    Finish();
    uint32_t wrong = 0, clamped = 0;
    for (uint32_t y = 0; y < 64; ++y) {
      for (uint32_t x = 0; x < 64; ++x) {
        uint64_t expected = uint64_t{c.bias} + depths[(y / 8) * 8 + x / 8];
        if (c.op == GX_ZT_ADD) expected += own;
        if (expected > kestrel::gx::kMaxDepth) expected = kestrel::gx::kMaxDepth, ++clamped;
        wrong += buffer.ReadDepth(x, y) == expected ? 0 : 1;
      }
    }
    EXPECT_EQ(wrong, 0u);
    if (c.bits == 24 && c.op == GX_ZT_ADD) {
      EXPECT_GT(clamped, 0u) << "some sums pass the far end";
    }
  }
}

TEST_F(GXScene, DepthTextureChangesNothingWhenOffRefusedOrTestedBeforeTexturing) {
  // Each case draws the depth image over a cleared buffer; the quad's own depth
  // (view z -0.5: 0x800000 give or take one) must stay.
  struct Case {
    const char* name;
    GXZTexOp op;
    GXTexFmt format;
    bool before;
  };
  const Case cases[] = {
      {"off", GX_ZT_DISABLE, GX_TF_Z24X8, false},
      {"colour format refused", GX_ZT_REPLACE, GX_TF_RGBA8, false},
      {"depth tested before texturing", GX_ZT_REPLACE, GX_TF_Z24X8, true},
  };
  const std::vector<uint32_t> depths(64, 0x000010);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buffer.Clear(Color8{0, 0, 0, 255}, kestrel::gx::kMaxDepth);
    SetUpScene(true);
    TexelStage();
    LoadTexture(DepthImage(GX_TF_Z24X8, depths), 8, 8, GX_TF_Z24X8);
    GXSetZMode(true, GX_ALWAYS, true);
    GXSetZCompLoc(c.before);
    GXSetZTexture(c.op, c.format, 0);
    Quad(0, 0, 16, 16, -0.5f, Rgba(255, 255, 255));
    GXSetZCompLoc(false);
    Finish();
    EXPECT_NEAR(static_cast<double>(buffer.ReadDepth(5, 5)), 0x800000, 1.0);
  }
}

TEST_F(GXScene, DepthCopyDrawnBackAsDepthRestoresTheDepthsAtHalfSize) {
  // Four quads at four depths fill [0, 32)^2; the depth is copied at half size into a
  // Z24X8 image, the buffer's depth is cleared, and the image is drawn back over
  // [32, 48)^2 with colour writes off: each pixel there gets the mean depth of the
  // 2x2 block it came from, which is the quad's depth.
  SetUpScene(false);
  GXSetZMode(true, GX_ALWAYS, true);
  const float zs[4] = {-0.125f, -0.375f, -0.625f, -0.875f};
  for (uint32_t q = 0; q < 4; ++q) {
    const float x = static_cast<float>(q % 2 * 16), y = static_cast<float>(q / 2 * 16);
    Quad(x, y, x + 16, y + 16, zs[q], Rgba(255, 0, 0));
  }
  Finish();
  uint32_t drawn[4];
  for (uint32_t q = 0; q < 4; ++q) drawn[q] = buffer.ReadDepth(q % 2 * 16 + 8, q / 2 * 16 + 8);
  GXSetTexCopySrc(0, 0, 32, 32);
  GXSetTexCopyDst(16, 16, GX_TF_Z24X8, true);
  GXCopyTex(CopyMemory(), false);
  Finish();
  buffer.Clear(Color8{0, 0, 0, 255}, kestrel::gx::kMaxDepth);

  SetUpScene(true);
  TexelStage();
  GXTexObj object;
  GXInitTexObj(&object, CopyMemory(), 16, 16, GX_TF_Z24X8, GX_CLAMP, GX_CLAMP, false);
  GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
  GXLoadTexObj(&object, GX_TEXMAP0);
  GXInvalidateTexAll();
  GXSetZMode(true, GX_ALWAYS, true);
  GXSetColorUpdate(false);
  GXSetZTexture(GX_ZT_REPLACE, GX_TF_Z24X8, 0);
  Quad(32, 32, 48, 48, -0.5f, Rgba(255, 255, 255));
  GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z24X8, 0);
  GXSetColorUpdate(true);
  Finish();
  for (uint32_t q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    const uint32_t x = 32 + q % 2 * 8, y = 32 + q / 2 * 8;
    for (uint32_t dy = 0; dy < 8; ++dy) {
      for (uint32_t dx = 0; dx < 8; ++dx) ASSERT_EQ(buffer.ReadDepth(x + dx, y + dy), drawn[q]);
    }
  }
  EXPECT_EQ(Pixel(40, 40), Rgb(0, 0, 0)) << "colour writes were off";
}
