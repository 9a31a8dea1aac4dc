// The player's event state machine past idle and death: weapon switches (refused,
// played through lower and raise, forced from a checkpoint), the demolition charge,
// a weapon upgrade and a rifle grenade, the four phases of a parachute drop, damage
// and healing, the prompt button, the end of a single player's level after death,
// and the tutorials the machine asks for.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/agent/SoldierAI.h"
#include "core/CRC32.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "game/Timer.h"
#include "objects/EncounterManager.h"
#include "player/airdrop/AirDropEvents.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "player/state/PlayerState.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/player/PlayerWorld.h"
#include "tests/player/TutorialRequests.h"
#include "ui/CPauseMenu.h"
#include "ui/TutorialManager.h"

namespace {

using playertest::PlayerWorld;

// A script's state machine that logs the events it hears.
class Listener : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    return true;
  }
  std::vector<uint32_t> heard;
};

// A weapon model with a script object that listens.
struct Model {
  Model(uint32_t definition, float zoomFov = 30.0f)
      : object(&trigger, 0x1234), model(new PlayerWeaponObject(definition, 0, zoomFov)) {
    object.AddStateMachine(&listener);
    model->SetScriptObject(&object);
  }
  ~Model() { object.RemoveStateMachine(&listener); }
  TriggerObject trigger;
  BSObject object;
  Listener listener;
  PlayerWeaponObject* model;  // owned by the player once added
};

constexpr uint32_t kRifle = 0x1111;
constexpr uint32_t kPistol = 0x2222;

class PlayerStateMachine : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    StartAt({0.0f, 0.0f, 0.0f});
    state_ = PlayerState::Of(*player_);
    ASSERT_NE(state_, nullptr);
    player_->Health().Set(100.0f);
  }
  // The player holds the models, the first in hand as its primary, the second as its
  // secondary.
  void Hold(Model& first, Model* second = nullptr) {
    ASSERT_TRUE(player_->Inventory().AddModel(first.model));
    player_->Inventory().SetCurrent(first.model);
    player_->Inventory().SetPrimary(first.model);
    if (second != nullptr) {
      ASSERT_TRUE(player_->Inventory().AddModel(second->model));
      player_->Inventory().SetSecondary(second->model);
    }
  }
  void Fire(uint32_t event, void* data = nullptr) { player_->TriggerScriptEvent(static_cast<int>(event), data); }
  uint32_t Current() { return state_->GetCurrentStateId(); }

  PlayerState* state_ = nullptr;
};

TEST_F(PlayerStateMachine, ASwitchLowersTheGunInHandAndRaisesTheOther) {
  Model rifle(kRifle), pistol(kPistol);
  Hold(rifle);
  // One weapon held: the switch event changes nothing.
  Fire(PlayerEvents::kEventSwitchWeapon, pistol.model);
  EXPECT_EQ(Current(), PlayerState::IdleId());
  ASSERT_TRUE(player_->Inventory().AddModel(pistol.model));
  player_->Inventory().SetSecondary(pistol.model);
  // Not ready: refused too.
  rifle.model->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
  player_->Inventory().Switch();
  EXPECT_EQ(Current(), PlayerState::IdleId());
  rifle.model->SetStateFlags(PlayerWeaponObject::kReadyFlag);
  player_->Enable(IAvatarContext::kAimingFlag);
  rifle.model->SetIronSights(true);
  player_->Inventory().Switch();  // primary to secondary
  EXPECT_EQ(Current(), PlayerState::SwitchWeaponId());
  EXPECT_TRUE(player_->IsEnabled(Player::kWeaponSwitchFlag));
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kAimingFlag)) << "a switch leaves aiming";
  EXPECT_FALSE(rifle.model->GetIronSights());
  EXPECT_EQ(rifle.listener.heard, (std::vector<uint32_t>{PlayerEvents::kEventLowerEnd}));
  Fire(PlayerEvents::kEventLowerEnd);
  EXPECT_EQ(player_->GetCurrentPlayerWeapon(), pistol.model);
  EXPECT_TRUE(pistol.model->IsEquipped());
  EXPECT_FALSE(rifle.model->IsEquipped());
  EXPECT_EQ(pistol.listener.heard, (std::vector<uint32_t>{PlayerEvents::kEventRaiseEnd}));
  Fire(PlayerEvents::kEventRaiseEnd);
  EXPECT_EQ(Current(), PlayerState::IdleId());
  EXPECT_FALSE(player_->IsEnabled(Player::kWeaponSwitchFlag));
  // From a checkpoint the switch goes ahead whatever the model's state.
  pistol.model->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
  Fire(PlayerEvents::kEventSwitchWeaponFromCheckpoint, rifle.model);
  EXPECT_EQ(Current(), PlayerState::SwitchWeaponId());
  EXPECT_EQ(state_->GetIncomingModel(), rifle.model);
}

