#pragma once
// The encounter director's bookkeeping that the world's objects feed: sounds the AI
// soldiers may hear, player grenades lying near the player, soldiers hurt, and the
// player's nice shots and kills. The level has no encounter director to act on them,
// so each notice is kept as the last of its kind and counted. Main thread.

#include <cstdint>

#include "core/CVector3.h"

class DamageEvent;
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
  // A soldier of the team (1 Allied, 2 Axis) sees a grenade at the squared ground
  // distance.
  static void RegisterGrenadeInVicinity(int32_t team, float distanceSquared);

  // A soldier of the team (1 Allied, 2 Axis) took the damage event, struck from the
  // direction (the event's hit direction).
  static void RegisterSoldierDamaged(int32_t team, const DamageEvent& event, int32_t hitDirection);
  // The player took damage of the type (DamageEvent::EDamageType) from the direction
  // (DamageEvent::EHitDirection).
  static void RegisterPlayerDamaged(int32_t type, int32_t hitDirection);
  // The player's health starts regenerating below 0.85 of its maximum.
  static void RegisterPlayerRegenHealth() { ++s_playerRegenerations; }
  static int GetNumPlayerRegenerations() { return s_playerRegenerations; }
  // The player hit an enemy in the head or killed one from afar.
  static void RegisterPlayerNiceShot();
  // The player killed an enemy close by, not by a head shot.
  static void RegisterPlayerKilledEnemy();
  // A soldier of the team (1 Allied, 2 Axis) died of the damage event (its type is
  // what counts); reported when his body starts to fade.
  static void RegisterSoldierDeath(int32_t team, const DamageEvent& event);
  // An Axis soldier manned a mounted gun.
  static void RegisterAxisMMGMounted() { ++s_axisMMGMounted; }
  static int GetNumAxisMMGMounted() { return s_axisMMGMounted; }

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
  static int GetNumSoldierGrenadeNotices() { return s_soldierGrenadeNotices; }
  static int32_t GetLastSoldierGrenadeTeam() { return s_lastSoldierGrenadeTeam; }
  static float GetLastSoldierGrenadeDistanceSquared() { return s_lastSoldierGrenadeDistanceSquared; }
  static int GetNumSoldiersDamaged() { return s_soldiersDamaged; }
  static int32_t GetLastDamagedTeam() { return s_lastDamagedTeam; }
  static int32_t GetLastDamageDirection() { return s_lastDamageDirection; }
  static int GetNumPlayerDamaged() { return s_playerDamaged; }
  static int32_t GetLastPlayerDamageType() { return s_lastPlayerDamageType; }
  static int32_t GetLastPlayerDamageDirection() { return s_lastPlayerDamageDirection; }
  static int GetNumSoldierDeaths() { return s_soldierDeaths; }
  static int32_t GetLastDeathTeam() { return s_lastDeathTeam; }
  static int32_t GetLastDeathDamageType() { return s_lastDeathDamageType; }
  static int GetNumNiceShots() { return s_niceShots; }
  static int GetNumEnemiesKilled() { return s_enemiesKilled; }
  // The sides' voice calls switched off and on again. Switching a side on also drops
  // the calls of that side still pending.
  static constexpr uint32_t kAlliedCalls = 0x003FFFFFu;
  static constexpr uint32_t kAxisCalls = 0x7FC00000u;
  static void DisableAlliedAID() { m_bDisableAlliedAID = true; }
  static void DisableAxisAID() { m_bDisableAxisAID = true; }
  static void EnableAlliedAID();
  static void EnableAxisAID();
  static bool IsAlliedAIDDisabled() { return m_bDisableAlliedAID; }
  static bool IsAxisAIDDisabled() { return m_bDisableAxisAID; }

  // A restart: no flags, no notices; the sides' switches stay as they are (a
  // checkpoint puts back the ones it stored).
  static void Reset();
  // The level's end: Reset, and both sides' calls switched on for the next level.
  static void Shutdown();

 private:
  static int s_soundNotices;
  static SoundNotice s_lastSound;
  static int s_grenadeNotices;
  static float s_lastGrenadeDistanceSquared;
  static int s_soldierGrenadeNotices;
  static int32_t s_lastSoldierGrenadeTeam;
  static float s_lastSoldierGrenadeDistanceSquared;
  static int s_soldiersDamaged;
  static int32_t s_lastDamagedTeam;
  static int32_t s_lastDamageDirection;
  static int s_playerDamaged;
  static int32_t s_lastPlayerDamageType;
  static int32_t s_lastPlayerDamageDirection;
  static int s_soldierDeaths;
  static int32_t s_lastDeathTeam;
  static int32_t s_lastDeathDamageType;
  static int s_niceShots;
  static int s_enemiesKilled;
  static int s_playerRegenerations;
  static int s_axisMMGMounted;
  static bool m_bDisableAlliedAID;
  static bool m_bDisableAxisAID;
};

}  // namespace AI
