/*
 * Mixes voices slice by slice: each voice owns a chain of filter nodes that is pulled from its
 * head, and the samples are added at separate gains to the dry channel buffers and the effects
 * buses' wet buffers. After MIX_create, MIX_playinit builds a chain, MIX_play starts it and
 * MIX_stop frees it. MIX_audioslice runs the playing voices, then the effects pass, then one
 * output node per channel. Settings, buffers and voices are shared through sndmix, which the
 * effects bus code also uses. Creation and destruction take the engine lock themselves; the
 * per-voice calls here do not.
 */
#include "sound/SndMixer.h"

#include <algorithm>
#include <cstring>

#include "platform/arena/VectorChunks.h"
#include "sound/SFilterNodes.h"
#include "sound/SFilterTimeStretch.h"
#include "sound/SndGlobalFx.h"
#include "sound/SndMemory.h"
#include "sound/SndUnpack.h"
#include "sound/SndUtil.h"
#include "sound/Zerl.h"

SndMixerState sndmix;

// These stay null until SNDSYS_linkmaincpumixer points them at the functions below.
void (*MIXinitfn)(const MIXSETTINGS*) = nullptr;
void (*MIXrestorefn)() = nullptr;
void (*MIXaudioslicefn)(int32_t* const*, int) = nullptr;
void (*MIXplayinitfn)(int, int, int, const uint8_t*, const uint8_t*, const void*, int, int, int, int, int, int, int,
                      int) = nullptr;
void (*MIXplayfn)(int) = nullptr;
void (*MIXstopfn)(int) = nullptr;
void (*MIXsetpitchfn)(int, uint32_t) = nullptr;

// Set by MIX_reset, which MIX_create calls. The mixing loops call gSndMixAdd without a null test,
// so creation has to come first.
int (*gSndMixAdd)(int, const float*, float*, float) = nullptr;
void (*gSndDecode16)(int, const uint8_t*, float*) = nullptr;

namespace {

// Length of a gain ramp and also of the fade that follows a stopped voice. The divisor 17 in both
// formulas is this number plus one.
constexpr int kRampSamples = 16;
constexpr int kAlign = 64;

int Buses() { return Snd::gMaxFxBuses; }
int Channels() { return sndmix.settings.outputChannels; }

// Gives null for an index out of range, before creation, and when the voice block was refused, so
// callers need only this one test.
SNDMIXVOICE* Voice(int voice) {
  if (sndmix.voices == nullptr || voice < 0 || voice >= sndmix.settings.voiceCount) return nullptr;
  return &sndmix.voices[voice];
}

// A block of `bytes` starting on a 64-byte boundary; the heap block it lies in is
// kept beside it for freeing.
struct AlignedBlock {
  // The address to hand back to the heap; samples usually points further in and would not be
  // recognised by SNDMEMI_free.
  void* block = nullptr;
  float* samples = nullptr;
};
AlignedBlock g_scratchA, g_scratchB, g_dryBlocks[kSndMaxChannels];
// The same nodes as sndmix.outputNode, kept under their own type; this is the copy that
// MIX_destroy frees from.
FT24_32STATE* g_outputNodes[kSndMaxChannels];

// Asks for 64 bytes more than needed, so that rounding the start up still leaves the full length.
// A block at an address ending in 0x10 starts its samples at 0x40, 48 bytes in. When the heap
// refuses, both pointers are null.
AlignedBlock AllocAligned(uint32_t bytes) {
  AlignedBlock b;
  b.block = SNDMEMI_allocz(bytes + kAlign);
  if (b.block == nullptr) return b;
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(b.block) + kAlign - 1) & ~uintptr_t{kAlign - 1};
  b.samples = reinterpret_cast<float*>(aligned);
  std::memset(b.samples, 0, bytes);
  return b;
}

// Emptying the record makes a second call harmless, which MIX_destroy needs for channels that were
// not allocated.
void FreeAligned(AlignedBlock& b) {
  if (b.block != nullptr) SNDMEMI_free(b.block);
  b = AlignedBlock{};
}