TEST_F(PlayerStateMachine, ChargeUpgradeAndRifleGrenadeEachReturnToIdle) {
  Model rifle(kRifle);
  Hold(rifle);
  // The demolition charge: the model is told, losing the prompt's focus ends it.
  Fire(PlayerEvents::kEventDemoCharge, player_.get());
  EXPECT_EQ(Current(), PlayerState::DemoChargeId());
  Fire(PlayerEvents::kEventDemoLostFocus);
  EXPECT_EQ(Current(), PlayerState::IdleId());
  EXPECT_EQ(rifle.listener.heard,
            (std::vector<uint32_t>{PlayerEvents::kEventDemoCharge, PlayerEvents::kEventDemoLostFocus}));
  rifle.listener.heard.clear();
  // An upgrade that detaches first: the player is locked until it is fitted.
  PlayerWeaponUpgrade upgrade;
  upgrade.modifierCrc = 0xABCD;
  upgrade.detachFirst = true;
  upgrade.markWeapon = true;
  player_->SetUpgradeInProgress(true);
  Fire(PlayerEvents::kEventUpgradeWeapon, &upgrade);
  EXPECT_EQ(Current(), PlayerState::UpgradePlayerWeaponId());
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kLockedFlag));
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kTurningLockedFlag));
  Fire(PlayerEvents::kEventDetachModifierDone);
  Fire(PlayerEvents::kEventAttachUpgradeDone);
  EXPECT_EQ(Current(), PlayerState::IdleId());
  EXPECT_EQ(rifle.listener.heard,
            (std::vector<uint32_t>{PlayerEvents::kEventDetachModifier, PlayerEvents::kEventAttachUpgrade}));
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag));
  EXPECT_FALSE(player_->IsUpgradeInProgress());
  EXPECT_TRUE(player_->HasAcquiredModifier(0xABCD));
  EXPECT_TRUE(rifle.model->IsGrenadeReady());
  // With all eight slots taken the next upgrade is fitted but not recorded.
  for (uint32_t crc = 1; crc <= 7; ++crc) ASSERT_TRUE(player_->AddAcquiredModifierCRC(crc));
  upgrade.modifierCrc = 0xDCBA;
  upgrade.detachFirst = false;
  Fire(PlayerEvents::kEventUpgradeWeapon, &upgrade);
  Fire(PlayerEvents::kEventAttachUpgradeDone);
  EXPECT_EQ(Current(), PlayerState::IdleId());
  EXPECT_FALSE(player_->HasAcquiredModifier(0xDCBA));
  // A rifle grenade.
  rifle.model->SetGrenadeReady(false);
  Fire(PlayerEvents::kEventAttachGrenade);
  EXPECT_EQ(Current(), PlayerState::AttachGrenadeId());
  EXPECT_TRUE(rifle.model->IsAttachingGrenade());
  Fire(PlayerEvents::kEventGrenadeAttachDone);
  EXPECT_EQ(Current(), PlayerState::IdleId());
  EXPECT_FALSE(rifle.model->IsAttachingGrenade());
  EXPECT_TRUE(rifle.model->IsGrenadeReady());
}

