#include "player/PlayerWeaponObject.h"

#include "script/BSUtil.h"

PlayerWeaponObject::PlayerWeaponObject(uint32_t definitionCrc, uint32_t weaponTypeCrc, float zoomFov)
    : m_definitionCrc(definitionCrc), m_weaponTypeCrc(weaponTypeCrc), m_zoomFov(zoomFov) {}

void PlayerWeaponObject::TriggerScriptEvent(int event, void* data) {
  BSObjectTriggerEvent(m_scriptObject, event, data, m_scriptObject);
}

void PlayerWeaponObject::InitClass() {}
void PlayerWeaponObject::Startup() {}
void PlayerWeaponObject::Restart() {}
void PlayerWeaponObject::Shutdown() {}
void PlayerWeaponObject::InitPlayerWeaponRenderBin(void*) {}
void PlayerWeaponObject::CleanupPlayerWeaponRenderBin(void*) {}
void PlayerWeaponObject::InitPlayerWeaponCardRenderBin(void*) {}
void PlayerWeaponObject::CleanupPlayerWeaponCardRenderBin(void*) {}

const WeaponProperties* PlayerWeaponObject::FindDefinition(uint32_t) { return nullptr; }
