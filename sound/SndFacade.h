#pragma once
// The facade through which the game configures and starts the sound engine, its
// output modes and devices, and the mapping of engine codes to facade results.
// Main thread.

#include <cstdint>

namespace Snd {

// Device 0 is the CPU mixer in main memory, 2 the audio DSP; others are refused (-5).
enum Device : int { kDeviceMixer = 0, kDeviceDsp = 2 };
// 0 mono (1 output channel), 1 stereo (2), 8 four-channel surround (4).
enum OutputMode : int { kOutputMono = 0, kOutputStereo = 1, kOutputSurround = 8 };
enum StartMode : int { kStartFirst = 0, kStartRestart = 1 };

extern int outputmode;
extern void* pheap;
extern uint32_t heapsize;
// Changes asked for while the engine runs, applied by ReInit: one per device, and the
// output mode.
struct PendingChange {
  int value;
  uint32_t pending;
};
extern PendingChange gVoicesNext[4];
extern PendingChange gOutputSampleRateNext[4];
extern PendingChange gOutputModeNext;
// Non-null while a global effects processor exists (ReInit is then refused).
extern void* gGlobalFxProcessor;

int SndErrToResult(int code);

namespace System {
int SetMaxBanks(int count);
int CapOutputMode(int mode, bool* supported);
int SetOutputMode(int mode);
int GetOutputMode(int* mode);
int GetOutputSampleRate(int device, int* rate);
int SetVoices(int device, int count);
int SetSndLoadsIopModules(bool load);
// Starts the engine on the main heap; 0 whatever the start gave (callers check
// IsInited).
int Init(int unused);
// Re-starts output after an output-mode change: 0, or -5 when not started, when a
// voice plays or when a global effects processor exists.
int ReInit();
bool IsInited();
int Restore();
// Sets the abort-message hook; the first call adds the engine's service to the
// synchronous tasks; every call adds the engine's exit handler to the exit chain.
int VectorToVesk5();
}  // namespace System

namespace Memory {
int SetHeap(int device, void* address, uint32_t size);
int SetHeapFastRam(void* address, uint32_t size);
}  // namespace Memory

}  // namespace Snd

// The engine's synchronous task and exit handler.
uint32_t SNDVESK_systemtask(uint32_t argument, int32_t late);
void SNDVESK_exithandler();
void SNDVESK_abortmsg(const char* message);
