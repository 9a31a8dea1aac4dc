// Spherical card occluders: records from the level stream written by the occluder
// writer, the trigger ring, and the anti-frustum each triggered occluder gives a view.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "tests/render/DrawContextFixture.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/OccluderWriter.h"
#include "world/CCompartment.h"
#include "world/SphericalCardOccluder.h"
#include "world/SphericalCardOccluderFields.h"

namespace {

namespace RM = Vantor::ResourceManager;
using kestrel::tools::OccluderSource;

// The occluders of a source, each followed by the `extra` fields (which override it).
void ReadOccluders(const std::string& source, const std::vector<kestrel::tools::LevelStreamField>& extra = {}) {
  std::vector<OccluderSource> occluders;
  std::string error;
  // A fatal assertion in a helper leaves just the helper, not the test that called it, so callers
  // check the record count themselves before they read a record.
  ASSERT_TRUE(kestrel::tools::ParseOccluderSource(source, occluders, error)) << error;
  kestrel::tools::LevelStreamDescription description;
  for (const OccluderSource& occluder : occluders) {
    description.resources.push_back(kestrel::tools::MakeOccluderResource(occluder));
    auto& fields = description.resources.back().fields;
    // The extra fields go after the occluder's own, so they are read later and act on a record
    // that already holds good values.
    fields.insert(fields.end(), extra.begin(), extra.end());
  }
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
  RM::MemoryStreamSource stream(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
  RM::StreamInstance& instance = RM::ProcessStream(stream);
  // The cap on reads turns a stream that neither completes nor fails into a failed expectation
  // below instead of a hang.
  for (int calls = 0; !RM::IsComplete(instance) && !RM::IsFailed(instance) && calls < 10000; ++calls)
    RM::ReadStream(instance);
  // This does not assert fatally, so the instance is still terminated when reading failed.
  EXPECT_TRUE(RM::IsComplete(instance)) << RM::GetError(instance);
  RM::Terminate(instance);
}

// Inside every plane of the mask: normal . p <= d.
bool Inside(const CFrustum& frustum, const CVector3& point, uint32_t mask) {
  // Bit n of the mask selects plane n, and bits from kGuardLeft up are ignored. A mask of 0 tests
  // nothing and returns true for any point. The 1e-4 tolerance keeps rounding from rejecting
  // points that lie on a plane.
  for (int plane = 0; plane < CFrustum::kGuardLeft; ++plane) {
    if ((mask & (1u << plane)) == 0) continue;
    if (frustum.GetPlane(plane).normal.Dot(point) > frustum.GetPlane(plane).d + 1e-4f) return false;
  }
  return true;
}

class OccluderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CCompartment::InitClass(nullptr);
    // The pointer is read after InitClass and used by the tests after the Shutdown below, so the
    // handler has to outlive that call.
    manager = SphericalCardOccluderManager::g_SphericalCardOccluderResourceHandler;
    ASSERT_NE(manager, nullptr);
    CCompartment::Shutdown();
    context = new drawtest::ViewTestDrawContext(camera, viewport, screen);
  }
  void TearDown() override {
    delete context;
    CCompartment::Shutdown();
  }
  // Moving the camera does not refresh the trigger flags or the anti-frustums;
  // SetCullingAntiFrustum has to run after each placement.
  void PlaceCamera(const CVector3& position) {
    CMatrix matrix(true);
    matrix.SetPos(position);
    camera.SetTMLocalToWorld(matrix);
  }

  SphericalCardOccluderManager* manager = nullptr;
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  // Starts null so that TearDown can delete it even when the assertion in SetUp ends before it is
  // created.
  drawtest::ViewTestDrawContext* context = nullptr;
};

