#pragma once
// The level's ambient sound track as the game asks for it: which track (by alias name)
// with its fade times, its volume and whether it sounds from a place or everywhere.
// No sound is produced (audio/Sound.h); the requested state is kept so that the
// level's triggers and the checkpoint can read it. Main thread only.

#include <string>

#include "core/CVector3.h"

struct AmbientTrackState {
  std::string alias;     // the selected track's alias name (empty: none)
  int fadeInTicks = 0;   // of the selected track
  int fadeOutTicks = 0;  // of the track it replaced
  float volume = 1.0f;   // 0 to 1
  bool positioned = false;
  CVector3 position{0.0f, 0.0f, 0.0f};  // while positioned
  int selections = 0;    // selections since the last reset
};

// Selects the track: the new one fades in over fadeInTicks while the old one fades out
// over fadeOutTicks.
void AmbientTrack_Select(const char* alias, int fadeInTicks, int fadeOutTicks);
// The track's volume, clamped to 0 to 1.
void AmbientTrack_Volume(float volume);
// Places the track at a point; null makes it positionless.
void AmbientTrack_SetLocation(const CVector3* position);
const AmbientTrackState& AmbientTrack_GetState();
// Back to no track at full volume, positionless (a level's start).
void AmbientTrack_Reset();
