#include "audio/Music.h"

void MUSIC_GetParametersForCheckpoint(int& event, float& volume) {
  event = -1;
  volume = 0.0f;
}

void MUSIC_RestoreParametersFromCheckpoint(int, float) {}
