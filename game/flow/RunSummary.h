#pragma once
// The one summary the program prints at exit: frames run, levels loaded, how each
// level played ended (or that it was still playing), host time per frame, and the
// free space of each heap.

#include <cstdint>
#include <string>

// How a level stopped playing.
enum class LevelEnding {
  kScriptSuccess,   // its script ended it, the level completed
  kChangeAsked,     // a change of level was asked for (a level switch, the front end)
  kFrameLimit,      // --level-frames ran out
};

void RecordFrameHostTime(int64_t nanoseconds);
// A level loaded: its name ("2_1"), the level the next lines speak of.
void RecordLevelLoaded(const std::string& name);
// The level played is restarted: from its checkpoint, or from its start (a death
// before any checkpoint, or its script ending it without success).
void RecordLevelRestart(bool fromCheckpoint);
// The level stopped playing after so many frames of play.
void RecordLevelEnded(LevelEnding ending, int64_t frames);
void PrintRunSummary();
