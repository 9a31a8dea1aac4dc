#pragma once
// The console audio driver: binds the engine to the console's audio (the DSP voices
// of platform/ax, the output of platform/ai) and owns the engine thread. Voices
// 0 .. DSP voices - 1 are DSP voices; the rest are mixed by the CPU mixer, whose
// output returns through the DSP's auxiliary A bus one audio frame later.
//
// Threads: the main thread starts and stops the driver and plays voices under the
// engine lock; the audio-frame callback runs at interrupt level on the audio thread
// and only copies buffers and wakes the engine thread, which mixes one slice per
// frame and runs the timers, under the engine lock.

#include <cstdint>

#include "sound/SndSystem.h"

struct SNDIPATCHHEADER;
struct SNDSAMPLEFORMAT;
struct SNDSAMPLEATTR;
struct SNDFILTERDEF;
struct SNDSYSOPTS;

enum : int { SND_STARTMODE_FIRST = 0, SND_STARTMODE_RESTART = 1 };

// Writes the platform's capabilities and defaults into the options; 0.
int SNDPLATFORM_outputcaps(SNDSYSOPTS* options);
// Applies the live settings (refused while started); 0.
int SNDPLATFORM_outputset();
// Output channels for an output mode (0: 1, 1: 2, 8: 4); 0.
int SNDPLATFORM_ModeSetUp(SNDSYSOPTS* options, int outputMode);
int SNDPLATFORM_init(int startMode);
int SNDPLATFORM_restore(int startMode);
// The voice range of a render mode's flags.
void SNDPLATFORM_getvoicerange(uint16_t renderFlags, int* first, int* end);
// Starts a timbre on the voices allocated for it (its first voice): 0, or -9 when
// DSP voices run out. The timbre's samples lie in the sampleBytes bytes from sampleBase.
int SNDPLATFORM_playtimbre(SNDIPATCHHEADER* timbre, const uint8_t* sampleBase, uint32_t sampleBytes, int voice,
                           int timeMult, int lowPass, int highPass);
// Starts a packet player's voices (mixer voices only, else -15).
int SNDPLATFORM_packetplay(int player, int voice, int timeMult, int lowPass, int highPass,
                           const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attributes);
int SNDPLATFORM_stop(int voice);
int SNDPLATFORM_setpitch(int voice);
int SNDPLATFORM_timemult(int voice);
int SNDPLATFORM_lowpass(int voice, int cutoff);
int SNDPLATFORM_highpass(int voice, int cutoff);
int SNDPLATFORM_setfxlevel(int voice, int bus);
// The current sample frame of a voice, or -7 when unknown.
int SNDPLATFORM_getcurframe(int voice);
int SNDPLATFORM_filteradd(int voice, const SNDFILTERDEF* definition);
int SNDPLATFORM_filterremove(int voice, int filterKey);
int SNDPLATFORM_outputlatency();
int SNDPLATFORM_packetoverhead();
int SNDPLATFORM_packetplaycreate();
int SNDPLATFORM_packetplaydestroy();

namespace Snd::Hal {
void SetVol(int voice);
void SetVolInternal(int voice);
void SetPan(int voice);
void SetDry(int voice);
}  // namespace Snd::Hal

// The mixer channel's engine voice of the group's master, and its member number.
int SNDDRV_getmastervoice(int mixerChannel);
int SNDDRV_getsamplechan(int mixerChannel);

// The engine mutex (recursive; the driver owns it).
void SNDI_mutexalloc();
void SNDI_mutexlock();
void SNDI_mutexunlock();
void SNDI_mutexfree();

// The 100 Hz tick's first step: reclaims DSP voices that ended and updates the DSP
// mixing channels.
void iSNDserve();

// The engine thread's passes and audio frames since start (for tests and profiles).
uint32_t SNDDRV_threadpasses();
