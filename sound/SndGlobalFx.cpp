// The global effects bus: building a definition's graph, running it each slice and
// tearing it down.

#include "sound/SndGlobalFx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sound/SFilterNodes.h"
#include "sound/SndMemory.h"
#include "sound/SndMixer.h"
#include "sound/SndSystem.h"

namespace {

// Which graph channel each output channel receives, by graph channels g (row) and
// output channels n (column), 0 for nothing.
constexpr uint8_t kFxReceives[kSndMaxChannels][kSndMaxChannels][kSndMaxChannels] = {
    {{1}, {1, 1}, {1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
    {{}, {1, 2}, {1, 1, 2}, {1, 1, 2, 2}, {1, 1, 1, 2, 2}, {1, 1, 1, 2, 2, 0}},
    {{}, {}, {1, 2, 3}, {1, 1, 3, 3}, {2, 1, 1, 3, 3}, {2, 1, 1, 3, 3, 0}},
    {{}, {}, {}, {1, 2, 3, 4}, {1, 1, 2, 3, 4}, {1, 1, 2, 3, 4, 0}},
    {{}, {}, {}, {}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 0}},
    {{}, {}, {}, {}, {}, {1, 2, 3, 4, 5, 6}},
};

// The list is singly linked through next and starts with the newest instance, because
// MIX_initreverb inserts at the head.
struct FxBusList {
  BUSNODE_INSTANCE* head = nullptr;
};
FxBusList g_fxBusesLinkList[kSndFxBuses];
// Makes MIX_destroyFxglobals do nothing before MIX_createFxglobals has run or when it is called a
// second time.
bool g_fxGlobalsCreated = false;

// A bus must lie within the fixed arrays and also below the configured count, since either limit
// can be the smaller one.
bool FxValidBus(int bus) { return bus >= 0 && bus < kSndFxBuses && bus < Snd::gMaxFxBuses; }

// The heap hands out blocks uncleared, so the state is zeroed here before the matching create
// function sees it.
template <typename State>
State* FxNewNode() {
  void* block = SNDMEMI_allocz(sizeof(State));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, sizeof(State));
  return static_cast<State*>(block);
}

// The node of one module record, set up with its parameters; null when the heap
// refuses it.
SFILTERNODE* FxMakeNode(const SNDFXMODULE& record, int rate) {
  // A four-byte record holds only its first parameter.
  const bool wide = record.kind < SNDFX_KINDS && kSndFxModuleBytes[record.kind] > 4;
  const int32_t p1 = record.parameter[0];
  // For a short record these words would belong to whatever follows it in the image, so they are
  // read as 0.
  const int32_t p2 = wide ? static_cast<int32_t>(record.parameter[1]) : 0;
  const int32_t p3 = wide ? static_cast<int32_t>(record.parameter[2]) : 0;
  // Rates and frequencies go to the filters multiplied by 256, so a rate of 48000 is passed as
  // 12288000.
  const int32_t r = rate << 8;
  switch (record.kind) {
    case SNDFX_SOURCE: {
      auto* s = FxNewNode<SRCSTATE>();
      if (s != nullptr) SFILTER_createSOURCE(s);
      return reinterpret_cast<SFILTERNODE*>(s);
    }
    case SNDFX_LOWPASS1: {
      auto* s = FxNewNode<LPFRCSTATE>();
      if (s == nullptr) return nullptr;
      SFILTER_createLPFRC(s);
      // This kind takes its frequency from the second parameter and passes the third on unscaled;
      // the first is not passed on.
      const int32_t words[3] = {p2 << 8, r, p3};
      SFILTER_modifyLPFRC(s, words);
      return &s->node;
    }
    case SNDFX_LOWPASS: {
      auto* s = FxNewNode<LPFFIR8STATE>();
      if (s == nullptr) return nullptr;
      SFILTER_createLPFFIR8(s);
      const int32_t words[2] = {p1 << 8, r};
      SFILTER_modifyLPFFIR8(s, words);
      return &s->node;
    }
    case SNDFX_HIGHPASS: {
      auto* s = FxNewNode<HPFFIR8STATE>();
      if (s == nullptr) return nullptr;
      SFILTER_createHPFFIR8(s);
      const int32_t words[2] = {p1 << 8, r};
      SFILTER_modifyHPFFIR8(s, words);
      return &s->node;
    }
    case SNDFX_BANDPASS: {
      auto* s = FxNewNode<BPFFIR8STATE>();
      if (s == nullptr) return nullptr;
      SFILTER_createBPFFIR8(s);
      const int32_t words[3] = {p2 << 8, p3 << 8, r};
      SFILTER_modifyBPFFIR8(s, words);
      return &s->node;
    }
    case SNDFX_RESONATOR: {
      auto* s = FxNewNode<RESONSTATE>();
      if (s == nullptr) return nullptr;
      SFILTER_createRESON(s);
      // Only the first two parameters are scaled by 256 here; the third goes through as stored.
      const int32_t words[4] = {p1 << 8, r, p2 << 8, p3};
      SFILTER_modifyRESON(s, words);
      return &s->node;
    }
    case SNDFX_AMPLIFIER: {
      auto* s = FxNewNode<AMPLFSTATE>();
      if (s == nullptr) return nullptr;
      SFILTER_createAMPLF(s);
      const int32_t words[1] = {p1};
      SFILTER_modifyAMPLF(s, words);
      return &s->node;
    }
    case SNDFX_ALLPASS: {
      auto* s = FxNewNode<ECHOSTATE>();
      if (s == nullptr) return nullptr;
      SFILTER_createECHO(s);
      const int32_t words[3] = {p1, r, p2 << 8};
      SFILTER_modifyECHO(s, words);
      return &s->node;
    }
    case SNDFX_MIXER: {
      auto* s = FxNewNode<MIXERSTATE>();
      if (s != nullptr) SFILTER_createMIX(s);
      return reinterpret_cast<SFILTERNODE*>(s);
    }
    case SNDFX_SPLITTER: {
      auto* s = FxNewNode<SPLITSTATE>();
      if (s != nullptr) SFILTER_createSPLIT(s);
      return reinterpret_cast<SFILTERNODE*>(s);
    }
    default:
      // An unknown kind yields null like a refused allocation, and the caller still stores it so
      // that later records keep their index.
      return nullptr;
  }
}

// Mapping is a 1-based graph channel, and 0 or anything above kSndMaxChannels places nothing. The
// node goes into the first output slot that receives the channel: in a two-channel graph on six
// outputs, mapping 2 lands in slot 4. If two nodes map to the same slot, the later one replaces
// the earlier.
void FxPlaceOutput(BUSNODE_INSTANCE* instance, int mapping, SFILTERNODE* node) {
  if (mapping <= 0 || mapping > kSndMaxChannels) return;
  const int slot = SNDFX_remap(instance->graphChannels, instance->outputChannels, mapping);
  instance->outputTable[slot] = node;
}

int FxOutputChannels() { return std::clamp<int>(sndmix.settings.outputChannels, 1, kSndMaxChannels); }

}  // namespace

