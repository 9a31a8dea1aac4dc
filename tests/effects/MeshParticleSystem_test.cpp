// Mesh particle systems: pool admission, emission counts against the system's limit
// and the cap over all systems, each particle's motion, and the life of a system.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/VOP.h"
#include "effects/CMeshParticleDef.h"
#include "effects/CPSManager.h"
#include "effects/MeshParticleSystem.h"
#include "scene/CDestructorQueue.h"

namespace {

// A definition without randomness: one particle every quarter second living 2 seconds,
// a limit of 50, an eternal system.
std::unique_ptr<CMeshParticleDef> Steady() {
  auto def = std::make_unique<CMeshParticleDef>();
  def->SetId(0xDEB815);
  def->SetPriority(1);
  def->SetParticleLimit(50);
  def->SetParticleLife(2.0f, 0.0f);
  // An emission every 0.25 seconds, one particle each.
  def->SetEmission(0.25f, 1.0f);
  // Start and end scale, each followed by its random spread. Equal ends mean no growth.
  def->SetScale(1.0f, 0.0f, 1.0f, 0.0f);
  return def;
}

class MeshParticleSystems : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CDestructorQueue::InitClass();
    MeshParticleSystem::StartPool(0);
  }
  void TearDown() override {
    MeshParticleSystem::DeInit();
    CDestructorQueue::Reset();
  }
  // Counts after each of `steps` emission steps of `seconds`.
  static std::vector<int> Counts(MeshParticleSystem& system, int steps, float seconds) {
    std::vector<int> counts;
    for (int i = 0; i < steps; ++i) {
      system.AddParticles(seconds);
      counts.push_back(system.GetParticleCount());
    }
    return counts;
  }
};

// Priority 0 gets in only with at least three slots free, priority 1 with one, and a negative
// priority never. Filling all but two slots therefore shuts out the low system while the high one
// still fits.
TEST_F(MeshParticleSystems, ThePoolKeepsThreeSlotsForHigherClasses) {
  const struct {
    int priority, freeSlots;
    bool admitted;
  } cases[] = {{0, 2, false}, {0, 3, true}, {1, 1, true}, {1, 0, false}, {-1, 10, false}};
  for (const auto& c : cases) EXPECT_EQ(MeshParticleSystem::Admits(c.priority, c.freeSlots), c.admitted) << c.priority;

  MeshParticleSystem::StartPool(3);
  // The pool asked for is 3, which is raised to the minimum.
  EXPECT_EQ(MeshParticleSystem::GetPoolCapacity(), MeshParticleSystem::kMinimumPoolCapacity);
  auto low = Steady(), high = Steady();
  low->SetPriority(0);
  for (int i = 0; i < MeshParticleSystem::kMinimumPoolCapacity - 2; ++i) ASSERT_NE(MeshParticleSystem::Create(*high), nullptr);
  EXPECT_EQ(MeshParticleSystem::Create(*low), nullptr);
  EXPECT_NE(MeshParticleSystem::Create(*high), nullptr);
  MeshParticleSystem::DeInit();
  EXPECT_EQ(MeshParticleSystem::GetLiveSystemCount(), 0);
}

TEST_F(MeshParticleSystems, ARestartFreesEverySlotAndParticle) {
  auto def = Steady();
  // The first step makes two emissions of one particle each, so three systems hold 3 * 2 = 6.
  for (int i = 0; i < 3; ++i) MeshParticleSystem::Create(*def)->AddParticles(0.25f);
  EXPECT_EQ(MeshParticleSystem::GetActiveParticleCount(), 6);
  CPSManager::Reset();
  EXPECT_EQ(MeshParticleSystem::GetLiveSystemCount(), 0);
  EXPECT_EQ(MeshParticleSystem::GetActiveParticleCount(), 0);
}

// Fractions carry over between emissions. At half a particle each, the first step's two emissions
// make 1, the second step only brings the sum to 1.5, and the third makes the second particle.
// With a limit of 3 the first step adds 2 and then the 1 that still fits; after that each emission
// adds one past the limit.
TEST_F(MeshParticleSystems, EmissionCountsAndLimits) {
  const struct {
    const char* what;
    float count;
    int limit;
    std::vector<int> counts;
  } cases[] = {
      // The first step takes two emissions: the timer starts at 0.
      {"half a particle an emission: one every second interval", 0.5f, 50, {1, 1, 2, 2, 3, 3}},
      {"a full system still adds one an emission", 2.0f, 3, {3, 4, 5, 6}},
      {"nothing to emit", 0.0f, 50, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto def = Steady();
    def->SetEmission(0.25f, c.count);
    def->SetParticleLimit(c.limit);
    MeshParticleSystem* system = MeshParticleSystem::Create(*def);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Counts(*system, static_cast<int>(c.counts.size()), 0.25f), c.counts) << c.what;
    // Frees the row's system and leaves the pool able to create the next one.
    MeshParticleSystem::DeInit();
  }
}

