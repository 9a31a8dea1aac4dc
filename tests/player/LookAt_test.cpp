// The cinematic look-at: which target a request finds, the turn by a tenth of the
// remaining angle each update, the hold, the catch that gives the view back, and
// targets registered, refused and removed (also from inside the controller's update);
// smart objects found by their group.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/CMatrix.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "player/control/LookAtController.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/player/FilledPlayerSteps.h"
#include "tests/support/RecordTriggers.h"
#include "objects/SpawnNpc.h"
#include "ui/hud/CHudCamera.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"

namespace {

using CinematicTools::ILookAtTarget;
using CinematicTools::LookAtController;
using CinematicTools::LookAtTriggerTarget;
using CinematicTools::PitchProperties;

constexpr uint32_t kGroupField = BSObject::kBroadcastGroupsField;

// A thing to look at: its placed trigger, its script object and its target.
struct Thing {
  explicit Thing(TriggerObject& placed) : trigger(placed), object(&trigger, 0), target(trigger, used) {
    trigger.SetBSObject(&object);
  }
  TriggerObject& trigger;
  BSObject object;
  bool used = false;
  LookAtTriggerTarget target;
};

// Things to look at, each standing at a place in the script groups given.
struct Things {
  struct Place {
    CVector3 at;
    std::vector<uint32_t> groups;
  };
  explicit Things(const std::vector<Place>& places) : records(Sources(places)) {
    EXPECT_TRUE(records.IsMade()) << records.Error();
    for (size_t i = 0; i < records.Count(); ++i) things.push_back(std::make_unique<Thing>(records[i]));
  }
  Thing& operator[](size_t index) { return *things[index]; }
  static std::vector<testsupport::RecordTrigger> Sources(const std::vector<Place>& places) {
    std::vector<testsupport::RecordTrigger> sources(places.size());
    for (size_t i = 0; i < places.size(); ++i) {
      sources[i].matrix.SetPos(places[i].at);
      if (!places[i].groups.empty()) sources[i].fields.push_back(testsupport::ListField(kGroupField, places[i].groups));
    }
    return sources;
  }
  testsupport::RecordTriggers records;
  std::vector<std::unique_ptr<Thing>> things;
};

// A target whose owner goes while the controller asks it where it is: it takes itself
// out of the controller and counts every later question.
struct VanishingTarget : ILookAtTarget {
  explicit VanishingTarget(Thing& thing) : thing(thing) {}
  BSObject* GetBSObject() const override { return thing.target.GetBSObject(); }
  void GetPosition(CVector3& out) const override {
    if (gone) ++askedAfterGoing;
    thing.target.GetPosition(out);
    if (!gone) {
      gone = true;
      LookAtController::m_pLookAtController->Remove(*const_cast<VanishingTarget*>(this));
    }
  }
  void GetLocalToWorldMatrix(CMatrix&) const override {}
  bool GetAttachPointMatrix(uint32_t, CMatrix&) const override { return false; }
  bool IsValid() const override {
    if (gone) ++askedAfterGoing;
    return true;
  }
  void SetLookAtTargetUsed() override {
    if (gone) ++askedAfterGoing;
  }
  Thing& thing;
  mutable bool gone = false;
  mutable int askedAfterGoing = 0;
};

class LookAt : public testing::Test {
 protected:
  // The scene's slots keep their last occupant, so the player and camera live as long
  // as the program.
  static Player& ThePlayer() {
    static Player* player = new PlayerSP;
    return *player;
  }
  static CHudCamera& TheCamera() {
    static CHudCamera camera;
    return camera;
  }
  void SetUp() override {
    savedCore_ = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(&core_);  // the view's display reads the game's settings
    LookAtController::InitClass();
    controller_ = LookAtController::m_pLookAtController;
    ASSERT_NE(controller_, nullptr);
    player_ = &ThePlayer();
    player_->SetViewMode(Player::kViewFirstPerson);
    player_->Disable(IAvatarContext::kLockedFlag);
    // The view turns slot 0's camera: a scene left with avatars or cameras is emptied.
    CScene::g_scene.Reset();
    CScene::g_scene.AddAvatar(player_);
    TheCamera().Initialize(0);
    CScene::g_scene.AddCamera(&TheCamera());
    FaceHeading(0.0f);
  }
  void TearDown() override {
    LookAtController::Restart();
    CScene::g_scene.Reset();
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  SCoreGameSettings core_{};
  SCoreGameSettings* savedCore_ = nullptr;
  // The camera at the eye (0, 0, 1.35) looking along the heading, level.
  static void FaceHeading(float heading) {
    CMatrix view;
    view.BuildRotZ(heading);
    view.SetPos(CVector3(0.0f, 0.0f, 1.35f));
    TheCamera().SetTMLocalToWorld(view);
  }
  static CVector3 AtHeading(float heading, float distance, float height = 1.35f) {
    return CVector3(-std::sin(heading) * distance, std::cos(heading) * distance, height);
  }
  PitchProperties Request(const FixedFlexPropList& groups, float hold = 0.0f, bool wait = false) {
    PitchProperties request;
    request.groups = groups;
    request.holdDuration = hold;
    request.wait = wait;
    return request;
  }
  static FixedFlexPropList Groups(std::vector<uint32_t> ids) {
    FixedFlexPropList list;
    for (uint32_t id : ids) list.Add(id);
    return list;
  }
  bool LetterBoxOpen() { return TheCamera().GetHUD().GetLetterBox().IsOpen(); }

  playertest::FilledPlayerSteps steps_;
  LookAtController* controller_ = nullptr;
  Player* player_ = nullptr;
};

TEST_F(LookAt, TheTurnTakesTheShortWayATenthOfTheRemainingAngleAnUpdate) {
  FaceHeading(0.1f);
  Things things({{AtHeading(6.2f, 10.0f), {7}}});
  ASSERT_EQ(things.things.size(), 1u);
  Thing& thing = things[0];
  ASSERT_TRUE(controller_->Add(thing.target));
  const FixedFlexPropList groups = Groups({7});
  controller_->Pitch(Request(groups));
  EXPECT_EQ(player_->GetViewMode(), Player::kViewLookAt);
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kLockedFlag));
  EXPECT_TRUE(LetterBoxOpen());
  EXPECT_NEAR(controller_->GetYaw(), 0.1f, 1e-5f);
  controller_->UpdateView(1.0f);
  // 6.2 lies 0.1832 below 0.1 the short way round: a tenth of it per update.
  EXPECT_NEAR(controller_->GetYaw(), 0.1f - 0.018318531f, 1e-5f);
  EXPECT_NEAR(player_->GetYaw(), controller_->GetYaw(), 1e-6f);
  for (int i = 0; i < 200 && !controller_->IsDone(); ++i) controller_->UpdateView(1.0f);
  EXPECT_TRUE(controller_->IsDone());
  EXPECT_NEAR(controller_->GetYaw(), 6.2f, 1e-4f);
}

