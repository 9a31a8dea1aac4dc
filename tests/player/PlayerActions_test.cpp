// The player controller's actions and the pointer aiming's measures: the aim input
// raises and lowers the model in hand with hysteresis, fire and reload reach the
// model's script through the player's state machine (and the AI hears them), the
// next-weapon input switches, a sniper scope restricts the scheme's events to their
// mode; and a grenade throw's strength.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/GestureOptions.h"
#include "input/IHookInput.h"
#include "objects/EncounterManager.h"
#include "player/state/PlayerState.h"
#include "render/CCamera.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/player/PlayerWorld.h"
#include "tests/support/SavedHooks.h"
#include "ui/hud/CHudCamera.h"

namespace {

using playertest::PlayerWorld;

// Reports the events the test holds down; records the mode flag each poll carried.
class HeldEvents : public IHookInput {
 public:
  int32_t Execute(int32_t, uint8_t, uint16_t event, uint32_t, uint8_t mode) override {
    if (mode != 0) restrictedPolls.push_back(event);
    auto held = values.find(event);
    return held != values.end() ? held->second : 0;
  }
  std::map<uint16_t, int32_t> values;
  std::vector<uint16_t> restrictedPolls;
};

// The model's script: what it hears, leaving out the stop-fire event every frame
// without fire sends.
class ModelScript : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() != PlayerEvents::kEventStopFire) heard.push_back(event.GetUID());
    return true;
  }
  std::vector<uint32_t> heard;
};

class PlayerActions : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    controller_ = new CPlayerController(0);
    ASSERT_TRUE(player_->AddController(controller_));
    StartAt({0.0f, 0.0f, 0.0f});
    player_->Health().Set(100.0f);
    g_inputMgr.SetHook(&events_);
    rifle_ = new PlayerWeaponObject(0x1111, 0x2222, 20.0f);
    rifle_->SetZoomKind(2);  // iron sights
    rifle_->SetScriptObject(&object_);
    object_.AddStateMachine(&listener_);
    ASSERT_TRUE(player_->Inventory().AddModel(rifle_));
    player_->Inventory().SetCurrent(rifle_);
    player_->Inventory().SetPrimary(rifle_);
    AI::EncounterManager::Reset();
  }
  void TearDown() override {
    g_inputMgr.SetHook(nullptr);
    object_.RemoveStateMachine(&listener_);
    AI::EncounterManager::Reset();
    PlayerWorld::TearDown();
  }
  // One frame with the events held.
  void Press(std::map<uint16_t, int32_t> values) {
    events_.values = std::move(values);
    Frames(1);
  }

  HeldEvents events_;
  CPlayerController* controller_ = nullptr;
  TriggerObject trigger_;
  BSObject object_{&trigger_, 0x77};
  ModelScript listener_;
  PlayerWeaponObject* rifle_ = nullptr;
};

TEST_F(PlayerActions, TheAimInputRaisesTheSightsAndLowersThemAgain) {
  Press({{CPlayerController::kEventAim, 1}});
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_TRUE(rifle_->GetIronSights());
  EXPECT_LT(player_->View().GetFOVRate(), 0.0f) << "the view narrows to the rifle's 20 degrees";
  EXPECT_EQ(listener_.heard, (std::vector<uint32_t>{PlayerEvents::kEventAim}));
  Press({});
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  EXPECT_FALSE(rifle_->GetIronSights());
  EXPECT_EQ(listener_.heard, (std::vector<uint32_t>{PlayerEvents::kEventAim, PlayerEvents::kEventStopAim}));
  // Values between 16 and 32 change nothing.
  for (int value : {20, 32}) {
    player_->Aiming().Aim(value);
    EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag)) << value;
  }
  player_->Aiming().Aim(33);
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  player_->Aiming().Aim(16);
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kAimingFlag));
  player_->Aiming().Aim(15);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag));
}

TEST_F(PlayerActions, FireAndReloadReachTheModelAndTheAIHearsThem) {
  rifle_->SetClipSize(30);
  rifle_->SetAmmo(30, 60);
  Press({{CPlayerController::kEventFire, 1}});
  EXPECT_EQ(listener_.heard, (std::vector<uint32_t>{PlayerEvents::kEventFire}));
  AI::EncounterManager::Reset();
  player_->ShootWeapon();
  EXPECT_EQ(AI::EncounterManager::GetNumSoundNotices(), 1);
  EXPECT_FLOAT_EQ(AI::EncounterManager::GetLastSoundNotice().radius, g_playerTuning.shotLoudness);
  listener_.heard.pop_back();
  // A full clip does not reload; one with room does.
  Press({{CPlayerController::kEventReload, 1}});
  EXPECT_EQ(listener_.heard.size(), 1u);
  rifle_->SetAmmo(10, 60);
  Press({{CPlayerController::kEventReload, 1}});
  EXPECT_EQ(listener_.heard, (std::vector<uint32_t>{PlayerEvents::kEventFire, PlayerEvents::kEventReload}));
  AI::EncounterManager::Reset();
  player_->ReloadWeapon();
  EXPECT_FLOAT_EQ(AI::EncounterManager::GetLastSoundNotice().radius, g_playerTuning.reloadLoudness);
  listener_.heard.pop_back();
  // Sprinting, the rifle does not fire.
  player_->Enable(Player::kSprintingFlag);
  player_->ShootWeapon();
  EXPECT_EQ(listener_.heard.size(), 2u);
  player_->Disable(Player::kSprintingFlag);
}