// Frees a node and the private memory of its kind.
void FreeNode(SFILTERNODE* node) {
  if (node == nullptr) return;
  // Has to come before the free, because the hook reads the node.
  if (node->restore != nullptr) node->restore(node);
  SNDMEMI_free(node);
}

// Takes the voice's own pointer by reference, so that it is null afterwards and the next setter
// builds a new node. The node is unlinked before it is freed, or the chain would lead into a
// released block.
void RemoveNode(SNDMIXVOICE& v, SFILTERNODE*& node) {
  if (node == nullptr) return;
  SFILTER_remove(&v.chain, node);
  FreeNode(node);
  node = nullptr;
}

// destination[i] += source[i] x (a + d (i + 1)) for 16 samples, d = (b - a) / 17.
void MIXI_interpolatemix(const float* source, float* destination, float a, float b) {
  // Dividing by 17 keeps both end values out of the ramp: from 0 to 1 the gains run 1/17, 2/17 up
  // to 16/17, and the sample after the ramp is the first at full gain.
  const float d = (b - a) / 17.0f;
  for (int i = 0; i < kRampSamples; ++i) destination[i] += source[i] * (a + d * static_cast<float>(i + 1));
}

// destination[i] += r (16 - i) / 17 for 16 samples.
void MIXI_interpolateto0(float& residual, float* destination) {
  // A residual of 17 adds 16, 15 and so on down to 1. It is zeroed afterwards so the fade plays
  // only once.
  for (int i = 0; i < kRampSamples; ++i) destination[i] += residual * static_cast<float>(kRampSamples - i) / 17.0f;
  residual = 0.0f;
}

// The first 16 samples of a voice whose gains changed, ramped from the current to the
// target gains: 16, or 0 when the voice gave nothing (its gains then jump).
int SNDMIXI_volramp(SNDMIXVOICE& v) {
  float* b = sndmix.scratchB;
  const int32_t got = v.chain == nullptr ? -1 : v.chain->process(v.chain, kRampSamples, sndmix.scratchA, b, 0);
  // Nothing was mixed, so there is no step to smooth. Returning 0 makes MIX_audioslice ask the
  // chain for the whole slice.
  if (got <= 0) {
    for (int bus = 0; bus < Buses(); ++bus) v.wetCurrent[bus] = v.wetTarget[bus];
    std::copy(v.dryTarget, v.dryTarget + kSndMaxChannels, v.dryCurrent);
    return 0;
  }
  v.lastSample = b[kRampSamples - 1];
  for (int bus = 0; bus < Buses(); ++bus) {
    if (sndmix.busActive[bus] == 0 || sndmix.wetBuffer[bus] == nullptr) continue;
    // Only gains that really differ are ramped; an unchanged one is mixed flat, and an unchanged 0
    // is skipped.
    if (v.wetCurrent[bus] != v.wetTarget[bus]) {
      MIXI_interpolatemix(b, sndmix.wetBuffer[bus], v.wetCurrent[bus], v.wetTarget[bus]);
      v.wetCurrent[bus] = v.wetTarget[bus];
    } else if (v.wetTarget[bus] != 0.0f) {
      gSndMixAdd(kRampSamples, b, sndmix.wetBuffer[bus], v.wetTarget[bus]);
    }
  }
  for (int ch = 0; ch < Channels(); ++ch) {
    if (v.dryCurrent[ch] != v.dryTarget[ch]) {
      MIXI_interpolatemix(b, sndmix.dry[ch], v.dryCurrent[ch], v.dryTarget[ch]);
      v.dryCurrent[ch] = v.dryTarget[ch];
    } else if (v.dryTarget[ch] != 0.0f) {
      gSndMixAdd(kRampSamples, b, sndmix.dry[ch], v.dryTarget[ch]);
    }
  }
  return kRampSamples;
}