TEST_F(LookAt, AlignedFramesCountTheHoldAndWithoutWaitTheViewStaysUntilTheCatch) {
  struct Case {
    float hold;
    int alignedUpdates;  // updates on the target before done
  };
  for (const Case c : {Case{0.0f, 1}, Case{3.0f, 4}}) {
    Things things({{AtHeading(0.0f, 10.0f, 1.35f), {8}}});  // straight ahead: aligned at once
    ASSERT_EQ(things.things.size(), 1u);
    Thing& thing = things[0];
    ASSERT_TRUE(controller_->Add(thing.target));
    const FixedFlexPropList groups = Groups({8});
    controller_->Pitch(Request(groups, c.hold));
    int updates = 0;
    while (!controller_->IsDone() && updates < 20) {
      controller_->UpdateView(1.0f);
      ++updates;
    }
    EXPECT_EQ(updates, c.alignedUpdates) << c.hold;
    controller_->UpdateView(1.0f);  // the done state is acted on: no wait, the view stays
    EXPECT_EQ(player_->GetViewMode(), Player::kViewLookAt) << c.hold;
    EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kLockedFlag)) << c.hold;
    EXPECT_FALSE(thing.used) << c.hold;
    controller_->Catch();
    EXPECT_EQ(player_->GetViewMode(), Player::kViewFirstPerson) << c.hold;
    EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kLockedFlag)) << c.hold;
    EXPECT_FALSE(LetterBoxOpen()) << c.hold;
    EXPECT_TRUE(thing.used) << c.hold;
    controller_->Remove(thing.target);
  }
}

