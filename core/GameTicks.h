#pragma once
// The game's unit of time: one tick is one video retrace at 60 Hz, 1/59.94 s. Frame
// deltas, game timers and durations kept in frames count these ticks; a level frame
// normally lasts two. Every place that turns ticks into seconds or seconds into ticks
// uses these two values; 0.016683, 0.0166834 and 0.01668335 are roundings of the one
// value 1/59.94.

constexpr float kTicksPerSecond = 59.94f;
constexpr float kSecondsPerTick = 1.0f / kTicksPerSecond;  // 0.016683351

// The whole-number rate, 60 ticks to the second, by which a per-second amount from level
// data is shared out over ticks where the data counts a second as 60 ticks.
constexpr float kNominalTicksPerSecond = 60.0f;

// What an AI agent's update turns its step in ticks into seconds with: a rounding of
// 1/59.94 just below it, so that an agent stepped one tick at a time reaches the
// once-a-tick targeting gate (kSecondsPerTick) only every other tick.
constexpr float kAgentSecondsPerTick = 0.0166833f;
static_assert(kAgentSecondsPerTick < kSecondsPerTick);
