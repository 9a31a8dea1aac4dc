// Capture the flag as the multiplayer player meets it through the flag manager: who
// may take which flag, a flag taken, dropped, returned and captured with what the
// announcer says, a carrier waiting in his base for his own flag, the capture limit
// and the single-capture round, and the current flag manager's lifetime.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ObjectiveCTF.h"
#include "scriptobjects/BSObject.h"
#include "tests/support/RecordTriggers.h"

namespace objective_ctf_test {
namespace {

constexpr int32_t kAlliedFlag = IAvatarContext::kPowerupAlliedFlag;
constexpr int32_t kAxisFlag = IAvatarContext::kPowerupAxisFlag;
constexpr uint32_t kAlliedBase = 0x1001, kAxisBase = 0x1002;

// A player's avatar in the scene: side, index and what he carries.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int team, int index) : m_team(team), m_index(index) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  SceneNode* GetAvatarNode() override { return this; }
  int GetTeamEnum() const override { return m_team; }
  int GetPlayerIndex() const override { return m_index; }
  bool CTFHasFlag() const override { return carries; }
  void SetCTFHasFlag(bool has) override { carries = has; }
  int32_t GetCTFFlagType() const override { return flagType; }
  void SetCTFFlagType(int32_t type) override { flagType = type; }
  void SetCTFDropZoneInfo(int32_t id, const CVector3&) override { dropZoneId = id; }
  void Enable(uint32_t flags) override { m_flags |= flags; }
  void Disable(uint32_t flags) override { m_flags &= ~flags; }
  bool IsEnabled(uint32_t flags) const override { return (m_flags & flags) == flags; }

  bool carries = false;
  int32_t flagType = IAvatarContext::kPowerupSingleFlag;
  int32_t dropZoneId = 0;

 private:
  uint32_t m_flags = 0;
  int m_team;
  int m_index;
};

uint32_t Announced(int32_t message, int team) { return MultiPlayerNarrator::TeamAlias(message, team); }

class CaptureTheFlag : public testing::Test {
 protected:
  void SetUp() override {
    CDestructorQueue::InitClass();
    savedCore_ = g_GameSettings.GetCoreSettings();
    savedLimit_ = g_GameSettings.GetMPPointLimit();
    g_GameSettings.AttachCoreSettings(&core_);
    NewLevel(-1);
  }
  // A fresh two-side level (Allied player 0, Axis player 1) with the match's limit.
  void NewLevel(int32_t matchLimit) {
    mode_.reset();
    object_.reset();
    records_.reset();
    CScene::g_scene.Reset();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    core_.mpPlayerCount = 2;
    g_GameSettings.SetMPPointLimit(matchLimit);
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&allied_));
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&axis_));
    allied_.carries = axis_.carries = false;
  }
  // The mode from a placed record of those fields (both bases named unless given).
  void MakeMode(std::vector<testsupport::RecordField> fields) {
    fields.insert(fields.begin(), {testsupport::ListField(ObjectiveCTF::kBaseListFields[0], {kAlliedBase}),
                                   testsupport::ListField(ObjectiveCTF::kBaseListFields[1], {kAxisBase})});
    records_ = std::make_unique<testsupport::RecordTriggers>(
        std::vector<testsupport::RecordTrigger>{{"", "Flags", fields}});
    ASSERT_TRUE(records_->IsMade()) << records_->Error();
    object_ = std::make_unique<BSObject>(&(*records_)[0], ObjectiveCTF::kClassId);
    mode_ = std::make_unique<ObjectiveCTF>(object_.get());
    mode_->Initialize();
  }
  void TearDown() override {
    mode_.reset();
    object_.reset();
    records_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    g_GameSettings.SetMPPointLimit(savedLimit_);
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  // The avatar touches the flag lying about, as the multiplayer player does.
  void Touch(Avatar& avatar, int32_t flag) {
    if (mode_->CanPickupFlag(flag, &avatar)) mode_->FlagPickedUp(flag, &avatar, nullptr, true);
  }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  int32_t savedLimit_ = 0;
  Avatar allied_{1, 0}, axis_{2, 1};
  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::unique_ptr<BSObject> object_;
  std::unique_ptr<ObjectiveCTF> mode_;
};

