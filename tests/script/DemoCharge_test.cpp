// The demolition charge driven as the player's prompt handling drives it: entering the
// volume (80), starting the action (84), holding it (85 each frame) and letting go
// (86), over the logic-trigger bench's timers and listener.

#include <gtest/gtest.h>

#include <string>

#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/ordnance/DemoCharge.h"
#include "scriptobjects/BSObject.h"
#include "tests/script/LogicTriggerFixture.h"

namespace {

using logic_trigger_test::kOthers;
using logic_trigger_test::kWatchers;
using logic_trigger_test::LogicTriggerTest;

class DemoChargeTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    DemoCharge::InitClass();
  }
  void TearDown() override {
    DemoCharge::sm_activelyCharging = false;
    LogicTriggerTest::TearDown();
  }
  // A charge enabled from the start, telling the watchers when planted and the others
  // when exploded; its other fields follow.
  DemoCharge* PlaceCharge(const std::string& fields) {
    Place({"Charge DemoCharge 0x3543808E=int:1 0x27873DEA=list:" + std::to_string(kWatchers) +
           " 0xD9A51AB4=list:" + std::to_string(kOthers) + " " + fields});
    return DemoCharge::Of(Object(0));
  }
  // The action held for `frames` frames, the prompt's update each frame.
  static void Hold(int frames) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      Fire(0, 85);
    }
  }
};

TEST_F(DemoChargeTest, AThreeSecondHoldPlantsATimedChargeThatBlowsAfterItsFuse) {
  DemoCharge* charge = PlaceCharge("0x906E7097=int:1 0x77D103F9=int:10");
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(State(0), "Enabled");
  EXPECT_TRUE(charge->IsGhostDrawn());
  Fire(0, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(State(0), "Ready");
  Fire(0, ScriptEvent::kPromptUsed);
  EXPECT_EQ(State(0), "Charging");
  EXPECT_FLOAT_EQ(charge->GetTimer().GetTimeLeft(), DemoCharge::kHoldTicks);
  Hold(90);
  EXPECT_NEAR(charge->GetChargeProgress(), 1.0f - (89.82f / 59.94f) / 3.0f, 1e-4f);
  EXPECT_TRUE(DemoCharge::sm_activelyCharging);
  // Let go at 2.9 seconds: nothing is planted and the hold starts again from nothing.
  Hold(83);
  Fire(0, 86);
  EXPECT_EQ(State(0), "Ready");
  EXPECT_FLOAT_EQ(charge->GetChargeProgress(), 0.0f);
  EXPECT_FALSE(DemoCharge::sm_activelyCharging);
  EXPECT_EQ(listener_.Count(DemoCharge::kPlantedMessage), 0u);
  Fire(0, ScriptEvent::kPromptUsed);
  Hold(180);
  EXPECT_EQ(State(0), "Charged");
  EXPECT_EQ(listener_.Count(DemoCharge::kPlantedMessage), 1u);
  EXPECT_TRUE(charge->IsPlacedDrawn());
  EXPECT_FALSE(charge->IsGhostDrawn());
  EXPECT_NEAR(charge->GetTimer().GetTimeLeft(), 10.0f * 59.94f, 1.0f);
  Frames(598);
  EXPECT_EQ(listener_.Count(DemoCharge::kExplodedMessage), 0u);
  Frames(2);
  EXPECT_EQ(State(0), "Deaf");
  EXPECT_EQ(listener_.Count(DemoCharge::kExplodedMessage), 1u);
  EXPECT_FALSE(charge->IsPlacedDrawn());
}

TEST_F(DemoChargeTest, AnUntimedChargeWaitsPlantedForTheActivateMessage) {
  DemoCharge* charge = PlaceCharge("");
  Fire(0, ScriptEvent::kPlayerEnter);
  Fire(0, ScriptEvent::kPromptUsed);
  EXPECT_EQ(State(0), "Sleeping");
  EXPECT_EQ(listener_.Count(DemoCharge::kPlantedMessage), 1u);
  Frames(1000);
  EXPECT_EQ(State(0), "Sleeping");
  EXPECT_TRUE(charge->IsPlacedDrawn());
  Fire(0, ScriptMessage::kActivate);
  EXPECT_EQ(State(0), "Deaf");
  EXPECT_EQ(listener_.Count(DemoCharge::kExplodedMessage), 1u);
}

// Leaving the volume, losing the prompt or dying stops the hold; "Disable" while
// charging hides both models.
TEST_F(DemoChargeTest, TheHoldEndsOnEveryWayOut) {
  struct Case {
    uint32_t event;
    const char* state;
  } cases[] = {{ScriptEvent::kPlayerLeave, "Enabled"}, {87, "Ready"}, {89, "Ready"}, {ScriptMessage::kDisable, "Disabled"}};
  for (const Case& c : cases) {
    DemoCharge* charge = PlaceCharge("0x906E7097=int:1 0x77D103F9=int:5");
    Fire(0, ScriptEvent::kPlayerEnter);
    Fire(0, ScriptEvent::kPromptUsed);
    Hold(60);
    Fire(0, c.event);
    EXPECT_EQ(State(0), c.state) << c.event;
    EXPECT_FLOAT_EQ(charge->GetChargeProgress(), 0.0f) << c.event;
    Hold(200);
    EXPECT_EQ(listener_.Count(DemoCharge::kPlantedMessage), 0u) << c.event;
    if (c.event == ScriptMessage::kDisable) {
      EXPECT_FALSE(charge->IsGhostDrawn() || charge->IsPlacedDrawn());
    }
  }
}

TEST_F(DemoChargeTest, ARestoredPlantedChargeStartsAFreshFuse) {
  DemoCharge* charge = PlaceCharge("0x906E7097=int:1 0x77D103F9=int:10");
  Fire(0, ScriptEvent::kPlayerEnter);
  Fire(0, ScriptEvent::kPromptUsed);
  Hold(180);
  ASSERT_EQ(State(0), "Charged");
  Frames(300);
  Checkpoints().StoreCheckpoint();
  Frames(100);
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Charged");
  EXPECT_NEAR(charge->GetTimer().GetTimeLeft(), 10.0f * 59.94f, 1e-3f);
  EXPECT_TRUE(charge->IsPlacedDrawn());
  Frames(600);
  EXPECT_EQ(State(0), "Deaf");
}

}  // namespace