// The time stretcher of a voice whose table the check accepts.
void AddTimeStretch(SNDMIXVOICE& v, int voice, int mode, const uint8_t* table, int bytes, int frames) {
  if (table == nullptr || bytes <= 0) return;
  const int64_t sampleFrames = mode == SNDMIX_MODE_PACKET ? -1 : frames;
  // A non-null result means the table was rejected. The voice then plays without a stretcher, and
  // MIX_settimemult has no effect on it.
  if (SFILTER_timestretchcheck(table, static_cast<uint32_t>(bytes), sampleFrames) != nullptr) return;
  auto* node = static_cast<TIMESTRETCHSTATE*>(SNDMEMI_allocz(sizeof(TIMESTRETCHSTATE)));
  if (node == nullptr) return;
  std::memset(node, 0, sizeof(TIMESTRETCHSTATE));
  SFILTER_timestretchinit(node, table, mode == SNDMIX_MODE_PACKET ? voice : -1);
  node->node.key = SFILTER_KEY_TIMESTRETCH;
  v.timeStretch = &node->node;
  SFILTER_add(&v.chain, v.timeStretch);
}

}  // namespace

void SNDSYS_linkmaincpumixer() {
  MIXinitfn = MIX_create;
  MIXrestorefn = MIX_destroy;
  MIXaudioslicefn = MIX_audioslice;
  MIXplayinitfn = MIX_playinit;
  MIXplayfn = MIX_play;
  MIXstopfn = MIX_stop;
  MIXsetpitchfn = MIX_setpitch;
}

// Adapters that give the engine heap the function signatures ZERL expects for its allocations.
void* SNDI_New(uint32_t bytes) { return SNDMEMI_allocz(bytes); }
void SNDI_Delete(void* block) { SNDMEMI_free(block); }

namespace {

// The restrict qualifiers promise that source and destination do not overlap, which lets the
// compiler vectorise the loop; callers have to keep to that.
[[gnu::always_inline]] inline void MixAdd(int32_t count, const float* __restrict source,
                                          float* __restrict destination, float gain) {
  for (int32_t i = 0; i < count; ++i) destination[i] += source[i] * gain;
}

[[gnu::always_inline]] inline void Decode16(int32_t count, const uint8_t* __restrict source,
                                            float* __restrict destination) {
  // The bytes composed in the loop itself: as a byte swap (or LoadBE16) the loop does
  // not vectorise.
  for (int32_t i = 0; i < count; ++i) {
    // The high byte comes first: 0xFF, 0x38 forms 0xFF38, which the signed cast turns into -200.
    // Samples keep their 16-bit range and are not scaled to 1.0.
    destination[i] = static_cast<float>(static_cast<int16_t>(source[2 * i] << 8 | source[2 * i + 1]));
  }
}

}  // namespace

int mixc(int count, const float* source, float* destination, float gain) {
  kestrel::InChunks(count, [&](int32_t at, int32_t n) { MixAdd(n, source + at, destination + at, gain); });
  return count;
}

void decode16x87(int count, const uint8_t* source, float* destination) {
  // The source advances two bytes for each sample, hence 2 * at beside a plain at.
  kestrel::InChunks(count, [&](int32_t at, int32_t n) { Decode16(n, source + 2 * at, destination + at); });
}

void MIX_reset() {
  gSndMixAdd = mixc;
  gSndDecode16 = decode16x87;
}

// Translates a codec number into its row in the unpacker tables, for example 22 into row 3.
// Unknown codecs give -1, which callers must test before indexing.
int SNDMIX_codecrow(int codec) {
  switch (codec) {
    case 7: return 0;
    case 10: return 1;
    case 4: return 2;
    case 22: return 3;
    case 16: return 4;
    case 23: return 5;
    default: return -1;
  }
}

bool SNDMIX_canunpack(int codec, int kind) {
  const int row = SNDMIX_codecrow(codec);
  return row >= 0 && kind >= 0 && kind <= 2 && sndmix.unpackSetup[row][kind] != nullptr;
}

