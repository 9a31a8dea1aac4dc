// The ring meter: segments of at most 20 degrees from the start angle, turning with the
// sign of the sweep, the last one taking the rest, and never more than the vertex array.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/CScreen.h"
#include "ui/hud/Meters.h"

namespace arc_meter_test {

// The angle in degrees of each segment, read back from its vertices: the inner vertex at
// its start and the inner vertex at its end, about the meter's centre (y grows down).
std::vector<float> SegmentDegrees(const hud::ArcMeter& meter, float cx, float cy) {
  std::vector<float> degrees;
  const _spritepolyvert* v = meter.GetVertices();
  for (int segment = 0; segment < meter.GetVertexCount() / 6; ++segment) {
    const _spritepolyvert& from = v[segment * 6];
    const _spritepolyvert& to = v[segment * 6 + 5];
    const float a0 = std::atan2(cy - from.y, from.x - cx), a1 = std::atan2(cy - to.y, to.x - cx);
    float step = (a1 - a0) * 57.29578f;
    if (step > 180.0f) step -= 360.0f;
    if (step < -180.0f) step += 360.0f;
    degrees.push_back(std::round(step * 100.0f) / 100.0f);
  }
  return degrees;
}

struct ArcCase {
  float start, end, progress;
  std::vector<float> segments;
};

TEST(ArcMeter, SegmentsOfTwentyDegreesFollowTheSweepAndItsSign) {
  const float savedScale[2] = {CScreen::m_sWidthScale, CScreen::m_sHeightScale};
  CScreen::m_sWidthScale = CScreen::m_sHeightScale = 1.0f;
  const ArcCase cases[] = {
      {0.0f, 90.0f, 1.0f, {20, 20, 20, 20, 10}},
      {0.0f, 90.0f, 0.5f, {20, 20, 5}},
      {0.0f, -90.0f, 1.0f, {-20, -20, -20, -20, -10}},
      {45.0f, 85.0f, 1.0f, {20, 20}},
  };
  for (const ArcCase& c : cases) {
    hud::ArcMeter meter(1, c.progress);
    meter.SetSize(40, 40);
    meter.m_radius = 10.0f;
    meter.m_bandWidth = 4.0f;
    meter.SetThetaRange(c.start, c.end);
    meter.BuildVertices(hud::SpriteElement(nullptr, 0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(meter.GetVertexCount(), static_cast<int>(c.segments.size()) * 6) << c.end << " " << c.progress;
    EXPECT_EQ(SegmentDegrees(meter, 20.0f, 20.0f), c.segments) << c.end << " " << c.progress;
    // The first vertex lies on the inner rim at the start angle; the second on the outer.
    const _spritepolyvert* v = meter.GetVertices();
    EXPECT_NEAR(std::hypot(v[0].x - 20.0f, v[0].y - 20.0f), 10.0f, 1e-4f);
    EXPECT_NEAR(std::hypot(v[1].x - 20.0f, v[1].y - 20.0f), 14.0f, 1e-4f);
  }
  CScreen::m_sWidthScale = savedScale[0];
  CScreen::m_sHeightScale = savedScale[1];
}

TEST(ArcMeter, ASweepPastNineteenSegmentsStopsAtTheVertexArray) {
  hud::ArcMeter meter(1, 1.0f);
  meter.SetThetaRange(0.0f, 720.0f);
  meter.BuildVertices(hud::SpriteElement());
  EXPECT_EQ(meter.GetVertexCount(), hud::ArcMeter::kMaxVertices);
}

}  // namespace arc_meter_test
