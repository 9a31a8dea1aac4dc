/*
 * Runs the lives system as a scene node: deaths are recorded in player slots, and the frame update
 * brings waiting players back in waves and ends the round when a side is eliminated. The placed
 * object's loader calls Initialize, which turns the system on; until then OnPlayerDied respawns
 * players directly. A slot is filled by OnPlayerDied and emptied by RespawnWave, and a slot left
 * filled with no respawn due is what the elimination test looks for.
 */
#include "script/match/MultiPlayerSpawnManager.h"

#include <cmath>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"

namespace {

PropertyCreationCallbackObject s_spawnManagerProperties("MPSpawnMgr",
                                                        MultiPlayerSpawnManager::LoadMPSpawnMgrPropertiesTrigger);

bool InSlots(int index) { return index >= 0 && index < MultiPlayerSpawnManager::kPlayerSlots; }

}  // namespace

bool MultiPlayerSpawnManager::InitClass() {
  // A second call keeps the existing manager with its lives and waiting players, so a level never
  // has two of them in the scene.
  if (m_pInstance == nullptr) {
    m_pInstance = new MultiPlayerSpawnManager;
    if (m_pInstance != nullptr) CScene::g_scene.Add(*m_pInstance, nullptr);
  }
  return m_pInstance != nullptr;
}

bool MultiPlayerSpawnManager::ShutdownClass() {
  if (MultiPlayerSpawnManager* manager = m_pInstance) {
    // Cleared before the destruction, so GetInstance already gives null while the manager is being
    // torn down.
    m_pInstance = nullptr;
    manager->MarkForDestruction(1);
    CDestructorQueue::Reset();
  }
  return true;
}

MultiPlayerSpawnManager::~MultiPlayerSpawnManager() {
  // Covers a manager destroyed by another route than ShutdownClass, which would otherwise leave
  // GetInstance with a dangling pointer.
  if (m_pInstance == this) m_pInstance = nullptr;
}

void MultiPlayerSpawnManager::Initialize(bool livesSystem, float intervalSeconds, int32_t lives,
                                         int32_t respawnCamera, int32_t eliminatedCamera) {
  m_livesSystem = livesSystem;
  m_respawnTimer = 0.0f;
  // The update counts in ticks, so the seconds are converted once here: 10 seconds become about
  // 599 ticks.
  m_respawnInterval = intervalSeconds * kTicksPerSecond;
  for (TeamRecord& team : m_teams) team = TeamRecord{lives, respawnCamera, eliminatedCamera};
  for (PlayerSlot& slot : m_slots) slot = PlayerSlot{};
}

void MultiPlayerSpawnManager::OnPlayerDied(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  const int index = avatar->GetPlayerIndex();
  // A player without a slot of his own cannot wait for a wave: he comes back at once.
  if (!m_livesSystem || !InSlots(index)) {
    avatar->Respawn();
    return;
  }
  PlayerSlot& slot = m_slots[index];
  slot.deadAvatar = avatar;
  TeamRecord& team = TeamOf(avatar->GetTeamEnum());
  // With one life per side, the first death takes it to 0 and still earns a respawn; the next
  // death on that side finds 0 and leaves willRespawn false. Call this once per death, since a
  // repeated call would take another life.
  if (team.livesLeft != 0) {
    if (team.livesLeft != kUnlimitedLives) --team.livesLeft;
    slot.willRespawn = true;
  }
  IMultiplayerPlayer* mp = avatar->AsPlayer() != nullptr ? SceneNodeCast<IMultiplayerPlayer>(avatar->GetAvatarNode()) : nullptr;
  // The life and the slot are already settled here, so an avatar without the multiplayer interface
  // still waits for its wave and only misses the camera and the player's own death handling.
  if (mp == nullptr) return;
  const int32_t camera = slot.willRespawn ? team.respawnCamera : team.eliminatedCamera;
  if (camera != kNoCamera) mp->SetStaticCameraInUse(true, camera);
  mp->OnPlayerDied();
}

