// The fog objects in checkpoints. g_fog is built before the program's memory exists,
// so the objects cannot enter the checkpoint manager's list when they are
// constructed; InitClass enters one stand-in per object instead, which lives as long
// as the program and passes the save and the restore on to its fog object.

#include "core/CRC32.h"
#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "render/CFog.h"

namespace {

class FogCheckpoint : public ICheckpointable {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  explicit FogCheckpoint(int index) : m_index(index) {}
  void SaveState() override { g_fog[m_index].SaveState(); }
  void RestoreState(const Command& command) override { g_fog[m_index].RestoreState(command); }

 private:
  int m_index;
};

constinit FogCheckpoint* s_checkpoints[CFog::kFogCount] = {};

ICheckpointable* FindFogCheckpoint(int32_t index) {
  return index >= 0 && index < CFog::kFogCount ? s_checkpoints[index] : nullptr;
}

}  // namespace

uint32_t CFog::RestoreHandlerId() { return ZQ::CRC32::CalcString("CFog"); }

void CFog::RegisterCheckpoints() {
  for (int k = 0; k < kFogCount; ++k) {
    if (s_checkpoints[k] == nullptr) s_checkpoints[k] = new FogCheckpoint(k);
  }
  CheckpointMgr::RegisterRestoreHandler(RestoreHandlerId(), &FindFogCheckpoint);
}

void CFog::SaveState() {
  ICheckpointable::Command command{RestoreHandlerId(), m_index};
  command.SerializeValue(g_GameSettings);
  SerializeState();
}

void CFog::RestoreState(const ICheckpointable::Command&) { SerializeState(); }

// The order is the stream's format: time left, the targets, then the current values.
void CFog::SerializeState() {
  CGameSettings& settings = g_GameSettings;
  settings.SerializeValue(m_transitionTimeLeft);
  for (float& channel : m_targetColour) settings.SerializeValue(channel);
  settings.SerializeValue(m_targetStart);
  settings.SerializeValue(m_targetEnd);
  settings.SerializeValue(m_targetRampStart);
  settings.SerializeValue(m_targetRampEnd);
  for (float& channel : m_colour) settings.SerializeValue(channel);
  settings.SerializeValue(m_start);
  settings.SerializeValue(m_end);
  settings.SerializeValue(m_rampStart);
  settings.SerializeValue(m_rampEnd);
}
