#pragma once
// Fills the hooks through which core/ and game/ reach game audio: the per-frame
// SoundSync, the pause states the disc-error screens save and restore, pausing all
// sound before a restart, and the music parameters a checkpoint keeps. GameMain calls
// it before the first allocation.

void FillAudioServices();