bool MultiPlayerSpawnManager::WillRespawn(const IAvatarContext* avatar) const {
  // A null avatar becomes index -1, which InSlots rejects.
  const int index = avatar != nullptr ? avatar->GetPlayerIndex() : -1;
  return InSlots(index) && m_slots[index].willRespawn;
}

bool MultiPlayerSpawnManager::IsTeamDeadWithNoLives(ETeam team) const {
  if (GetTeamRecord(team).livesLeft != 0) return false;
  bool anyone = false;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    SceneNode* node = CScene::g_scene.GetAvatar(i);
    const IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
    if (avatar == nullptr || avatar->GetTeamEnum() != team) continue;
    anyone = true;
    const int index = avatar->GetPlayerIndex();
    // One player who is alive, waiting for a wave or without a slot keeps the side in the round. A
    // living player's slot holds no avatar, so the pointer comparison fails for him.
    if (!InSlots(index) || m_slots[index].deadAvatar != avatar || m_slots[index].willRespawn) return false;
  }
  // A side with nobody in the scene is not eliminated, so an empty side cannot hand the round to
  // the other.
  return anyone;
}

void MultiPlayerSpawnManager::RespawnWave() {
  for (PlayerSlot& slot : m_slots) {
    if (slot.deadAvatar == nullptr || !slot.willRespawn) continue;
    IAvatarContext* avatar = slot.deadAvatar;
    // The slot is emptied before the respawn, so a death recorded during Respawn would not be
    // wiped afterwards. Players with no life left are skipped above and keep their slots, which
    // IsTeamDeadWithNoLives depends on.
    slot = PlayerSlot{};
    avatar->Respawn();
  }
}

void MultiPlayerSpawnManager::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  // Once a round end is in the scene, whoever added it, waves and elimination stop, so no second
  // one is added from here.
  if (m_livesSystem && MultiPlayerLevelEnder::IsAddedToSceneGraph()) m_livesSystem = false;
  if (!m_livesSystem) return;
  m_respawnTimer += ticks;
  // An interval of 0 passes this test every frame, so the dead return on the next update.
  if (m_respawnTimer >= m_respawnInterval) {
    m_respawnTimer = 0.0f;
    RespawnWave();
  }
  ETeam winner = ETEAM_NONE;
  // Side 2 is tested first: if both sides are eliminated in the same frame, side 1 wins.
  if (IsTeamDeadWithNoLives(ETEAM_2)) {
    winner = ETEAM_1;
  } else if (IsTeamDeadWithNoLives(ETEAM_1)) {
    winner = ETEAM_2;
  }
  if (winner == ETEAM_NONE) return;
  MultiPlayerLevelEnder::AddToSceneGraph(winner, nullptr, kEliminationRoundEndTicks, true, true);
  m_livesSystem = false;
}

void MultiPlayerSpawnManager::LoadMPSpawnMgrPropertiesTrigger(TriggerObject* trigger) {
  MultiPlayerSpawnManager* manager = m_pInstance;
  if (manager == nullptr || trigger == nullptr ||
      !MPUtilities::IsObjectInMapVariation(trigger, g_GameSettings.GetMapVariation())) {
    return;
  }
  const FlexProp& fields = trigger->GetProperty();
  float interval = fields.GetFloat(kRespawnIntervalField);
  // A wave interval that is not a number would never come round, a negative one comes
  // round every frame: both are taken as no interval, so the dead come back at once.
  if (!std::isfinite(interval) || interval < 0.0f) {
    PRINT_string(PRINT_CHANNEL_ALERT, "MPSpawnMgr: respawn interval %f is not a time in seconds; using 0\n",
                 static_cast<double>(interval));
    interval = 0.0f;
  }
  manager->Initialize(true, interval, fields.GetInt(kLivesField),
                      fields.GetInt(kRespawnCameraField), fields.GetInt(kEliminatedCameraField));
}
