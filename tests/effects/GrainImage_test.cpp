// The film grain's set-up from level data: its image from the record shared by all
// levels (refused by name when missing or damaged), its strength and scale from the
// level's record, and the random numbers each drawn view takes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "effects/CScreenFilters.h"
#include "effects/GrainFields.h"
#include "game/Services.h"
#include "gfxlib/Shape.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"
#include "tests/support/PrintChannelOn.h"
#include "tools/writers/ShapeWriter.h"

namespace {

using kestrel::game::g_services;

// FileAsset hands out a pointer into this vector, so it must not be changed while the grain may
// still read from it; the tests shut the grain down before they assign the next file.
std::vector<uint8_t> g_file;
int32_t g_intensity = 0, g_size = 0;

// The size is written on every path. An empty file answers null like an unknown id, because data()
// of an empty vector need not be null.
void* FileAsset(uint32_t id, uint32_t* size) {
  *size = id == GrainField::kImage ? static_cast<uint32_t>(g_file.size()) : 0;
  return *size != 0 ? g_file.data() : nullptr;
}

int32_t LevelInt(uint32_t id) {
  if (id == GrainField::kIntensity) return g_intensity;
  if (id == GrainField::kSize) return g_size;
  return 0;
}

// A linear 8-bit grain image of `width` texels square.
std::vector<uint8_t> GrainFile(int width) {
  kestrel::tools::ShapeEntry shape;
  shape.name = "grai";
  shape.type = SHAPE_TYPE_I8;
  shape.width = width;
  shape.height = width;
  // The values wrap at 256, so texel 7 is 259 - 256 = 3. As 37 is odd, any 256 texels in a row all
  // differ.
  for (int i = 0; i < width * width; ++i) shape.pixels.push_back(static_cast<uint8_t>(i * 37));
  return kestrel::tools::WriteShapeFile({shape});
}

// A view with nothing to draw into.
class NullDrawContext : public CDrawContext {
 public:
  using CDrawContext::CDrawContext;
  void BeginDraw(bool) override {}
  void EndDraw() override {}
  void ClearZBuffer() override {}
  void ClearAlphaBuffer(int) override {}
  bool IsSphereInView(const CVector3&, float) override { return true; }
};

class GrainTest : public testing::Test {
 protected:
  void SetUp() override {
    // The services are shared by the whole test program, so they are saved before two of them are
    // replaced.
    saved_ = g_services;
    g_services.commonDataAsset = &FileAsset;
    g_services.levelDataInt = &LevelInt;
  }
  void TearDown() override {
    // The grain is shut down first, while the services and the file it was set up from are still
    // in place. Its static values outlive it and are put back by hand, so that no test sees
    // another's level.
    CGrain::Shutdown();
    g_services = saved_;
    g_file.clear();
    CGrain::s_m_grainIntensity = 2;
    CGrain::s_m_grainSize = 2;
    CGrain::s_m_grainTexSize = 0.0f;
  }
  kestrel::game::Services saved_;
};

// The strength and scale must be read from the level in every row, even when the image is missing
// or refused.
TEST_F(GrainTest, InitBuildsTheTextureOnlyFromASoundImageAndReadsTheLevel) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    bool texture;
    const char* said;  // in what is printed; null: nothing expected
  };
  std::vector<uint8_t> truncated = GrainFile(16);
  truncated.resize(truncated.size() / 2);
  std::vector<uint8_t> garbage(64, 0xA5);
  const Case cases[] = {
      {"a 16-texel image", GrainFile(16), true, nullptr},
      {"no image", {}, false, nullptr},
      {"a file cut in half", truncated, false, "CommonDataType GrainImage"},
      {"no shape file", garbage, false, "CommonDataType GrainImage"},
      {"a file of no shape", kestrel::tools::WriteShapeFile({}), false, "CommonDataType GrainImage"},
  };
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  for (const Case& c : cases) {
    g_file = c.file;
    g_intensity = 40;
    g_size = 3;
    testing::internal::CaptureStdout();
    CGrain::Init();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(CGrain::HasTexture(), c.texture) << c.what;
    if (c.said != nullptr) {
      EXPECT_NE(printed.find(c.said), std::string::npos) << c.what << ": " << printed;
    }
    EXPECT_EQ(CGrain::s_m_grainIntensity, 40) << c.what;
    EXPECT_EQ(CGrain::s_m_grainSize, 3) << c.what;
    if (c.texture) {
      EXPECT_EQ(CGrain::s_m_grainTexSize, 16.0f) << c.what;
    }
    // Without this the texture of the first row could still be there when the next row expects
    // none.
    CGrain::Shutdown();
  }
}

TEST_F(GrainTest, EachViewTakesThreeRandomNumbersOnlyWhileTheGrainShows) {
  // The image is sound, so only the strength decides whether numbers are taken.
  g_file = GrainFile(8);
  g_size = 2;
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  NullDrawContext drawContext(camera, viewport, screen);
  for (const int intensity : {0, -4, 40}) {
    g_intensity = intensity;
    CGrain::Init();
    // Both runs start from the same seed, so the next number tells how many Prepare took. At
    // strength 40 it takes three, and `next` must equal the fourth number of the replay; at 0 and
    // -4 it must equal the first.
    MathFunSRandom(77);
    CGrain::GetSingleton()->Prepare(drawContext);
    const int next = kestrel::core::RandomStep();
    MathFunSRandom(77);
    const int skipped = intensity > 0 ? 3 : 0;
    for (int i = 0; i < skipped; ++i) kestrel::core::RandomStep();
    EXPECT_EQ(next, kestrel::core::RandomStep()) << intensity;
    CGrain::Shutdown();
  }
}

}  // namespace
