// What the multiplayer player carries for the mode objects (a flag, a scavenger
// item, the bomb), where he stands (the hill, the home point), the pickups of a
// match, and the mode objects his death and respawn concern.
#include <cstdint>

#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "objects/CStaticObject.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "player/Player/CSAList.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "scriptobjects/BSUtil.h"

namespace {

constexpr int32_t kPickupDocument = 5;

// The scavenger item counts as a flag here, because a touch on it goes to the same flagTouched
// step.
bool IsFlagPickup(int32_t kind) {
  return kind == IAvatarContext::kPowerupSingleFlag || kind == IAvatarContext::kPowerupAlliedFlag ||
         kind == IAvatarContext::kPowerupAxisFlag || kind == IAvatarContext::kPowerupScavengerItem;
}

// The single flag's model also stands for each type without a case of its own, the scavenger item
// among them.
uint32_t FlagModel(int32_t flagType) {
  switch (flagType) {
    case IAvatarContext::kPowerupAlliedFlag: return PlayerMP::kAlliedFlagModel;
    case IAvatarContext::kPowerupAxisFlag: return PlayerMP::kAxisFlagModel;
    default: return PlayerMP::kSingleFlagModel;
  }
}

// The class name of a gear pack's class; empty for the general and unknown classes.
const char* GearPackText(int32_t packClass) {
  // The size of the table divided by the size of one entry gives the number of classes, so a
  // negative class or one past the end never indexes it. A class whose text is not in the string
  // table also gives the empty string.
  if (packClass < 0 || packClass >= static_cast<int32_t>(sizeof PlayerMP::kClassTexts / sizeof(uint32_t))) return "";
  const char* text = System::StringTable::Find(PlayerMP::kClassTexts[packClass]);
  return text != nullptr ? text : "";
}

}  // namespace

// ---------------------------------------------------------------- carried things

void PlayerMP::SetCTFHasFlag(bool carries) {
  // m_flagType decides both the model and the feedback, so it must be set before this call. A
  // scavenger item changes only the attached model and m_carriesFlag; the sprite, the sounds and
  // the compass bead belong to real flags.
  const bool scavengerItem = m_flagType == kPowerupScavengerItem;
  CCamera* camera = GetCamera();
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  if (carries) {
    AttachFlag(FlagModel(m_flagType));
    if (!scavengerItem) {
      if (camera != nullptr && steps.showSprite != nullptr) steps.showSprite(*camera, kFlagSprite, true);
      if (steps.playGlobalSound != nullptr) steps.playGlobalSound(kFlagTakenSound);
    }
  } else {
    DetachFlag();
    if (!scavengerItem) {
      if (camera != nullptr) {
        if (steps.showSprite != nullptr) steps.showSprite(*camera, kFlagSprite, false);
        // A bead id of 0 means that nothing is marked. The id is zeroed below even without a
        // camera, so a stale bead is not unmarked at a later loss.
        if (m_compassBeadId != 0 && steps.unmarkOnCompass != nullptr) {
          steps.unmarkOnCompass(*camera, static_cast<uint32_t>(m_compassBeadId));
        }
      }
      m_compassBeadId = 0;
      if (steps.playGlobalSound != nullptr) steps.playGlobalSound(kFlagLostSound);
    }
  }
  m_carriesFlag = carries;
}

void PlayerMP::SetCTFDropZoneInfo(int32_t beadId, const CVector3& position) {
  // The id is stored before the early return, since SetCTFHasFlag(false) needs it later to take
  // the mark off the compass.
  m_compassBeadId = beadId;
  CCamera* camera = GetCamera();
  const auto markTeamOnCompass = kestrel::player::g_steps.markTeamOnCompass;
  if (camera == nullptr || markTeamOnCompass == nullptr) return;
  markTeamOnCompass(*camera, static_cast<uint32_t>(beadId), GetTeamEnum(), position);
}

// ---------------------------------------------------------------- pickups and prompts

