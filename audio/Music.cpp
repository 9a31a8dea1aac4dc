#include "audio/Music.h"

namespace {

int s_lastSentEvent = -1;
int s_sentEvents = 0;

}  // namespace

void MUSIC_GetParametersForCheckpoint(int& event, float& volume) {
  event = -1;
  volume = 0.0f;
}

void MUSIC_RestoreParametersFromCheckpoint(int, float) {}

void MUSIC_SendEvent(int event) {
  s_lastSentEvent = event;
  ++s_sentEvents;
}

int MUSIC_GetLastSentEvent() { return s_lastSentEvent; }
int MUSIC_GetNumSentEvents() { return s_sentEvents; }