TEST_F(MeshParticleSystems, NoSystemEmitsPastTheCapOverAll) {
  auto def = Steady();
  def->SetEmission(0.25f, 150.0f);
  // Set high so that the cap over all systems is what stops the emission. The first step alone
  // asks for 2 * 150 = 300.
  def->SetParticleLimit(1000);
  MeshParticleSystem* first = MeshParticleSystem::Create(*def);
  MeshParticleSystem* second = MeshParticleSystem::Create(*def);
  first->AddParticles(0.25f);
  EXPECT_EQ(first->GetParticleCount(), MeshParticleSystem::kParticleCap);
  second->AddParticles(0.25f);
  EXPECT_EQ(second->GetParticleCount(), 0);
  // Once some die the other system's next emission finds room.
  first->UpdateParticles(2.5f);
  EXPECT_EQ(MeshParticleSystem::GetActiveParticleCount(), 0);
  second->AddParticles(0.25f);
  EXPECT_EQ(second->GetParticleCount(), MeshParticleSystem::kParticleCap);
}

// The direction (0, 3, 4) has length 5, so at speed 10 the velocity is (0, 6, 8). Rates spread the
// change over the 2 seconds of life: scale (3 - 1) / 2 = 1 and red (0 - 200) / 2 = -100 a second.
TEST_F(MeshParticleSystems, AParticleMovesTurnsGrowsAndFades) {
  auto def = Steady();
  def->SetStartPos(CVector3(1, 2, 3));
  def->SetStartDir(CVector3(0, 3, 4), 0.0f);
  def->SetStartSpeed(10.0f, 0.0f);
  def->SetAccel(CVector3(0, 0, -2), 0.5f);
  def->SetYaw({90.0f, 0.0f, 60.0f, 0.0f});
  def->SetScale(1.0f, 0.0f, 3.0f, 0.0f);
  def->SetStartColor({200, 100, 0, 255});
  def->SetEndColor({0, 100, 200, 55});
  MeshParticleSystem* system = MeshParticleSystem::Create(*def);
  system->AddParticles(0.25f);
  const MeshParticleSystem::Particle* p = system->GetFirstParticle();
  ASSERT_NE(p, nullptr);
  const float radians = kestrel::core::kDegreesToRadians;
  EXPECT_NEAR(p->velocity.y, 6.0f, 1e-5f);
  EXPECT_NEAR(p->yaw, 90.0f * radians, 1e-5f);
  EXPECT_NEAR(p->yawRate, 180.0f * radians, 1e-5f);  // per third of a second, three a second
  EXPECT_NEAR(p->scaleRate, 1.0f, 1e-6f);
  EXPECT_NEAR(p->colourRate[0], -100.0f, 1e-4f);
  EXPECT_NEAR(p->colourRate[3], -100.0f, 1e-4f);

  // The position moves before the velocity changes: y gains 6 * 0.5 = 3. The damping of 0.5 is
  // then applied as a plain factor, not scaled by the step's half second, and the acceleration
  // adds -2 * 0.5 = -1, so z ends at 3. Life left is a fraction of the whole life: 1 - 0.5 / 2 =
  // 0.75.
  system->UpdateParticles(0.5f);
  const struct {
    const char* what;
    float value, expected;
  } after[] = {
      {"life left", p->lifeLeft, 0.75f},
      {"y moved by the old velocity", p->position.y, 2.0f + 3.0f},
      {"z moved by the old velocity", p->position.z, 3.0f + 4.0f},
      {"velocity damped once and accelerated", p->velocity.z, 8.0f * 0.5f - 1.0f},
      {"yaw", p->yaw, 180.0f * radians},
      {"scale", p->scale, 1.5f},
      {"red", p->colour[0], 150.0f},
  };
  for (const auto& a : after) EXPECT_NEAR(a.value, a.expected, 1e-4f) << a.what;
  EXPECT_GE(system->GetBoundingRadius(), 1.0f);
}

// A second is 59.94 ticks, so after 59 the system is still active and the 60th ends its life. It
// must then outlast the longest particle life possible, 0.5 + 0.25 = 0.75 seconds, so that the
// last particles can finish before it is queued for destruction.
TEST_F(MeshParticleSystems, ALimitedSystemDiesOneLongestParticleLifeAfterItsOwn) {
  auto def = Steady();
  def->SetSystemLife(1.0f, 0.0f);
  def->SetParticleLife(0.5f, 0.25f);
  MeshParticleSystem* system = MeshParticleSystem::Create(*def);
  EXPECT_FALSE(system->IsEternal());
  const auto run = [&](int ticks) {
    for (int i = 0; i < ticks; ++i) system->BeginUpdate(1.0f);
  };
  run(59);
  EXPECT_TRUE(system->IsActive());
  run(1);
  EXPECT_TRUE(system->IsDying());
  EXPECT_FALSE(system->IsActive());
  system->Start();  // a dying system does not start again
  EXPECT_FALSE(system->IsActive());
  // 0.75 s = 44.955 ticks more.
  run(44);
  EXPECT_FALSE(CDestructorQueue::IsQueued(system));
  run(1);
  // Queued is not yet destroyed, so the system can still be asked for its particle count.
  EXPECT_TRUE(CDestructorQueue::IsQueued(system));
  EXPECT_EQ(system->GetParticleCount(), 0);

  auto eternal = Steady();
  MeshParticleSystem* stopped = MeshParticleSystem::Create(*eternal);
  // Stopped before its first update, so it never emits. Having no life of its own to run out, it
  // must also stay off the queue through 600 ticks, about 10 seconds.
  stopped->Stop();
  for (int i = 0; i < 600; ++i) stopped->BeginUpdate(1.0f);
  EXPECT_FALSE(CDestructorQueue::IsQueued(stopped));
  EXPECT_EQ(stopped->GetParticleCount(), 0);
}

}  // namespace