// Sets an entry's function and node size together, since MIX_playinit allocates by the size and
// then calls the function on that block. Out-of-range rows and kinds are ignored.
void SNDMIX_linkunpack(int row, int kind, SndUnpackSetupFn setup, uint32_t nodeBytes) {
  if (row < 0 || row >= kSndCodecRows || kind < 0 || kind > 2) return;
  sndmix.unpackSetup[row][kind] = setup;
  sndmix.unpackSize[row][kind] = nodeBytes;
}

void MIX_create(const MIXSETTINGS* settings) {
  sndmix.settings = *settings;
  // The clamped count is what all channel loops use; it keeps them inside the fixed arrays, and a
  // setting of 0 becomes 1.
  sndmix.settings.outputChannels = static_cast<uint8_t>(std::clamp<int>(settings->outputChannels, 1, kSndMaxChannels));
  // Stays null until MIX_initreverb installs the effects pass.
  sndmix.fxProcess = nullptr;
  SNDSYS_entercritical();
  for (int bus = 0; bus < Buses(); ++bus) {
    sndmix.busActive[bus] = 0;
    sndmix.wetResidual[bus] = 0.0f;
    sndmix.wetBuffer[bus] = nullptr;
  }
  MIX_createFxglobals();
  g_scratchA = AllocAligned(kSndScratchSamples * sizeof(float));
  g_scratchB = AllocAligned(kSndScratchSamples * sizeof(float));
  sndmix.scratchA = g_scratchA.samples;
  sndmix.scratchB = g_scratchB.samples;
  for (int ch = 0; ch < Channels(); ++ch) {
    g_dryBlocks[ch] = AllocAligned(kSndSliceSamples * sizeof(float));
    sndmix.dry[ch] = g_dryBlocks[ch].samples;
    sndmix.dryResidual[ch] = 0.0f;
  }
  sndmix.voices = nullptr;
  const int count = settings->voiceCount;
  if (count > 0) {
    // One block holds all voices followed by their wet gains, two runs of Buses() floats per
    // voice. Freeing the voice array therefore frees the gains as well.
    const uint32_t bytes = count * (sizeof(SNDMIXVOICE) + 2 * sizeof(float) * Buses());
    auto* block = static_cast<uint8_t*>(SNDMEMI_allocz(bytes));
    if (block != nullptr) {
      std::memset(block, 0, bytes);
      sndmix.voices = reinterpret_cast<SNDMIXVOICE*>(block);
      auto* gains = reinterpret_cast<float*>(block + count * sizeof(SNDMIXVOICE));
      for (int v = 0; v < count; ++v) {
        // With two buses, voice 3 has its current gains at index 12 and its targets at 14.
        sndmix.voices[v].wetCurrent = gains + (2 * v) * Buses();
        sndmix.voices[v].wetTarget = gains + (2 * v + 1) * Buses();
      }
    }
  }
  SNDSYS_leavecritical();
  Snd::ZERLSetNew(SNDI_New);
  Snd::ZERLSetDelete(SNDI_Delete);
  Snd::Zerl::System::SetMemCpy(Snd::Util::MemCpy);
  MIXI_initunpack16();
  MIXI_initunpackxa();
  MIXI_initunpackmv();
  MIX_reset();
  for (int ch = 0; ch < Channels(); ++ch) {
    sndmix.outputChain[ch] = nullptr;
    g_outputNodes[ch] = static_cast<FT24_32STATE*>(SNDMEMI_allocz(sizeof(FT24_32STATE)));
    sndmix.outputNode[ch] = reinterpret_cast<SFILTERNODE*>(g_outputNodes[ch]);
    // Without an output node the channel's chain stays null, and MIX_audioslice leaves that
    // channel's block unwritten.
    if (g_outputNodes[ch] == nullptr) continue;
    SFILTER_ft24_32init(g_outputNodes[ch], SFILTER_KEY_OUTPUT, 0);
    SFILTER_add(&sndmix.outputChain[ch], &g_outputNodes[ch]->node);
  }
  // MIX_audioslice returns at once while this is false, as every voice is processed through the
  // scratch buffers.
  sndmix.created = sndmix.scratchA != nullptr && sndmix.scratchB != nullptr;
}

