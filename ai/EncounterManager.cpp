/*
 * Keeps a count and the latest values for each kind of notice: a new one raises the counter and
 * overwrites the one before it. Reset puts counts, values and flags back to their initial state.
 */
#include "ai/EncounterManager.h"

namespace AI {

uint32_t EncounterManager::m_encounterFlags = 0;
int EncounterManager::s_soundNotices = 0;
EncounterManager::SoundNotice EncounterManager::s_lastSound;
int EncounterManager::s_grenadeNotices = 0;
float EncounterManager::s_lastGrenadeDistanceSquared = 0.0f;

void EncounterManager::AISoundEventNotify(SceneNode* node, const CVector3& position, float radius, bool flag) {
  ++s_soundNotices;
  // The node is stored as a bare pointer and not owned.
  s_lastSound = SoundNotice{node, position, radius, flag};
}

void EncounterManager::RegisterPlayerGrenadeInVicinity(float distanceSquared) {
  ++s_grenadeNotices;
  s_lastGrenadeDistanceSquared = distanceSquared;
}

void EncounterManager::Reset() {
  m_encounterFlags = 0;
  s_soundNotices = 0;
  s_lastSound = SoundNotice{};
  s_grenadeNotices = 0;
  s_lastGrenadeDistanceSquared = 0.0f;
}

}  // namespace AI
