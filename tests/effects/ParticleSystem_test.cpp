// Procedural particle systems: the float-bit generator, pool admission by priority,
// the clocks and states of a system's life, what a system does when its parent goes,
// and the particles regenerated for a view (deterministic, culled ones as zero
// vertices, texture frames, zoomed fades).

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <vector>

#include "core/GameTicks.h"
#include "core/VOP.h"
#include "effects/CPSManager.h"
#include "effects/CParticleSystem.h"
#include "effects/CProcParticleDef.h"
#include "effects/ParticleRandom.h"
#include "scene/CDestructorQueue.h"

namespace {

// The state is the bit pattern of a float from 1 up to 2, and the value drawn is that float minus
// 1. From 0x3F803039 the low 23 bits are 12345, and 12345 / 8388608 = 0.0014716.
TEST(ParticleRandom, StepsFromOneGiveTheKnownStatesAndValues) {
  const struct {
    uint32_t state;
    float value;
  } expected[] = {{0x3F803039u, 0.0014716387f}, {0x3FDC167Eu, 0.7194364f}, {0x3F8427DFu, 0.0324668f}};
  uint32_t state = std::bit_cast<uint32_t>(1.0f);
  // The state carries over from row to row, so the rows must stay in sequence.
  for (const auto& e : expected) {
    const float value = ParticleRandom::Draw(state);
    EXPECT_EQ(state, e.state);
    EXPECT_NEAR(value, e.value, 1e-7f);
  }
}

// Records what a system gives out, event by event.
class RecordingSink : public IParticleVertexSink {
 public:
  // Opens a new list for the vertices that follow and keeps the promised count apart from it, so
  // that a test can compare the promise with what was written.
  void BeginEvent(int vertexCount) override {
    announced.push_back(vertexCount);
    events.emplace_back();
  }
  // Needs an event to have been opened first, as it appends to the last list.
  void Write(const ParticleVertex& vertex) override { events.back().push_back(vertex); }
  std::vector<int> announced;
  std::vector<std::vector<ParticleVertex>> events;
};

// The form a culled particle takes: position, colour and texture coordinates are all zero, not
// merely the alpha.
bool IsZero(const ParticleVertex& v) { return v.x == 0 && v.y == 0 && v.z == 0 && v.colour == 0 && v.s == 0 && v.t == 0; }

// A definition of a steady stream: 3 particles every 4 ticks living 1 second, opaque
// white, quads of 1 x 1, seeded.
std::unique_ptr<CProcParticleDef> Stream() {
  auto def = std::unique_ptr<CProcParticleDef>(new CProcParticleDef);
  def->SetId(0x5EED);
  // A fixed seed is what lets two systems made from this definition be compared vertex by vertex.
  def->SetRandomSeed(7);
  def->SetEmitDelay(2);
  // A rate of 5 comes out as 3 particles an event, which is why the tests below expect 3 x 4 = 12
  // vertices.
  def->SetEmitRate(5);
  def->SetPartLifetime(1.75f, 1.0f);
  // 128 is full alpha here: together with white it gives the vertex colour 0xFFFFFFFF.
  def->SetAlpha(128, 128, 128);
  def->SetColorStart({255, 255, 255});
  def->SetColorEnd({255, 255, 255});
  def->SetSizeMin(1, 1);
  def->SetVelMax(CVector3(0, 1, 2));
  return def;
}

class ParticleSystems : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CDestructorQueue::InitClass();
  }
  // The queue is emptied before the pool, so it holds no pointers to systems that the reset takes
  // away.
  void TearDown() override {
    CDestructorQueue::Reset();
    CPSManager::Reset();
  }
  // Runs the system's frame updates for `ticks` frames of one tick.
  static void Run(CParticleSystem& system, int ticks) {
    // One pass is one frame: the manager first, then the system's two update halves in order.
    for (int i = 0; i < ticks; ++i) {
      CPSManager::Update(1.0f);
      system.BeginUpdate(1.0f);
      system.PostUpdate(1.0f);
    }
  }
};

