#pragma once
// The level's battle-chatter director and noise dispatcher. It keeps one list of the
// soldiers of each side (weak references: a destroyed soldier leaves an empty entry
// until it is removed), hears what happens in the fight (the player hurt, healed,
// killing, idle, throwing a grenade; a soldier hit, dying, reloading a mounted gun,
// asking for covering fire; an axis soldier at a window) and turns each report into a
// pending-call bit of one flag word. Every update a soldier of the right side speaks
// the matching voice call through the voice-call manager (objects/DialogueManager.h);
// a bit stays pending until its call is played. It also relays noises to the axis
// soldiers that can hear them, so that their targeting can react. A static class:
// the global AI (ai/GlobalAI.h) drives its life cycle and update. Main thread only.

#include <cstdint>

#include "core/CVector3.h"

class CSoldierObject;
class DamageEvent;
class SceneNode;

namespace AI {

class EncounterManager {
 public:
  // The sides that are listed and voiced.
  enum ETeam : int32_t { kAlliedTeam = 1, kAxisTeam = 2 };
  static constexpr int kListCapacity = 20;

  // The pending-call bits of m_encounterFlags.
  static constexpr uint32_t kAllyHitFromBehind = 0x00000001u;
  static constexpr uint32_t kAllyHitByExplosion = 0x00000002u;
  static constexpr uint32_t kGrenadeNearAllies = 0x00000004u;
  static constexpr uint32_t kGrenadeCloseToAllies = 0x00000008u;
  static constexpr uint32_t kAxisArrived = 0x00000010u;
  static constexpr uint32_t kAxisInWindow = 0x00000020u;
  static constexpr uint32_t kAxisMannedGun = 0x00000040u;
  static constexpr uint32_t kAxisGunReloading = 0x00000080u;
  static constexpr uint32_t kAlliedCoverGiven = 0x00000100u;
  static constexpr uint32_t kAlliedCoverAsked = 0x00000200u;
  static constexpr uint32_t kAlliedLosses = 0x00000400u;
  static constexpr uint32_t kAlliesGloat = 0x00000800u;
  static constexpr uint32_t kPlayerHit = 0x00001000u;
  static constexpr uint32_t kPlayerHitFromBehind = 0x00002000u;
  static constexpr uint32_t kPlayerHitByExplosion = 0x00004000u;
  static constexpr uint32_t kPlayerGrenadeNearby = 0x00008000u;
  static constexpr uint32_t kPlayerGrenadeClose = 0x00010000u;
  static constexpr uint32_t kPlayerIdle = 0x00020000u;
  static constexpr uint32_t kPlayerKilledEnemy = 0x00040000u;
  static constexpr uint32_t kPlayerNiceShot = 0x00080000u;
  static constexpr uint32_t kPlayerRegenerated = 0x00100000u;
  static constexpr uint32_t kPlayerStrayed = 0x00200000u;
  static constexpr uint32_t kAllyArrived = 0x00400000u;
  static constexpr uint32_t kAlliedGunReloading = 0x00800000u;
  static constexpr uint32_t kAxisHitFromBehind = 0x01000000u;
  static constexpr uint32_t kAxisHitByExplosion = 0x02000000u;
  static constexpr uint32_t kGrenadeNearAxis = 0x04000000u;
  static constexpr uint32_t kGrenadeCloseToAxis = 0x08000000u;
  static constexpr uint32_t kAxisCoverGiven = 0x10000000u;
  static constexpr uint32_t kAxisCoverAsked = 0x20000000u;
  static constexpr uint32_t kAxisLament = 0x40000000u;
  // The calls each side speaks (or that are about the player): switching a side on
  // drops its pending ones.
  static constexpr uint32_t kAlliedCalls = 0x003FFFFFu;
  static constexpr uint32_t kAxisCalls = 0x7FC00000u;

  // Tuning of the reports.
  static constexpr float kRecentlyKilledCount = 2.0f;  // more deaths than this raise the losses calls
  static constexpr float kDamageHoldOffSeconds = 5.0f;
  static constexpr float kAxisLossesCycleSeconds = 12.0f;
  static constexpr float kAlliedLossesCycleSeconds = 20.0f;
  static constexpr float kGrenadeCloseDistance = 10.0f;
  static constexpr float kSpeakingDistanceSquared = 2500.0f;  // 50 m
  static constexpr float kFarthestAllySquared = 998001.0f;    // 999 m: the nearest-ally search's start
  static constexpr int kFirstContactListed = 5;
  static constexpr float kCoveringFireChance = 0.1f;

  static uint32_t m_encounterFlags;

  // Once per power-on: makes the reader of the voice calls' tuning record
  // (objects/AIDTunableParametersHandler.h).
  static void InitClass();
  // Level start: empty lists, no pending calls, timers and losses count 0, first
  // contact disarmed, both sides' calls switched on.
  static void Init();
  // A restart: empty lists, no pending calls, no nearest ally; timers, counts and the
  // sides' switches keep their values (a checkpoint puts back the switches it stored).
  static void Reset();
  // The level's end: empty lists.
  static void Shutdown();
  // One step of dt frames: the timers, the player's nearest ally, then the voice calls;
  // nothing while both sides are switched off.
  static void Update(float dt);

