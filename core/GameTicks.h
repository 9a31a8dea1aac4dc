#pragma once
// The game's unit of time: one tick is one video retrace at 60 Hz, 1/59.94 s. Frame
// deltas, game timers and durations kept in frames count these ticks; a level frame
// normally lasts two.

constexpr float kTicksPerSecond = 59.94f;
constexpr float kSecondsPerTick = 1.0f / kTicksPerSecond;