TEST_F(ParticleSystems, IncrementSeedStepsTwelveOrSixDrawsAParticle) {
  for (const bool stateBased : {false, true}) {
    auto def = Stream();
    def->SetStateBased(stateBased);
    CParticleSystem* system = CParticleSystem::Create(*def);
    ASSERT_NE(system, nullptr);
    uint32_t expected = std::bit_cast<uint32_t>(1.0f);
    // The expected state is stepped one draw at a time: 3 particles take 36 draws, or 18 when
    // state-based.
    for (int i = 0; i < 3 * (stateBased ? 6 : 12); ++i) expected = ParticleRandom::Next(expected);
    EXPECT_EQ(system->IncrementSeed(std::bit_cast<uint32_t>(1.0f), 3), expected) << stateBased;
    // Clears the pool before the definition goes out of scope at the end of the pass, so no system
    // outlasts it.
    CPSManager::Reset();
  }
}

// Class 0 may take the last slot, whereas class 1 must leave ten free: it is refused at 10 and
// admitted at 11. A negative class is refused even with 350 free.
TEST_F(ParticleSystems, ThePoolAdmitsByPriorityClass) {
  const struct {
    int priority, freeSlots;
    bool admitted;
  } cases[] = {{1, 10, false}, {1, 11, true}, {0, 1, true}, {0, 0, false}, {-1, 350, false}, {5, 350, true}};
  for (const auto& c : cases) EXPECT_EQ(CParticleSystem::Admits(c.priority, c.freeSlots), c.admitted) << c.priority;

  auto low = Stream(), high = Stream();
  high->SetPriority(1);
  while (CParticleSystem::GetLiveCount() < CParticleSystem::kPoolCapacity - 10) ASSERT_NE(CParticleSystem::Create(*low), nullptr);
  // Exactly ten slots are left, so class 1 is turned away while class 0 still gets in.
  EXPECT_EQ(CParticleSystem::Create(*high), nullptr);
  EXPECT_NE(CParticleSystem::Create(*low), nullptr);
  CPSManager::Reset();
  EXPECT_EQ(CParticleSystem::GetLiveCount(), 0);
}

// The limit itself counts as moving. The closing zero is set on the same system, so it also shows
// that the flag is cleared again.
TEST_F(ParticleSystems, StartVelocityMovesTheSystemFromOneThousandth) {
  auto def = Stream();
  CParticleSystem system(*def);
  for (const auto& [x, moving] : {std::pair{0.0005f, false}, std::pair{0.001f, true}, std::pair{0.0f, false}}) {
    system.SetSystemInitialVelocity(CVector3(x, 0, 0));
    EXPECT_EQ(system.IsMoving(), moving) << x;
  }
}

TEST_F(ParticleSystems, ALimitedSystemStopsThenDiesAfterItsLastParticles) {
  auto def = Stream();
  def->SetSysLifetime(1.0f);
  CParticleSystem* system = CParticleSystem::Create(*def);
  EXPECT_FALSE(system->IsEternal());
  // A second is slightly under 60 ticks, so the system is still active after 59 and past its
  // lifetime after 60.
  Run(*system, 59);
  EXPECT_TRUE(system->IsActive());
  Run(*system, 1);
  EXPECT_TRUE(system->IsDying());
  // Dying began at 60 ticks; the particles live 1.75 s = 104.9 ticks more.
  Run(*system, 104);
  EXPECT_FALSE(CDestructorQueue::IsQueued(system));
  // 104 ticks fall just short of the particles' 104.9; two more pass it.
  Run(*system, 2);
  EXPECT_TRUE(CDestructorQueue::IsQueued(system));

  auto eternal = Stream();
  CParticleSystem forever(*eternal);
  EXPECT_TRUE(forever.IsEternal());
  Run(forever, 1000);
  EXPECT_TRUE(forever.IsActive());
}

TEST_F(ParticleSystems, PreRollAndFreezingSetTheAge) {
  auto def = Stream();
  def->SetPreRoll(true);
  CParticleSystem rolled(*def);
  // Pre-roll starts the clock one particle lifetime in, before any update has run.
  EXPECT_FLOAT_EQ(rolled.GetAge(), 1.75f * kTicksPerSecond);
  CParticleSystem frozen(*def);
  frozen.SetFrozen(true);
  Run(frozen, 10);
  // Freezing sets the age to a quarter of a second, about 15 ticks. It replaces the pre-rolled
  // age, and the ten frames run afterwards add nothing.
  EXPECT_FLOAT_EQ(frozen.GetAge(), 0.25f * kTicksPerSecond);
}