bool PlayerMP::HandleHitPickup(CStaticObject* object, const PickupInfo& info, DumpObject* dump) {
  // The result tells the caller whether the touch used the pickup; cases that only offer a prompt
  // or notify a mode step return false.
  switch (info.kind) {
    case StaticObjectFactory::kPickupWeapon: {
      // The base class may take part of the ammo and still answer false, so the count is compared
      // as well: a dump going from 30 rounds to 12 counts as used. Without a dump only the base
      // class's answer counts.
      const int32_t before = dump != nullptr ? dump->remainingAmmo : 0;
      const bool used = Player::HandleHitPickup(object, info, dump);
      return used || (dump != nullptr && dump->remainingAmmo != before);
    }
    case kPickupDocument:
    case StaticObjectFactory::kPickupGrenades: return Player::HandleHitPickup(object, info, dump);
    case kPickupGearPack: {
      // The null test on the object has to come before the prompt is built, as the prompt takes
      // its position from the object.
      if (IsEnabled(kAimingFlag | Player::kWeaponSwitchFlag) || m_class == kClassGeneral || object == nullptr) {
        return false;
      }
      CSAEntry prompt(kGearPackPromptId, kGearPackPriority, GearPackText(info.amount),
                      CSAEntry::CSAGetIconCRC(kPromptGearPack), true, false, kPromptGearPack, object->GetPosition(),
                      CVector3(0.0f, 1.0f, 0.0f), 0.0f, GetScriptObject());
      // The owner ties the prompt to the pack it was made for. Touching the pack only offers it,
      // hence the false below.
      prompt.SetOwner(object);
      AddCSA(prompt);
      return false;
    }
    case kPickupGeneral: {
      const PlayerWeaponObject* held = GetCurrentPlayerWeapon();
      const kestrel::player::Steps& steps = kestrel::player::g_steps;
      // The null tests come first in the chain, so eliminationRunning is called only when it is
      // set, and assignGeneral is known to be set once the chain is passed. The player must also
      // hold a ready weapon and not be prone.
      if (steps.eliminationRunning == nullptr || steps.assignGeneral == nullptr || !steps.eliminationRunning() ||
          held == nullptr || !held->HasStateFlag(PlayerWeaponObject::kReadyFlag) || IsProne()) {
        return false;
      }
      steps.assignGeneral(this, true);
      return true;
    }
    case kPowerupBomb: {
      const auto bombPickedUp = kestrel::player::g_steps.bombPickedUp;
      // Only a player of the bomb's team who does not already carry it may take it; the mode step
      // then has the last word through its own result.
      if (bombPickedUp == nullptr || m_hasBomb || GetTeamEnum() != m_bombTeam) return false;
      return bombPickedUp(this);
    }
    default: break;
  }
  if (IsFlagPickup(info.kind)) {
    // The mode step decides what the touch means, and the answer stays false whatever it does.
    if (const auto flagTouched = kestrel::player::g_steps.flagTouched) flagTouched(info.kind, this, object);
  }
  return false;
}

// Works back from the prompt to the object that owns it, then reports the same touch that
// HandleHitPickup reports for a flag. If the owner is missing, is no static object or has no dump
// object, nothing happens and the prompt stays.
void PlayerMP::HandleObjectiveFlagCSA(const CSAEntry* prompt) {
  SceneNode* owner = prompt != nullptr ? prompt->GetOwner() : nullptr;
  CStaticObject* object = owner != nullptr ? SceneNodeCast<CStaticObject>(owner) : nullptr;
  if (object == nullptr) return;
  PickupInfo info;
  if (HitDumpObject(object, &info) == nullptr) return;
  // The prompt is not read after its removal; the step gets the object and the pickup kind from
  // locals.
  RemoveCSA(prompt->id);
  if (const auto flagTouched = kestrel::player::g_steps.flagTouched) flagTouched(info.kind, this, object);
}

// ---------------------------------------------------------------- death and respawn

bool PlayerMP::ShouldDoRespawn() {
  const auto& services = kestrel::game::g_services;
  const bool levelEnding = services.mpLevelEnding != nullptr && services.mpLevelEnding();
  const auto matchEnding = kestrel::player::g_steps.matchEnding;
  // Either ending stops the respawn, and a step that is not set counts as not ending.
  return !levelEnding && (matchEnding == nullptr || !matchEnding());
}

void PlayerMP::OnPlayerDied() { Health().RemoveLowHealthEffects(); }

// The checks are independent, so one death can inform several modes: a bomb carrier who dies on
// the hill triggers both steps.
void PlayerMP::TellModesOfDeath() {
  const kestrel::player::Steps& steps = kestrel::player::g_steps;
  if (m_hasBomb && steps.bombCarrierDied != nullptr) steps.bombCarrierDied(this);
  if ((m_carriesFlag || ScavengerHuntHasPickup()) && steps.flagCarrierDied != nullptr) steps.flagCarrierDied(this);
  if (m_onHill && steps.diedInBase != nullptr) steps.diedInBase(this);
  const PlayerWeaponObject* held = GetCurrentPlayerWeapon();
  // The weapon in hand must be the inventory's own bazooka, compared by address. The null test
  // keeps empty hands from matching if GetBazooka also gives null.
  if (held == nullptr || held != Inventory().GetBazooka()) return;
  // In the elimination mode the level's mode object is the elimination objective.
  BSObject* told = nullptr;
  if (g_GameSettings.GetMPLevelObjectiveType() == CGameSettings::kObjectiveElimination) {
    told = steps.modeScriptObject != nullptr ? steps.modeScriptObject() : nullptr;
  } else {
    told = Inventory().GetBazookaTrigger();
  }
  if (told != nullptr) BSObjectTriggerEvent(told, kEventBazookaCarrierDied, nullptr, GetScriptObject());
}
