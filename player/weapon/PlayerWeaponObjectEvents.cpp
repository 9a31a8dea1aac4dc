// The script events of a first-person weapon model that the model handles itself
// before passing them on to its script: the ejection of clips and shells (queued for
// the post-update; refused while the owner aims through a magnifying scope), the
// owner's event 60, the reload step (a round, or the whole reload) and two firing
// events (65 without data: the weapon may fire at once; 74: it stops firing), the
// script's hide and show events (the model is lowered out of view, or brought back),
// and in a multiplayer game event 67, which hands a round out as an item dropped above
// the owner.
#include "anim/TaskFactory.h"
#include "core/CMatrix.h"
#include "game/CGameSettings.h"
#include "objects/CWeapon.h"
#include "objects/DumpObjects.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

// Substates whose presence in the model's state file ejects clips, and makes reloads
// load one bullet at a time.
constexpr uint32_t kClipEjectSubstate = 0x486B9040;
constexpr uint32_t kSingleBulletSubstate = 0x90A78F3D;
// The script event raised after a drop that leaves rounds in reserve.
constexpr int kEventReserveLeft = 5;

}  // namespace

bool PlayerWeaponObject::IsOwnerAimingThroughScope() const {
  const IAvatarContext* avatar = m_owner != nullptr ? SceneNodeCast<IAvatarContext>(m_owner) : nullptr;
  return avatar != nullptr && avatar->IsEnabled(IAvatarContext::kAimingFlag) &&
         m_zoomKind == ResourceManager::PlayerWeaponDefStruct::kMagnifyingScope;
}

// The first free entry takes the request; a full queue drops it.
void PlayerWeaponObject::QueueShell(uint32_t kind, int32_t objectType) {
  for (QueuedShell& entry : m_shellQueue) {
    if (entry.objectType != 0) continue;
    entry = QueuedShell{kind, objectType};
    return;
  }
}

// The item is dropped as a soldier's dropped items are: it may be faded out to make
// room for newer ones, has no body of its own and a pickup phantom for the players.
void PlayerWeaponObject::DropItemFromClip() {
  CWeapon* weapon = m_weapon.Get();
  if (!g_GameSettings.IsMultiplayer() || weapon == nullptr || weapon->GetClip() <= 0) return;
  weapon->DecreaseAmmoCount();
  if (m_owner != nullptr) {
    const CMatrix& owner = m_owner->GetTMLocalToWorld();
    CMatrix drop(true);
    drop.SetRight(owner.GetRight() * kDroppedItemScale);
    drop.SetFront(owner.GetFront() * kDroppedItemScale);
    drop.SetUp(owner.GetUp() * kDroppedItemScale);
    drop.SetPos(owner.GetPos() + owner.GetUp() * kDroppedItemLift);
    CreateDumpObject(drop, kDroppedItemType, false, false, nullptr, kDroppedItemValue, kDroppedItemKind, false, nullptr,
                     true, -1);
  }
  weapon->SetFireTimer(static_cast<float>(weapon->GetProperties().fireInterval));
  if (weapon->GetReserve() > 0) TriggerScriptEvent(kEventReserveLeft, nullptr);
}

void PlayerWeaponObject::TriggerScriptEvent(int event, void* data) {
  switch (event) {
    case kEventEjectClip:
      if (IsOwnerAimingThroughScope()) return;
      if (m_clipObjectType != 0 && ORVO::Anim::Pose::TaskFactory::ControlExists(m_folderId, kClipEjectSubstate)) {
        QueueShell(kQueuedClip, m_clipObjectType);
      }
      break;
    case kEventEjectShell:
      if (IsOwnerAimingThroughScope()) return;
      if (m_shellObjectType != 0) QueueShell(kQueuedShell, m_shellObjectType);
      break;
    case kEventOwner:
      if (m_owner != nullptr) m_owner->TriggerScriptEvent(event, data);
      break;
    case kEventReloadStep:
      if (ORVO::Anim::Pose::TaskFactory::ControlExists(m_folderId, kSingleBulletSubstate)) {
        ReloadSingle();
      } else {
        DoneReloading();
      }
      break;
    case kEventFireAllowed:
      if (CWeapon* weapon = m_weapon.Get(); weapon != nullptr && data == nullptr) weapon->SetFireTimer(0.0f);
      break;
    case kEventDropItem: DropItemFromClip(); break;
    case kEventStopFiring:
      if (CWeapon* weapon = m_weapon.Get()) weapon->StopFiring();
      break;
    case static_cast<int>(ScriptMessage::kHideWeapon): SetStateFlags(kLoweredFlag); break;
    case static_cast<int>(ScriptMessage::kShowWeapon): ClearStateFlags(kLoweredFlag); break;
    default: break;
  }
  BSObjectTriggerEvent(GetScriptObject(), event, data, nullptr);
}
