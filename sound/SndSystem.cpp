/*
 * Starts, runs and stops the sound engine around one shared record, sndgs. Options are read and
 * applied first; start-up then builds the voice table and the bank registry on the caller's heap
 * block, and shut-down takes them apart after the stream and bank hooks have run. While the engine
 * is started, the main thread's service calls one client table, and the driver's timer calls
 * become 100 Hz ticks that call the other. Adding or removing a client while the engine is stopped
 * has no effect, and start-up empties both tables.
 */
#include "sound/SndSystem.h"

#include <algorithm>
#include <iterator>
#include <cstring>

#include "sound/SndBank.h"
#include "sound/SndDriver.h"
#include "sound/SndMemory.h"
#include "sound/SndPacketPlayer.h"
#include "sound/SndSpeakers.h"
#include "sound/SndUtil.h"
#include "sound/SndVoicePrivate.h"

SndGlobalState sndgs;

namespace Snd {

void DefaultMutexLockFn() { SNDI_mutexlock(); }
void DefaultMutexUnlockFn() { SNDI_mutexunlock(); }

SndVariableTimer* gVariableTimerList = nullptr;
float gMasterVol = 1.0f;
int gMaxFxBuses = kSndFxBuses;
uint8_t gTotalOutputChannels = 2;
// Change the two pointers together and never while the lock is held, or the unlock would go to a
// different lock from the one taken.
void (*gMutexLockFn)() = DefaultMutexLockFn;
void (*gMutexUnlockFn)() = DefaultMutexUnlockFn;

}  // namespace Snd

namespace {

constexpr int kDefaultMaxBanks = 16;
constexpr float kDefaultTimerPeriod = 20.0f;

bool g_optionsRead = false;

// Removes the first entry equal to `client` and closes the gap.
void RemoveClient(SndClientFn* table, uint8_t* count, SndClientFn client) {
  for (int i = 0; i < *count; ++i) {
    if (table[i] != client) continue;
    for (int j = i; j + 1 < *count; ++j) table[j] = table[j + 1];
    table[--*count] = nullptr;
    return;
  }
}

// A client added twice is stored and called twice, and each removal takes out one entry. A full
// table drops the client without telling the caller.
void AddClient(SndClientFn* table, uint8_t* count, SndClientFn client) {
  if (*count >= kSndClientSlots) return;  // the tables hold the clients the engine names
  table[(*count)++] = client;
}

}  // namespace

// The defaults and the capability query belong to the first call only. Stopping the engine does
// not clear g_optionsRead, so the options carry over to the next start. A null pointer just makes
// sure the options are filled.
int SNDSYS_getopts(SNDSYSOPTS* options) {
  int result = 0;
  if (!g_optionsRead) {
    g_optionsRead = true;
    SNDSYSSET& set = sndgs.opts.set;
    set.maxBanks = kDefaultMaxBanks;
    set.reserved5 = 1;
    set.reserved7 = 90;
    set.stealEqualPriority = 1;
    set.reserved3 = 0;
    set.timerPeriod = -1.0f;
    result = SNDPLATFORM_outputcaps(&sndgs.opts);
    sndgs.appliedSettings = sndgs.opts.set;
  }
  if (options != nullptr) *options = sndgs.opts;
  return result;
}

int SNDSYS_setopts(const SNDSYSOPTS* options) {
  if (!g_optionsRead) SNDSYS_getopts(nullptr);
  sndgs.opts.set = options->set;
  // The caller's caps are ignored. The applied copy is taken after SNDPLATFORM_outputset, so it
  // holds whatever that call left in the live settings.
  sndgs.opts.tail = options->tail;
  SNDPLATFORM_outputset();
  sndgs.appliedSettings = sndgs.opts.set;
  return 0;
}

int SNDSYSI_init(void* heap, uint32_t heapSize, int) {
  if (sndgs.started != 0) return 0;
  if (heap == nullptr || heapSize < 256) return SNDERR_MEMORY;
  std::memset(heap, 0, heapSize);
  SNDMEMI_init(heap, heapSize);
  if (sndgs.totalVoices == 0) {
    SNDSYSOPTS options;
    SNDSYS_getopts(&options);
    const int applied = SNDSYS_setopts(&options);
    if (applied < 0) return applied;
  }
  SNDI_randomseed(sndgs.opts.set.randomSeed);
  SNDI_mutexalloc();
  sndgs.started = 1;

  SNDSYS_entercritical();
  const bool voices = SNDVOICEI_inittable();
  const uint32_t bankBytes = static_cast<uint32_t>(sndgs.opts.set.maxBanks) * sizeof(SndBankEntry);
  // With maxBanks at 0 one byte is still requested, so a null pointer can be read below as a
  // refusal by the heap.
  sndgs.banks = static_cast<SndBankEntry*>(SNDMEMI_allocz(std::max<uint32_t>(bankBytes, 1)));
  if (sndgs.banks != nullptr) std::memset(sndgs.banks, 0, bankBytes);
  SNDPKTPLAYI_reset();
  SNDSYS_leavecritical();
  if (!voices || sndgs.banks == nullptr) {
    // The heap is too small for the voice table or the registry.
    sndgs.voices = nullptr;
    sndgs.banks = nullptr;
    // The table pointers are cleared before this because they point into the heap block being
    // given up.
    SNDMEMI_restore();
    sndgs.started = 0;
    SNDI_mutexfree();
    return SNDERR_MEMORY;
  }

  sndgs.tick = 0;
  Snd::gMasterVol = 1.0f;
  sndgs.hz100ClientCount = 0;
  sndgs.serviceClientCount = 0;
  std::fill(std::begin(sndgs.hz100Clients), std::end(sndgs.hz100Clients), nullptr);
  std::fill(std::begin(sndgs.serviceClients), std::end(sndgs.serviceClients), nullptr);

  const int started = SNDPLATFORM_init(SND_STARTMODE_FIRST);
  if (started < 0) {
    SNDPLATFORM_restore(SND_STARTMODE_FIRST);
    SNDI_mutexfree();
    sndgs.started = 0;
    return started;
  }
  Snd::gTotalOutputChannels =
      static_cast<uint8_t>(sndgs.opts.set.outputChannels + sndgs.opts.set.extraOutputChannels);
  SNDI_spkrconfig();
  SNDI_precalcaztospkrvol();
  return 0;
}