TEST_F(OccluderTest, RecordsFillFromIndexZeroAgainAfterANotification) {
  ReadOccluders(R"(
occluder Tower
centre 1 2 3
radius 4
near 0.5
far 9
trigger 5 6 7 8 90
eye 10 11 12
farplane
occluder Wall
radius 2
nearonly
)");
  ASSERT_EQ(manager->GetCount(), 2);
  const SphericalCardOccluder& tower = manager->GetRecord(0);
  EXPECT_EQ(tower.centre, CVector3(1, 2, 3));
  EXPECT_EQ(tower.radius, 4.0f);
  EXPECT_EQ(tower.nearOffset, 0.5f);
  EXPECT_EQ(tower.farOffset, 9.0f);
  EXPECT_EQ(tower.triggerCentre, CVector3(5, 6, 7));
  EXPECT_EQ(tower.triggerInnerRadius, 8.0f);
  EXPECT_EQ(tower.triggerOuterRadius, 90.0f);
  // The single eye directive gives two fields, the position and the flag that puts it in use.
  EXPECT_EQ(tower.fixedEyePosition, CVector3(10, 11, 12));
  EXPECT_EQ(tower.useFixedEye, 1);
  EXPECT_EQ(tower.farPlane, 1);
  EXPECT_EQ(tower.nearPlaneOnly, 0);
  EXPECT_EQ(manager->GetRecord(1).nearPlaneOnly, 1);
  // Bit 0 is the near plane and bit 1 the far plane. Tower asks for its far plane and gets all six
  // bits; Wall is near-plane-only and keeps bit 0 alone.
  EXPECT_EQ(SphericalCardOccluderManager::GetCullingPlaneMask(0), 0x3Fu);
  EXPECT_EQ(SphericalCardOccluderManager::GetCullingPlaneMask(1), 0x01u);

  manager->Notify(RM::Id("SphericalCardOccluderType"), RM::NotifyParams{});
  EXPECT_EQ(manager->GetCount(), 0);
  // The next resource fills slot 0; a field it does not give keeps the slot's value.
  ReadOccluders("occluder Hut\nradius 6\n");
  ASSERT_EQ(manager->GetCount(), 1);
  EXPECT_EQ(manager->GetRecord(0).radius, 6.0f);
  // Hut gives no centre, so this is still Tower's: the notification resets the count and leaves
  // the slot's contents. Clearing the slots there would break this expectation.
  EXPECT_EQ(manager->GetRecord(0).centre, CVector3(1, 2, 3));
}

// A position, offset or radius that is no finite number, or a radius below 0, is
// refused on the alert channel naming the record and the field; the occluder keeps
// what its record gave before.
TEST_F(OccluderTest, ValuesThatAreNoFiniteNumberOrNegativeRadiiAreRefusedAndSaid) {
  namespace Field = SphericalCardOccluderField;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Each vector case damages one component and leaves the others valid, so the whole field must be
  // refused. With {0, inf, 0} the centre has to stay (1, 2, 3), not become (0, 2, 0).
  const struct {
    uint32_t id;
    std::vector<float> values;
  } cases[] = {
      {Field::kCentre, {0, inf, 0}},        {Field::kRadius, {nan}},
      {Field::kNearOffset, {-inf}},         {Field::kTriggerCentre, {nan, 0, 0}},
      {Field::kTriggerOuterRadius, {-1}},   {Field::kFixedEyePosition, {0, 0, nan}},
  };
  for (const auto& c : cases) {
    // Without this reset the second case would fill slot 1, and both the count of 1 and the checks
    // on record 0 would be wrong.
    manager->Notify(RM::Id("SphericalCardOccluderType"), RM::NotifyParams{});
    // The alert is printed while the stream is read, so capturing has to begin before that.
    testing::internal::CaptureStdout();
    ReadOccluders("occluder Tower\ncentre 1 2 3\nradius 4\nnear 0.5\nfar 9\ntrigger 5 6 7 8 90\neye 10 11 12\n",
                  {kestrel::tools::LevelStreamFloats(c.id, c.values)});
    const std::string printed = testing::internal::GetCapturedStdout();
    char expected[64];
    // The id is matched as eight upper-case hex digits padded with zeros; the text is 43
    // characters, which fits the buffer with its terminator.
    std::snprintf(expected, sizeof expected, "SphericalCardOccluderType: field 0x%08X", c.id);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    ASSERT_EQ(manager->GetCount(), 1);
    const SphericalCardOccluder& tower = manager->GetRecord(0);
    EXPECT_EQ(tower.centre, CVector3(1, 2, 3)) << expected;
    EXPECT_EQ(tower.radius, 4.0f) << expected;
    EXPECT_EQ(tower.nearOffset, 0.5f) << expected;
    EXPECT_EQ(tower.triggerCentre, CVector3(5, 6, 7)) << expected;
    EXPECT_EQ(tower.triggerOuterRadius, 90.0f) << expected;
    EXPECT_EQ(tower.fixedEyePosition, CVector3(10, 11, 12)) << expected;
  }
}

