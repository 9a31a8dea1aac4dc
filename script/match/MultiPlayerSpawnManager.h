#pragma once
// A multiplayer match's lives and respawns: one scene node for every multiplayer
// level, updated every frame. Without configuration a dead player respawns as soon
// as his death is over. A level that places an "MPSpawnMgr" object switches the
// lives system on: each side has a number of lives (-1 unlimited), dead players
// wait and come back together in waves at a fixed interval (the wave clock runs
// from the level's start), each watches a static camera meanwhile (another one when
// his side had no life left for him), and a side whose lives are used up and whose
// players are all dead loses the round. Times are ticks (1/59.94 s). Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/GameTicks.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"

class IAvatarContext;
class TriggerObject;

class MultiPlayerSpawnManager : public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int kPlayerSlots = 4;
  static constexpr int32_t kUnlimitedLives = -1;
  static constexpr int32_t kNoCamera = -1;
  // The "MPSpawnMgr" fields: lives per side, the two cameras, the wave interval in
  // seconds.
  static constexpr uint32_t kLivesField = 0x541F2F2E;
  static constexpr uint32_t kRespawnCameraField = 0x5F4554E9;
  static constexpr uint32_t kEliminatedCameraField = 0xC75566A3;
  static constexpr uint32_t kRespawnIntervalField = 0x255BB19B;
  // The round end after a side is eliminated: ten seconds.
  static constexpr float kEliminationRoundEndTicks = 10.0f * kTicksPerSecond;

  struct TeamRecord {
    int32_t livesLeft = kUnlimitedLives;
    int32_t respawnCamera = kNoCamera;
    int32_t eliminatedCamera = kNoCamera;
  };
  struct PlayerSlot {
    IAvatarContext* deadAvatar = nullptr;  // null for a living player
    bool willRespawn = false;
  };

  // Level start-up: the manager made and put in the scene; whether it exists.
  static bool InitClass();
  // Level end: the manager goes at once.
  static bool ShutdownClass();
  // The manager of the level being played; null between levels.
  static MultiPlayerSpawnManager* GetInstance() { return m_pInstance; }

  MultiPlayerSpawnManager() = default;
  ~MultiPlayerSpawnManager() override;
  void Destroy() override { delete this; }

  // The lives system on or off, the wave interval (seconds), and both sides' lives
  // and cameras; the wave clock restarts and no one is waiting.
  void Initialize(bool livesSystem, float intervalSeconds, int32_t lives, int32_t respawnCamera,
                  int32_t eliminatedCamera);
  // A player's death is over (his dead state ended). Lives off: he respawns now.
  // Lives on: he waits for the next wave when his side had a life for him (one is
  // taken unless they are unlimited), watching the side's respawn camera, else he
  // stays dead watching its eliminated camera; then the player's own death handling.
  void OnPlayerDied(IAvatarContext* avatar);
  // Whether the avatar waits for a wave.
  bool WillRespawn(const IAvatarContext* avatar) const;
  // A side with no lives left (0, not unlimited) whose players in the scene (one at
  // least) are all dead and none of them waiting for a wave.
  bool IsTeamDeadWithNoLives(ETeam team) const;
  // The waves and the elimination test while the lives system is on.
  void BeginUpdate(float ticks) override;

  bool IsLivesSystemOn() const { return m_livesSystem; }
  float GetRespawnTimer() const { return m_respawnTimer; }
  float GetRespawnInterval() const { return m_respawnInterval; }
  // Team 2's record for team 2, the first for any other value.
  const TeamRecord& GetTeamRecord(int team) const { return m_teams[team == ETEAM_2 ? 1 : 0]; }
  const PlayerSlot& GetPlayerSlot(int index) const { return m_slots[index]; }

  // The "MPSpawnMgr" object of the level, when it belongs to the map variation being
  // played, switches the lives system on with its values.
  static void LoadMPSpawnMgrPropertiesTrigger(TriggerObject* trigger);

 private:
  static inline MultiPlayerSpawnManager* m_pInstance = nullptr;

  TeamRecord& TeamOf(int team) { return m_teams[team == ETEAM_2 ? 1 : 0]; }
  void RespawnWave();

  bool m_livesSystem = false;
  float m_respawnTimer = 0.0f;
  float m_respawnInterval = 0.0f;
  TeamRecord m_teams[2];
  PlayerSlot m_slots[kPlayerSlots];
};