// A strike from idle asks for the melee tutorial, a switch to the grenade for the
// grenade's, a parachute drop for the parachute's (whatever the gestures).
TEST_F(PlayerStateMachine, StrikesGrenadeSwitchesAndDropsAskForTheirTutorials) {
  Model rifle(kRifle), grenade(0x3333), chute(PlayerWeaponObject::kParachuteDefinition);
  Hold(rifle);
  ASSERT_TRUE(player_->Inventory().AddModel(grenade.model));
  player_->Inventory().SetGrenade(grenade.model);
  ASSERT_TRUE(player_->Inventory().AddModel(chute.model));
  playertest::TutorialRequests tutorials;
  ASSERT_NO_FATAL_FAILURE(tutorials.Listen(player_.get()));

  Fire(PlayerEvents::kEventMelee);
  EXPECT_EQ(tutorials.TakeAsked(), TutorialManager::TUTORIAL_MELEE);
  Fire(PlayerEvents::kEventSwitchWeapon, grenade.model);
  EXPECT_EQ(Current(), PlayerState::SwitchWeaponId());
  EXPECT_EQ(tutorials.TakeAsked(), TutorialManager::TUTORIAL_GRENADE);
  Fire(PlayerEvents::kEventLowerEnd);
  Fire(PlayerEvents::kEventRaiseEnd);
  ASSERT_EQ(Current(), PlayerState::IdleId());
  grenade.model->SetStateFlags(PlayerWeaponObject::kReadyFlag);
  Fire(PlayerEvents::kEventSwitchWeapon, rifle.model);
  EXPECT_EQ(tutorials.TakeAsked(), -1) << "a switch to the rifle";
  Fire(PlayerEvents::kEventLowerEnd);
  Fire(PlayerEvents::kEventRaiseEnd);
  ASSERT_EQ(Current(), PlayerState::IdleId());
  Fire(PlayerEvents::kEventParachuteDrop);
  EXPECT_EQ(tutorials.TakeAsked(), TutorialManager::TUTORIAL_PARACHUTE);

  AirDrop::ConstraintPlanner::Instance()->Stop();
  g_PauseScreen.DisablePauseGame();
  g_PauseScreen.Shutdown();
  CScene::g_scene.Reset();
}

TEST_F(PlayerStateMachine, AParachuteDropSwapsTheGunForTheChuteAndBack) {
  Model rifle(kRifle), chute(PlayerWeaponObject::kParachuteDefinition);
  Hold(rifle);
  ASSERT_TRUE(player_->Inventory().AddModel(chute.model));
  AirDrop::ConstraintPlanner* planner = AirDrop::ConstraintPlanner::Instance();
  Fire(PlayerEvents::kEventParachuteDrop);
  // The set-up asked for the chute; its switch event entered the switch to it.
  EXPECT_EQ(Current(), PlayerState::AirDropSwitchToParachuteId());
  EXPECT_TRUE(player_->IsEnabled(IAvatarContext::kParachutingFlag | Player::kWeaponSwitchFlag));
  EXPECT_EQ(player_->GetViewMode(), Player::kViewParachuteFall);
  Fire(PlayerEvents::kEventLowerEnd);
  EXPECT_EQ(player_->GetCurrentPlayerWeapon(), chute.model);
  Fire(PlayerEvents::kEventRaiseEnd);
  EXPECT_EQ(Current(), PlayerState::AirDropControlledFallId());
  EXPECT_EQ(state_->GetWeaponSwitchStateId(), PlayerState::SwitchWeaponId());
  EXPECT_FALSE(player_->IsEnabled(Player::kWeaponSwitchFlag));
  EXPECT_FALSE(planner->IsStopped());
  EXPECT_EQ(planner->GetReceiver(), &state_->m_airDropControlledFall);
  EXPECT_EQ(chute.model->GetClip(), 1);
  AirDrop::HavokUpdateEvent step(1.0f / 60.0f, CVector3(0.0f, 0.0f, -5.0f));
  state_->HandleEventOrMessage(step);
  EXPECT_EQ(planner->GetNumUpdates(), 1);
  Fire(PlayerEvents::kEventOpenChute);
  Fire(PlayerEvents::kEventHitGround);
  EXPECT_FALSE(player_->IsEnabled(IAvatarContext::kParachutingFlag));
  EXPECT_TRUE(planner->IsStopped());
  // Landed: the rifle is asked for again through the switch back.
  Fire(PlayerEvents::kEventDoneLanding);
  EXPECT_EQ(Current(), PlayerState::AirDropSwitchFromParachuteId());
  EXPECT_EQ(player_->GetViewMode(), Player::kViewFirstPerson);
  Fire(PlayerEvents::kEventLowerEnd);
  EXPECT_EQ(player_->GetCurrentPlayerWeapon(), rifle.model);
  Fire(PlayerEvents::kEventRaiseEnd);
  EXPECT_EQ(Current(), PlayerState::IdleId());
  EXPECT_TRUE(player_->IsDropSequenceDone());
  EXPECT_EQ(state_->GetWeaponSwitchStateId(), PlayerState::SwitchWeaponId());
  EXPECT_FALSE(player_->IsEnabled(Player::kWeaponSwitchFlag));
  planner->Stop();
}

