#pragma once
// The sound engine's system: its option record, start-up and shut-down, the
// engine-wide critical section, the main-thread service list and the 100 Hz engine
// service, the conversion of the driver's timer calls into a 100 Hz tick and a slower
// variable tick, and the engine's error codes.
//
// Threads: the game's main thread (start, stop, options, the service from the
// synchronous task list) and the engine thread (the timer service, the 100 Hz server,
// the variable timers), which holds the engine lock during its passes.

#include <cstdint>

// Negative results of the engine's functions.
enum : int {
  SNDERR_UNSUPPORTED = -5,  // not supported by the facade (device, option or state)
  SNDERR_MEMORY = -6,       // memory refused
  SNDERR_NOTIME = -7,       // no time known; filter slots full
  SNDERR_HANDLE = -8,       // invalid or stale handle (voice, bank, stream, request)
  SNDERR_NORESOURCE = -9,   // no free voice, bank slot, stream channel or player
  SNDERR_QUEUEFULL = -13,   // request queue full
  SNDERR_NOTSTARTED = -14,  // engine not started
  SNDERR_PLATFORM = -15,    // not available on this platform
  SNDERR_BUSY = -18,        // bank busy (being added or loaded)
  SNDERR_OPEN = -19,        // bank file cannot be opened
};

inline constexpr int kSndMaxChannels = 6;      // channels of one sample, voices of one timbre
inline constexpr int kSndMaxRenderModes = 6;
inline constexpr int kSndClientSlots = 6;      // entries of each client table
inline constexpr int kSndMaxStreamChannels = 32;
inline constexpr int kSndOutputRate = 32000;   // the only output rate of this platform
inline constexpr int kSndFxBuses = 1;          // effects buses

// Render flags of timbres and render modes.
enum : uint16_t {
  SND_RENDER_MIXER = 0x4,    // a voice of the CPU mixer
  SND_RENDER_DSP = 0x200,    // a voice of the audio DSP
  SND_RENDER_KINDS = 0x70C,  // the kind bits a timbre and a mode must share
  SND_RENDER_PLACES = 0x60,  // the placement bits a timbre and a mode must share
};

// Platform capabilities, filled once by the driver's capability query.
struct SNDSYSCAPS {
  uint16_t lowestOutputRate;
  uint16_t highestOutputRate;
  uint8_t fewestOutputChannels;
  uint8_t mostOutputChannels;
  uint8_t mostMixerVoices;  // device 0
  uint8_t reserved0[3];
  uint8_t mostDspVoices;    // device 2
  uint8_t reserved1;
  uint8_t renderModeCount;
  uint8_t reserved2;
  uint16_t renderModeFlags[2];
  uint16_t reserved3[4];
};

// The settings callers change.
struct SNDSYSSET {
  uint32_t reserved0;
  uint32_t randomSeed;        // seeds the engine generator at start
  uint16_t maxBanks;          // size of the bank registry
  uint16_t outputRate;        // device 0; forced to 32000 when applied
  uint16_t reserved1;
  uint8_t mixerVoices;        // device 0; clamped to the capability
  uint8_t reserved2[3];
  uint8_t dspVoices;          // device 2; clamped to the capability
  uint8_t reserved3;
  float timerPeriod;          // variable timer: -1.0 means 20; clamped to 10..100
  uint8_t stealEqualPriority; // 1: a new voice may steal a voice of the same priority
  uint8_t reserved4[9];
  uint8_t streamChannels;     // clamped to 32
  uint8_t outputChannels;     // 1, 2 or 4; clamped to the capability range
  uint8_t extraOutputChannels;
  uint8_t reserved5;          // 1
  uint8_t reserved6;          // 0
  uint8_t reserved7;          // 90
  uint8_t renderModeCount;
  uint16_t renderModeFlags[kSndMaxRenderModes];
  uint32_t reserved8[2];
  void* dspHeap;              // set by Snd::Memory::SetHeap for device 2
  uint32_t dspHeapSize;
  uint32_t reserved9[5];
  uint16_t reserved10[12];
  uint16_t threeChannelAzimuths[3];  // default azimuths of three-channel samples
  uint16_t reserved11[21];
};

