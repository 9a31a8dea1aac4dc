// The player's event state machine: damage and the prompt (action) button.
#include "ai/rigs/MMGPoint.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/GameplayStatManager.h"
#include "input/CInputManager.h"
#include "objects/EncounterManager.h"
#include "player/Player/CSAList.h"
#include "player/Player/PickupTexts.h"
#include "player/Player/Player.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/state/PlayerState.h"
#include "player/interfaces/PlayerSteps.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "vehicles/CVehicle.h"

namespace {

// The rumble of a hit: effect 10 on actuator 0.
constexpr uint8_t kRumbleEffect = 10;
constexpr float kRumbleParameter = 1.0f;
constexpr float kRumbleDuration = 0.12f;
// Prompt types.
constexpr int32_t kPromptMountedGun = 7;
constexpr int32_t kPromptDemoCharge = 11;
constexpr int32_t kPromptDemoChargeSecond = 12;
constexpr int32_t kPromptPickupText = 13;
constexpr int32_t kPromptCarriedItem = 16;
constexpr int32_t kPromptKickGrenade = 10;
constexpr int32_t kPromptObjectiveFlag = 19;
// Context sounds and statistics of the pickups.
constexpr int kSoundPickupText = 21;
constexpr int kSoundCarriedItem = 19;
constexpr int kStatisticPickup = 13;
constexpr int kDestroyNow = 0;

// The model is ready for an action; a player holding no model has nothing to wait for.
bool ModelReady(const PlayerWeaponObject* model) {
  return model == nullptr || model->HasStateFlag(PlayerWeaponObject::kReadyFlag);
}

// The point behind a mounted-gun prompt: its script object's first state machine
// answers the query.
AI::RuntimeRig::MMGPoint* MountedGunOf(const CSAEntry& prompt) {
  IEventReceiver* machine = prompt.scriptObject != nullptr ? prompt.scriptObject->GetStateMachine(0) : nullptr;
  if (machine == nullptr) return nullptr;
  return AI::RuntimeRig::MMGPoint::OfStateMachine(*machine);
}

// A pickup prompt is used up: its owner goes and the prompt leaves the list.
void UseUpPickup(Player& player, const CSAEntry& prompt) {
  if (SceneNode* owner = prompt.GetOwner()) owner->MarkForDestruction(kDestroyNow);
  player.RemoveCSA(prompt.id);
}

// The vehicle that offers the prompt takes the player in or lets him out. Leaving asks
// nothing more of it: a second entry request would seat him again at once.
void UseVehiclePrompt(Player& player, const CSAEntry& prompt) {
  SceneNode* owner = prompt.GetOwner();
  CVehicle* vehicle = owner != nullptr ? SceneNodeCast<CVehicle>(owner) : nullptr;
  if (vehicle == nullptr) return;
  if (prompt.type == CVehicle::kPromptEnter) {
    vehicle->HandlePlayerEntryCSA(&player);
  } else {
    vehicle->HandlePlayerExitCSA(&player);
  }
}

void Rumble(Player& player) {
  const int port = player.GetControllerID();
  if (port >= 0 && port < CInputManager::kNumPorts) {
    g_inputMgr.SetFeedback(static_cast<uint8_t>(port), kRumbleEffect, 0, kRumbleParameter, kRumbleDuration);
  }
}

// In a multiplayer team game, the avatar of the player's own side that dealt the
// damage; null otherwise. A fall is the player's own doing and is never shared.
IAvatarContext* TeamMateAttacker(const Player& player, const DamageEvent& damage) {
  if (!g_GameSettings.IsMultiplayerTeamGame() || damage.GetDamageType() == DamageEvent::kFalling) return nullptr;
  SceneNode* attacker = damage.GetAttacker();
  IAvatarContext* avatar = attacker != nullptr ? SceneNodeCast<IAvatarContext>(attacker) : nullptr;
  return avatar != nullptr && avatar->GetTeamEnum() == player.GetTeamEnum() ? avatar : nullptr;
}

// One side's share of a team mate's hit, dealt as the hit with the share's amount.
void TakeShare(IAvatarContext& avatar, float share, const DamageEvent& damage) {
  DamageEvent sharedHit(damage);
  sharedHit.SetAmount(share);
  avatar.ModifyHealth(-share, sharedHit);
}

// The button pressed with no prompt to use (or a weapon not ready for one): a grenade
// at the player's feet is kicked away whatever the weapon is doing; otherwise the
// mounted gun is left and an open parachute flares.
void PressWithoutPrompt(Player& player, const CSAEntry* prompt) {
  if (prompt != nullptr && prompt->type == kPromptKickGrenade) {
    const CSAEntry kicked(*prompt);
    player.HandleKickGrenadeCSA(&kicked);
    return;
  }
  if (player.IsEnabled(IAvatarContext::kMountedGunFlag)) {
    if (AI::RuntimeRig::MMGPoint* point = player.GetMMGPoint()) {
      SimpleEvent dismount(PlayerEvents::kEventDismountGun);
      point->HandleEventOrMessage(dismount);
    }
  }
  if (player.IsEnabled(IAvatarContext::kParachutingFlag)) player.GetParachute().StartFlare();
}

// The gear-pack, class-change and flag prompts are a multiplayer player's only; true
// when the prompt was one of them.
bool UseMultiplayerPrompt(Player& player, const CSAEntry& used) {
  PlayerMP* mp = SceneNodeCast<PlayerMP>(&player);
  if (mp == nullptr) return false;
  if (used.type == PlayerMP::kPromptGearPack) {
    mp->HandleGearPackCSA(&used);
  } else if (used.type == PlayerMP::kPromptClassChange) {
    mp->HandleClassChangeCSA(&used);
  } else if (used.type == kPromptObjectiveFlag) {
    mp->HandleObjectiveFlagCSA(&used);
  } else {
    return false;
  }
  return true;
}

// Uses the prompt by its type; true when its script object is told it was used.
bool UsePrompt(Player& player, const CSAEntry& used, const PlayerWeaponObject* model) {
  switch (used.type) {
    case CVehicle::kPromptEnter:
    case CVehicle::kPromptExit:
      UseVehiclePrompt(player, used);
      return false;
    case kPromptMountedGun:
      if (AI::RuntimeRig::MMGPoint* point = MountedGunOf(used)) {
        player.SetMMGPoint(point);
        SimpleEvent mount(PlayerEvents::kEventMountGun);
        point->HandleEventOrMessage(mount);
      }
      return true;
    case kPromptDemoCharge:
    case kPromptDemoChargeSecond:
      if (model == nullptr || !model->HasStateFlag(PlayerWeaponObject::kReloadingFlag)) {
        player.TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventDemoCharge), &player);
      }
      return false;
    case CSAEntry::kTypeDroppedWeapon:
      player.HandleDroppedWeaponCSA(&used);
      return false;
    case kPromptKickGrenade:
      player.HandleKickGrenadeCSA(&used);
      return false;
    case kPromptPickupText:
      player.ShowTextMessage(PickupText::kDocumentTitle, nullptr, true);
      player.PlaySound(kSoundPickupText);
      if (GameplayStatManager* stats = g_GameSettings.GetLevelStatsSP()) stats->Notify(kStatisticPickup, 0, 1);
      UseUpPickup(player, used);
      return true;
    case kPromptCarriedItem:
      player.AddCarriedItem();
      player.PlaySound(kSoundCarriedItem);
      UseUpPickup(player, used);
      return true;
    default:
      return true;
  }
}

}  // namespace

