/*
 * Records the latest animation request for the spine and for the arms, each new request replacing
 * the whole of the one before; nothing is queued.
 */
#include "player/PlayerArms.h"

void PlayerArms::InitClass() {}
void PlayerArms::ShutdownHandler() {}

void PlayerArms::PlaySpineAnimation(const char* state, int partition, int doneEvent, float blendTime) {
  // A spine request carries no weapon model, so its model is null.
  m_spine = Animation{state, nullptr, partition, doneEvent, blendTime};
}

void PlayerArms::PlayAnimation(const char* state, const PlayerWeaponObject* model, int partition, int doneEvent,
                               float blendTime) {
  m_animation = Animation{state, model, partition, doneEvent, blendTime};
}
