// Sounds of the match every player hears alike.
#include "audio/GameSoundEvents.h"
#include "script/match/MPUtilities.h"

uint32_t MPUtilities::PlayGlobalSound(uint32_t alias) {
  return SoundAliasEvent(alias, SceneNodeSoundEmitter{}, 1.0f).SendEvent();
}

void MPUtilities::StopGlobalSound(uint32_t handle) { SoundAliasEvent::EndEvent(handle); }
