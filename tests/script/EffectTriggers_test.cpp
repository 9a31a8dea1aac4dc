// The bloom, flash, blur and ambience triggers as a level places them: who they act
// for, their one-shot and enable tables, the values they pass on (clamped where the
// effect clamps) and what a checkpoint restart keeps.

#include <gtest/gtest.h>

#include "audio/AmbientTrack.h"
#include "effects/CBloomFilter.h"
#include "effects/CFader.h"
#include "effects/MotionBlur.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/presentation/EffectTriggers.h"
#include "script/presentation/PresentationTriggerClasses.h"
#include "tests/script/LogicTriggerFixture.h"

namespace effect_triggers_test {
namespace {

using logic_trigger_test::LogicTriggerTest;

// Places effect triggers from text definitions, sends them events and reads what reached the bloom
// filter, the fader, the frame blur and the ambient track. Avatar stands for a player: an event
// carries its SceneNode address, and AsKind leads from there to the player index that bloom needs.
// The effects are global, so SetUp resets bloom, ambience and blur, while flashes are counted as
// differences. The tests run their steps in order on the same triggers, and each step relies on
// the state the previous one left.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  explicit Avatar(int player) : m_player(player) {}
  void* AsKind(const SceneNodeKind& kind) override {
    // The kind is told by its address. The cast matters because the result is a bare pointer and
    // IAvatarContext is a second base, which may lie at another address than SceneNode.
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  int GetPlayerIndex() const override { return m_player; }

 private:
  int m_player;
};

class EffectTriggers : public LogicTriggerTest {
 protected:
  static Avatar& Player(int index) {
    static Avatar players[2] = {Avatar(0), Avatar(1)};  // the scene keeps its avatar slots past a reset
    return players[index];
  }
  void SetUp() override {
    LogicTriggerTest::SetUp();
    InitPresentationTriggerClasses();
    // The scene outlives a test, so it is emptied before the two avatars are added. Likewise the
    // bloom filter must exist before its settings can be reset to a bloom of 0.
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&Player(0)));
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&Player(1)));
    CBloomFilter::Init();
    CBloomFilter::GetSingleton()->ResetSettings();
    AmbientTrack_Reset();
    MotionBlur::StopFrameBlur();
  }
  void TearDown() override {
    CBloomFilter::Shutdown();
    AmbientTrack_Reset();
    MotionBlur::StopFrameBlur();
    CScene::g_scene.Reset();
    LogicTriggerTest::TearDown();
  }
  // The event (the entry, or a message) carrying the player's avatar, as a player's
  // entry and the messages relayed from it carry it.
  static void Enter(int index, int player, uint32_t event = ScriptEvent::kPlayerEnter) {
    // The cast picks the SceneNode base of Avatar, the address under which the scene's avatars are
    // recognised from an event.
    BSObjectTriggerEvent(Object(index), static_cast<int>(event), static_cast<SceneNode*>(&Player(player)), nullptr);
  }
  static float Bloom(int player) { return CBloomFilter::GetSingleton()->GetTop(player).intensity; }
};

TEST_F(EffectTriggers, BloomSetsTheEnteringPlayersBloomOnlyAndOneShotGoesDeaf) {
  // Out-of-range values are used on purpose: an intensity of 300 arrives as 255, Level 9 as 3 and,
  // in the second trigger, -5 as 0.
  Place({"Again BloomTrigger 0x070C521F=int:300 Level=int:9 0x90786E43=int:200 0x43C1EA72=int:30 "
         "0xC9ECCA44=int:1 0x4828FA0B=int:40 0x15159DE5=int:3 0x7D1F20D8=float:1.5",
         "Once BloomTrigger OneShot=int:1 0x070C521F=int:-5", "Off BloomTrigger 0x070C521F=int:77"});
  // Sent without an avatar: disabling needs no player, while setting the bloom does.
  Fire(2, ScriptMessage::kDisable);
  Enter(0, 1);
  const CBloomFilter& bloom = *CBloomFilter::GetSingleton();
  EXPECT_EQ(Bloom(1), 255.0f);  // the filter clamps 300
  EXPECT_EQ(bloom.GetTop(1).level, 3);
  EXPECT_EQ(bloom.GetTop(1).colour.r, 200.0f);
  EXPECT_EQ(Bloom(0), 0.0f);  // the other player's bloom stays
  EXPECT_TRUE(bloom.GetCurrent(0).clampEnable);  // the clamp values are shared
  EXPECT_EQ(bloom.GetCurrent(0).clamp[0], 40.0f);
  EXPECT_EQ(bloom.GetCurrent(0).clampScale, 3);
  EXPECT_EQ(bloom.GetCurrent(0).scaleModifier, 1.5f);

  struct Step {
    int trigger;
    int player;
    uint32_t event;
    float bloom;  // the player's afterwards
    const char* state;
  } const steps[] = {
      {1, 0, ScriptEvent::kPlayerEnter, 0.0f, "Deaf"},  // -5 clamps to 0 ...
      {2, 0, ScriptEvent::kPlayerEnter, 0.0f, "Disabled"},
      {2, 0, ScriptMessage::kEnable, 0.0f, "Enabled"},
      {2, 0, ScriptMessage::kActivate, 77.0f, "Enabled"},  // relayed from a player's entry
      {1, 0, ScriptMessage::kEnable, 77.0f, "Deaf"},        // ... and deaf after firing
      {1, 0, ScriptEvent::kPlayerEnter, 77.0f, "Deaf"},
      {2, 0, ScriptMessage::kDisablePermanently, 77.0f, "Deaf"},
  };
  // The order of the steps matters. The first one leaves a bloom of 0, which was also the starting
  // value, so its Deaf state is what shows that it fired. Once the third trigger has set 77, a
  // second firing of the one-shot trigger would show as a drop back to 0.
  for (const Step& step : steps) {
    Enter(step.trigger, step.player, step.event);
    EXPECT_EQ(Bloom(step.player), step.bloom) << step.trigger << " " << std::hex << step.event;
    EXPECT_EQ(State(step.trigger), step.state) << step.trigger << " " << std::hex << step.event;
  }
}

