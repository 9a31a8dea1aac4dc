/*
 * Takes a snapshot of a running level and puts it back on request. StoreCheckpoint copies
 * statistics, player, music and animation-bank state into members, then has each registered object
 * write itself to the bit stream of g_GameSettings. RestoreCheckpoint goes through the same steps
 * in the same order, finding each object through the handler registered for the id in its Command.
 * Reading and writing must agree value for value, and the handlers must be registered before a
 * restore. A restore that fails midway puts the statistics back and reports that the level must
 * restart.
 */
#include "game/CheckpointMgr.h"

#include <cstdio>
#include <cstring>

#include "core/Print.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "game/BitBuffer.h"
#include "game/CGameSettings.h"
#include "game/Services.h"

using kestrel::game::g_services;

CheckpointMgr* CheckpointMgr::s_pSingleton = nullptr;

namespace {

struct RestoreHandler {
  uint32_t id = 0;
  CheckpointMgr::FindFunction find = nullptr;
};
// The table and its count are constant-initialised, so a registration made from another file's
// static initialiser finds them ready and is not wiped later.
constinit RestoreHandler s_handlers[CheckpointMgr::kMaxHandlers];
constinit int s_handlerCount = 0;

// Serves both registration, where a match means the id is taken, and restoring, where null ends
// the restore.
const RestoreHandler* FindHandler(uint32_t id) {
  for (int i = 0; i < s_handlerCount; ++i) {
    if (s_handlers[i].id == id) return &s_handlers[i];
  }
  return nullptr;
}

constexpr uint32_t kPlayerHidesCheckpointText = 0x400;  // player state flag
constexpr int32_t kNotificationCheckpoint = 6;
constexpr int32_t kMessageRestored = 3;

// Does nothing unless the service reports a local player's flags. The text is looked up before the
// hide flag is tested, so a missing string is reported even when the notification would be hidden.
void AnnounceCheckpoint() {
  uint32_t flags = 0;
  if (g_services.localPlayerStateFlags == nullptr || !g_services.localPlayerStateFlags(&flags)) return;
  const char* text = System::StringTable::Find(CheckpointMgr::kCheckpointReachedText);
  if (text == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Checkpoint_Reached string was not found");
    return;
  }
  if (!(flags & kPlayerHidesCheckpointText) && g_services.hudNotification != nullptr) {
    g_services.hudNotification(CheckpointMgr::kCheckpointReachedText, kNotificationCheckpoint, 3.0f, 0);
  }
}

}  // namespace

CheckpointMgr::CheckpointMgr() {
  for (GameplayStatManager& record : m_stats.players) std::memset(static_cast<void*>(&record), 0, sizeof record);
  // No mission yet; m_haveLevel, not these values, decides whether RestoreStatistics uses the
  // record.
  m_level.campaign = m_level.mission = m_level.value = -1;
}

void CheckpointMgr::InitClass() { GetSingleton(); }

CheckpointMgr* CheckpointMgr::GetSingleton() {
  if (s_pSingleton == nullptr) {
    // The current allocation id is put back afterwards, so that only this allocation carries the
    // manager's label.
    const char* previous = VOP_getallocid();
    VOP_setallocid("CheckpointMgr:109");
    s_pSingleton = new CheckpointMgr;
    VOP_setallocid(previous);
  }
  return s_pSingleton;
}

void CheckpointMgr::DestroyForTests() {
  delete s_pSingleton;
  s_pSingleton = nullptr;
  // The handlers live outside the manager, so deleting it does not drop them; a count of 0 makes
  // the table empty for FindHandler.
  s_handlerCount = 0;
}

void CheckpointMgr::ForgetCheckpointForTests() {
  m_hasCheckpoint = false;
  m_checkpointValid = false;
  m_havePlayer = false;
}

bool CheckpointMgr::RegisterRestoreHandler(uint32_t handlerId, FindFunction find) {
  const RestoreHandler* existing = FindHandler(handlerId);
  // Registering the same pair again succeeds. This is tested first, so it holds even when the
  // table is full.
  if (existing != nullptr && existing->find == find) return true;
  if (handlerId == 0 || find == nullptr || existing != nullptr || s_handlerCount == kMaxHandlers) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CheckpointMgr: restore handler 0x%08X refused\n", handlerId);
    return false;
  }
  s_handlers[s_handlerCount++] = RestoreHandler{handlerId, find};
  return true;
}

void CheckpointMgr::Register(ICheckpointable* object) {
  if (m_objectCount == kMaxObjects) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CheckpointMgr: more than %d objects; not checkpointed\n", kMaxObjects);
    return;
  }
  m_objects[m_objectCount++] = object;
}

