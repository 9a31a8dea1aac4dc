/*
 * Holds the two pointers that StoreOwners sets and answers from them, so that a script can ask for
 * the player, weapon, clip or animations without first checking for a model.
 */
#include "player/scripts/HeavyGunOwners.h"

#include "anim/TaskFactory.h"
#include "core/CRC32.h"
#include "player/weapon/PlayerWeaponObject.h"

void HeavyGunOwners::StoreOwners(PlayerWeaponObject* model, PlayerArms* arms) {
  m_model = model;
  m_arms = arms;
  if (m_model != nullptr) m_model->SetReadyAndIdle();
}

Player* HeavyGunOwners::GetPlayerOwner() const { return m_model != nullptr ? m_model->GetOwningPlayer() : nullptr; }

CWeapon* HeavyGunOwners::GetWeapon() const { return m_model != nullptr ? m_model->GetWeapon() : nullptr; }

const char* HeavyGunOwners::ModelFolder() const { return PlayerWeaponObject::AnimFolderOf(m_model); }

int HeavyGunOwners::GetClip() const { return m_model != nullptr ? m_model->GetClip() : 0; }

// Looks the name's CRC up in the model's hands folder, so the answer depends on the model as well
// as the arms; true also means that both pointers are set.
bool HeavyGunOwners::HasArmAnim(const char* name) const {
  return m_model != nullptr && m_arms != nullptr &&
         ORVO::Anim::Pose::TaskFactory::ControlExists(m_model->GetHandsFolderId(), ZQ::CRC32::CalcString(name));
}

void HeavyGunOwners::SetReadyFlags(bool ready) {
  if (m_model == nullptr) return;
  constexpr uint32_t kBoth = PlayerWeaponObject::kReadyFlag | PlayerWeaponObject::kIdleFlag;
  if (ready) {
    m_model->SetStateFlags(kBoth);
  } else {
    m_model->ClearStateFlags(kBoth);
  }
}
