#pragma once
// The loading bar's model. The load is a row of sections (one per progress label:
// the stream's stages, the fix-up phases, bank priming, compartments); the bar shows
// (sections opened + fraction of the current one) / 17. A step either gives the
// fraction of its section done, or is open-ended (any fraction outside 0..1): the
// bar then creeps by a tenth every 120 ticks of frame time.
//
// Called from the main thread (stream stages) and from the "Background" worker
// (fix-up phases); one lock covers the model.

#include <cstdint>

// Reports a step. A non-empty message other than the last one (compared by
// address: the labels are fixed texts) opens a new section.
void Gameloop_UpdateProgress(const char* message, float fraction);
// The fraction of a step whose share of its section is not known.
constexpr float kProgressOpenEnded = -1.0f;

// The value the loading bar shows, 0 to 1 for a whole load.
float Gameloop_GetProgress();
// Sections opened so far and the fraction of the current one.
int32_t Gameloop_GetProgressSection();
float Gameloop_GetSectionComplete();

// The message that opened the current section; null before the first.
const char* Gameloop_GetProgressMessage();

// Back to no section, progress 0 (before a load, and when a level shuts down).
void Gameloop_ResetProgress();

// Frame time for open-ended steps, in ticks; the frame loop's delta by default.
// Tests set their own source.
using FrameDeltaSource = float (*)();
void Gameloop_SetProgressFrameDeltaSource(FrameDeltaSource source);