TEST_F(ParticleSystems, AParentGoingMarksDeactivatesOrLeavesTheSystem) {
  struct Parent : SceneNode {};
  const struct {
    CParticleSystem::ParentDestructionReaction reaction;
    bool queued, active;
  } cases[] = {{CParticleSystem::kDieWithParent, true, false},
               {CParticleSystem::kDeActivateWithParent, false, false},
               {CParticleSystem::kDetachFromParent, false, true}};
  auto def = Stream();
  for (const auto& c : cases) {
    Parent parent;
    CParticleSystem* system = CParticleSystem::Create(*def);
    system->SetParentDestructionReaction(c.reaction);
    system->Observe(&parent);
    // The event is delivered by hand, so the parent itself is still alive while the reaction is
    // checked.
    system->HandleEvent(&parent, SUBJECT_EVENT_MARKED_FOR_DESTRUCTION);
    EXPECT_EQ(CDestructorQueue::IsQueued(system), c.queued) << int(c.reaction);
    EXPECT_EQ(system->IsActive(), c.active) << int(c.reaction);
    // Whatever the reaction, the link must be dropped, since the parent is destroyed at the end of
    // this pass.
    EXPECT_EQ(system->GetObservedSubject(), nullptr);
    CDestructorQueue::Reset();
    CPSManager::Reset();
  }
}

TEST_F(ParticleSystems, TheSameSeedGivesTheSameParticlesInEventsOfFourVerticesEach) {
  auto def = Stream();
  CParticleSystem first(*def), second(*def);
  Run(first, 30);
  Run(second, 30);
  RecordingSink a, b;
  first.Generate(ParticleView{}, a);
  second.Generate(ParticleView{}, b);
  // Without this, a system that gave out no events would pass the loop unchecked.
  ASSERT_FALSE(a.events.empty());
  for (size_t e = 0; e < a.events.size(); ++e) {
    EXPECT_EQ(a.announced[e], 12);
    ASSERT_EQ(a.events[e].size(), 12u);
    for (size_t v = 0; v < 12; ++v) {
      EXPECT_EQ(a.events[e][v].x, b.events[e][v].x);
      EXPECT_EQ(a.events[e][v].z, b.events[e][v].z);
      EXPECT_EQ(a.events[e][v].colour, 0xFFFFFFFFu);
    }
  }
}

// A culled particle still fills its four vertices, so each event keeps its announced size. The
// system stands at height 0, under the band that starts at 50, and 5 units along y, beyond the far
// limit of 0.2.
TEST_F(ParticleSystems, CulledParticlesSendZeroVertices) {
  const struct {
    const char* what;
    void (*change)(CProcParticleDef&);
  } cases[] = {
      {"transparent", [](CProcParticleDef& d) { d.SetAlpha(0, 0, 0); }},
      {"below the low height", [](CProcParticleDef& d) { d.SetHeightClipFade(50, 60, 200, 100); }},
      {"past the far distance", [](CProcParticleDef& d) { d.SetClipFade(0, 0, 0.2f, 0.1f); }},
  };
  for (const auto& c : cases) {
    auto def = Stream();
    c.change(*def);
    CParticleSystem system(*def);
    system.SetTMLocalToWorld([] {
      CMatrix m(true);
      m.SetPos(CVector3(0, 5, 0));
      return m;
    }());
    Run(system, 20);
    RecordingSink sink;
    system.Generate(ParticleView{}, sink);
    ASSERT_FALSE(sink.events.empty()) << c.what;
    for (const auto& event : sink.events) {
      ASSERT_EQ(event.size(), 12u) << c.what;
      for (const ParticleVertex& v : event) EXPECT_TRUE(IsZero(v)) << c.what;
    }
  }
}