// A receiver in broadcast groups that logs the messages it hears.
class GroupListener : public IEventReceiver {
 public:
  explicit GroupListener(uint32_t group) : group_(group) { EventReceivers::Add(*this); }
  ~GroupListener() override { EventReceivers::Remove(*this); }
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    return true;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return group_; }
  std::vector<uint32_t> heard;

 private:
  uint32_t group_;
};

// As the controlled fall starts, the squads of the aircraft vanish from it and the
// parachute in hand is not idle.
TEST_F(PlayerStateMachine, TheControlledFallMakesTheAircraftsSquadsVanish) {
  Model chute(PlayerWeaponObject::kParachuteDefinition);
  Hold(chute);
  chute.model->SetStateFlags(PlayerWeaponObject::kIdleFlag);
  std::vector<std::unique_ptr<GroupListener>> squads;
  for (const uint32_t group : PlayerState::kAircraftSquadGroups) squads.push_back(std::make_unique<GroupListener>(group));
  GroupListener other(0x12345678);
  Fire(PlayerEvents::kEventParachuteDropFromCheckpoint);
  EXPECT_EQ(Current(), PlayerState::AirDropControlledFallId());
  for (const auto& squad : squads) {
    EXPECT_EQ(squad->heard, (std::vector<uint32_t>{ScriptMessage::kVanish}));
  }
  EXPECT_TRUE(other.heard.empty());
  EXPECT_FALSE(chute.model->HasStateFlag(PlayerWeaponObject::kIdleFlag));
  EXPECT_EQ(chute.listener.heard, (std::vector<uint32_t>{PlayerEvents::kEventParachuteDropFromCheckpoint}));
  AirDrop::ConstraintPlanner::Instance()->Stop();
}

TEST_F(PlayerStateMachine, DamageLowersHealthUnlessTheViewIsStaticOrThePlayerIsDead) {
  AI::EncounterManager::Reset();
  DamageEvent damage;
  damage.InitializeAsGenericDamage(nullptr, player_.get(), 30.0f);
  struct Case {
    bool staticCamera;
    float before, after;
  };
  for (const Case& c : {Case{false, 100.0f, 70.0f}, Case{true, 100.0f, 100.0f}, Case{false, 0.0f, 0.0f},
                        Case{false, 20.0f, 0.0f}}) {
    player_->Health().Set(c.before);
    player_->SetStaticCameraInUse(c.staticCamera);
    state_->HandleEventOrMessage(damage);
    EXPECT_FLOAT_EQ(player_->GetHealth(), c.after) << c.before << " " << c.staticCamera;
  }
  player_->SetStaticCameraInUse(false);
  EXPECT_EQ(AI::EncounterManager::GetNumPlayerDamaged(), 2);
  EXPECT_EQ(AI::EncounterManager::GetLastPlayerDamageType(), DamageEvent::kGeneric);
  AI::Life::HealEvent heal;
  heal.InitializeAsGenericHeal(15.0f);
  state_->HandleEventOrMessage(heal);
  EXPECT_FLOAT_EQ(player_->GetHealth(), 15.0f);
  AI::EncounterManager::Reset();
}