// All three numbers count from 1 while the table counts from 0. Anything out of range, including
// an output beyond n, gives 0, the same answer as an output that receives nothing.
int SNDFX_receives(int g, int n, int c) {
  if (g < 1 || g > kSndMaxChannels || n < 1 || n > kSndMaxChannels || c < 1 || c > n) return 0;
  return kFxReceives[g - 1][n - 1][c - 1];
}

// Searches SNDFX_receives backwards and returns the first output that matches. For g = 3 and n = 5
// the row is 2, 1, 1, 3, 3, so channel 1 gives output 2 and channel 3 gives output 4. The test on
// j keeps 0 from matching an output that receives nothing.
int SNDFX_remap(int g, int n, int j) {
  for (int c = 1; c <= n && j > 0; ++c) {
    if (SNDFX_receives(g, n, c) == j) return c;
  }
  return 0;
}

// Works in two passes: it makes one node per module record, then wires them by record number. The
// record sizes and indices are taken from the image as they stand, which is why it has to pass
// SNDFX_check first.
void SNDMIXI_initfx(int outputRate, const void* image, int bus, BUSNODE_INSTANCE* instance) {
  const auto* bytes = static_cast<const uint8_t*>(image);
  const SndFxGraph graph = SNDFX_findgraph(bytes, FxOutputChannels());
  instance->graphChannels = graph.channels;
  instance->outputChannels = FxOutputChannels();
  instance->moduleCount = 0;
  instance->firstSource = -1;
  instance->outputTable = static_cast<SFILTERNODE**>(SNDMEMI_allocz(kSndFxOutputSlots * sizeof(SFILTERNODE*)));
  if (instance->outputTable != nullptr) std::fill_n(instance->outputTable, kSndFxOutputSlots, nullptr);
  // Room for at least one pointer is requested, because a zero-byte block would share its offset
  // with the next block and SNDMEMI_free finds blocks by offset.
  const uint32_t arrayBytes = static_cast<uint32_t>(std::max(graph.modules, 1)) * sizeof(SFILTERNODE*);
  instance->nodes = static_cast<SFILTERNODE**>(SNDMEMI_allocz(arrayBytes));
  // With moduleCount still 0 the slice pass skips this instance, and SNDMIXI_restorefx2 frees
  // whichever of the two arrays was obtained.
  if (instance->outputTable == nullptr || instance->nodes == nullptr) return;
  const uint8_t* record = graph.moduleRecords;
  for (int32_t m = 0; m < graph.modules; ++m) {
    const auto& module = *reinterpret_cast<const SNDFXMODULE*>(record);
    SFILTERNODE* node = FxMakeNode(module, outputRate);
    // A null node is stored and counted too, so index m stays equal to the record number the
    // connections use.
    instance->nodes[m] = node;
    instance->moduleCount = m + 1;
    // Only the first source is remembered, and it is the one the slice pass points at the wet
    // buffer.
    if (module.kind == SNDFX_SOURCE && instance->firstSource < 0) instance->firstSource = m;
    if (node != nullptr) {
      if (module.kind == SNDFX_SPLITTER) {
        // A splitter packs two mappings into one byte: 0x21 places the node for graph channel 1
        // and again for channel 2.
        FxPlaceOutput(instance, module.mapping & 0xF, node);
        FxPlaceOutput(instance, module.mapping >> 4, node);
      } else {
        FxPlaceOutput(instance, module.mapping, node);
      }
    }
    // Records differ in length by kind, so the next one is found only by stepping over this one's
    // size.
    record += kSndFxModuleBytes[module.kind];
  }
  // Slot 0 gathers what the mapping drops; it is never pulled.
  instance->outputTable[0] = nullptr;
  // Wiring waits until all nodes exist, because a connection may name any record, including a
  // later one.
  for (int32_t c = 0; c < graph.connections; ++c) {
    const auto& link = *reinterpret_cast<const SNDFXCONNECTION*>(graph.connectionRecords + c * sizeof(SNDFXCONNECTION));
    SFILTER_connect(instance->nodes[static_cast<int32_t>(link.from)], instance->nodes[static_cast<int32_t>(link.to)],
                    link.fromPort, link.toPort);
  }
  // Clears sends left from earlier slices so the new graph does not start by playing them.
  float* wet = MIX_getwetbuffer(bus);
  if (wet != nullptr) std::fill_n(wet, kSndSliceSamples, 0.0f);
}

