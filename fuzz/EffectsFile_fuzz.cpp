// Arbitrary bytes as an effects definition (.fx): the check judges a copy of exactly
// the input's size, and a definition it accepts is built on the effects bus and run
// for a few slices over a wet buffer of noise, then reset: what the check lets through
// must build and pull inside its records, the wet buffer and the nodes' own memory.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/support/SoundEngineStart.h"
#include "sound/SndFacade.h"
#include "sound/SndFxFile.h"
#include "sound/SndGlobalFx.h"
#include "sound/SndGlobalFxProcessor.h"
#include "sound/SndMixer.h"
#include "sound/SndSystem.h"

namespace {

constexpr size_t kMostInput = 64u << 10;
constexpr int kSlices = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kestrel::fuzz::StartSoundEngine(4, Snd::kOutputSurround) || size > kMostInput) return 0;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  if (SNDFX_check(copy.get(), static_cast<uint32_t>(size), nullptr, 0) != 0) return 0;
  Snd::GlobalFxProcessor* processor = nullptr;
  if (Snd::GlobalFxProcessor::CreateInstance(0, 0, &processor) != 0) return 0;
  processor->SetCustom(copy.get(), static_cast<uint32_t>(size));
  int32_t blocks[kSndMaxChannels][kSndSliceSamples];
  int32_t* out[kSndMaxChannels] = {blocks[0], blocks[1], blocks[2], blocks[3], blocks[4], blocks[5]};
  SNDSYS_entercritical();
  for (int slice = 0; slice < kSlices; ++slice) {
    if (float* wet = MIX_getwetbuffer(0)) {
      for (int i = 0; i < kSndSliceSamples; ++i) wet[i] = static_cast<float>((i * 7919 + slice * 104729) % 20001 - 10000);
    }
    MIX_audioslice(out, kSndSliceSamples);
  }
  SNDSYS_leavecritical();
  processor->Release();
  return 0;
}