TEST(OccluderSource, LinesItCannotReadAreReportedWithTheirNumber) {
  struct Case {
    const char* source;
    const char* message;
  };
  // Line numbers start at 1. A directive with too few values is refused (trigger needs five,
  // centre three), and so is one with a value it does not take, as nearonly 1.
  const Case cases[] = {
      {"radius 2\n", "line 1: 'radius' before the first occluder"},
      {"occluder\n", "line 1: occluder needs a name"},
      {"occluder A\ncentre 1 2\n", "line 2: cannot read 'centre'"},
      {"occluder A\ntrigger 0 0 0 1\n", "line 2: cannot read 'trigger'"},
      {"occluder A\nnearonly 1\n", "line 2: cannot read 'nearonly'"},
      {"occluder A\nsize 3\n", "line 2: unknown directive 'size'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    std::vector<OccluderSource> occluders;
    std::string error;
    EXPECT_FALSE(kestrel::tools::ParseOccluderSource(c.source, occluders, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST_F(OccluderTest, OccludersPastTheTablesAreIgnored) {
  std::string source;
  for (int i = 0; i < 30; ++i) {
    // The radius is the index plus one, so a slot shows which occluder it holds: 25 in slot 24
    // means the first ones were kept, in order.
    source += "occluder O" + std::to_string(i) + "\nradius " + std::to_string(i + 1) + "\ntrigger 0 0 0 0 1000\n";
  }
  testing::internal::CaptureStdout();
  ReadOccluders(source);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("the rest are ignored"), std::string::npos);
  EXPECT_EQ(manager->GetCount(), SphericalCardOccluderManager::kMaxRecords);
  EXPECT_EQ(manager->GetRecord(24).radius, 25.0f);
  // The camera stands 5 from the ring's centre because a distance equal to the inner radius, here
  // 0, does not trigger.
  PlaceCamera(CVector3(0, 5, 0));
  SphericalCardOccluderManager::SetCullingAntiFrustum(*context);
  for (int i = 0; i < SphericalCardOccluderManager::kMaxAntiFrustums; ++i) EXPECT_EQ(g_AntiFrustumTriggered[i], 1);
  // Record 24 is stored, yet its mask selects no plane.
  EXPECT_EQ(SphericalCardOccluderManager::GetCullingPlaneMask(24), 0u);
}

TEST_F(OccluderTest, TheTriggerRingMeasuresFromTheCameraEvenWithAFixedEye) {
  // Ring 10 to 20 around the origin.
  ReadOccluders("occluder A\ncentre 0 50 0\nradius 1\ntrigger 0 0 0 10 20\n"
                "occluder B\ncentre 0 50 0\nradius 1\ntrigger 0 0 0 10 20\neye 0 -1000 0\n");
  struct Case {
    float distance;
    uint8_t triggered;
  };
  // Both edges are exclusive, and the inner one has a small margin: 10.005 is still outside while
  // 10.02 is inside. The later zeros follow triggered cases, so the flags must be cleared as well
  // as set.
  const Case cases[] = {{5.0f, 0}, {10.0f, 0}, {10.005f, 0}, {10.02f, 1}, {15.0f, 1}, {19.99f, 1}, {20.0f, 0}, {25.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    PlaceCamera(CVector3(c.distance, 0, 0));
    SphericalCardOccluderManager::SetCullingAntiFrustum(*context);
    EXPECT_EQ(g_AntiFrustumTriggered[0], c.triggered);
    // B's eye is about 1000 from the ring's centre, so measuring from it would leave B untriggered
    // at every distance here.
    EXPECT_EQ(g_AntiFrustumTriggered[1], c.triggered);
  }
}

TEST_F(OccluderTest, TheAntiFrustumHidesWhatLiesBehindTheSphereSeenFromTheEye) {
  // A sphere of radius 2 at (30, 40, 0), 50 away from the camera at the origin (which
  // looks along +y); a fixed-eye copy seen from (0, 0, 50); a near-plane-only copy.
  // All are triggered: the camera is 100 from the ring's centre.
  ReadOccluders("occluder Seen\ncentre 30 40 0\nradius 2\nnear 1\nfar 100\ntrigger 0 -100 0 0 1000\n"
                "occluder FromAbove\ncentre 30 40 0\nradius 2\nnear 1\ntrigger 0 -100 0 0 1000\neye 0 0 50\n"
                "occluder NearOnly\ncentre 30 40 0\nradius 2\nnear 1\ntrigger 0 -100 0 0 1000\nnearonly\n");
  PlaceCamera(CVector3(0, 0, 0));
  SphericalCardOccluderManager::SetCullingAntiFrustum(*context);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(g_AntiFrustumTriggered[i], 1);
  // The unit vector from the camera to the sphere's centre, (30, 40, 0) / 50, and below it a unit
  // vector at right angles, so that adding side leaves the depth unchanged.
  const CVector3 direction(0.6f, 0.8f, 0.0f);
  const CVector3 side(0.8f, -0.6f, 0.0f);
  // All six planes except the far one, bit 1.
  const uint32_t sides = 0x3D;
  const CFrustum& seen = g_AntiFrustum[0];
  EXPECT_TRUE(Inside(seen, direction * 60.0f, sides));                  // straight behind
  // The near plane lies at centre distance plus radius plus near offset: 50 + 2 + 1 = 53.
  EXPECT_FALSE(Inside(seen, direction * 52.5f, sides));                 // before the near plane (53)
  EXPECT_FALSE(Inside(seen, direction * 40.0f, sides));                 // in front of the sphere
  // Lines from the eye that touch the sphere are about 2.4 from the axis at depth 60 (60 * 2 /
  // sqrt(2500 - 4)), so 10 to the side is outside and 2 is inside.
  EXPECT_FALSE(Inside(seen, direction * 60.0f + side * 10.0f, sides));  // beside the cone
  EXPECT_TRUE(Inside(seen, direction * 60.0f + side * 2.0f, sides));    // within its silhouette
  // Seen has no farplane directive, so the full mask is passed by hand to test the far plane, at
  // 50 + 2 + 100 = 152.
  EXPECT_TRUE(Inside(seen, direction * 150.0f, 0x3F));                  // before the far plane (152)
  EXPECT_FALSE(Inside(seen, direction * 153.0f, 0x3F));

  // From the fixed eye the cone runs from (0, 0, 50) through the centre.
  const CVector3 eye(0, 0, 50);
  // The vector from the eye to the centre is (30, 40, -50), of length sqrt(5000) = 50 * sqrt(2).
  // The near plane is then about 73.7 along it, and 80 lies beyond.
  const CVector3 down = (CVector3(30, 40, 0) - eye) * (1.0f / (50.0f * 1.41421356f));
  EXPECT_TRUE(Inside(g_AntiFrustum[1], eye + down * 80.0f, sides));
  // This point is hidden from the camera, but from the fixed eye it is about 7 off the axis at
  // depth 77.8, where the silhouette reaches about 2.2.
  EXPECT_FALSE(Inside(g_AntiFrustum[1], direction * 60.0f, sides));

  // Near plane only: whatever lies beyond it, however far to the side.
  const uint32_t nearOnly = SphericalCardOccluderManager::GetCullingPlaneMask(2);
  // The depth is still 60, past the near plane at 53, although 40 to the side is far outside the
  // silhouette; the point at 50 below falls short of the plane.
  EXPECT_TRUE(Inside(g_AntiFrustum[2], direction * 60.0f + side * 40.0f, nearOnly));
  EXPECT_FALSE(Inside(g_AntiFrustum[2], direction * 50.0f, nearOnly));
}

}  // namespace
