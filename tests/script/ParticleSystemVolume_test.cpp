// Particle system volumes: the points each shape gives, the emission schedule against
// the count limit, switching on and off, and actors outliving their volume.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "objects/MeshActorManager.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "script/presentation/ParticleSystemVolume.h"
#include "script/presentation/PresentationTriggerClasses.h"
#include "tests/script/LogicTriggerFixture.h"
#include "world/WorldSteps.h"

namespace particle_system_volume_test {
namespace {

using logic_trigger_test::LogicTriggerTest;

// Gives the listed values in turn.
struct Values {
  std::vector<float> values;
  size_t next = 0;
  float operator()() { return values[next++ % values.size()]; }
};

TEST(ParticleSystemVolumePoints, EachShapeDrawsItsAxesInItsOrder) {
  using V = ParticleSystemVolume;
  const struct {
    const char* what;
    uint32_t shape;
    float a, b, c, radius, base, height;
    std::vector<float> draws;
    CVector3 expected;
  } cases[] = {
      {"box: up, then front, then right", V::kBox, 4, 2, 1, 0, 0, 0, {0.75f, 0.25f, 1.0f}, {4, -1, 0.5f}},
      {"box of negative sizes", V::kBox, -4, -2, -1, 0, 0, 0, {0.75f, 0.25f, 1.0f}, {4, -1, 0.5f}},
      // first = 2 x 0.5 = 1 (right); second = sqrt(3) x 0 (up); third = sqrt(3) x 1 (front)
      {"sphere: right, up, front", V::kSphere, 0, 0, 0, 2, 0, 0, {0.75f, 0.5f, 1.0f}, {1, std::sqrt(3.0f), 0}},
      // front = 1 + 2 x 0.5; right = 5 x 0.6 = 3; up = 4 x -1
      {"cylinder: along the front axis", V::kCylinder, 0, 0, 0, 5, 1, 2, {0.5f, 0.8f, 0.0f}, {3, 2, -4}},
      {"an unknown shape: the placed point", 7, 1, 1, 1, 1, 1, 1, {0.9f}, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    Values draw{c.draws};
    const CVector3 p = V::PointIn(c.shape, c.a, c.b, c.c, c.radius, c.base, c.height, draw);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.what;
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.what;
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.what;
  }
  // Drawn points stay inside: the sphere's radius, the cylinder's radius and span.
  for (int i = 0; i < 500; ++i) {
    const CVector3 s = V::PointIn(V::kSphere, 0, 0, 0, 3, 0, 0, &V::rand_float);
    EXPECT_LE(s.Length(), 3.0f + 1e-4f);
    const CVector3 c = V::PointIn(V::kCylinder, 0, 0, 0, -2, 1, 4, &V::rand_float);
    EXPECT_LE(c.x * c.x + c.z * c.z, 4.0f + 1e-4f);
    EXPECT_GE(c.y, 1.0f);
    EXPECT_LE(c.y, 5.0f);
  }
}

class ParticleSystemVolumeTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    savedWorldSteps_ = kestrel::world::g_steps;
    InitPresentationTriggerClasses();
    CDestructorQueue::InitClass();
    CScene::g_scene.Reset();
    MeshActor::Manager::InitClass();
    MathFunSRandom(5);
  }
  void TearDown() override {
    PlacedTriggers::Shutdown();
    MeshActor::Manager::Shutdown();
    CDestructorQueue::Reset();
    LogicTriggerTest::TearDown();
    CScene::g_scene.Reset();
    kestrel::world::g_steps = savedWorldSteps_;
  }
  // A box volume whose actors play a gag no level holds (they stay until removed),
  // every `seconds`, at most `most` at once.
  ParticleSystemVolume* PlaceVolume(bool startActive, float seconds, int most) {
    Place({"Dust ParticleSystemVolume StartActive=int:" + std::string(startActive ? "1" : "0") +
           " 0x5C038E93=float:" + std::to_string(seconds) + " 0x0DFA35CE=float:" + std::to_string(seconds) +
           " 0xA2278F58=int:" + std::to_string(most) +
           " 0xF0728DF0=text:NoGag 0x055E59C6=int:2 0xD184E98F=float:3 0xA683D919=float:3 0x3F8A88A3=float:1"});
    return ParticleSystemVolume::Of(Object(0));
  }
  static void RemoveAllActors() {
    MeshActor::Manager::Shutdown();
  }