  // The sides' voice calls switched off and on again. Switching a side on also drops
  // the calls of that side still pending.
  static void DisableAlliedAID() { m_bDisableAlliedAID = true; }
  static void DisableAxisAID() { m_bDisableAxisAID = true; }
  static void EnableAlliedAID();
  static void EnableAxisAID();
  static bool IsAlliedAIDDisabled() { return m_bDisableAlliedAID; }
  static bool IsAxisAIDDisabled() { return m_bDisableAxisAID; }

  // Lists the soldier on his agent's side. 0 (with a message) when that side's list is
  // full: he lives on unlisted. 1 otherwise, also for a soldier of no side (not listed).
  static int AddSoldier(CSoldierObject* soldier);
  // Takes the soldier's first entry out of his side's list; nothing when absent.
  static void RemoveSoldier(CSoldierObject* soldier);
  // A soldier of the side's list at a uniform random place; null for an empty list or
  // another side, and for an entry whose soldier is destroyed.
  static CSoldierObject* GetRandomSoldier(int32_t team);
  // The soldiers listed on the side (empty entries included), and the one at the index.
  static int GetNumSoldiers(int32_t team);
  static CSoldierObject* GetSoldier(int32_t team, int index);
  // The ally chosen last as nearest to the player; null for none or destroyed.
  static CSoldierObject* GetClosestAllyToPlayer();

  // Reports. Each only raises bits or moves timers; nothing is said before the next
  // update.
  // A soldier of the team died of the event.
  static void RegisterSoldierDeath(int32_t team, const DamageEvent& event);
  // The player took damage of the type (DamageEvent::EDamageType) from the direction
  // (DamageEvent::EHitDirection).
  static void RegisterPlayerDamaged(int32_t type, int32_t hitDirection);
  // A soldier of the team took the damage event, struck from the direction.
  static void RegisterSoldierDamaged(int32_t team, const DamageEvent& event, int32_t hitDirection);
  // The player hit an enemy in the head or killed one from afar.
  static void RegisterPlayerNiceShot();
  // The player killed an enemy close by, not by a head shot.
  static void RegisterPlayerKilledEnemy();
  // The player's health starts regenerating.
  static void RegisterPlayerRegenHealth();
  // An axis soldier manned a mounted gun.
  static void RegisterAxisMMGMounted();
  // A mounted gun of the team is reloading: its enemies will say so.
  static void RegisterMMGReload(int32_t team);
  // The player stands idle; heard only while axis soldiers are listed.
  static void RegisterPlayerInaction();
  // A player grenade lies at the squared horizontal distance from the player; the
  // value is compared with kGrenadeCloseDistance as it comes.
  static void RegisterPlayerGrenadeInVicinity(float distanceSquared);
  // A soldier of the team sees a grenade at the squared ground distance; compared with
  // kGrenadeCloseDistance as it comes.
  static void RegisterGrenadeInVicinity(int32_t team, float distanceSquared);
  // An axis soldier took a window position: raised when the player's nearest ally is
  // within 50 m and sees him.
  static void RegisterAxisInWindow(const CSoldierObject* axis);
  // The soldier asks for covering fire: about one time in ten, with at least two
  // soldiers on each side and the soldier not dying, he calls for it.
  static void RequestCoveringFire(CSoldierObject* soldier);
  // A soldier of the team fires to cover a comrade who asked.
  static void ProvideCoveringFire(int32_t team);
  // A noise at the position, heard by the listed axis soldiers whose hearing radius
  // plus the noise's radius reaches it, made by the node (null: nothing). With
  // `interrupt` each hearer's targeting weighs the maker as a noise threat.
  static void AISoundEventNotify(SceneNode* source, const CVector3& position, float radius, bool interrupt);

  // The reports as the director last heard them: what tests of the reporting objects
  // read.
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
  static int GetNumNiceShots() { return s_niceShots; }
  static int GetNumEnemiesKilled() { return s_enemiesKilled; }
  static int GetNumPlayerRegenerations() { return s_playerRegenerations; }
  static int GetNumAxisMMGMounted() { return s_axisMMGMounted; }

  // The director's state, for tests and checkpoints.
  static int GetRecentlyKilledAxisCount() { return m_RecentlyKilledAxisCount; }
  static float GetPlayerDamagedRecentlyTimer() { return m_fPlayerDamagedRecentlyTimer; }
  static bool GetJustSpottedAxis() { return m_bJustSpottedAxis; }
  static bool GetJustSpottedAllies() { return m_bJustSpottedAllies; }

 private:
  static void EmptyLists();
  static void UpdateTimers(float dt);
  static void UpdatePlayerToAllyDistances();
  static void UpdateAIDialogue();

  static int m_RecentlyKilledAxisCount;
  static float m_fRecentlyKilledAxisTimer;
  // Allied deaths do not count towards the allied losses call: no report raises this.
  static int m_RecentlyKilledAlliedCount;
  static float m_fRecentlyKilledAlliedTimer;
  static float m_fPlayerDamagedRecentlyTimer;
  static float m_fAxisDamagedRecentlyTimer;
  static float m_fAlliedDamagedRecentlyTimer;
  static bool m_bJustSpottedAxis;
  static bool m_bJustSpottedAllies;
  static bool m_bDisableAlliedAID;
  static bool m_bDisableAxisAID;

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
  static int s_niceShots;
  static int s_enemiesKilled;
  static int s_playerRegenerations;
  static int s_axisMMGMounted;
};

}  // namespace AI