TEST_F(EffectTriggers, BloomIgnoresEventsThatNameNoPlayer) {
  Place({"Glow BloomTrigger 0x070C521F=int:90"});
  int notAnAvatar = 7;
  Fire(0, ScriptEvent::kPlayerEnter);
  // The data is the address of a plain int. It can be compared with the known avatars but must not
  // be read as one.
  BSObjectTriggerEvent(Object(0), static_cast<int>(ScriptMessage::kActivate), &notAnAvatar, nullptr);
  EXPECT_EQ(Bloom(0), 0.0f);
  EXPECT_EQ(Bloom(1), 0.0f);
  EXPECT_EQ(State(0), "Enabled");
}

TEST_F(EffectTriggers, FlashFiresOnEntryOnlyWhenAskedAndOneShotChoiceIsMadeAtEnable) {
  // 0xC500FB4D makes an entry flash. Quiet lacks it and flashes on Activate alone; Loud has it and
  // is in EnabledOneShot before any event arrives.
  Place({"Quiet FlashTrigger 0x90786E43=int:255 0xE60B1C40=int:200 0x6061019A=int:4 0x6F1F0F1C=int:40",
         "Loud FlashTrigger 0xC500FB4D=int:1 OneShot=int:1"});
  EXPECT_EQ(State(0), "Enabled");
  EXPECT_EQ(State(1), "EnabledOneShot");
  struct Step {
    int trigger;
    uint32_t event;
    bool flashes;
    const char* state;
  } const steps[] = {
      {0, ScriptEvent::kPlayerEnter, false, "Enabled"}, {0, ScriptMessage::kActivate, true, "Enabled"},
      {0, ScriptMessage::kDisable, false, "Disabled"},  {0, ScriptMessage::kActivate, false, "Disabled"},
      {1, ScriptEvent::kPlayerEnter, true, "Deaf"},     {1, ScriptMessage::kActivate, false, "Deaf"},
  };
  for (const Step& step : steps) {
    const int before = CFader::GetNumFlashes();
    Enter(step.trigger, 0, step.event);
    EXPECT_EQ(CFader::GetNumFlashes() - before, step.flashes ? 1 : 0) << step.trigger << " " << std::hex << step.event;
    EXPECT_EQ(State(step.trigger), step.state) << step.trigger << " " << std::hex << step.event;
  }
  // The steps left Quiet disabled and Loud made the latest flash, so Quiet is enabled and fired
  // again before its values are read. Fire carries no avatar, and a flash needs none. The alpha of
  // 128 comes from no field in the definition.
  Fire(0, ScriptMessage::kEnable);
  Fire(0, ScriptMessage::kActivate);
  const CFader::FlashRequest& flash = CFader::GetLastFlash();
  EXPECT_EQ(flash.color.r, 255);
  EXPECT_EQ(flash.color.g, 200);
  EXPECT_EQ(flash.color.a, 128);
  EXPECT_EQ(flash.times[0], 4.0f);
  EXPECT_EQ(flash.times[1], 40.0f);
  EXPECT_TRUE(flash.fullScreen);
}