  kestrel::world::Steps savedWorldSteps_;
};

TEST_F(ParticleSystemVolumeTest, AnInactiveVolumeWaitsThenEmitsOnItsFirstActiveStep) {
  ParticleSystemVolume* volume = PlaceVolume(false, 1.0f, 3);
  ASSERT_NE(volume, nullptr);
  EXPECT_STREQ(volume->GetStateName(), "INACTIVE");
  volume->BeginUpdate(100.0f);
  EXPECT_EQ(volume->GetClock(), 0.0f);
  EXPECT_EQ(volume->GetActorCount(), 0u);
  Fire(0, ScriptEvent::kArm);
  EXPECT_STREQ(volume->GetStateName(), "ACTIVE");
  volume->BeginUpdate(1.0f);
  EXPECT_EQ(volume->GetActorCount(), 1u);
  EXPECT_NEAR(volume->GetInterval(), kTicksPerSecond, 1e-3f);
  // Switching off keeps the schedule; switching off again or on twice changes nothing.
  Message(ScriptMessage::kDeactivate, 0);
  Message(ScriptMessage::kDeactivate, 0);
  volume->BeginUpdate(500.0f);
  EXPECT_EQ(volume->GetClock(), 1.0f);
  Message(ScriptMessage::kActivate, 0);
  Fire(0, ScriptEvent::kArm);
  volume->BeginUpdate(58.0f);
  EXPECT_EQ(volume->GetActorCount(), 1u);
  volume->BeginUpdate(1.0f);
  EXPECT_EQ(volume->GetActorCount(), 2u);
}

TEST_F(ParticleSystemVolumeTest, TheCountLimitSkipsEmissionsThatAreNotMadeUp) {
  ParticleSystemVolume* volume = PlaceVolume(true, 1.0f, 2);
  ASSERT_NE(volume, nullptr);
  // One long step holds five emission times; two actors is the most.
  volume->BeginUpdate(5.0f * kTicksPerSecond - 1.0f);
  EXPECT_EQ(volume->GetActorCount(), 2u);
  RemoveAllActors();
  EXPECT_EQ(volume->GetActorCount(), 0u);
  // Nothing until the next emission time.
  volume->BeginUpdate(0.5f);
  EXPECT_EQ(volume->GetActorCount(), 0u);
  volume->BeginUpdate(1.0f);
  EXPECT_EQ(volume->GetActorCount(), 1u);
}

TEST_F(ParticleSystemVolumeTest, ZeroIntervalsEmitOnceAStep) {
  ParticleSystemVolume* volume = PlaceVolume(true, 0.0f, 10);
  ASSERT_NE(volume, nullptr);
  for (uint32_t step = 1; step <= 3; ++step) {
    volume->BeginUpdate(1.0f);
    EXPECT_EQ(volume->GetActorCount(), step);
  }
}

TEST_F(ParticleSystemVolumeTest, ActorsOutliveTheirVolume) {
  ParticleSystemVolume* volume = PlaceVolume(true, 1.0f, 3);
  ASSERT_NE(volume, nullptr);
  volume->BeginUpdate(2.0f * kTicksPerSecond + 1.0f);
  ASSERT_EQ(volume->GetActorCount(), 3u);
  const int before = MeshActor::Manager::GetPool()->GetUsed();
  PlacedTriggers::Shutdown();
  EXPECT_EQ(MeshActor::Manager::GetPool()->GetUsed(), before);
}

}  // namespace
}  // namespace particle_system_volume_test