void MIX_destroy() {
  SNDSYS_entercritical();
  // Comes before sndmix is reset below, because the teardown frees the wet buffers through it.
  MIX_destroyFxglobals();
  for (int v = 0; sndmix.voices != nullptr && v < sndmix.settings.voiceCount; ++v) {
    // Frees the voice's chain, which could no longer be reached once the voice array is gone.
    if (sndmix.voices[v].state != SNDMIX_FREE) MIX_stop(v);
  }
  // Goes over the full arrays rather than the channels in use; unused entries are null and are
  // skipped.
  for (int ch = 0; ch < kSndMaxChannels; ++ch) {
    if (g_outputNodes[ch] != nullptr) SNDMEMI_free(g_outputNodes[ch]);
    g_outputNodes[ch] = nullptr;
    sndmix.outputNode[ch] = nullptr;
    sndmix.outputChain[ch] = nullptr;
    FreeAligned(g_dryBlocks[ch]);
    sndmix.dry[ch] = nullptr;
  }
  if (sndmix.voices != nullptr) SNDMEMI_free(sndmix.voices);
  FreeAligned(g_scratchA);
  FreeAligned(g_scratchB);
  // The links of the codecs stay for the next creation.
  SndUnpackSetupFn unpackSetup[kSndCodecRows][3];
  uint32_t unpackSize[kSndCodecRows][3];
  std::memcpy(unpackSetup, sndmix.unpackSetup, sizeof(unpackSetup));
  std::memcpy(unpackSize, sndmix.unpackSize, sizeof(unpackSize));
  // Puts the whole state back to its defaults, hence the copying of the two unpacker tables around
  // it.
  sndmix = SndMixerState{};
  std::memcpy(sndmix.unpackSetup, unpackSetup, sizeof(unpackSetup));
  std::memcpy(sndmix.unpackSize, unpackSize, sizeof(unpackSize));
  SNDSYS_leavecritical();
}

// Builds the chain but does not start it: the voice is left in the setup state, which
// MIX_audioslice skips, so gains and filters can be set before MIX_play. If no unpacker is linked
// or the heap refuses its node, the voice is still set up.
void MIX_playinit(int voice, int codec, int mode, const uint8_t* data, const uint8_t* secondData,
                  const void* stretchTable, int channels, int frames, int loopStart, int loopEnd,
                  int stretchTableBytes, int dataBytes, int revision, int member) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  // A voice still in use is stopped first, which frees its old chain and leaves its last sample to
  // fade out.
  if (v->state != SNDMIX_FREE) MIX_stop(voice);
  v->chain = nullptr;
  v->unpack = v->timeStretch = v->pitch = v->lowPass = v->highPass = nullptr;
  v->frameFn = nullptr;
  const int row = SNDMIX_codecrow(codec);
  // Looping needs both bank mode and a loop end above 0; bank data with a loop end of 0 plays as a
  // one-shot.
  const int kind = mode == SNDMIX_MODE_BANK && loopEnd > 0 ? SNDUNPACK_LOOPING
                   : mode == SNDMIX_MODE_PACKET       ? SNDUNPACK_PACKET
                                                      : SNDUNPACK_ONESHOT;
  if (row >= 0 && sndmix.unpackSetup[row][kind] != nullptr) {
    // The block is never smaller than SFILTERNODE, because the common node fields are written
    // whatever size was linked.
    auto* node = static_cast<SFILTERNODE*>(SNDMEMI_allocz(std::max<uint32_t>(sndmix.unpackSize[row][kind], sizeof(SFILTERNODE))));
    if (node != nullptr) {
      std::memset(node, 0, sndmix.unpackSize[row][kind]);
      node->key = SFILTER_KEY_UNPACK;
      node->port = static_cast<uint8_t>(member);
      UNPACKINITPARAMS params{data, secondData, channels, frames, loopStart, loopEnd, 1, voice, 0,
                              static_cast<uint8_t>(revision), dataBytes > 0 ? data + dataBytes : nullptr, nullptr};
      sndmix.unpackSetup[row][kind](node, &params);
      // Read back after the call, since the setup function receives the parameters by address and
      // can fill this in; MIX_getframe uses it.
      v->frameFn = params.frameFn;
      v->unpack = node;
      SFILTER_add(&v->chain, node);
    }
  }
  AddTimeStretch(*v, voice, mode, static_cast<const uint8_t*>(stretchTable), stretchTableBytes, frames);
  v->gainsChanged = 0;
  v->state = SNDMIX_SETUP;
}

