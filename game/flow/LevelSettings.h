#pragma once
// The level's camera, fog, clear-colour and bloom settings, taken from its data
// record when it loads and again at every restart.

void LoadLevelSettings();
