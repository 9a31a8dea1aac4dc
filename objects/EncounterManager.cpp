#include "objects/EncounterManager.h"

#include "scene/DamageEvent.h"

namespace AI {

uint32_t EncounterManager::m_encounterFlags = 0;
int EncounterManager::s_soundNotices = 0;
EncounterManager::SoundNotice EncounterManager::s_lastSound;
int EncounterManager::s_grenadeNotices = 0;
float EncounterManager::s_lastGrenadeDistanceSquared = 0.0f;
int EncounterManager::s_soldierGrenadeNotices = 0;
int32_t EncounterManager::s_lastSoldierGrenadeTeam = 0;
float EncounterManager::s_lastSoldierGrenadeDistanceSquared = 0.0f;
int EncounterManager::s_soldiersDamaged = 0;
int32_t EncounterManager::s_lastDamagedTeam = 0;
int32_t EncounterManager::s_lastDamageDirection = 0;
int EncounterManager::s_playerDamaged = 0;
int32_t EncounterManager::s_lastPlayerDamageType = 0;
int32_t EncounterManager::s_lastPlayerDamageDirection = 0;
int EncounterManager::s_soldierDeaths = 0;
int32_t EncounterManager::s_lastDeathTeam = 0;
int32_t EncounterManager::s_lastDeathDamageType = 0;
int EncounterManager::s_niceShots = 0;
int EncounterManager::s_enemiesKilled = 0;
int EncounterManager::s_playerRegenerations = 0;
int EncounterManager::s_axisMMGMounted = 0;
bool EncounterManager::m_bDisableAlliedAID = false;
bool EncounterManager::m_bDisableAxisAID = false;

void EncounterManager::EnableAlliedAID() {
  m_bDisableAlliedAID = false;
  m_encounterFlags &= ~kAlliedCalls;
}

void EncounterManager::EnableAxisAID() {
  m_bDisableAxisAID = false;
  m_encounterFlags &= ~kAxisCalls;
}

void EncounterManager::Shutdown() {
  Reset();
  m_bDisableAlliedAID = false;
  m_bDisableAxisAID = false;
}

void EncounterManager::AISoundEventNotify(SceneNode* node, const CVector3& position, float radius, bool flag) {
  ++s_soundNotices;
  s_lastSound = SoundNotice{node, position, radius, flag};
}

void EncounterManager::RegisterPlayerGrenadeInVicinity(float distanceSquared) {
  ++s_grenadeNotices;
  s_lastGrenadeDistanceSquared = distanceSquared;
}

void EncounterManager::RegisterSoldierDamaged(int32_t team, const DamageEvent&, int32_t hitDirection) {
  ++s_soldiersDamaged;
  s_lastDamagedTeam = team;
  s_lastDamageDirection = hitDirection;
}

void EncounterManager::RegisterSoldierDeath(int32_t team, const DamageEvent& event) {
  ++s_soldierDeaths;
  s_lastDeathTeam = team;
  s_lastDeathDamageType = event.GetDamageType();
}

void EncounterManager::RegisterPlayerDamaged(int32_t type, int32_t hitDirection) {
  ++s_playerDamaged;
  s_lastPlayerDamageType = type;
  s_lastPlayerDamageDirection = hitDirection;
}

void EncounterManager::RegisterPlayerNiceShot() { ++s_niceShots; }

void EncounterManager::RegisterPlayerKilledEnemy() { ++s_enemiesKilled; }

void EncounterManager::RegisterGrenadeInVicinity(int32_t team, float distanceSquared) {
  ++s_soldierGrenadeNotices;
  s_lastSoldierGrenadeTeam = team;
  s_lastSoldierGrenadeDistanceSquared = distanceSquared;
}

void EncounterManager::Reset() {
  m_encounterFlags = 0;
  s_soundNotices = 0;
  s_lastSound = SoundNotice{};
  s_grenadeNotices = 0;
  s_lastGrenadeDistanceSquared = 0.0f;
  s_soldierGrenadeNotices = 0;
  s_lastSoldierGrenadeTeam = 0;
  s_lastSoldierGrenadeDistanceSquared = 0.0f;
  s_soldiersDamaged = 0;
  s_lastDamagedTeam = 0;
  s_lastDamageDirection = 0;
  s_playerDamaged = 0;
  s_lastPlayerDamageType = 0;
  s_lastPlayerDamageDirection = 0;
  s_soldierDeaths = 0;
  s_lastDeathTeam = 0;
  s_lastDeathDamageType = 0;
  s_niceShots = 0;
  s_enemiesKilled = 0;
  s_playerRegenerations = 0;
  s_axisMMGMounted = 0;
}

}  // namespace AI