// Copies the targets into the current gains, so a voice starts at its set level without a ramp.
// Gains have to be set before this call to count from the first sample.
void MIX_play(int voice) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  v->lastSample = 0.0f;
  v->gainsChanged = 0;
  for (int bus = 0; bus < Buses(); ++bus) v->wetCurrent[bus] = v->wetTarget[bus];
  std::copy(v->dryTarget, v->dryTarget + kSndMaxChannels, v->dryCurrent);
  v->state = SNDMIX_PLAYING;
}

void MIX_stop(int voice) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr || v->state == SNDMIX_FREE) return;
  // Cutting a voice off at a non-zero sample would click, so its last level is kept for the next
  // slice to fade out. A last sample of 1000 at gain 0.5 leaves 500, and the fade starts at 500 x
  // 16 / 17, about 471. The sum lets several stopped voices share one fade.
  for (int bus = 0; bus < Buses(); ++bus) sndmix.wetResidual[bus] += v->lastSample * v->wetCurrent[bus];
  for (int ch = 0; ch < Channels(); ++ch) sndmix.dryResidual[ch] += v->lastSample * v->dryCurrent[ch];
  SFILTERNODE* node = v->chain;
  while (node != nullptr) {
    // Read before the free, because the link lives inside the node.
    SFILTERNODE* next = node->input1;
    FreeNode(node);
    node = next;
  }
  v->chain = nullptr;
  v->state = SNDMIX_FREE;
}

void SNDMIX_setdrygain(int voice, int channel, float gain) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr || channel < 0 || channel >= kSndMaxChannels) return;
  // Only the target changes here. The next slice moves the current gain towards it over the first
  // 16 samples, so a level change does not click.
  v->dryTarget[channel] = gain;
  v->gainsChanged = 1;
}

// Follows the same path as the dry gain, but its limit is the configured bus count, which is also
// the length of the voice's gain arrays.
void SNDMIX_setwetgain(int voice, int bus, float gain) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr || bus < 0 || bus >= Buses()) return;
  v->wetTarget[bus] = gain;
  v->gainsChanged = 1;
}