TEST_F(CaptureTheFlag, OnlyTheOwnFlagAtItsBaseCannotBeTaken) {
  MakeMode({});
  struct Case {
    const char* what;
    int32_t flag;
    bool ownFlagAway;
    bool may;
  } const cases[] = {
      {"own flag at its base", kAlliedFlag, false, false},
      {"own flag away (a return)", kAlliedFlag, true, true},
      {"the enemy flag at its base", kAxisFlag, false, true},
      {"a flag of no side", IAvatarContext::kPowerupSingleFlag, false, true},
  };
  for (const Case& c : cases) {
    mode_->SetIsFlagOnBase(1, !c.ownFlagAway);
    EXPECT_EQ(mode_->CanPickupFlag(c.flag, &allied_), c.may) << c.what;
  }
  EXPECT_FALSE(mode_->CanPickupFlag(kAxisFlag, nullptr));
  mode_->SetIsFlagOnBase(3, true);
  EXPECT_FALSE(mode_->IsFlagOnBase(3)) << "a side of no team reads false";
  EXPECT_FALSE(mode_->IsFlagOnBase(0));
}

// Taken, dropped where the carrier died, returned by a player of its side: the flag's
// place, who holds the enemy flag, and the announcer's lines to the flag's side.
TEST_F(CaptureTheFlag, AFlagIsTakenDroppedAndReturned) {
  MakeMode({});
  Touch(allied_, kAxisFlag);
  EXPECT_TRUE(allied_.carries);
  EXPECT_EQ(allied_.flagType, kAxisFlag);
  EXPECT_EQ(allied_.dropZoneId, static_cast<int32_t>(ObjectiveCTF::kClassId));
  EXPECT_TRUE(mode_->HoldsEnemyFlag(1));
  EXPECT_FALSE(mode_->IsFlagOnBase(2));

  mode_->PlayerWithFlagDied(&allied_);
  EXPECT_FALSE(allied_.carries);
  EXPECT_FALSE(mode_->HoldsEnemyFlag(1));
  EXPECT_FALSE(mode_->IsFlagOnBase(2)) << "it lies where he fell";

  Touch(axis_, kAxisFlag);
  EXPECT_TRUE(mode_->IsFlagOnBase(2));
  EXPECT_FALSE(axis_.carries) << "a return carries nothing";
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedAliases(),
            (std::vector<uint32_t>{Announced(ObjectiveCTF::kAnnounceFlagTaken, 2),
                                   Announced(ObjectiveCTF::kAnnounceFlagDropped, 2),
                                   Announced(ObjectiveCTF::kAnnounceFlagReturned, 2)}));
  EXPECT_EQ(mode_->GetCaptures(1) + mode_->GetCaptures(2), 0);
}