// In a multiplayer team game a team mate's hit is shared out by the friendly-fire
// mode; outside one, or for a fall, the player takes it all.
TEST_F(PlayerStateMachine, ATeamMatesHitIsSharedByTheFriendlyFireMode) {
  PlayerSP mate;
  mate.Init_Create(1);
  struct Case {
    uint8_t flags;
    int mode;
    bool fall;
    float player, mate;
  };
  const uint8_t team = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
  const Case cases[] = {{team, 0, false, 60.0f, 100.0f},  {team, 1, false, 80.0f, 80.0f},
                        {team, 2, false, 100.0f, 60.0f},  {team, 3, false, 100.0f, 100.0f},
                        {team, 2, true, 60.0f, 100.0f},   {SCoreGameSettings::kMultiplayer, 2, false, 60.0f, 100.0f}};
  for (const Case& c : cases) {
    core_.mpGameFlags = static_cast<uint8_t>(c.flags | c.mode << SCoreGameSettings::kFriendlyFireShift);
    player_->Health().Set(100.0f);
    mate.Health().Set(100.0f);
    DamageEvent damage;
    if (c.fall) {
      damage.InitializeAsFallingDamage(player_.get(), 40.0f);
    } else {
      damage.InitializeAsGenericDamage(&mate, player_.get(), 40.0f);
    }
    state_->HandleEventOrMessage(damage);
    EXPECT_FLOAT_EQ(player_->GetHealth(), c.player) << int{c.flags} << " mode " << c.mode << " fall " << c.fall;
    EXPECT_FLOAT_EQ(mate.GetHealth(), c.mate) << int{c.flags} << " mode " << c.mode << " fall " << c.fall;
  }
  core_.mpGameFlags = 0;
}

// A team mate who is no player (a soldier of the side) pays his share only of a hit
// marked as always applying; the player takes his own share either way.
class SoldierMate : public SceneNode, public IAvatarContext {
 public:
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  SceneNode* GetAvatarNode() override { return this; }
  float GetHealth() const override { return health; }
  bool ModifyHealth(float change, const DamageEvent&) override {
    health += change;
    return change != 0.0f;
  }
  float health = 100.0f;
};

TEST_F(PlayerStateMachine, ASoldierMatePaysHisShareOnlyOfAHitThatAlwaysApplies) {
  SoldierMate mate;
  struct Case {
    bool alwaysApplies;
    float player, mate;
  };
  const uint8_t team = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
  core_.mpGameFlags = static_cast<uint8_t>(team | 1 << SCoreGameSettings::kFriendlyFireShift);
  for (const Case& c : {Case{false, 80.0f, 100.0f}, Case{true, 80.0f, 80.0f}}) {
    player_->Health().Set(100.0f);
    mate.health = 100.0f;
    DamageEvent damage;
    if (c.alwaysApplies) {
      damage.InitializeAsExplosionDamage(&mate, player_.get(), 40.0f, CVector3(0.0f, 0.0f, 0.0f));
    } else {
      damage.InitializeAsGenericDamage(&mate, player_.get(), 40.0f);
    }
    state_->HandleEventOrMessage(damage);
    EXPECT_FLOAT_EQ(player_->GetHealth(), c.player) << "always applies " << c.alwaysApplies;
    EXPECT_FLOAT_EQ(mate.health, c.mate) << "always applies " << c.alwaysApplies;
  }
  core_.mpGameFlags = 0;
}