TEST_F(LookAt, AGroupIsServedByItsFirstRegistrationAndOnlySingleGroupRequestsLook) {
  Things things({{AtHeading(1.0f, 10.0f), {3, 4}}, {AtHeading(2.0f, 10.0f), {4}}, {AtHeading(3.0f, 10.0f), {5}}});
  ASSERT_EQ(things.things.size(), 3u);
  Thing& first = things[0];
  Thing& second = things[1];
  Thing& other = things[2];
  EXPECT_TRUE(controller_->Add(first.target));
  EXPECT_FALSE(controller_->Add(second.target));  // group 4 is taken
  EXPECT_TRUE(controller_->Add(other.target));
  EXPECT_FALSE(controller_->Add(other.target));   // held already

  for (const FixedFlexPropList& groups : {Groups({}), Groups({3, 5}), Groups({9})}) {
    controller_->Pitch(Request(groups));
    EXPECT_EQ(controller_->GetCurrentTarget(), nullptr) << groups.GetCount();
    EXPECT_EQ(player_->GetViewMode(), Player::kViewFirstPerson) << groups.GetCount();
  }
  const FixedFlexPropList four = Groups({4});
  controller_->Pitch(Request(four));
  EXPECT_EQ(controller_->GetCurrentTarget(), &first.target);
  // A request that finds nothing leaves the running look-at alone.
  const FixedFlexPropList both = Groups({3, 5});
  controller_->Pitch(Request(both));
  EXPECT_EQ(controller_->GetCurrentTarget(), &first.target);
  controller_->Catch();
}

TEST_F(LookAt, TheEleventhTargetIsRefused) {
  std::vector<Things::Place> places;
  for (uint32_t i = 0; i < 11; ++i) places.push_back({AtHeading(0.0f, 5.0f), {100 + i}});
  Things placed(places);
  ASSERT_EQ(placed.things.size(), 11u);
  std::vector<std::unique_ptr<Thing>>& things = placed.things;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(controller_->Add(things[i]->target)) << i;
  EXPECT_FALSE(controller_->Add(things[10]->target));
  EXPECT_EQ(controller_->GetNumTargets(), LookAtController::kMaxTargets);
  controller_->Remove(things[3]->target);
  EXPECT_TRUE(controller_->Add(things[10]->target));
  EXPECT_EQ(controller_->GetTarget(9), &things[10]->target);
}

TEST_F(LookAt, ATargetRemovedDuringTheUpdateEndsTheLookAtAndIsNeverAskedAgain) {
  Things things({{AtHeading(1.5f, 10.0f), {11}}});
  ASSERT_EQ(things.things.size(), 1u);
  Thing& thing = things[0];
  VanishingTarget vanishing(thing);
  ASSERT_TRUE(controller_->Add(vanishing));
  const FixedFlexPropList groups = Groups({11});
  controller_->Pitch(Request(groups, 0.0f, true));
  ASSERT_EQ(controller_->GetCurrentTarget(), &vanishing);
  const float yawBefore = player_->GetYaw();
  controller_->UpdateView(1.0f);  // the target leaves the list while it is asked
  EXPECT_EQ(controller_->GetNumTargets(), 0);
  EXPECT_EQ(controller_->GetCurrentTarget(), nullptr);
  EXPECT_FALSE(controller_->IsTurning());
  EXPECT_FLOAT_EQ(player_->GetYaw(), yawBefore);
  controller_->UpdateView(1.0f);
  controller_->Catch();
  EXPECT_EQ(player_->GetViewMode(), Player::kViewFirstPerson);
  EXPECT_EQ(vanishing.askedAfterGoing, 0);
}

