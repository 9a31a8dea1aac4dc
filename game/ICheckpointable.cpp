/*
 * Keeps objects registered with the checkpoint manager while they live, skipping this when there
 * is no manager, and serializes a Command as 32 plus 12 bits.
 */
#include "game/ICheckpointable.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"

void ICheckpointable::Command::SerializeValue(CGameSettings& settings) {
  settings.SerializeValue(handlerId, 32);
  settings.SerializeValue(index, 12);
}

ICheckpointable::ICheckpointable() {
  if (CheckpointMgr* manager = CheckpointMgr::GetSingleton()) manager->Register(this);
}

ICheckpointable::~ICheckpointable() {
  if (CheckpointMgr* manager = CheckpointMgr::GetSingleton()) manager->Unregister(this);
}