TEST_F(PlayerStateMachine, APickupPromptIsUsedUpAndItsScriptHearsOfIt) {
  TriggerObject trigger;
  BSObject object(&trigger, 0x99);
  Listener listener;
  object.AddStateMachine(&listener);
  g_playerTuning.maximumCarriedItems = 1;
  for (int press = 0; press < 2; ++press) {
    ASSERT_TRUE(player_->AddCSA(CSAEntry(77, 1, "", 0, true, false, 16, CVector3(0.0f, 1.0f, 1.35f),
                                         CVector3(0.0f, 1.0f, 0.0f), 0.0f, &object)));
    // The post-update focuses it (the next pickup pass, which nothing re-adds it in,
    // would take it away).
    player_->PostUpdate(1.0f);
    ASSERT_NE(player_->GetCSA(), nullptr);
    Fire(PlayerEvents::kEventPlayerCSA);
    EXPECT_EQ(player_->FindCSA(77), nullptr);
  }
  EXPECT_EQ(player_->GetMedkitCount(), 1) << "within the carried-item count";
  EXPECT_EQ(player_->GetLastContextSound(), 19);
  EXPECT_EQ(listener.heard, (std::vector<uint32_t>{PlayerEvents::kEventPromptUsed, PlayerEvents::kEventPromptUsed}));
  // A pickup announced by text (type 13) is used up the same way, with its own sound.
  ASSERT_TRUE(player_->AddCSA(CSAEntry(78, 1, "", 0, true, false, 13, CVector3(0.0f, 1.0f, 1.35f),
                                       CVector3(0.0f, 1.0f, 0.0f), 0.0f, &object)));
  player_->PostUpdate(1.0f);
  ASSERT_NE(player_->GetCSA(), nullptr);
  Fire(PlayerEvents::kEventPlayerCSA);
  EXPECT_EQ(player_->FindCSA(78), nullptr);
  EXPECT_EQ(player_->GetLastContextSound(), 21);
  EXPECT_EQ(listener.heard.size(), 3u);
  object.RemoveStateMachine(&listener);
}

// With the weapon busy the action button only dismounts or flares, except at a grenade
// to kick: that prompt is handled and ends the press.
TEST_F(PlayerStateMachine, AKickGrenadePromptIsHandledWhileTheWeaponIsBusy) {
  Model rifle(kRifle);
  Hold(rifle);
  rifle.model->ClearStateFlags(PlayerWeaponObject::kReadyFlag);
  player_->Enable(IAvatarContext::kParachutingFlag);
  struct Case {
    int32_t type;
    bool flares;
  };
  for (const Case& c : {Case{10, false}, Case{16, true}}) {
    player_->GetParachute().flare = false;
    ASSERT_TRUE(player_->AddCSA(CSAEntry(90, 1, "", 0, true, false, c.type, CVector3(0.0f, 1.0f, 1.35f),
                                         CVector3(0.0f, 1.0f, 0.0f), 0.0f, nullptr)));
    player_->PostUpdate(1.0f);
    ASSERT_NE(player_->GetCSA(), nullptr) << c.type;
    Fire(PlayerEvents::kEventPlayerCSA);
    EXPECT_EQ(player_->GetParachute().flare, c.flares) << "prompt type " << c.type;
    player_->RemoveCSA(90);
  }
  player_->Disable(IAvatarContext::kParachutingFlag);
  player_->GetParachute().flare = false;
}

bool g_finished = false;
bool g_toCheckpoint = false;

TEST_F(PlayerStateMachine, DeathEndsASinglePlayersLevelThreeHundredTicksLater) {
  auto saved = kestrel::game::g_services.finishLevel;
  kestrel::game::g_services.finishLevel = [](bool success, bool checkpoint) {
    g_finished = success;
    g_toCheckpoint = checkpoint;
  };
  g_finished = false;
  Fire(PlayerEvents::kEventForcedDeath);
  EXPECT_EQ(Current(), PlayerState::DeadId());
  ESM::Timer::UpdateTimers(PlayerState::kDeathTicks - 1.0f);
  EXPECT_FALSE(g_finished);
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_TRUE(g_finished);
  EXPECT_FALSE(g_toCheckpoint);
  EXPECT_EQ(Current(), PlayerState::DeadId()) << "a single player stays dead";
  kestrel::game::g_services.finishLevel = saved;
}

}  // namespace