BUSNODE_INSTANCE* MIX_initreverb(int outputRate, int bus, const void* image) {
  if (!FxValidBus(bus) || image == nullptr) return nullptr;
  // The wet buffer belongs to the bus, not to the instance: the first instance brings it in and
  // later ones share it.
  if (g_fxBusesLinkList[bus].head == nullptr && sndmix.wetBuffer[bus] == nullptr) {
    sndmix.wetBuffer[bus] = static_cast<float*>(SNDMEMI_allocz(kSndSliceSamples * sizeof(float)));
    if (sndmix.wetBuffer[bus] != nullptr) std::fill_n(sndmix.wetBuffer[bus], kSndSliceSamples, 0.0f);
  }
  void* block = SNDMEMI_allocz(sizeof(BUSNODE_INSTANCE));
  if (block == nullptr) return nullptr;
  auto* instance = new (block) BUSNODE_INSTANCE{};
  // The instance is linked before its graph is built, so one left incomplete by a full heap can
  // still be found and torn down.
  instance->next = g_fxBusesLinkList[bus].head;
  g_fxBusesLinkList[bus].head = instance;
  std::memcpy(&instance->header, image, sizeof(SNDFXHEADER));
  SNDMIXI_initfx(outputRate, image, bus, instance);
  // MIX_create clears this hook, so the mixer has no effects pass until a definition is loaded. It
  // stays set afterwards, and the pass skips buses without instances.
  sndmix.fxProcess = SNDMIXI_modlapifxadd;
  // Voices send to a bus only while it is active, so it stays inactive without a wet buffer.
  sndmix.busActive[bus] = sndmix.wetBuffer[bus] != nullptr ? 1 : 0;
  return instance;
}

void SNDMIXI_restorefx2(int bus, BUSNODE_INSTANCE* instance) {
  for (int32_t m = 0; instance->nodes != nullptr && m < instance->moduleCount; ++m) {
    SFILTERNODE* node = instance->nodes[m];
    if (node == nullptr) continue;
    // The restore hook has to run before the node's block is freed, since it works on the node's
    // own state.
    if (node->restore != nullptr) node->restore(node);
    SNDMEMI_free(node);
  }
  if (instance->nodes != nullptr) SNDMEMI_free(instance->nodes);
  if (instance->outputTable != nullptr) SNDMEMI_free(instance->outputTable);
  instance->nodes = nullptr;
  instance->outputTable = nullptr;
  instance->moduleCount = 0;
  float* wet = MIX_getwetbuffer(bus);
  if (wet != nullptr) std::fill_n(wet, kSndSliceSamples, 0.0f);
}