// Damage is not taken while a static camera shows the view, while an upgrade is
// fitted or by a player already without health.
bool PlayerState::OnDamage(IEvent& event) {
  Player* player = m_player;
  const auto* damage = dynamic_cast<const DamageEvent*>(&event);
  if (player == nullptr || damage == nullptr) return true;
  if (player->IsStaticCameraInUse() || player->IsUpgradeInProgress() || player->GetHealth() <= 0.0f) return true;
  if (IEventReceiver* notify = damage->GetNotifyReceiver()) {
    SimpleEvent notice(kEventDamageNotice);
    notify->HandleEventOrMessage(notice);
  }
  if (!g_GameSettings.IsMultiplayer() && !damage->IsExplosion() && damage->GetDamageType() != DamageEvent::kMelee &&
      player->IsBulletFiltered()) {
    return true;
  }
  if (IAvatarContext* mate = TeamMateAttacker(*player, *damage)) {
    float playerShare = 0.0f;
    float attackerShare = 0.0f;
    if (const auto share = kestrel::player::g_steps.shareFriendlyFire) {
      share(damage->GetAmount(), player, mate, playerShare, attackerShare);
    }
    // A player pays his share; any other team mate (a soldier of the side) only for a
    // hit marked as always applying.
    if (mate->AsPlayer() != nullptr || damage->IsExplosion()) TakeShare(*mate, attackerShare, *damage);
    TakeShare(*player, playerShare, *damage);
    Rumble(*player);
  } else {
    player->ResetHealthRegenerateDelay();
    player->ModifyHealth(-damage->GetAmount(), *damage);
    Rumble(*player);
    AI::EncounterManager::RegisterPlayerDamaged(damage->GetDamageType(), damage->GetHitDirection());
  }
  player->PlayDamage(*damage);
  return true;
}

bool PlayerState::OnPlayerCSA(IEvent&) {
  Player* player = m_player;
  if (player == nullptr) return true;
  CSAEntry* prompt = player->GetCSA();
  PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
  // The seat hides the weapon, and a hidden one is never ready: its way out asks only
  // that the weapon is still put away.
  const bool leavingSeat =
      prompt != nullptr && prompt->type == CVehicle::kPromptExit && player->IsCurrentWeaponPutAway();
  if (prompt == nullptr || !(ModelReady(model) || leavingSeat)) {
    PressWithoutPrompt(*player, prompt);
    return true;
  }
  // Copied: using a pickup takes the entry out of the player's list.
  const CSAEntry used(*prompt);
  if (UseMultiplayerPrompt(*player, used)) return true;
  if (UsePrompt(*player, used, model) && used.id != 0 && used.scriptObject != nullptr) {
    const uintptr_t definition = model != nullptr ? model->GetDefinitionCrc() : 0;
    BSObjectTriggerEvent(used.scriptObject, static_cast<int>(kEventPromptUsed), reinterpret_cast<void*>(definition),
                         player->GetScriptObject());
  }
  return true;
}