TEST_F(LookAt, AnUnlistedTargetRemovedWhileLookedAtGivesTheViewBackWithTheWaitFlag) {
  // The controller's list holds triggers; a soldier's target is found, not listed. A
  // listed target stands in for the search: it is unlisted once the look-at runs.
  Things things({{AtHeading(0.7f, 10.0f), {12}}});
  ASSERT_EQ(things.things.size(), 1u);
  Thing& thing = things[0];
  ASSERT_TRUE(controller_->Add(thing.target));
  const FixedFlexPropList groups = Groups({12});
  controller_->Pitch(Request(groups, 0.0f, true));
  controller_->UpdateView(1.0f);
  controller_->Reset();  // the list forgets it; the look-at goes on
  ASSERT_EQ(controller_->GetCurrentTarget(), &thing.target);
  controller_->Remove(thing.target);
  EXPECT_TRUE(thing.used);
  EXPECT_EQ(controller_->GetCurrentTarget(), nullptr);
  EXPECT_EQ(player_->GetViewMode(), Player::kViewFirstPerson);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kLockedFlag));
  EXPECT_FALSE(LetterBoxOpen());
}

TEST_F(LookAt, APitchAfterAFinishedHoldKeepsThePlayersOwnViewToGoBackTo) {
  player_->SetViewMode(Player::kViewSprint);
  Things things({{AtHeading(0.0f, 10.0f), {13}}});
  ASSERT_EQ(things.things.size(), 1u);
  Thing& thing = things[0];
  ASSERT_TRUE(controller_->Add(thing.target));
  const FixedFlexPropList groups = Groups({13});
  controller_->Pitch(Request(groups));
  controller_->UpdateView(1.0f);
  controller_->UpdateView(1.0f);
  ASSERT_TRUE(controller_->IsDone());
  controller_->Pitch(Request(groups));  // no catch came between
  controller_->Catch();
  EXPECT_EQ(player_->GetViewMode(), Player::kViewSprint);
  player_->SetViewMode(Player::kViewFirstPerson);
}

TEST_F(LookAt, ACatchWithoutALookAtLeavesThePlayerAlone) {
  player_->SetViewMode(Player::kViewParachuteFall);
  controller_->Catch();
  EXPECT_EQ(player_->GetViewMode(), Player::kViewParachuteFall);
  player_->SetViewMode(Player::kViewFirstPerson);
}

}  // namespace

// A smart object placed by a trigger that asks for a look-at target is found by its
// trigger's group among the smart objects; it answers at its own place, and when it
// goes the look-at ends.
TEST_F(LookAt, ASmartObjectWhoseTriggerAsksIsFoundByItsGroup) {
  std::vector<testsupport::RecordTrigger> sources(1);
  sources[0].matrix.SetPos(AtHeading(0.5f, 10.0f));
  sources[0].fields.push_back(testsupport::ListField(kGroupField, {21}));
  sources[0].fields.push_back(testsupport::IntField(NpcProperty::kLookAtTarget, 1));
  testsupport::RecordTriggers records(sources);
  ASSERT_TRUE(records.IsMade()) << records.Error();
  Thing thing(records[0]);
  SmartObject::Manager::Init();  // the list of instances
  auto* sign = new SmartObject::Instance;
  CMatrix placed(true);
  placed.SetPos(AtHeading(0.5f, 10.0f));
  sign->SetTMLocalToWorld(placed);
  sign->Initialize(0, &records[0], -1);  // no such definition: the instance has no state
  ASSERT_NE(sign->GetLookAtTarget(), nullptr);
  const FixedFlexPropList groups = Groups({21});
  controller_->Pitch(Request(groups));
  EXPECT_EQ(controller_->GetCurrentTarget(), sign->GetLookAtTarget());
  controller_->UpdateView(1.0f);
  EXPECT_TRUE(controller_->IsTurning());
  delete sign;
  EXPECT_EQ(controller_->GetCurrentTarget(), nullptr);
  SmartObject::Manager::Shutdown();
}
