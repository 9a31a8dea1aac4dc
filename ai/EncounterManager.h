#pragma once
// The encounter director's bookkeeping that the world's objects feed: sounds the AI
// soldiers may hear, and player grenades lying near the player. The level has no
// encounter director to act on them, so each notice is kept as the last of its kind
// and counted. Main thread.

#include <cstdint>

#include "core/CVector3.h"

class SceneNode;

namespace AI {

class EncounterManager {
 public:
  // Flag bits of the encounter.
  static constexpr uint32_t kPlayerGrenadeNearby = 0x8000u;
  static uint32_t m_encounterFlags;

  // A sound at the position that the AI soldiers within the radius may hear, made by
  // the node (null: none).
  static void AISoundEventNotify(SceneNode* node, const CVector3& position, float radius, bool flag);
  // A player grenade lies at the squared horizontal distance from the player.
  static void RegisterPlayerGrenadeInVicinity(float distanceSquared);

  struct SoundNotice {
    const SceneNode* node = nullptr;
    CVector3 position{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    bool flag = false;
  };
  static int GetNumSoundNotices() { return s_soundNotices; }
  static const SoundNotice& GetLastSoundNotice() { return s_lastSound; }
  static int GetNumGrenadeNotices() { return s_grenadeNotices; }
  static float GetLastGrenadeDistanceSquared() { return s_lastGrenadeDistanceSquared; }
  // A new level: no flags, no notices.
  static void Reset();

 private:
  static int s_soundNotices;
  static SoundNotice s_lastSound;
  static int s_grenadeNotices;
  static float s_lastGrenadeDistanceSquared;
};

}  // namespace AI
