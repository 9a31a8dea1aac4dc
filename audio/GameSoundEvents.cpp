#include "audio/GameSoundEvents.h"

namespace {

int s_aliasEventsSent = 0;
int s_gunshotEventsSent = 0;

}  // namespace

uint32_t SoundAliasEvent::SendEvent() {
  ++s_aliasEventsSent;
  return 0;
}

int SoundAliasEvent::GetNumSent() { return s_aliasEventsSent; }

uint32_t GunshotSoundEvent::SendEvent() {
  ++s_gunshotEventsSent;
  return 0;
}

void GunshotSoundEvent::EndEvent(uint32_t) {}

int GunshotSoundEvent::GetNumSent() { return s_gunshotEventsSent; }

void PlayImpactSound(int, int, const CVector3&, bool, bool) {}
