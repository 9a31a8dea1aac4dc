// The pixel counters as occlusion queries use them: cleared, a quad drawn behind an
// occluder with colour and depth writes off, a draw-sync token, then read. The
// reference counts come from the quads' areas.

#include "GpuSceneSupport.h"

using namespace gxscene;

namespace {

struct MetricCounts {
  uint32_t topIn, topOut, bottomIn, bottomOut;
};

MetricCounts ReadMetrics() {
  MetricCounts c{};
  GXReadPixMetric(&c.topIn, &c.topOut, &c.bottomIn, &c.bottomOut, nullptr, nullptr);
  return c;
}

}  // namespace

TEST_F(GXScene, PixelCountersCountQueriedPixelsUntilTheToken) {
  const struct {
    bool early;        // depth tested before texturing
    float occluderZ;   // the occluder covers x 0 to 10 of the 20 x 10 query quad
    MetricCounts want;
  } cases[] = {
      {false, -0.75f, {0, 0, 200, 100}},  // in front: half the quad hidden
      {false, -0.25f, {0, 0, 200, 200}},  // behind: all visible
      {true, -0.75f, {200, 100, 0, 0}},
      {true, -0.25f, {200, 200, 0, 0}},
  };
  for (const auto& c : cases) {
    SetUpScene(false);
    GXSetCopyClear(GXColor{0, 0, 0, 0}, 0xFFFFFF);
    GXSetTexCopySrc(0, 0, 64, 64);
    GXSetTexCopyDst(64, 64, GX_TF_RGBA8, false);
    GXCopyTex(CopyMemory(), true);  // clears colour and depth
    GXSetZMode(true, GX_LEQUAL, true);
    GXSetZCompLoc(c.early);
    Quad(0, 0, 10, 10, c.occluderZ, Rgba(255, 0, 0));
    GXClearPixMetric();
    GXSetColorUpdate(false);
    GXSetZMode(true, GX_LEQUAL, false);
    Quad(0, 0, 20, 10, -0.5f, Rgba(0, 255, 0));
    GXSetDrawSync(7);
    Quad(0, 0, 40, 40, -0.9f, Rgba(0, 0, 255));  // after the token: not counted
    GXSetColorUpdate(true);
    Finish();
    const MetricCounts got = ReadMetrics();
    EXPECT_EQ(got.topIn, c.want.topIn) << c.early << " " << c.occluderZ;
    EXPECT_EQ(got.topOut, c.want.topOut) << c.early << " " << c.occluderZ;
    EXPECT_EQ(got.bottomIn, c.want.bottomIn) << c.early << " " << c.occluderZ;
    EXPECT_EQ(got.bottomOut, c.want.bottomOut) << c.early << " " << c.occluderZ;
    EXPECT_EQ(Pixel(15, 5), Rgb(0, 0, 0)) << "the query drew no colour";
  }
}