void CheckpointMgr::Unregister(ICheckpointable* object) {
  for (int i = 0; i < m_objectCount; ++i) {
    if (m_objects[i] != object) continue;
    // Closes the gap instead of moving the last object into it, which keeps the registration order
    // that SaveState and PostRestoreState calls follow. With 5 objects, removing index 1 moves 3
    // pointers down.
    std::memmove(&m_objects[i], &m_objects[i + 1], sizeof m_objects[0] * (m_objectCount - i - 1));
    m_objects[--m_objectCount] = nullptr;
    return;
  }
}

void CheckpointMgr::StoreStatistics() {
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  SPlayerProfile& profile = core->profile;
  std::memcpy(static_cast<void*>(&m_stats), &profile.stats, sizeof m_stats);
  // Cleared first, so that a shell level or a mission without a record does not leave the previous
  // checkpoint's record to be restored.
  m_haveLevel = false;
  if (!g_GameSettings.CurrentLevelIsShell()) {
    int campaign = -1, mission = -1;
    if (g_services.currentCampaignMission != nullptr) g_services.currentCampaignMission(&campaign, &mission);
    const int index = g_GameSettings.GetIndexIntoFinishedLevelData(campaign, mission);
    // The campaign also indexes the medal arrays below, so it is bounded separately from the
    // record's index.
    if (index >= 0 && campaign >= 0 && campaign < SPlayerProfile::kCampaigns) {
      m_level = profile.finishedLevels[index];
      m_bonusCounts[0] = profile.sprintBonusCount;
      m_bonusCounts[1] = profile.healthRegenBonusCount;
      m_bonusCounts[2] = profile.totalHealthBonusCount;
      m_campaignMedals = profile.campaignMedals[campaign];
      m_campaignMedalCount = profile.campaignMedalCounts[campaign];
      m_haveLevel = true;
    }
  }
  std::memcpy(static_cast<void*>(m_completedObjectives), core->completedObjectives,
              sizeof m_completedObjectives);
}

// The reverse of StoreStatistics, except that the mission's died flag stays as it is.
void CheckpointMgr::RestoreStatistics() {
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  SPlayerProfile& profile = core->profile;
  std::memcpy(static_cast<void*>(&profile.stats), &m_stats, sizeof m_stats);
  if (m_haveLevel) {
    // The index is looked up again from the saved campaign and mission. When no record is found,
    // the bonus counts and medals are left alone too.
    const int index = g_GameSettings.GetIndexIntoFinishedLevelData(m_level.campaign, m_level.mission);
    if (index >= 0) {
      SFinishedLevelData& entry = profile.finishedLevels[index];
      const uint16_t died = entry.died;
      entry = m_level;
      entry.died = died;
      profile.sprintBonusCount = m_bonusCounts[0];
      profile.healthRegenBonusCount = m_bonusCounts[1];
      profile.totalHealthBonusCount = m_bonusCounts[2];
      profile.campaignMedals[m_level.campaign] = m_campaignMedals;
      profile.campaignMedalCounts[m_level.campaign] = m_campaignMedalCount;
    }
  }
  std::memcpy(static_cast<void*>(core->completedObjectives), m_completedObjectives,
              sizeof m_completedObjectives);
}

// Without core settings it returns before anything changes, so an earlier checkpoint stays as it
// was. Otherwise PrepareCheckpointSave and CompleteCheckpointSave must enclose the writes to the
// stream, the objects' own included.
void CheckpointMgr::StoreCheckpoint() {
  if (g_GameSettings.GetCoreSettings() == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CheckpointMgr: no core settings; checkpoint not stored\n");
    return;
  }
  AnnounceCheckpoint();
  g_GameSettings.PrepareCheckpointSave();
  m_animBankState = g_services.animBankState != nullptr ? g_services.animBankState() : 0;
  StoreStatistics();
  m_havePlayer = g_services.checkpointStorePlayer != nullptr && g_services.checkpointStorePlayer(&m_player);
  m_musicValue = 0;
  m_musicParameter = 0.0f;
  if (g_services.musicParameters != nullptr) g_services.musicParameters(&m_musicValue, &m_musicParameter);
  unsigned int count = static_cast<unsigned int>(m_objectCount);
  g_GameSettings.SerializeValue(count, 32);
  for (int i = 0; i < m_objectCount; ++i) m_objects[i]->SaveState();
  m_checkpointValid = g_GameSettings.CompleteCheckpointSave();
  // Set even when the stream did not fit. RestoreCheckpoint then asks for a level restart instead
  // of reporting that nothing was stored.
  m_hasCheckpoint = true;
}

