#pragma once
// The global effects bus: the mixer's one effects bus (Snd::gMaxFxBuses), whose wet
// buffer collects the DSP voices' auxiliary send and the mixer voices' wet sends each
// slice. Loading an effects definition (SndFxFile.h) builds the graph for the current
// output channel count as an instance on the bus; after the voices of every slice the
// mixer runs each instance: its source reads the wet buffer, its output nodes are
// pulled and added into the dry channel buffers, and the wet buffer is cleared.
//
// Threads: loading and resetting run under the engine lock; the per-slice pass runs on
// the engine thread, which holds it.

#include <cstdint>

#include "sound/SFilter.h"
#include "sound/SndFxFile.h"

inline constexpr int kSndFxOutputSlots = 7;  // slot 0 collects dropped outputs

// One graph built on a bus.
struct BUSNODE_INSTANCE {
  BUSNODE_INSTANCE* next = nullptr;  // the bus's next (older) instance
  SNDFXHEADER header{};
  SFILTERNODE** nodes = nullptr;          // one per module record
  SFILTERNODE** outputTable = nullptr;    // kSndFxOutputSlots entries
  int32_t moduleCount = 0;
  int32_t graphChannels = 0;
  int32_t outputChannels = 0;             // the output count the graph was mapped to
  int32_t firstSource = -1;
};

// The output slot (1..6) graph channel j of a g-channel graph feeds on n outputs, or
// 0 when it is dropped.
int SNDFX_remap(int g, int n, int j);
// The graph channel output channel c (1..n) receives, or 0.
int SNDFX_receives(int g, int n, int c);

// Builds the definition's graph on a bus: the instance (at the head of the bus's
// list), or null when the heap refuses it. The image must have passed SNDFX_check; it
// is not kept.
BUSNODE_INSTANCE* MIX_initreverb(int outputRate, int bus, const void* image);
// Tears an instance down and removes it from the bus; the last one deactivates the bus.
int MIX_restorereverb(int bus, BUSNODE_INSTANCE* instance);
void SNDMIXI_initfx(int outputRate, const void* image, int bus, BUSNODE_INSTANCE* instance);
void SNDMIXI_restorefx2(int bus, BUSNODE_INSTANCE* instance);
// The mixer's effects process function: runs every instance of every bus.
void SNDMIXI_modlapifxadd(int count);
// With the mixer's creation and destruction.
void MIX_createFxglobals();
void MIX_destroyFxglobals();
// The bus's instances, the most recently loaded first (tests and diagnostics).
BUSNODE_INSTANCE* SNDFX_instances(int bus);
