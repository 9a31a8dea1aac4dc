// The script events of a first-person weapon model that the model handles itself
// before passing them on to its script: the ejection of clips and shells (queued for
// the post-update; refused while the owner aims through a magnifying scope), the
// owner's event 60, the reload step (a round, or the whole reload) and two firing
// events (65 without data: the weapon may fire at once; 74: it stops firing).
#include "anim/TaskFactory.h"
#include "objects/CWeapon.h"
#include "player/IAvatarContext.h"
#include "player/PlayerWeaponHandler.h"
#include "player/PlayerWeaponObject.h"
#include "script/BSUtil.h"

namespace {

// Substates whose presence in the model's state file ejects clips, and makes reloads
// load one bullet at a time.
constexpr uint32_t kClipEjectSubstate = 0x486B9040;
constexpr uint32_t kSingleBulletSubstate = 0x90A78F3D;

}  // namespace

bool PlayerWeaponObject::IsOwnerAimingThroughScope() const {
  const IAvatarContext* avatar = m_owner != nullptr ? m_owner->AsAvatarContext() : nullptr;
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
    case kEventStopFiring:
      if (CWeapon* weapon = m_weapon.Get()) weapon->StopFiring();
      break;
    default: break;
  }
  BSObjectTriggerEvent(GetScriptObject(), event, data, nullptr);
}