TEST_F(EffectTriggers, BlurPassesClampedAmountAndTimes) {
  // The amount is held to 0 to 1: 1.5 becomes 1 and -0.2 becomes 0, and a time of -5 becomes 0.
  // Timed has 0xBDB7136D set and passes its 10 as both ramps; Brief lacks that field and passes
  // its 6 as the ramp in alone.
  Place({"Timed BlurTrigger 0xBDB7136D=int:1 0x641A477A=float:1.5 0xCD8A472D=float:10 0x297D738F=float:30",
         "Short BlurTrigger 0x641A477A=float:-0.2 0xCD8A472D=float:-5",
         "Brief BlurTrigger 0xC500FB4D=int:1 0x641A477A=float:0.5 0xCD8A472D=float:6"});
  struct Case {
    int trigger;
    uint32_t event;
    MotionBlur::FrameBlur expected;
  } const cases[] = {
      {0, ScriptMessage::kActivate, {1.0f, 10.0f, 10.0f, 30.0f}},
      {1, ScriptMessage::kActivate, {0.0f, 0.0f, 0.0f, 0.0f}},
      {2, ScriptEvent::kPlayerEnter, {0.5f, 6.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    // A known blur is set before each case, so the zeros expected from Short must come from the
    // trigger and not from an untouched state.
    MotionBlur::SetFrameBlur(0.25f, 1.0f, 1.0f, 1.0f);
    Enter(c.trigger, 0, c.event);
    const MotionBlur::FrameBlur& blur = MotionBlur::GetFrameBlur();
    EXPECT_EQ(blur.amount, c.expected.amount) << c.trigger;
    EXPECT_EQ(blur.rampIn, c.expected.rampIn) << c.trigger;
    EXPECT_EQ(blur.rampOut, c.expected.rampOut) << c.trigger;
    EXPECT_EQ(blur.duration, c.expected.duration) << c.trigger;
  }
  // Without startOnEnter the entry does nothing.
  MotionBlur::StopFrameBlur();
  Enter(0, 0);
  EXPECT_FALSE(MotionBlur::IsBlurring());
}

TEST_F(EffectTriggers, AmbienceWaitsForEnableAndSetsTrackVolumeAndPlace) {
  // Yard lacks 0xB48929F3 and starts Disabled. Cellar has it and acts on an entry without being
  // enabled first, but it names no track.
  Place({"Yard AmbienceTrigger 0xAF4C61D5=int:1 0x6CB0F372=text:amb_rain 0xE99EE44A=int:60 0xB0169F62=int:30 "
         "0x70EF42C1=int:1 0x8053B719=int:150 0x2E9C2D21=int:1 0x1843ED20=int:1",
         "Cellar AmbienceTrigger 0xB48929F3=int:1 OneShot=int:1 0x2E9C2D21=int:1 0x70EF42C1=int:1 "
         "0x8053B719=int:-20"});
  // A reference to the live state, so the later checks see each change without fetching it again.
  const AmbientTrackState& track = AmbientTrack_GetState();
  Enter(0, 0);
  EXPECT_EQ(State(0), "Disabled");
  EXPECT_EQ(track.selections, 0);
  Fire(0, ScriptMessage::kEnable);
  Enter(0, 1);
  EXPECT_EQ(track.alias, "amb_rain");
  EXPECT_EQ(track.fadeInTicks, 60);
  EXPECT_EQ(track.fadeOutTicks, 30);
  EXPECT_EQ(track.volume, 1.0f);  // 150 percent
  EXPECT_TRUE(track.positioned);
  // The one-shot trigger ignores "Activate"; an entry fires it once.
  Enter(1, 0, ScriptMessage::kActivate);
  EXPECT_TRUE(track.positioned);
  // The volume of -20 percent is held at 0, as 150 was held at 1. The place is dropped, yet
  // selections stays 1, because a trigger without a track name selects none.
  Enter(1, 0);
  EXPECT_FALSE(track.positioned);
  EXPECT_EQ(track.volume, 0.0f);
  EXPECT_EQ(State(1), "Deaf");
  EXPECT_EQ(track.selections, 1);
}

TEST_F(EffectTriggers, StatesSurviveARestartButTheBlurIsEnabledAgain) {
  Place({"Glow BloomTrigger OneShot=int:1", "Flash FlashTrigger", "Blur BlurTrigger", "Sound AmbienceTrigger"});
  // Brings each trigger to a state worth storing: Deaf after its one shot, Disabled, Disabled and
  // Enabled. After the restart three of them come back as stored, while the disabled blur trigger
  // is Enabled again.
  Enter(0, 0);
  Fire(1, ScriptMessage::kDisable);
  Fire(2, ScriptMessage::kDisable);
  Fire(3, ScriptMessage::kEnable);
  Checkpoints().StoreCheckpoint();
  MakeScriptObjects();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Deaf");
  EXPECT_EQ(State(1), "Disabled");
  EXPECT_EQ(State(2), "Enabled");
  EXPECT_EQ(State(3), "Enabled");
}

}  // namespace
}  // namespace effect_triggers_test