// Order matters: the residual fades come first, then the voices, then the effects, then the output
// nodes, each adding to or reading what the step before left in the buffers.
void MIX_audioslice(int32_t* const* blocks, int count) {
  if (!sndmix.created) return;
  // The mixing buffers hold kSndSliceSamples, so a larger request is cut to that.
  count = std::clamp(count, 0, kSndSliceSamples);
  for (int bus = 0; bus < Buses(); ++bus) {
    if (sndmix.busActive[bus] != 0 && sndmix.wetBuffer[bus] != nullptr && sndmix.wetResidual[bus] != 0.0f) {
      MIXI_interpolateto0(sndmix.wetResidual[bus], sndmix.wetBuffer[bus]);
    }
  }
  for (int ch = 0; ch < Channels(); ++ch) {
    // Dry buffers start each slice at zero. Wet buffers are not cleared here, because they may
    // already hold sends; the effects pass clears them after reading.
    std::fill(sndmix.dry[ch], sndmix.dry[ch] + count, 0.0f);
    if (sndmix.dryResidual[ch] != 0.0f) MIXI_interpolateto0(sndmix.dryResidual[ch], sndmix.dry[ch]);
  }
  for (int voice = 0; sndmix.voices != nullptr && voice < sndmix.settings.voiceCount; ++voice) {
    SNDMIXVOICE& v = sndmix.voices[voice];
    if (v.state != SNDMIX_PLAYING) continue;
    int ramp = 0;
    if (v.gainsChanged != 0) {
      ramp = SNDMIXI_volramp(v);
      v.gainsChanged = 0;
    }
    // The ramp has already used up the first samples of the slice. With a count of 128 and a ramp
    // of 16, another 112 are pulled and mixed in from index 16.
    const int request = count - ramp;
    if (request <= 0) continue;
    float* b = sndmix.scratchB;
    // A voice without a chain (the heap refused its nodes) ends like an exhausted one.
    const int32_t got = v.chain == nullptr ? -1 : v.chain->process(v.chain, request, sndmix.scratchA, b, 0);
    // A negative result means the chain has ended and the voice is released, while 0 means only
    // that it gave nothing this time and keeps playing.
    if (got < 0) {
      MIX_stop(voice);
      // Called after MIX_stop, so the callback already finds the voice free.
      if (sndmix.settings.voiceFinished != nullptr) sndmix.settings.voiceFinished(voice);
      continue;
    }
    if (got == 0) continue;
    const int n = std::min(got, request);
    // Kept for MIX_stop, which builds the fade-out from it.
    v.lastSample = b[n - 1];
    for (int ch = 0; ch < Channels(); ++ch) {
      if (v.dryTarget[ch] != 0.0f) gSndMixAdd(n, b, sndmix.dry[ch] + ramp, v.dryTarget[ch]);
    }
    for (int bus = 0; bus < Buses(); ++bus) {
      if (sndmix.busActive[bus] != 0 && sndmix.wetBuffer[bus] != nullptr && v.wetTarget[bus] != 0.0f) {
        gSndMixAdd(n, b, sndmix.wetBuffer[bus] + ramp, v.wetTarget[bus]);
      }
    }
  }
  // Has to run after the voices, whose sends it reads, and before the output nodes, so that its
  // result is part of this slice.
  if (sndmix.fxProcess != nullptr) sndmix.fxProcess(count);
  for (int ch = 0; ch < Channels(); ++ch) {
    SFILTERNODE* head = sndmix.outputChain[ch];
    if (head != nullptr && blocks[ch] != nullptr) {
      // Reads the dry buffer as input and writes into the caller's integer block; the cast only
      // satisfies the node's float signature.
      head->process(head, count, sndmix.dry[ch], reinterpret_cast<float*>(blocks[ch]), 0);
    }
  }
}

void MIX_setpitch(int voice, uint32_t step) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  step = std::min(step, kSndMaxPitchStep);
  // The resampler is added on the first pitch change and then stays in the chain, so later calls
  // only alter its step.
  if (v->pitch == nullptr) {
    auto* node = static_cast<RSFSTATE*>(SNDMEMI_allocz(sizeof(RSFSTATE)));
    if (node == nullptr) return;
    SFILTER_rsfinit(node, 0, 0);
    node->node.key = SFILTER_KEY_PITCH;
    node->node.port = 0;
    v->pitch = &node->node;
    SFILTER_add(&v->chain, v->pitch);
  }
  SFILTER_rsfsetpitch(reinterpret_cast<RSFSTATE*>(v->pitch), step);
}

void MIX_setlowpass(int voice, float fraction) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  // Written as a negation so that NaN also removes the filter instead of reaching the conversion
  // below.
  if (!(fraction < 1.0f)) {
    RemoveNode(*v, v->lowPass);
    return;
  }
  if (v->lowPass == nullptr) {
    auto* node = static_cast<LPFRCSTATE*>(SNDMEMI_allocz(sizeof(LPFRCSTATE)));
    if (node == nullptr) return;
    SFILTER_createLPFRC(node);
    node->node.key = SFILTER_KEY_LOWPASS;
    v->lowPass = &node->node;
    SFILTER_add(&v->chain, v->lowPass);
  }
  const int32_t rate = sndmix.settings.outputRate;
  // The fraction is of half the output rate: shifting by 7 instead of 8 halves the value while
  // scaling it by 256. At 48000, a fraction of 0.5 gives 24000 << 7 = 3072000, which is 12000 Hz
  // times 256.
  const int32_t words[3] = {SNDI_ftoiround(std::max(fraction, 0.0f) * static_cast<float>(rate)) << 7, rate << 8,
                            0x100};
  SFILTER_modifyLPFRC(reinterpret_cast<LPFRCSTATE*>(v->lowPass), words);
}