int SNDSYS_restore() {
  if (sndgs.started == 0) return SNDERR_NOTSTARTED;
  // Both hooks run before the voice table, the registry and the heap go, while the engine still
  // counts as started.
  if (sndgs.streamDestructionHook != nullptr) sndgs.streamDestructionHook();
  SNDI_freespkrtable();
  if (sndgs.bankRemovalHook != nullptr) sndgs.bankRemovalHook(-1);
  SNDPLATFORM_restore(SND_STARTMODE_FIRST);
  SNDSYS_entercritical();
  SNDVOICEI_freetable();
  if (sndgs.banks != nullptr) SNDMEMI_free(sndgs.banks);
  sndgs.banks = nullptr;
  SNDSYS_leavecritical();
  const int highWater = SNDMEMI_restore();
  sndgs.started = 0;
  SNDI_mutexfree();
  return highWater;
}

void SNDSYS_service() {
  if (sndgs.started == 0) return;
  for (int i = 0; i < sndgs.serviceClientCount; ++i) {
    if (sndgs.serviceClients[i] != nullptr) sndgs.serviceClients[i]();
  }
}

void SNDSYS_add100hzclient(SndClientFn client) {
  if (sndgs.started == 0) return;
  SNDSYS_entercritical();
  AddClient(sndgs.hz100Clients, &sndgs.hz100ClientCount, client);
  SNDSYS_leavecritical();
}

void SNDSYS_remove100hzclient(SndClientFn client) {
  if (sndgs.started == 0) return;
  SNDSYS_entercritical();
  RemoveClient(sndgs.hz100Clients, &sndgs.hz100ClientCount, client);
  SNDSYS_leavecritical();
}

void iSNDserveraddclient(SndClientFn client) {
  if (sndgs.started == 0) return;
  AddClient(sndgs.serviceClients, &sndgs.serviceClientCount, client);
}

void iSNDserverremoveclient(SndClientFn client) {
  if (sndgs.started == 0) return;
  RemoveClient(sndgs.serviceClients, &sndgs.serviceClientCount, client);
}

// The count changes only between lock and unlock: raised after the lock is taken and lowered
// before it is released.
void SNDSYS_entercritical() {
  Snd::gMutexLockFn();
  ++sndgs.criticalNesting;
}

void SNDSYS_leavecritical() {
  --sndgs.criticalNesting;
  Snd::gMutexUnlockFn();
}

// Ticks run until they pass calls * 100 / rate, so rounding never accumulates. At 200 calls a
// second, call 1 gives due 0 and runs one tick, call 2 gives due 1 and runs the second, and call 3
// still gives 1 and runs none. A new rate restarts both counts, since the old ones were measured
// against another rate.
void SNDSYSI_timerservice(int callsPerSecond) {
  if (sndgs.started == 0 || callsPerSecond <= 0) return;
  if (callsPerSecond != sndgs.lastTimerRate) {
    sndgs.lastTimerRate = static_cast<uint16_t>(callsPerSecond);
    sndgs.tick = 0;
    sndgs.timerCalls = 0;
  }
  ++sndgs.timerCalls;
  const uint64_t due = static_cast<uint64_t>(sndgs.timerCalls) * 100 / static_cast<uint32_t>(callsPerSecond);
  while (sndgs.tick <= due) SNDSYSI_100hzserver();
}

// The tick is raised first, so clients see the new value; this is also what ends the loop in
// SNDSYSI_timerservice.
void SNDSYSI_100hzserver() {
  ++sndgs.tick;
  iSNDserve();
  for (int i = 0; i < sndgs.hz100ClientCount; ++i) {
    if (sndgs.hz100Clients[i] != nullptr) sndgs.hz100Clients[i]();
  }
  SNDVOICEI_tick();
}

// Because the next node is fetched before the call, a function must not unlink or free the node
// after its own.
void SNDSYSI_variabletimerservice() {
  SndVariableTimer* node = Snd::gVariableTimerList;
  while (node != nullptr) {
    SndVariableTimer* next = node->next;  // a function may unlink its own node
    if (node->function != nullptr) node->function(node->argument);
    node = next;
  }
}

// Only exactly -1.0 selects the default. Other values are clamped, so 5 gives 10 and 250 gives
// 100.
float SNDSYSI_variabletimerperiod() {
  const float period = sndgs.opts.set.timerPeriod;
  if (period == -1.0f) return kDefaultTimerPeriod;
  return std::clamp(period, 10.0f, 100.0f);
}