// The tail: five words, the third the abort-message hook.
struct SNDSYSTAIL {
  uint32_t reserved0[2];
  void (*abortMessage)(const char* message);
  uint32_t reserved1[2];
};

struct SNDSYSOPTS {
  SNDSYSCAPS caps;
  SNDSYSSET set;
  SNDSYSTAIL tail;
};

using SndClientFn = void (*)();

struct CHANPUB;
struct SndBankEntry;
struct SndHeap;

// The engine's state. Shared between the main thread and the engine thread; changed
// under the engine lock (SNDSYS_entercritical), except the service table, which only
// the main thread touches.
struct SndGlobalState {
  SNDSYSOPTS opts;            // the live options
  SNDSYSSET appliedSettings;  // the settings last applied while stopped
  uint8_t started;
  uint8_t criticalNesting;    // the main thread's nesting of the engine lock
  uint8_t hz100ClientCount;
  uint8_t serviceClientCount;
  uint16_t totalVoices;       // mixer voices + DSP voices
  uint32_t tick;              // 100 Hz ticks since start; also the voices' age stamp
  SndClientFn hz100Clients[kSndClientSlots];
  SndClientFn serviceClients[kSndClientSlots];
  int (*bankRemovalHook)(int handle);  // SNDbankremove once a bank was added
  void (*streamDestructionHook)();
  CHANPUB* voices;
  SndBankEntry* banks;
  SndHeap* heap;
  int16_t defaultAzimuths[kSndMaxChannels][kSndMaxChannels];
  uint32_t timerCalls;
  uint16_t lastTimerRate;
  uint8_t flag;
  uint8_t mixerWriteLog;
};
extern SndGlobalState sndgs;

// A node of the variable-timer list; a function may unlink its own node.
struct SndVariableTimer {
  SndVariableTimer* next;
  SndVariableTimer* previous;
  void (*function)(void* argument);
  void* argument;
};

namespace Snd {
extern SndVariableTimer* gVariableTimerList;
extern float gMasterVol;
extern int gMaxFxBuses;
extern uint8_t gTotalOutputChannels;
extern void (*gMutexLockFn)();
extern void (*gMutexUnlockFn)();
}  // namespace Snd

// Copies the live options out; the first call stores the defaults and runs the
// capability query. Returns the query's result (0).
int SNDSYS_getopts(SNDSYSOPTS* options);
// Copies the settings and the tail in and applies them (refused while started: the
// live settings return to the last applied copy).
int SNDSYS_setopts(const SNDSYSOPTS* options);
// Starts the engine on a heap block; 0 when started (also when already started).
int SNDSYSI_init(void* heap, uint32_t heapSize, int unused);
// Stops the engine: the heap's high-water percentage, -14 when not started.
int SNDSYS_restore();
// The main-thread service: every service client in table order.
void SNDSYS_service();
void SNDSYS_add100hzclient(SndClientFn client);
void SNDSYS_remove100hzclient(SndClientFn client);
void iSNDserveraddclient(SndClientFn client);
void iSNDserverremoveclient(SndClientFn client);
void SNDSYS_entercritical();
void SNDSYS_leavecritical();
// The tick conversion: called by the engine thread with its call rate per second.
void SNDSYSI_timerservice(int callsPerSecond);
// One 100 Hz tick (engine thread, under the engine lock).
void SNDSYSI_100hzserver();
// Walks the variable-timer list.
void SNDSYSI_variabletimerservice();
// The variable timer's period from the options: -1.0 gives 20, clamped to 10..100.
float SNDSYSI_variabletimerperiod();
// Links the mixer's DEDuruz3 row (codec 23) with the engine's Layer III decoder, made
// and freed through the codec framework's hooks; the game's sound start-up calls it
// once the engine runs.
void SNDSYS_linkdeduruz3();
