// The hills mode: a hill's capture by the side alone on it, through neutral when the
// other side owns it, still when both sides stand on it; the sweep of all hills, its
// hold timer and the round it wins; refused placed data.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/objectives/CObjectiveHillMgr.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "scriptobjects/BSObject.h"
#include "tests/support/PrintChannelOn.h"
#include "tests/support/RecordTriggers.h"

namespace objective_hill_test {
namespace {

constexpr uint32_t kFirstHill = 0x3001, kSecondHill = 0x3002;

class Avatar : public SceneNode, public IAvatarContext {
 public:
  explicit Avatar(int team) : m_team(team) {}
  void* AsKind(const SceneNodeKind& kind) override {
    // Kinds are told apart by address. The cast to IAvatarContext must come before the conversion
    // to void*, because with two bases that subobject need not start where the SceneNode does.
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  SceneNode* GetAvatarNode() override { return this; }
  int GetTeamEnum() const override { return m_team; }
  float GetHealth() const override { return health; }
  float health = 100.0f;

 private:
  int m_team;
};

// Builds a hills mode from one placed record and drives it by hand: avatars enter and leave
// through the hills' trigger calls, and time passes only in Run. The level ender and the narrator
// keep static state, so it is cleared before and after each test.
class Hills : public testing::Test {
 protected:
  void SetUp() override {
    CDestructorQueue::InitClass();
    // Read before core_ is attached below, so that TearDown can put the previous settings back.
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    core_.mpPlayerCount = 2;
    g_GameSettings.AttachCoreSettings(&core_);
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
  }
  // The mode with hold time 10 s, capture time 2 s (119.88 ticks) and the hill groups.
  void MakeMode(std::vector<uint32_t> groups, float holdSeconds = 10.0f, float captureSeconds = 2.0f) {
    // Released in reverse order of construction, since the mode is built on the object and the
    // object on the record. The scene is reset only after they are gone.
    mode_.reset();
    object_.reset();
    records_.reset();
    CScene::g_scene.Reset();
    records_ = std::make_unique<testsupport::RecordTriggers>(std::vector<testsupport::RecordTrigger>{
        {"", "Hills",
         {testsupport::FloatField(CObjectiveHillMgr::kHoldTimeField, holdSeconds),
          testsupport::FloatField(CObjectiveHillMgr::kCaptureTimeField, captureSeconds),
          testsupport::ListField(BSObject::kBroadcastGroupsField, groups)}}});
    ASSERT_TRUE(records_->IsMade()) << records_->Error();
    object_ = std::make_unique<BSObject>(&(*records_)[0], CObjectiveHillMgr::kClassId);
    mode_ = std::make_unique<CObjectiveHillMgr>(object_.get());
  }
  void TearDown() override {
    mode_.reset();
    object_.reset();
    records_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  // Frames of `ticks` each: every hill, then the manager, as the scene runs them.
  void Run(int frames, float ticks) {
    for (int frame = 0; frame < frames; ++frame) {
      // Hills go first so that the manager sees owners already settled in this frame; a sweep
      // completed here is noticed in the same call.
      for (int i = 0; i < mode_->GetHillCount(); ++i) mode_->GetHill(i)->BeginUpdate(ticks);
      mode_->BeginUpdate(ticks);
    }
  }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  Avatar allied_{1}, allied2_{1}, axis_{2};
  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::unique_ptr<BSObject> object_;
  std::unique_ptr<CObjectiveHillMgr> mode_;
};

TEST_F(Hills, TheSideAloneOnAHillCapturesIt) {
  // Progress is signed: the Axis push it up, the Allies down, and it stops at the capture time of
  // 119.88 ticks either way. A frame of 120 ticks therefore reads 119.88 or -119.88, while 100
  // ticks leaves the hill neutral.
  struct Case {
    const char* what;
    std::vector<Avatar*> on;
    float ticks;
    ETeam owner;
    float progress;
  } const cases[] = {
      {"the Axis alone, not yet full", {&axis_}, 100.0f, ETEAM_NONE, 100.0f},
      {"the Axis alone, full", {&axis_}, 120.0f, ETEAM_2, 2.0f * kTicksPerSecond},
      {"the Allies alone, full", {&allied_, &allied2_}, 120.0f, ETEAM_1, -2.0f * kTicksPerSecond},
      {"both sides: the hill does not move", {&allied_, &axis_}, 500.0f, ETEAM_NONE, 0.0f},
      {"nobody", {}, 500.0f, ETEAM_NONE, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh mode for each case, so no progress, owner or avatar carries over from the one
    // before.
    MakeMode({kFirstHill});
    CObjectiveHill& hill = *mode_->GetHill(0);
    for (Avatar* avatar : c.on) hill.TrigEntered(avatar);
    Run(1, c.ticks);
    EXPECT_EQ(hill.GetOwner(), c.owner);
    EXPECT_FLOAT_EQ(hill.GetProgress(), c.progress);
    EXPECT_GE(hill.GetPercentCompleted(), -1.0f);
    EXPECT_LE(hill.GetPercentCompleted(), 1.0f);
  }
}

TEST_F(Hills, AnAxisHillTakenByTheAlliesPassesThroughNeutral) {
  // The second hill stays neutral throughout, so taking the first one is never a sweep.
  MakeMode({kFirstHill, kSecondHill});
  CObjectiveHill& hill = *mode_->GetHill(0);
  hill.TrigEntered(&axis_);
  // 200 ticks are cut to 119.88, so the Allies have only that much to undo.
  Run(1, 200.0f);
  ASSERT_EQ(hill.GetOwner(), ETEAM_2);
  hill.TrigExit(&axis_);
  hill.TrigEntered(&allied_);
  // 119.88 - 100 leaves 19.88 on the Axis side, and the owner stays until that is used up.
  Run(1, 100.0f);
  EXPECT_EQ(hill.GetOwner(), ETEAM_2) << "still above neutral";
  Run(1, 20.0f);
  EXPECT_EQ(hill.GetOwner(), ETEAM_NONE) << "at progress 0 it falls back to neutral";
  // The Allies need a full capture time of their own from neutral: 119 ticks fall short of 119.88,
  // and the next one passes it.
  Run(1, 119.0f);
  EXPECT_EQ(hill.GetOwner(), ETEAM_NONE);
  Run(1, 1.0f);
  EXPECT_EQ(hill.GetOwner(), ETEAM_1);
  // Both captures are announced with the hill's location: neither swept all hills.
  const std::vector<uint32_t> said = MultiPlayerNarrator::GetAnnouncedAliases();
  // Two captures, two announcements: falling back to neutral adds none.
  ASSERT_EQ(said.size(), 2u);
  EXPECT_NE(said[0], said[1]);
}

TEST_F(Hills, HoldingEveryHillForTheHoldTimeWinsTheRound) {
  MakeMode({kFirstHill, kSecondHill}, 10.0f);
  mode_->GetHill(0)->TrigEntered(&allied_);
  mode_->GetHill(1)->TrigEntered(&allied2_);
  // Both hills fill in the same frame. The first announces its own capture; the second completes
  // the sweep, so the manager speaks instead.
  Run(1, 120.0f);
  ASSERT_EQ(mode_->GetTeamWithAllHills(), ETEAM_1);
  EXPECT_TRUE(mode_->IsTimerRunning());
  // The sweep is not announced hill by hill: the last capture leaves it to the manager.
  const std::vector<uint32_t> said = MultiPlayerNarrator::GetAnnouncedAliases();
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said.back(), MultiPlayerNarrator::TeamAlias(CObjectiveHillMgr::kAnnounceAllHills, 1));

  // Losing a hill stops the timer; regaining all starts it again from 0.
  mode_->GetHill(1)->TrigExit(&allied2_);
  mode_->GetHill(1)->TrigEntered(&axis_);
  // From -119.88, 130 ticks carry the hill past 0 but far short of an Axis capture. Losing the
  // owner is enough to break the sweep.
  Run(1, 130.0f);
  EXPECT_EQ(mode_->GetHill(1)->GetOwner(), ETEAM_NONE);
  EXPECT_FALSE(mode_->IsTimerRunning());
  mode_->GetHill(1)->TrigExit(&axis_);
  mode_->GetHill(1)->TrigEntered(&allied2_);
  // 140 ticks cover both the Axis progress of about 10 and the 119.88 of a new capture.
  Run(1, 140.0f);
  EXPECT_TRUE(mode_->IsTimerRunning());
  // The frame that regains the sweep only starts the timer; its 140 ticks are not counted as held.
  EXPECT_FLOAT_EQ(mode_->GetTimer(), 0.0f);

  // The hold time is 10 s, or 599.4 ticks. This frame stops at 598.4, and the single tick after it
  // ends the round.
  Run(1, 10.0f * kTicksPerSecond - 1.0f);
  EXPECT_FALSE(MultiPlayerLevelEnder::IsAddedToSceneGraph());
  Run(1, 1.0f);
  EXPECT_TRUE(mode_->IsRoundWon());
  ASSERT_TRUE(MultiPlayerLevelEnder::IsAddedToSceneGraph());
  EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetWinningTeam(), ETEAM_1);
  EXPECT_FLOAT_EQ(MultiPlayerLevelEnder::GetInstance()->GetDelay(), 299.7f);
}

TEST_F(Hills, BadPlayersAndPlacedDataAreRefused) {
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  // Capture starts before MakeMode because the refusals are printed while the mode is being built.
  testing::internal::CaptureStdout();
  // Twelve groups are more than the mode takes, and the capture time of 0 is refused with a
  // message.
  MakeMode({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 10.0f, 0.0f);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(mode_->GetHillCount(), CObjectiveHillMgr::kMaxHills);
  EXPECT_EQ(mode_->GetHill(10), nullptr);
  EXPECT_NE(said.find("12 hill groups"), std::string::npos) << said;
  EXPECT_NE(said.find("capture time 0 s is not above 0"), std::string::npos) << said;
  // With a capture time of 0, progress 0 could pass for a finished capture; an empty hill must
  // still stay neutral.
  Run(1, 10.0f);
  EXPECT_EQ(mode_->GetHill(0)->GetOwner(), ETEAM_NONE) << "an empty hill is nobody's";

  CObjectiveHill& hill = *mode_->GetHill(0);
  Avatar more[5] = {Avatar(1), Avatar(1), Avatar(1), Avatar(1), Avatar(1)};
  for (Avatar& avatar : more) hill.TrigEntered(&avatar);
  // A repeated entry and a null one leave the count as it was, and the fifth avatar above found no
  // place.
  hill.TrigEntered(&more[0]);
  hill.TrigEntered(nullptr);
  EXPECT_EQ(hill.GetNumPlayersOnHill(), CObjectiveHill::kMaxPlayers);
  hill.TrigExit(&more[4]);
  hill.TrigExit(nullptr);
  EXPECT_EQ(hill.GetNumPlayersOnHill(), CObjectiveHill::kMaxPlayers) << "one never on it leaves nothing";
  // Death alone sends no exit, so the count is taken again from health: four recorded Allies less
  // one dead gives 3.
  more[0].health = 0.0f;
  hill.UpdatePlayerCounts();
  EXPECT_EQ(hill.GetAlliedCount(), 3) << "the dead are not counted";
}

}  // namespace
}  // namespace objective_hill_test
