// Arbitrary bytes as a sound bank image and as a patch's tag stream. The tag readers
// walk the bytes as a patch (timbre by timbre, and as a sample description), and the
// bank check judges the image, each from a copy of exactly the input's size, so any
// read past it is reported. An image the check accepts is registered from console
// memory with the bytes after it poisoned, every patch is played, and a few frames of
// the DSP voices and slices of the mixer are rendered: what the check lets through must
// play inside the image.

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/support/SoundEngineStart.h"
#include "platform/ax/AX.h"
#include "platform/os/OSArena.h"
#include "sound/SndBank.h"
#include "sound/SndFacade.h"
#include "sound/SndMemory.h"
#include "sound/SndMixer.h"
#include "sound/SndSystem.h"
#include "sound/SndTags.h"
#include "sound/SndVoice.h"

namespace {

constexpr uint32_t kImageOffset = 12u << 20;
constexpr uint32_t kMostImage = 4u << 20;
constexpr int kMostPatches = 16;
constexpr int kFrames = 3;

uint8_t* Arena(uint32_t offset) { return kestrel::fuzz::SoundArena(offset); }

void ReadAsTagStream(const uint8_t* bytes, size_t size) {
  const SndBytes all{bytes, bytes + size};
  const uint8_t* position = bytes;
  SNDIPATCHHEADER timbre;
  for (int i = 0; i < 64 && SNDI_parsetimbre(&position, all, &timbre) != 0; ++i) {
  }
  SNDSAMPLEFORMAT format;
  SNDSAMPLEATTR attributes;
  SNDSAMPLEDESC description;
  SNDSYS_entercritical();
  SNDI_patchtohdr(bytes, bytes, all, &format, &attributes, &description, nullptr);
  for (void* block : attributes.setupBlock) SNDMEMI_free(block);
  SNDSYS_leavecritical();
}

void PlayEveryPatch(const uint8_t* data, size_t size) {
  uint8_t* image = Arena(kImageOffset);
  std::memcpy(image, data, size);
  ASAN_POISON_MEMORY_REGION(image + size, 64);
  SNDSYS_entercritical();
  int bank = -1;
  if (SNDbankadd(&bank, image, static_cast<uint32_t>(size)) >= 0) {
    const auto* header = reinterpret_cast<const SNDBANKHEADER*>(image);
    for (int patch = 0; patch < header->patchCount && patch < kMostPatches; ++patch) {
      SNDPLAYOPTS options;
      SNDplaysetdef(&options);
      options.pitchMult = static_cast<uint16_t>(0x800 + 0x400 * (patch % 8));
      SNDBANK_play(bank, patch, &options);
    }
    int16_t stereo[2 * AX_FRAME_SAMPLES];
    int32_t blocks[4][kSndSliceSamples];
    int32_t* out[4] = {blocks[0], blocks[1], blocks[2], blocks[3]};
    for (int frame = 0; frame < kFrames; ++frame) {
      AXRenderFrame(stereo);
      MIX_audioslice(out, kSndSliceSamples);
    }
    SNDbankremove(bank);
  }
  SNDSYS_leavecritical();
  ASAN_UNPOISON_MEMORY_REGION(image + size, 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kestrel::fuzz::StartSoundEngine(12) || size > kMostImage) return 0;
  std::unique_ptr<uint8_t[]> copy(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(copy.get(), data, size);
  ReadAsTagStream(copy.get(), size);
  if (SNDBANK_check(copy.get(), static_cast<uint32_t>(size), nullptr, 0) == 0) PlayEveryPatch(copy.get(), size);
  return 0;
}
