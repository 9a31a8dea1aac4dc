#pragma once
// The audio interface: the console's sound output. On the host, once started, it
// produces one frame of 96 stereo samples at 32 kHz every 3 ms of the clock, for the
// rest of the run, on an audio thread of its own (a platform thread): it asks the
// frame callback (the DSP voices of platform/ax) for each frame, or outputs silence
// without one, and hands the frame to the outputs. Headless the clock is virtual and
// frames are tied to the video retraces: by each retrace, the frames of 3 ms that
// fit up to it (32,000 / 59.94 samples a video frame, carried exactly), each made
// once the engine's pass for the one before has run. A run then gives the same sound
// every time, ending where its last retrace is.
//
// Outputs: a WAV file (--wav FILE: 16-bit stereo at 32 kHz) and, with a window, the
// audio device through SDL2 (unless --audio none). A missing or busy device is said
// once and the run plays on silent.
//
// The frame callback runs on the audio thread holding the interrupt lock, as the
// console's audio interrupt did.

#include <cstdint>

#include "platform/os/OSTime.h"

inline constexpr int kAIFrameSamples = 96;
inline constexpr int kAISampleRate = 32000;
// Time-base ticks of one frame: exactly 3 ms.
inline constexpr OSTime kAIFrameTicks = OS_TIMER_CLOCK * kAIFrameSamples / kAISampleRate;
static_assert(kAIFrameTicks * kAISampleRate == OS_TIMER_CLOCK * kAIFrameSamples);

// Fills one frame: kAIFrameSamples pairs of left and right samples.
using AIFrameCallback = void (*)(int16_t* stereo);

// Starts the output on the first call (the stack is not used); later calls do nothing.
void AIInit(uint8_t* stack);
// Detaches the frame callback: the output plays silence.
void AIReset();
// Installs the frame callback (null: silence); returns the previous one.
AIFrameCallback AIRegisterFrameCallback(AIFrameCallback callback);

// Host additions.
// Frames produced since the output started.
uint64_t AIGetFrameCount();
// The time from which the output counts its frames (headless: the retrace at or before
// its start); 0 before the first start.
OSTime AIGetOutputStart();
// Blocks (a platform wait, so headless time moves on) until `count` frames exist and
// what the last of them woke has run.
void AIWaitForFrames(uint64_t count);
// Brings the WAV file's header up to date and writes out what is buffered.
void AIFlushOutput();
// Times the audio device ran dry.
uint64_t AIGetUnderruns();
// Stops the audio thread and closes the outputs (the exit chain calls it); a later
// AIInit starts again from frame 0 with the options then set.
void AIStopOutput();
