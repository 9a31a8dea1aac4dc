#include "audio/Sound.h"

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

void Sound_CloseLevelStreamsAndObjects() {}
