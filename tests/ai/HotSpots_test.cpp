// Danger spots: their life counted down by the manager's update, the agents' choice of
// the nearest spot covering a position, the manager's capacity and its reset.

#include <gtest/gtest.h>

#include <vector>

#include "ai/agent/HotSpotController.h"
#include "core/GameTicks.h"
#include "core/VOP.h"
#include "objects/HotSpotManager.h"
#include "objects/HotSpotPoint.h"
#include "objects/ObjectSteps.h"
#include "scene/ISubject.h"

namespace {

// Danger spots are followed from registration to destruction through the single HotSpotManager
// instance. A successful Init puts a spot into the manager, Update counts its life down, and
// expiry, Reset or the spot's own Destroy takes it out again. The tests therefore do not delete
// registered spots, and they watch through weak pointers those that may vanish. Lives are given in
// seconds while Update takes frames. Because the manager is shared, each test sets it up and shuts
// it down.
class HotSpotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    manager().InitClass();
    manager().Init();
  }
  void TearDown() override { manager().Shutdown(); }
  static HotSpotManager& manager() { return *HotSpotManager::Instance(); }
  static HotSpotPoint* Spot(const CVector3& at, float radius, uint32_t type = HotSpotPoint::kGrenade,
                            float seconds = 5.0f) {
    // Init hands the spot to the manager. The returned pointer is only borrowed and dangles once
    // the spot expires or the manager is reset.
    auto* spot = new HotSpotPoint;
    EXPECT_TRUE(spot->Init(at, radius, type, seconds, nullptr, 0, false));
    return spot;
  }
};

TEST_F(HotSpotsTest, ASpotLivesUntilAnUpdateBringsItsLifeToZero) {
  HotSpotPoint* spot = Spot(CVector3(0, 0, 0), 3.0f, HotSpotPoint::kGrenade, 0.5f);
  // The raw pointer must not be read after the last update. This one empties itself when the spot
  // announces its destruction.
  WeakPtr<HotSpotPoint, SUBJECT_EVENT_DESTROYED> watch;
  watch.Set(spot);
  // 0.5 s is 29.97 frames: 29 leave it alive, the 30th ends it.
  for (int frame = 0; frame < 29; ++frame) manager().Update(1.0f);
  EXPECT_EQ(manager().GetCount(), 1);
  // About 0.97 of a frame is left here, so the next whole frame takes the life below zero.
  EXPECT_GT(spot->GetLifeTime(), 0.0f);
  manager().Update(1.0f);
  EXPECT_EQ(manager().GetCount(), 0);
  EXPECT_EQ(watch.Get(), nullptr);
}

TEST_F(HotSpotsTest, EverySpotIsUpdatedOnceAPassWhenAnEarlierOneExpires) {
  // A life of exactly one tick reaches zero in the first pass, which removes an entry while the
  // manager is still going through its spots.
  Spot(CVector3(0, 0, 0), 1.0f, HotSpotPoint::kGrenade, 1.0f * kSecondsPerTick);
  HotSpotPoint* second = Spot(CVector3(1, 0, 0), 1.0f, HotSpotPoint::kGrenade, 1.0f);
  HotSpotPoint* third = Spot(CVector3(2, 0, 0), 1.0f, HotSpotPoint::kGrenade, 2.0f);
  manager().Update(1.0f);
  ASSERT_EQ(manager().GetCount(), 2);
  // The remaining spots move down one place and keep their order.
  EXPECT_EQ(manager().GetPoint(0), second);
  EXPECT_EQ(manager().GetPoint(1), third);
  // One tick less proves a single update: a skipped spot would still have its full life, and one
  // updated twice would have lost two ticks.
  EXPECT_FLOAT_EQ(second->GetLifeTime(), 1.0f - kSecondsPerTick);
  EXPECT_FLOAT_EQ(third->GetLifeTime(), 2.0f - kSecondsPerTick);
}

TEST_F(HotSpotsTest, TheNearestCoveringSpotOfTheTypeIsChosen) {
  struct Case {
    const char* what;
    CVector3 position;
    uint32_t type;
    int expected;  // index of the spot, -1 for none
  };
  // 0 and 1 lie at the same distance from the origin; 2 is a demolition charge; 3 lies
  // 100 m from (200, 0, 0) with a huge radius; 4 is nearer to (5, 0, 0) than 1.
  std::vector<HotSpotPoint*> spots = {
      Spot(CVector3(0, 2, 0), 5.0f),
      Spot(CVector3(0, -2, 0), 5.0f),
      Spot(CVector3(-3, 0, 0), 4.0f, HotSpotPoint::kDemoCharge),
      Spot(CVector3(200, 100, 0), 1000.0f),
      Spot(CVector3(5, 1, 0), 2.0f),
  };
  // From (0, -1, 0) spot 0 is 3 m away and spot 1 only 1 m, so 1 wins. From (5, 0, 0) spots 0 and
  // 1 are about 5.39 m away, outside their radius of 5, which leaves spot 4. At (200, 0, 0) the
  // radius of 1000 would cover the position, but a distance of 100 m is already too far.
  const Case cases[] = {
      {"a tie goes to the first registered", CVector3(0, 0, 0), HotSpotPoint::kGrenade, 0},
      {"the nearer centre wins", CVector3(0, -1, 0), HotSpotPoint::kGrenade, 1},
      {"another type is not found", CVector3(-3, 0, 0), HotSpotPoint::kGrenade, 0},
      {"its own type is", CVector3(-3, 0, 0), HotSpotPoint::kDemoCharge, 2},
      {"type 0 takes any", CVector3(-3, 0.5f, 0), 0, 2},
      {"the nearest covering spot", CVector3(5, 0, 0), HotSpotPoint::kGrenade, 4},
      {"100 m away is never chosen", CVector3(200, 0, 0), HotSpotPoint::kGrenade, -1},
      {"outside every radius", CVector3(20, 20, 0), 0, -1},
  };
  HotSpotController controller;
  EXPECT_EQ(controller.GetLastComputedHotSpot(), nullptr);
  for (const Case& c : cases) {
    HotSpotPoint* expected = c.expected >= 0 ? spots[static_cast<size_t>(c.expected)] : nullptr;
    EXPECT_EQ(controller.ComputeBestHotSpot(c.position, c.type), expected) << c.what;
    // A search that finds nothing also replaces the remembered spot, so no earlier answer lingers.
    EXPECT_EQ(controller.GetLastComputedHotSpot(), expected) << c.what;
  }
}