TEST_F(ParticleSystems, ADefinitionOfExtremeTimesAndCountsStillDrawsAndEnds) {
  // Definitions made in code reach the system without the reader's ranges: the system
  // bounds each time and count itself (an emission delay of 0x7FFFFFFF once doubled
  // to -2 and held the draw loop for ever).
  const struct {
    const char* what;
    void (*change)(CProcParticleDef&);
    // Particles expected in each event. The extreme rate is held to 32766, which is halved to
    // 16383 and so gives 65532 vertices.
    int perEvent;
  } cases[] = {
      {"emission delay 0x7FFFFFFF", [](CProcParticleDef& d) { d.SetEmitDelay(0x7FFFFFFF); }, 3},
      {"emission rate 0x7FFFFFFF", [](CProcParticleDef& d) { d.SetEmitRate(0x7FFFFFFF); }, 16383},
      {"trail length 0x7FFFFFFF", [](CProcParticleDef& d) { d.SetTrailLength(0x7FFFFFFF); }, 3},
      {"state-based lifetime 1e30", [](CProcParticleDef& d) { d.SetPartLifetime(1e30f, 1); d.SetStateBased(true); }, 3},
  };
  for (const auto& c : cases) {
    auto def = Stream();
    c.change(*def);
    CParticleSystem system(*def);
    Run(system, 30);
    RecordingSink sink;
    // Returning at all is part of the check, as an unbounded time or count would keep this loop
    // going.
    system.Generate(ParticleView{}, sink);
    ASSERT_FALSE(sink.events.empty()) << c.what;
    for (const auto& event : sink.events) ASSERT_EQ(event.size(), size_t{4} * c.perEvent) << c.what;
  }
}

TEST_F(ParticleSystems, AStoppingAnimationHoldsItsLastFrame) {
  auto def = Stream();
  def->SetIndexUVType(4);
  def->SetHorizCount(4);
  def->SetVertCount(4);
  def->SetUVAnimRate(1.0f);
  // Long enough for the first event to be still alive after 40 ticks.
  def->SetPartLifetime(10.0f, 1.0f);
  CParticleSystem system(*def);
  Run(system, 40);
  RecordingSink sink;
  system.Generate(ParticleView{}, sink);
  // The oldest event is 40 ticks old: past frame 15, it shows frame 15 (bottom right).
  const ParticleVertex& topLeft = sink.events.front().front();
  // Frame 15 of a 4 x 4 sheet is column 3, row 3. The full image spans 128, so a frame is 32 wide
  // and this corner lies at 3 x 32 = 96.
  EXPECT_EQ(topLeft.s, 96);
  EXPECT_EQ(topLeft.t, 96);
  const ParticleVertex& bottomRight = sink.events.front()[2];
  EXPECT_EQ(bottomRight.s, 128);
  EXPECT_EQ(bottomRight.t, 128);
}

TEST_F(ParticleSystems, AZoomedViewDoublesTheFarFade) {
  auto def = Stream();
  // Keeps the particles where they are emitted, so their distance stays at 30.
  def->SetVelMax(CVector3(0, 0, 0));
  def->SetClipFade(0, 0, 20, 10);
  CParticleSystem system(*def);
  CMatrix at(true);
  at.SetPos(CVector3(0, 30, 0));
  system.SetTMLocalToWorld(at);
  Run(system, 10);
  // At 70 degrees the fade runs from 10 to 20, so a particle at 30 is gone. At 35 degrees it runs
  // from 20 to 40, and (40 - 30) / 20 leaves half the alpha.
  const struct {
    float degrees;
    bool drawn;
  } cases[] = {{70.0f, false}, {35.0f, true}};
  for (const auto& c : cases) {
    ParticleView view;
    view.fieldOfView = c.degrees * 3.14159265f / 180.0f;
    RecordingSink sink;
    system.Generate(view, sink);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(!IsZero(sink.events.front().front()), c.drawn) << c.degrees;
    if (c.drawn) {
      // The lowest byte of the colour is the alpha; the tolerance of 1 covers the rounding of
      // 127.5.
      EXPECT_NEAR(sink.events.front().front().colour & 0xFF, 128u, 1u) << "half of 255";
    }
  }
}

}  // namespace