// The melee swing gesture follows the options of the level being played: a
// multiplayer level reads the player's multiplayer record, whatever the game's flag.
TEST_F(PlayerActions, TheMeleeGestureFollowsTheOptionsOfTheCurrentLevel) {
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  const bool saved[2] = {usingMeleeGesture(0, false), usingMeleeGesture(0, true)};
  setMeleeGesture(0, false, false);
  setMeleeGesture(0, true, true);
  struct Case {
    int32_t levelType;
    bool swings;
  };
  for (const Case& c : {Case{CGameSettings::kLevelTypeMultiplayer, true}, Case{0, false}}) {
    static int32_t s_levelType = 0;
    s_levelType = c.levelType;
    kestrel::game::g_services.currentLevel = [](kestrel::game::CurrentLevelInfo* info) {
      info->type = s_levelType;
      return true;
    };
    listener_.heard.clear();
    Press({{CPlayerController::kEventMeleeGesture, 1}});
    EXPECT_EQ(listener_.heard == std::vector<uint32_t>{PlayerEvents::kEventMelee}, c.swings) << "level type " << c.levelType;
  }
  setMeleeGesture(0, false, saved[0]);
  setMeleeGesture(0, true, saved[1]);
}

TEST_F(PlayerActions, TheNextWeaponInputSwitchesToTheSecondary) {
  auto* pistol = new PlayerWeaponObject(0x3333, 0x4444, 50.0f);
  ASSERT_TRUE(player_->Inventory().AddModel(pistol));
  player_->Inventory().SetSecondary(pistol);
  Press({{CPlayerController::kEventNextWeapon, 1}});
  EXPECT_EQ(PlayerState::Of(*player_)->GetCurrentStateId(), PlayerState::SwitchWeaponId());
  EXPECT_EQ(PlayerState::Of(*player_)->GetIncomingModel(), pistol);
}

TEST_F(PlayerActions, ABazookaThatCannotBeTakenGoesBackToItsTriggerAndKeepsThePlayerOffTheGround) {
  auto* bazooka = new PlayerWeaponObject(0x5555, 0x6666, 50.0f);
  ASSERT_TRUE(player_->Inventory().AddModel(bazooka));
  player_->Inventory().SetBazooka(bazooka);
  // Crouched with the bazooka, stance down does not go prone.
  ASSERT_TRUE(player_->ChangeStance(Player::kStanceCrouching, Player::kStanceNoTest));
  Press({{CPlayerController::kEventStanceDown, 1}});
  EXPECT_EQ(player_->GetStance(), Player::kStanceCrouching);

  TriggerObject placement;
  BSObject trigger{&placement, 0x78};
  ModelScript triggerHeard;
  trigger.AddStateMachine(&triggerHeard);
  rifle_->ClearStateFlags(PlayerWeaponObject::kReadyFlag);  // the rifle is busy
  player_->Inventory().SwitchBazooka(&trigger);
  EXPECT_EQ(triggerHeard.heard, (std::vector<uint32_t>{48}));
  EXPECT_EQ(player_->Inventory().GetBazookaTrigger(), nullptr);
  EXPECT_EQ(player_->GetCurrentPlayerWeapon(), rifle_);
  trigger.RemoveStateMachine(&triggerHeard);
}

TEST_F(PlayerActions, ThroughASniperScopeTheSchemesModesRestrictTheEvents) {
  Press({{CPlayerController::kEventAim, 1}});
  EXPECT_TRUE(events_.restrictedPolls.empty()) << "iron sights restrict nothing";
  rifle_->SetSniperScope(true);
  rifle_->SetZoomKind(3);
  events_.restrictedPolls.clear();
  Press({{CPlayerController::kEventAim, 1}});
  EXPECT_FALSE(events_.restrictedPolls.empty());
  for (uint16_t event : events_.restrictedPolls) EXPECT_NE(event, CPlayerController::kEventAim);
}