TEST_F(HotSpotsTest, TheLastComputedSpotReadsNoneOnceTheManagerDestroysIt) {
  // 0.01 s is less than one tick, so a single update ends it.
  Spot(CVector3(0, 0, 0), 5.0f, HotSpotPoint::kGrenade, 0.01f);
  HotSpotController controller;
  ASSERT_NE(controller.ComputeBestHotSpot(CVector3(0, 0, 0), 0), nullptr);
  manager().Update(1.0f);
  EXPECT_EQ(controller.GetLastComputedHotSpot(), nullptr);
}

TEST_F(HotSpotsTest, ASpotPastTheCapacityIsRefusedAndResetDestroysEveryOne) {
  WeakPtr<HotSpotPoint, SUBJECT_EVENT_DESTROYED> first;
  for (int i = 0; i < HotSpotManager::kCapacity; ++i) {
    HotSpotPoint* spot = Spot(CVector3(static_cast<float>(i), 0, 0), 1.0f);
    if (i == 0) first.Set(spot);
  }
  EXPECT_EQ(manager().GetCount(), 128);
  // A refused spot never enters the manager, so Reset would not reach it and the caller has to
  // destroy it.
  auto* extra = new HotSpotPoint;
  EXPECT_FALSE(extra->Init(CVector3(0, 0, 0), 1.0f, HotSpotPoint::kGrenade, 5.0f, nullptr, 0, false));
  EXPECT_EQ(manager().GetCount(), 128);
  extra->Destroy();
  // A spot destroyed by someone else leaves the manager.
  first.Get()->Destroy();
  EXPECT_EQ(manager().GetCount(), 127);
  manager().Reset();
  EXPECT_EQ(manager().GetCount(), 0);
  // UnRegister of a spot that is not registered does nothing.
  HotSpotPoint loose;
  manager().UnRegister(&loose);
  EXPECT_EQ(manager().GetCount(), 0);
}

// The rig steps the AI installs, seen from the spot: a rig of the kind at the spot's
// position, given back when the spot goes.
struct RigSteps {
  // The steps are plain function pointers with no object behind them, so what they were called
  // with is kept in statics.
  static inline uint32_t madeKind = 0;
  static inline CVector3 madeAt{0.0f, 0.0f, 0.0f};
  static inline int given = 0;
  static inline int rigStandIn = 0;
  static AI::RuntimeRig::IRigInstance* Create(uint32_t kind, const CVector3& at) {
    madeKind = kind;
    madeAt = at;
    // The address serves only as a non-null token. There is no rig behind it, so nothing may be
    // called through it.
    return reinterpret_cast<AI::RuntimeRig::IRigInstance*>(&rigStandIn);
  }
  static void Destroy(AI::RuntimeRig::IRigInstance*) { ++given; }
};

TEST_F(HotSpotsTest, ASpotAskingForARigHoldsOneUntilItGoes) {
  // The step table is global, so it is saved here and put back at the end for the tests that
  // follow.
  kestrel::objects::Steps saved = kestrel::objects::g_steps;
  kestrel::objects::g_steps.createHotSpotRig = &RigSteps::Create;
  kestrel::objects::g_steps.destroyHotSpotRig = &RigSteps::Destroy;
  // Statics outlive a test, so the count starts from 0 explicitly.
  RigSteps::given = 0;
  auto* plain = new HotSpotPoint;
  ASSERT_TRUE(plain->Init(CVector3(1, 2, 3), 2.0f, HotSpotPoint::kDemoCharge, 1.0f, nullptr, 0, false));
  EXPECT_EQ(plain->GetRig(), nullptr);
  auto* spot = new HotSpotPoint;
  ASSERT_TRUE(spot->Init(CVector3(4, 5, 6), 2.0f, HotSpotPoint::kGrenade, 1.0f, nullptr, 0x1234u, true));
  EXPECT_NE(spot->GetRig(), nullptr);
  EXPECT_EQ(RigSteps::madeKind, 0x1234u);
  EXPECT_EQ(RigSteps::madeAt, CVector3(4, 5, 6));
  EXPECT_TRUE(spot->GetReactionFlag());
  // Must run before the old steps are restored, or their destroy step would be given the token.
  // Two spots go but only one held a rig, so one is given back.
  manager().Reset();
  EXPECT_EQ(RigSteps::given, 1);
  kestrel::objects::g_steps = saved;
}

}  // namespace