// Captures against the limit (the match's, else the placed object's; below 1 none) and
// the single-capture round, which ends at the first.
TEST_F(CaptureTheFlag, CapturesCountTowardsTheLimit) {
  struct Case {
    const char* what;
    int32_t matchLimit;
    int32_t placedLimit;
    bool single;
    int captures;
    bool ends;
  } const cases[] = {
      {"match limit 2, one capture", 2, 9, false, 1, false},
      {"match limit 2, two captures", 2, 9, false, 2, true},
      {"the placed limit when the match has none", -1, 1, false, 1, true},
      {"no limit anywhere", -1, -1, false, 3, false},
      {"a placed limit of 0 is none", -1, 0, false, 2, false},
      {"a single capture ends the round", -1, 5, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewLevel(c.matchLimit);
    MakeMode({testsupport::IntField(ObjectiveCTF::kCaptureLimitField, c.placedLimit),
              testsupport::IntField(ObjectiveCTF::kSingleCaptureField, c.single ? 1 : 0)});
    EXPECT_EQ(mode_->IsSingleCapture(), c.single);
    for (int i = 0; i < c.captures; ++i) {
      Touch(axis_, kAlliedFlag);
      ASSERT_TRUE(axis_.carries);
      mode_->BaseEntered(2, &axis_);
      EXPECT_FALSE(axis_.carries) << "the capture takes the flag from him";
      EXPECT_TRUE(mode_->IsFlagOnBase(1)) << "the captured flag is back at its base";
    }
    EXPECT_EQ(mode_->GetCaptures(2), c.captures);
    EXPECT_EQ(MultiPlayerLevelEnder::IsAddedToSceneGraph(), c.ends);
    if (c.ends) {
      const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
      ASSERT_NE(ender, nullptr);
      EXPECT_EQ(ender->GetWinningTeam(), ETEAM_2);
      EXPECT_FLOAT_EQ(ender->GetDelay(), 299.7f);
    }
  }
}

// A carrier in his base while his own flag is away scores nothing; the return of his
// flag completes his capture at once; leaving the base first cancels the wait.
TEST_F(CaptureTheFlag, ACarrierWaitsInHisBaseForHisOwnFlag) {
  for (const bool leavesFirst : {false, true}) {
    SCOPED_TRACE(leavesFirst ? "he left the base" : "he stayed");
    NewLevel(5);
    MakeMode({});
    Touch(axis_, kAlliedFlag);  // the Allied flag is away
    Touch(allied_, kAxisFlag);
    mode_->BaseEntered(1, &allied_);
    EXPECT_EQ(mode_->GetCaptures(1), 0);
    EXPECT_EQ(mode_->GetWaitingCarrier(1), &allied_);
    mode_->BaseEntered(2, &allied_);  // the other side's base means nothing to him
    EXPECT_EQ(mode_->GetWaitingCarrier(2), nullptr);
    if (leavesFirst) mode_->BaseExited(1, &allied_);
    mode_->PlayerWithFlagDied(&axis_);
    Touch(allied_, kAlliedFlag);
    EXPECT_EQ(mode_->GetCaptures(1), leavesFirst ? 0 : 1);
    EXPECT_EQ(allied_.carries, leavesFirst);
    EXPECT_EQ(mode_->GetWaitingCarrier(1), nullptr);
  }
}

// The carrier's death clears his wait; a player of the base's side without the enemy
// flag, and a carrier of the other side, are no carriers for that base.
TEST_F(CaptureTheFlag, OnlyACarrierOfTheEnemyFlagCapturesAtHisBase) {
  MakeMode({});
  mode_->BaseEntered(1, &allied_);
  EXPECT_EQ(mode_->GetCaptures(1), 0);
  Touch(axis_, kAlliedFlag);
  mode_->BaseEntered(1, &axis_);
  EXPECT_EQ(mode_->GetCaptures(2), 0);
  EXPECT_TRUE(axis_.carries);
  Touch(allied_, kAxisFlag);
  mode_->BaseEntered(1, &allied_);
  EXPECT_EQ(mode_->GetWaitingCarrier(1), &allied_);
  mode_->PlayerWithFlagDied(&allied_);
  EXPECT_EQ(mode_->GetWaitingCarrier(1), nullptr);
}

// The mode is the current flag manager while it lives; destroying an older manager
// leaves the newer one current, and none is left dangling.
TEST_F(CaptureTheFlag, TheCurrentFlagManagerFollowsTheModesLifetime) {
  EXPECT_EQ(ObjectiveFlagManager::Instance(), nullptr);
  auto first = std::make_unique<ObjectiveCTF>(nullptr);
  auto second = std::make_unique<ObjectiveCTF>(nullptr);
  EXPECT_EQ(ObjectiveFlagManager::Instance(), second.get());
  first.reset();
  EXPECT_EQ(ObjectiveFlagManager::Instance(), second.get());
  second.reset();
  EXPECT_EQ(ObjectiveFlagManager::Instance(), nullptr);
}

// A mode whose bases name no group, or a group with no flag spawn point, places no flag
// and keeps running.
TEST_F(CaptureTheFlag, ASideWithoutABaseHasNoFlag) {
  records_ = std::make_unique<testsupport::RecordTriggers>(std::vector<testsupport::RecordTrigger>{{"", "Flags", {}}});
  ASSERT_TRUE(records_->IsMade()) << records_->Error();
  object_ = std::make_unique<BSObject>(&(*records_)[0], ObjectiveCTF::kClassId);
  mode_ = std::make_unique<ObjectiveCTF>(object_.get());
  mode_->Initialize();
  for (int team = 1; team <= 2; ++team) {
    EXPECT_EQ(mode_->GetBaseGroup(team), 0u);
    EXPECT_FALSE(mode_->HasBase(team));
    EXPECT_EQ(mode_->GetFlagOnGround(team), nullptr);
  }
  Touch(allied_, kAxisFlag);
  mode_->BaseEntered(1, &allied_);
  EXPECT_EQ(mode_->GetCaptures(1), 1);
}

}  // namespace
}  // namespace objective_ctf_test
