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
#include "player/CSAList.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/PlayerState.h"
#include "player/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "script/BombSiteStateMachine.h"
#include "script/MPUtilities.h"
#include "script/MultiPlayerLevelEnder.h"
#include "script/ObjectiveBaseClass.h"
#include "script/ObjectiveElimination.h"
#include "script/ObjectiveFlagManager.h"
#include "scriptobjects/BSUtil.h"
#include "ui/CHeadsUpDisplay.h"
#include "ui/Compass.h"

namespace {

constexpr int32_t kPickupDocument = 5;

bool IsFlagPickup(int32_t kind) {
  return kind == IAvatarContext::kPowerupSingleFlag || kind == IAvatarContext::kPowerupAlliedFlag ||
         kind == IAvatarContext::kPowerupAxisFlag || kind == IAvatarContext::kPowerupScavengerItem;
}

uint32_t FlagModel(int32_t flagType) {
  switch (flagType) {
    case IAvatarContext::kPowerupAlliedFlag: return PlayerMP::kAlliedFlagModel;
    case IAvatarContext::kPowerupAxisFlag: return PlayerMP::kAxisFlagModel;
    default: return PlayerMP::kSingleFlagModel;
  }
}

// The class name of a gear pack's class; empty for the general and unknown classes.
const char* GearPackText(int32_t packClass) {
  if (packClass < 0 || packClass >= static_cast<int32_t>(sizeof PlayerMP::kClassTexts / sizeof(uint32_t))) return "";
  const char* text = System::StringTable::Find(PlayerMP::kClassTexts[packClass]);
  return text != nullptr ? text : "";
}

}  // namespace

// ---------------------------------------------------------------- carried things

void PlayerMP::SetCTFHasFlag(bool carries) {
  const bool scavengerItem = m_flagType == kPowerupScavengerItem;
  CCamera* camera = GetCamera();
  if (carries) {
    AttachFlag(FlagModel(m_flagType));
    if (!scavengerItem) {
      if (camera != nullptr) camera->GetHUD().ShowSpriteObject(kFlagSprite);
      MPUtilities::PlayGlobalSound(kFlagTakenSound);
    }
  } else {
    DetachFlag();
    if (!scavengerItem) {
      if (camera != nullptr) {
        camera->GetHUD().HideSpriteObject(kFlagSprite);
        if (m_compassBeadId != 0) {
          camera->GetHUD().GetCompass()->RemoveCompassBead(
              hud::Compass::NumberedBeadId(static_cast<uint32_t>(m_compassBeadId)));
        }
      }
      m_compassBeadId = 0;
      MPUtilities::PlayGlobalSound(kFlagLostSound);
    }
  }
  m_carriesFlag = carries;
}

void PlayerMP::SetCTFDropZoneInfo(int32_t beadId, const CVector3& position) {
  m_compassBeadId = beadId;
  CCamera* camera = GetCamera();
  if (camera == nullptr) return;
  camera->GetHUD().GetCompass()->AddCompassBead(hud::Compass::NumberedBeadId(static_cast<uint32_t>(beadId)),
                                                hud::GetTypeForTeam(GetTeamEnum()), position, 0, nullptr);
}

// ---------------------------------------------------------------- pickups and prompts

bool PlayerMP::HandleHitPickup(CStaticObject* object, const PickupInfo& info, DumpObject* dump) {
  switch (info.kind) {
    case StaticObjectFactory::kPickupWeapon: {
      const int32_t before = dump != nullptr ? dump->remainingAmmo : 0;
      const bool used = Player::HandleHitPickup(object, info, dump);
      return used || (dump != nullptr && dump->remainingAmmo != before);
    }
    case kPickupDocument:
    case StaticObjectFactory::kPickupGrenades: return Player::HandleHitPickup(object, info, dump);
    case kPickupGearPack: {
      if (IsEnabled(kAimingFlag | PlayerState::kWeaponSwitchFlag) || m_class == kClassGeneral || object == nullptr) {
        return false;
      }
      CSAEntry prompt(kGearPackPromptId, kGearPackPriority, GearPackText(info.amount),
                      CSAEntry::CSAGetIconCRC(kPromptGearPack), true, false, kPromptGearPack, object->GetPosition(),
                      CVector3(0.0f, 1.0f, 0.0f), 0.0f, GetScriptObject());
      prompt.SetOwner(object);
      AddCSA(prompt);
      return false;
    }
    case kPickupGeneral: {
      const PlayerWeaponObject* held = GetCurrentPlayerWeapon();
      ObjectiveElimination* mode = ObjectiveElimination::m_pInstance;
      if (mode == nullptr || held == nullptr || !held->HasStateFlag(PlayerWeaponObject::kReadyFlag) || IsProne()) {
        return false;
      }
      mode->AssignGeneral(this, true);
      return true;
    }
    case kPowerupBomb: {
      BombSiteStateMachine* site = g_pBombRunBombSite;
      if (site == nullptr || m_hasBomb || GetTeamEnum() != m_bombTeam) return false;
      site->OnBombPickedUp(this);
      return true;
    }
    default: break;
  }
  if (IsFlagPickup(info.kind)) {
    ObjectiveFlagManager* flags = ObjectiveFlagManager::Instance();
    if (flags != nullptr && flags->CanPickupFlag(info.kind, this)) flags->FlagPickedUp(info.kind, this, object, true);
  }
  return false;
}

void PlayerMP::HandleObjectiveFlagCSA(const CSAEntry* prompt) {
  SceneNode* owner = prompt != nullptr ? prompt->GetOwner() : nullptr;
  CStaticObject* object = owner != nullptr ? SceneNodeCast<CStaticObject>(owner) : nullptr;
  if (object == nullptr) return;
  PickupInfo info;
  if (HitDumpObject(object, &info) == nullptr) return;
  RemoveCSA(prompt->id);
  ObjectiveFlagManager* flags = ObjectiveFlagManager::Instance();
  if (flags != nullptr && flags->CanPickupFlag(info.kind, this)) flags->FlagPickedUp(info.kind, this, object, true);
}

// ---------------------------------------------------------------- death and respawn

bool PlayerMP::ShouldDoRespawn() {
  const auto& services = kestrel::game::g_services;
  const bool levelEnding = services.mpLevelEnding != nullptr && services.mpLevelEnding();
  return !levelEnding && !MultiPlayerLevelEnder::IsAddedToSceneGraph();
}

void PlayerMP::OnPlayerDied() { RemoveLowHealthEffects(); }

void PlayerMP::TellModesOfDeath() {
  if (m_hasBomb) {
    if (BombSiteStateMachine* site = g_pBombRunBombSite) site->PlayerWithBombDied(this);
  }
  if (m_carriesFlag || ScavengerHuntHasPickup()) {
    if (ObjectiveFlagManager* flags = ObjectiveFlagManager::Instance()) flags->PlayerWithFlagDied(this);
  }
  if (m_onHill) {
    if (ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode()) mode->PlayerDiedInBase(this);
  }
  const PlayerWeaponObject* held = GetCurrentPlayerWeapon();
  if (held == nullptr || held != GetBazookaPlayerWeapon()) return;
  // In the elimination mode the level's mode object is the elimination objective.
  BSObject* told = nullptr;
  if (g_GameSettings.GetMPLevelObjectiveType() == kEliminationObjective) {
    const ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode();
    told = mode != nullptr ? mode->GetBSObject() : nullptr;
  } else {
    told = GetBazookaTrigger();
  }
  if (told != nullptr) BSObjectTriggerEvent(told, kEventBazookaCarrierDied, nullptr, GetScriptObject());
}
