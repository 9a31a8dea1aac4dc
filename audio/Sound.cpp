#include "audio/Sound.h"

#include "audio/AmbientTrack.h"

bool IsSoundDisabled() { return true; }

void SoundInitMem() {}

int SoundInit(int) { return kSoundDisabled; }

void SoundQuickRestart() {}

int SoundClose() { return kSoundDisabled; }

void SoundSetVolumes(float, float) {}

void SoundSetMasterVolume(int) {}

void SoundFadeMasterVolume(int, int) {}

bool SoundFadeMasterVolumeFinished() { return true; }

void SoundSync(float) {}

// The level's ambient track goes with it.
void Sound_CloseLevelStreamsAndObjects() { AmbientTrack_Reset(); }
