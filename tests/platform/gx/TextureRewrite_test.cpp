// A 32-bit texture in the GPU's tiled layout that the CPU rewrites in place while the
// texture stays loaded: the texture unit keeps what it read until the texture cache is
// invalidated (or the texture loaded again), then shows the new texels.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GpuSceneSupport.h"
#include "TextureTestSupport.h"

using namespace gxscene;
using kestrel::gx::TextureFormat;
namespace tt = kestrel::gx::test;

namespace texture_rewrite_test {
namespace {

constexpr uint32_t kSide = 8;

// A kSide x kSide RGBA8 image (A, R, G, B from the top byte down) of one value with
// texel (x, y) another.
std::vector<uint32_t> ImageWithOneTexel(uint32_t fill, uint32_t x, uint32_t y, uint32_t texel) {
  std::vector<uint32_t> values(kSide * kSide, fill);
  values[y * kSide + x] = texel;
  return values;
}

TEST_F(GXScene, CpuRewrittenTiledTextureShowsAfterTheCacheIsInvalidated) {
  enum class After { kNothing, kInvalidate, kReload };
  const struct {
    const char* name;
    After after;
    Color8 shown;  // the rewritten texel's pixels
  } cases[] = {
      {"kept without invalidation", After::kNothing, Rgb(200, 0, 0)},
      {"invalidated", After::kInvalidate, Rgb(0, 0, 250)},
      {"loaded again", After::kReload, Rgb(0, 0, 250)},
  };
  const uint32_t red = 0xFFC80000, blue = 0xFF0000FA;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUpScene(true);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    const std::vector<uint8_t> before = tt::TileImage(TextureFormat::RGBA8, kSide, kSide, ImageWithOneTexel(red, 5, 6, red));
    LoadTexture(before, kSide, kSide, GX_TF_RGBA8);
    Quad(0, 0, 64, 64, -0.5f, Rgba(255, 255, 255));
    Finish();
    ASSERT_EQ(Pixel(44, 52), Rgb(200, 0, 0));

    // Texel (5, 6) rewritten where it lies: tile (1, 1), its alpha-red pair in the
    // tile's first 32 bytes and its green-blue pair in the next 32.
    const std::vector<uint8_t> after = tt::TileImage(TextureFormat::RGBA8, kSide, kSide, ImageWithOneTexel(red, 5, 6, blue));
    std::memcpy(TextureMemory(), after.data(), after.size());
    if (c.after == After::kInvalidate) GXInvalidateTexAll();
    if (c.after == After::kReload) LoadTexture(after, kSide, kSide, GX_TF_RGBA8);
    Quad(0, 0, 64, 64, -0.5f, Rgba(255, 255, 255));
    Finish();
    EXPECT_EQ(Pixel(44, 52), c.shown) << "the rewritten texel's block";
    EXPECT_EQ(Pixel(36, 52), Rgb(200, 0, 0)) << "its neighbour stays";
    EXPECT_EQ(Pixel(44, 44), Rgb(200, 0, 0)) << "the texel above stays";
  }
}

}  // namespace
}  // namespace texture_rewrite_test