TEST(PointerAiming, AThrowsStrengthComesFromItsPeak) {
  struct Case {
    std::vector<CVector3> samples;  // newest first
    float strength;
  };
  const std::vector<Case> cases = {
      {{}, 1.0f},                                                     // no peak at all
      {{{0, 0, 1}, {0, 0, 2}}, 1.0f},                                 // nothing falls
      {{{0, 0, -4.75f}, {0, 0, -1}}, 0.5f},                           // 475
      {{{0, 0, 1}, {0, 0, -3}, {0, 0, -1}}, 0.0f},                    // 300, past a rising sample
      {{{0, 0, -2}, {0, 0, -6.5f}, {0, 0, -7}, {0, 0, -1}}, 1.0f},    // the peak is the 650
      {{{0, 2, -1}, {0, 0, -0.5f}}, 0.0f},                            // 0 along the throw
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(PlayerExtension::ThrowStrength(c.samples.data(), static_cast<int>(c.samples.size())), c.strength,
                1e-5f)
        << c.samples.size();
  }
}

// While the view's cinematic letterbox is open the controller reads nothing: the
// inputs are zero, the look-input flag is off and a sprint ends.
TEST_F(PlayerActions, AnOpenLetterboxHoldsTheControlsAndEndsASprint) {
  // Lives as long as the program: the scene keeps its slot until it is reset.
  static CHudCamera camera;
  if (CScene::g_scene.GetNumCameras() == 0) {
    camera.Initialize(0);
    CScene::g_scene.AddCamera(&camera);
  }
  CCamera* view = player_->GetCamera();
  ASSERT_NE(view, nullptr);
  player_->Enable(Player::kSprintingFlag);
  player_->Movement().SetSprintSpeedMultiplier(2.0f);
  player_->Movement().SetSprintStarted(true);
  HudOf(view)->GetLetterBox().Open(2.0f);
  events_.values = {{CPlayerController::kEventFire, 1}, {CPlayerController::kEventSprint, 1}};
  controller_->PreUpdate(player_.get(), 1.0f);
  HudOf(view)->GetLetterBox().Close();
  EXPECT_EQ(player_->Movement().GetInput()[0], 0.0f);
  EXPECT_FALSE(player_->IsEnabled(Player::kLookInputFlag));
  EXPECT_FALSE(player_->IsEnabled(Player::kSprintingFlag));
  EXPECT_FALSE(player_->Movement().IsSprintStarted());
  EXPECT_LT(player_->Movement().GetSprintSpeedMultiplier(), 2.0f);
  EXPECT_TRUE(listener_.heard.empty()) << "the fire input is not read";
  EXPECT_EQ(controller_->GetYawInput(), 0.0f);
  controller_->PreUpdate(player_.get(), 1.0f);
  EXPECT_EQ(listener_.heard, (std::vector<uint32_t>{PlayerEvents::kEventFire}));
}

// The damage's attacker hears that it arrived; the player's bullet filter lets every
// kind through.
TEST_F(PlayerActions, TheAttackerOfADamageIsToldItArrived) {
  class Attacker : public SceneNode, public IEventReceiver {
   public:
    IEventReceiver* GetEventReceiver() override { return this; }
    bool HandleEventOrMessage(IEvent& event) override {
      heard.push_back(event.GetUID());
      return true;
    }
    std::vector<uint32_t> heard;
  } attacker;
  DamageEvent damage;
  damage.InitializeAsGenericDamage(&attacker, player_.get(), 10.0f);
  const float before = player_->GetHealth();
  player_->GetEventReceiver()->HandleEventOrMessage(damage);
  EXPECT_EQ(attacker.heard, (std::vector<uint32_t>{PlayerEvents::kEventDamageNotice}));
  EXPECT_LT(player_->GetHealth(), before);
  EXPECT_FALSE(player_->IsBulletFiltered());
}

}  // namespace

// The player's parts ask of his current model: its special-reload counter alternates
// with each question in a frame, and the upgrade being attached is the model's.
TEST_F(PlayerActions, HisPartsReadTheCurrentModelsUpgradeAndCountItsSpecialReloads) {
  EXPECT_EQ(player_->CountCurrentModelSpecialReload(), 0);
  EXPECT_EQ(player_->CountCurrentModelSpecialReload(), 1);
  EXPECT_EQ(player_->CountCurrentModelSpecialReload(), 0);
  const uint32_t bayonet = ZQ::CRC32::CalcString("Bayonet");
  EXPECT_FALSE(player_->CurrentModelAttachingUpgrade(bayonet));
  rifle_->SetUpgradeBeingAttached(bayonet);
  EXPECT_TRUE(player_->CurrentModelAttachingUpgrade(bayonet));
  rifle_->SetUpgradeBeingAttached(0);
  player_->Inventory().SetCurrent(nullptr);
  EXPECT_EQ(player_->CountCurrentModelSpecialReload(), 0);
  EXPECT_FALSE(player_->CurrentWeaponHasModifier(bayonet));
  player_->Inventory().SetCurrent(rifle_);
}