namespace {

// A player whose shooting the charge blocks while he holds the action.
class Shooter : public SceneNode, public IAvatarContext {
 public:
  explicit Shooter(BSObject* script) : m_script(script) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  BSObject* GetScriptObject() const override { return m_script; }
  bool IsEnabled(uint32_t flags) const override { return (m_flags & flags) != 0; }
  void Enable(uint32_t flags) override { m_flags |= flags; }
  void Disable(uint32_t flags) override { m_flags &= ~flags; }

 private:
  BSObject* m_script;
  uint32_t m_flags = 0;
};

class DemoChargeShooterTest : public DemoChargeTest {
 protected:
  void SetUp() override {
    DemoChargeTest::SetUp();
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&shooter_));
  }
  void TearDown() override {
    CScene::g_scene.Reset();
    DemoChargeTest::TearDown();
  }
  static void FireFrom(uint32_t event, BSObject* sender) {
    BSObjectTriggerEvent(Object(0), static_cast<int>(event), nullptr, sender);
  }
  BSObject shooterScript_{nullptr, 0};
  BSObject strangerScript_{nullptr, 0};
  Shooter shooter_{&shooterScript_};
};

}  // namespace

// However the hold ends, and whoever sends the event that ends it, the player who
// started it may shoot again.
TEST_F(DemoChargeShooterTest, TheHoldingPlayerMayShootAgainWhateverEndsTheHold) {
  for (uint32_t endEvent : {86u, 87u, ScriptEvent::kPlayerLeave}) {
    PlaceCharge("0x906E7097=int:1");
    FireFrom(ScriptEvent::kPlayerEnter, &shooterScript_);
    FireFrom(ScriptEvent::kPromptUsed, &shooterScript_);
    Hold(30);
    ASSERT_TRUE(shooter_.IsEnabled(IAvatarContext::kShootingBlockedFlag)) << endEvent;
    FireFrom(endEvent, &strangerScript_);
    EXPECT_FALSE(shooter_.IsEnabled(IAvatarContext::kShootingBlockedFlag)) << endEvent;
    shooter_.Disable(IAvatarContext::kShootingBlockedFlag);
  }
}