// The Command is read first, since its handler id and index choose who reads the rest.
// RestoreState goes on from that stream position, so an object must read exactly what its
// SaveState wrote, or the next Command is taken from the wrong bits.
bool CheckpointMgr::RestoreObject() {
  ICheckpointable::Command command;
  command.SerializeValue(g_GameSettings);
  const RestoreHandler* handler = FindHandler(command.handlerId);
  if (handler == nullptr) {
    FailRestore("unknown restore handler 0x%08X", command.handlerId);
    return false;
  }
  ICheckpointable* object = handler->find(command.index);
  if (object == nullptr) {
    FailRestore("no live object at index %d", static_cast<uint32_t>(command.index));
    return false;
  }
  object->RestoreState(command);
  return true;
}

// The result is the same for each call, so a caller may return it directly or, as RestoreObject
// does, drop it and return false. The reason is a printf format for the one value; text beyond 95
// characters is cut off.
CheckpointMgr::ERestoreResult CheckpointMgr::FailRestore(const char* reason, uint32_t value) {
  char text[96];
  std::snprintf(text, sizeof text, reason, value);
  PRINT_string(PRINT_CHANNEL_ALERT, "CheckpointMgr: checkpoint cannot be restored (%s); restarting the level\n",
               text);
  return RESTORE_RESTART_LEVEL;
}

bool CheckpointMgr::RestoringCheckpoint() const {
  return m_restoring || (g_services.restoringCheckpoint != nullptr && g_services.restoringCheckpoint());
}

CheckpointMgr::ERestoreResult CheckpointMgr::RestoreCheckpoint() {
  // Each return path runs this, so neither the manager's flag nor the game flow's stays set
  // afterwards, even when nothing was stored.
  const auto finish = [this] {
    m_restoring = false;
    if (g_services.clearRestoringCheckpoint != nullptr) g_services.clearRestoringCheckpoint();
  };
  if (!m_hasCheckpoint) {
    finish();
    return RESTORE_NO_CHECKPOINT;
  }
  if (!m_checkpointValid || g_GameSettings.GetCoreSettings() == nullptr) {
    finish();
    return FailRestore("the stored stream did not fit its %u bytes", BitBuffer::kBufferBytes);
  }
  g_GameSettings.PrepareCheckpointLoad();
  if (g_services.animBankRestore != nullptr) g_services.animBankRestore(m_animBankState);
  // A restore that fails restarts the level from its start, so it must leave the
  // statistics as the level's start has them, not as the checkpoint had them.
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SPlayerProfile profileBefore = core.profile;
  SCompletedObjective objectivesBefore[SCoreGameSettings::kCompletedObjectives];
  std::memcpy(static_cast<void*>(objectivesBefore), core.completedObjectives, sizeof objectivesBefore);
  RestoreStatistics();
  if (m_havePlayer && g_services.checkpointRestorePlayer != nullptr) g_services.checkpointRestorePlayer(m_player);
  if (g_services.musicRestoreParameters != nullptr) g_services.musicRestoreParameters(m_musicValue, m_musicParameter);
  unsigned int count = 0;
  g_GameSettings.SerializeValue(count, 32);
  m_restoring = true;
  // StoreCheckpoint cannot write a larger count, as Register stops at kMaxObjects. A count of 2001
  // is refused before any object is read.
  bool ok = count <= static_cast<unsigned int>(kMaxObjects);
  if (!ok) FailRestore("%u objects stored, more than there can be", count);
  m_restoringObjects = true;
  // Stops at the first object that cannot be placed, because the start of the next Command is then
  // unknown.
  for (unsigned int i = 0; ok && i < count; ++i) ok = RestoreObject();
  m_restoringObjects = false;
  // The call stands to the left of && so that the load is completed even after a failure; the
  // other way round, a false ok would skip it.
  ok = g_GameSettings.CompleteCheckpointLoad() && ok;
  if (!ok) {
    // Undoes RestoreStatistics from the copies taken just before it ran.
    core.profile = profileBefore;
    std::memcpy(static_cast<void*>(core.completedObjectives), objectivesBefore, sizeof objectivesBefore);
    finish();
    return RESTORE_RESTART_LEVEL;
  }
  // A second pass, so that PostRestoreState runs when all the stored objects already have their
  // state. Both bounds are needed: with 10 objects stored and 8 registered it stops at 8.
  for (unsigned int i = 0; i < count && static_cast<int>(i) < m_objectCount; ++i) m_objects[i]->PostRestoreState();
  finish();
  if (g_services.hudTextMessage != nullptr && g_services.localPlayerStateFlags != nullptr) {
    uint32_t flags = 0;
    if (g_services.localPlayerStateFlags(&flags)) g_services.hudTextMessage("Checkpoint Restored", kMessageRestored);
  }
  return RESTORE_DONE;
}