void MIX_sethighpass(int voice, int hz) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  if (hz <= 0) {
    RemoveNode(*v, v->highPass);
    return;
  }
  if (v->highPass == nullptr) {
    auto* node = static_cast<HPFFIR8STATE*>(SNDMEMI_allocz(sizeof(HPFFIR8STATE)));
    if (node == nullptr) return;
    SFILTER_createHPFFIR8(node);
    node->node.key = SFILTER_KEY_HIGHPASS;
    v->highPass = &node->node;
    SFILTER_add(&v->chain, v->highPass);
  }
  // The cap keeps the shifted value inside a signed 32-bit word, as 0x7FFFFF << 8 is 0x7FFFFF00.
  const int32_t words[2] = {std::min(hz, 0x7FFFFF) << 8, sndmix.settings.outputRate << 8};
  SFILTER_modifyHPFFIR8(reinterpret_cast<HPFFIR8STATE*>(v->highPass), words);
}

void MIX_settimemult(int voice, int ratio) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr || v->timeStretch == nullptr) return;  // voices without a table keep their duration
  SFILTER_timestretchsetratio(reinterpret_cast<TIMESTRETCHSTATE*>(v->timeStretch), ratio);
}

void MIX_filteradd(int voice, int member, const SNDFILTERDEF* definition) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr || definition == nullptr || definition->process == nullptr) return;
  // A definition may state a small or negative size; the block still has to hold the common node
  // fields.
  const uint32_t bytes = std::max<uint32_t>(static_cast<uint32_t>(std::max(definition->stateSize, 0)), sizeof(SFILTERNODE));
  auto* node = static_cast<SFILTERNODE*>(SNDMEMI_allocz(bytes));
  if (node == nullptr) return;
  std::memset(node, 0, bytes);
  if (definition->create != nullptr) definition->create(node, definition->userValue, member);
  // The common fields are written after the create hook, so whatever it stored in them is replaced
  // and the node enters the chain unlinked.
  node->process = definition->process;
  node->restore = definition->restore;
  node->key = definition->key;
  node->port = 0;
  node->input1 = node->output1 = nullptr;
  SFILTER_add(&v->chain, node);
}

// Removes the first node with this key, counting from the head of the chain; others with the same
// key stay.
void MIX_filterremove(int voice, int key) {
  SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr) return;
  for (SFILTERNODE* node = v->chain; node != nullptr; node = node->input1) {
    if (node->key != key) continue;
    // The voice also points at its built-in nodes directly. Those pointers are cleared before the
    // free, so later setters do not reach a released node.
    if (node == v->unpack) v->unpack = nullptr;
    if (node == v->pitch) v->pitch = nullptr;
    if (node == v->lowPass) v->lowPass = nullptr;
    if (node == v->highPass) v->highPass = nullptr;
    if (node == v->timeStretch) v->timeStretch = nullptr;
    SFILTER_remove(&v->chain, node);
    FreeNode(node);
    // The walk has to end here, because its next step would read the freed node.
    return;
  }
}

// Gives -1 when the position is unknown: an invalid voice, an unpacker that supplied no frame
// function, or one that has been removed.
int MIX_getframe(int voice) {
  const SNDMIXVOICE* v = Voice(voice);
  if (v == nullptr || v->frameFn == nullptr || v->unpack == nullptr) return -1;
  return v->frameFn(v->unpack);
}

// The result is also null for a valid bus that has no buffer, so callers have to test it.
float* MIX_getwetbuffer(int bus) {
  if (bus < 0 || bus >= Buses()) return nullptr;
  return sndmix.wetBuffer[bus];
}
