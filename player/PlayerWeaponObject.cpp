/*
 * Holds the class-wide record handler and the naming of a model's animation files. InitClass must
 * run before records can load or be found; until then FindDefinition answers null.
 */
#include "player/PlayerWeaponObject.h"

#include <cstdio>

#include "core/CRC32.h"
#include "core/ResourceManager.h"
#include "player/PlayerWeaponHandler.h"
#include "player/ParachuteScript.h"
#include "player/WeaponScript.h"
#include "script/BSUtil.h"

ResourceManager::PlayerWeaponHandler* PlayerWeaponObject::sPlayerWeaponHandler = nullptr;

PlayerWeaponObject::PlayerWeaponObject(uint32_t definitionCrc, uint32_t weaponTypeCrc, float zoomFov)
    : m_definitionCrc(definitionCrc), m_weaponTypeCrc(weaponTypeCrc), m_zoomFov(zoomFov) {}

void PlayerWeaponObject::TriggerScriptEvent(int event, void* data) {
  BSObjectTriggerEvent(m_scriptObject, event, data, m_scriptObject);
}

void PlayerWeaponObject::SetAnimFolder(const char* folder) {
  std::snprintf(m_animFolder, sizeof m_animFolder, "%s", folder != nullptr ? folder : "");
  char hands[kAnimFolderSize + 8];
  // A name "rifle" gives "rifleHands". The buffer has 40 bytes, enough for 31 characters, the
  // suffix and the terminator. Both ids are taken from the cut name, so they match what
  // GetAnimFolder returns.
  std::snprintf(hands, sizeof hands, "%sHands", m_animFolder);
  m_folderId = ZQ::CRC32::CalcString(m_animFolder);
  m_handsFolderId = ZQ::CRC32::CalcString(hands);
}

void PlayerWeaponObject::InitClass() {
  namespace RM = Vantor::ResourceManager;
  // A repeated call keeps the existing handler.
  if (sPlayerWeaponHandler == nullptr) sPlayerWeaponHandler = new ResourceManager::PlayerWeaponHandler;
  if (sPlayerWeaponHandler != nullptr) RM::Register(sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
  WeaponScript::InitClass();
  ParachuteScript::InitClass();
}
void PlayerWeaponObject::Startup() {}
void PlayerWeaponObject::Restart() {}
void PlayerWeaponObject::Shutdown() {
  // Only the records go; the handler itself stays for the next level.
  if (sPlayerWeaponHandler != nullptr) sPlayerWeaponHandler->Shutdown();
}

ResourceManager::PlayerWeaponDefStruct* PlayerWeaponObject::FindDefinition(uint32_t weaponId) {
  return sPlayerWeaponHandler != nullptr ? sPlayerWeaponHandler->FindDefinition(weaponId) : nullptr;
}