int MIX_restorereverb(int bus, BUSNODE_INSTANCE* instance) {
  if (!FxValidBus(bus) || instance == nullptr) return 0;
  // Walking the address of each link rather than the instances lets the head and a middle entry be
  // unlinked by the same assignment.
  BUSNODE_INSTANCE** link = &g_fxBusesLinkList[bus].head;
  while (*link != nullptr && *link != instance) link = &(*link)->next;
  if (*link == nullptr) return 0;  // not on this bus
  SNDMIXI_restorefx2(bus, instance);
  *link = instance->next;
  // Freed only after its next pointer has been copied into the list.
  SNDMEMI_free(instance);
  // Other instances on the bus still read the wet buffer, so it goes only with the last one.
  if (g_fxBusesLinkList[bus].head == nullptr) {
    sndmix.busActive[bus] = 0;
    if (sndmix.wetBuffer[bus] != nullptr) SNDMEMI_free(sndmix.wetBuffer[bus]);
    sndmix.wetBuffer[bus] = nullptr;
  }
  return 0;
}

// Each instance is pulled output by output. A graph channel feeding several outputs is processed
// once and its samples added to each: with two graph channels on four outputs the row is 1, 1, 2,
// 2, so output 1 also fills output 2, and output 3 also fills output 4.
void SNDMIXI_modlapifxadd(int count) {
  count = std::clamp(count, 0, kSndSliceSamples);
  const int outputs = FxOutputChannels();
  for (int bus = 0; bus < kSndFxBuses && bus < Snd::gMaxFxBuses; ++bus) {
    float* wet = sndmix.wetBuffer[bus];
    if (g_fxBusesLinkList[bus].head == nullptr || wet == nullptr) continue;
    for (BUSNODE_INSTANCE* instance = g_fxBusesLinkList[bus].head; instance != nullptr; instance = instance->next) {
      if (instance->moduleCount <= 0 || instance->outputTable == nullptr) continue;
      // The source is pointed at the wet buffer again for each instance in every slice, before any
      // output is pulled.
      if (instance->firstSource >= 0 && instance->nodes[instance->firstSource] != nullptr) {
        SFILTER_initSOURCE(reinterpret_cast<SRCSTATE*>(instance->nodes[instance->firstSource]), wet);
      }
      // Marks the outputs already served in this instance; index 0 is unused because outputs count
      // from 1.
      bool filled[kSndMaxChannels + 1] = {};
      for (int c = 1; c <= outputs; ++c) {
        SFILTERNODE* node = instance->outputTable[c];
        if (filled[c] || node == nullptr) continue;
        float* samples = sndmix.scratchB;
        node->process(node, count, sndmix.scratchA, samples, c);
        const int graphChannel = SNDFX_receives(instance->graphChannels, instance->outputChannels, c);
        // Starting at c is enough, as lower outputs have had their turn.
        for (int d = c; d <= outputs; ++d) {
          if (filled[d] || SNDFX_receives(instance->graphChannels, instance->outputChannels, d) != graphChannel) continue;
          if (sndmix.dry[d - 1] != nullptr) gSndMixAdd(count, samples, sndmix.dry[d - 1], 1.0f);
          filled[d] = true;
        }
      }
    }
    // Cleared only after the last instance, because all instances on the bus read the same sends.
    // Without this the next slice would add to old samples.
    std::fill_n(wet, count, 0.0f);
  }
}

// Drops the list heads without freeing anything, so existing instances must have been torn down
// before.
void MIX_createFxglobals() {
  for (FxBusList& list : g_fxBusesLinkList) list.head = nullptr;
  g_fxGlobalsCreated = true;
}

void MIX_destroyFxglobals() {
  if (!g_fxGlobalsCreated) return;
  // Each MIX_restorereverb call unlinks the head it is given, which ends the inner loop. This
  // relies on gMaxFxBuses not shrinking while graphs are loaded, as the call ignores buses beyond
  // it.
  for (int bus = 0; bus < kSndFxBuses; ++bus) {
    while (g_fxBusesLinkList[bus].head != nullptr) MIX_restorereverb(bus, g_fxBusesLinkList[bus].head);
    // A buffer can remain without an instance when MIX_initreverb obtained the buffer but not the
    // instance block.
    if (sndmix.wetBuffer[bus] != nullptr) SNDMEMI_free(sndmix.wetBuffer[bus]);
    sndmix.wetBuffer[bus] = nullptr;
    sndmix.busActive[bus] = 0;
  }
  g_fxGlobalsCreated = false;
}

BUSNODE_INSTANCE* SNDFX_instances(int bus) { return FxValidBus(bus) ? g_fxBusesLinkList[bus].head : nullptr; }
