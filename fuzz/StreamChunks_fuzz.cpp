// Arbitrary bytes as the chunks of streamed sounds, handed to a stream channel through
// a tap of a chunk stream (whose memory request reads exactly the input): the channel
// parses headers and data chunks, submits packets to mixer voices that are rendered
// slice by slice, and ends its requests. Bad headers, counts and offsets must be
// refused or bounded inside the chunk, and the channel must purge cleanly whatever it
// was left holding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/ChunkStream.h"
#include "fuzz/support/SoundEngineStart.h"
#include "platform/os/OSArena.h"
#include "sound/SndFacade.h"
#include "sound/SndMixer.h"
#include "sound/SndPacketPlayer.h"
#include "sound/SndStream.h"
#include "sound/SndStreamFormat.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace {

constexpr uint32_t kChunkStreamOffset = 12u << 20;
constexpr int32_t kChunkStreamData = 0x10000;
constexpr uint32_t kChannelOffset = 14u << 20;
constexpr size_t kMostInput = 1u << 20;
constexpr int kMostPasses = 600;

uint8_t* Arena(uint32_t offset) { return kestrel::fuzz::SoundArena(offset); }

// One pass of the main thread's service, one mixer slice and the player's callbacks.
void RunPass() {
  SNDSYS_service();
  int32_t blocks[4][kSndSliceSamples];
  int32_t* out[4] = {blocks[0], blocks[1], blocks[2], blocks[3]};
  SNDSYS_entercritical();
  MIX_audioslice(out, kSndSliceSamples);
  SNDPKTPLAYI_flushcallbackdata();
  SNDSYS_leavecritical();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A memory request of length 0 measures itself up to its end chunk, reading past
  // an empty input: there is no empty request to ask for.
  if (!kestrel::fuzz::StartSoundEngine(12) || size == 0 || size > kMostInput) return 0;
  std::unique_ptr<uint8_t[]> input(new uint8_t[size]);
  std::memcpy(input.get(), data, size);

  const int32_t streamBytes = STREAM_overhead(4, 1, 1) + kChunkStreamData;
  STREAMHANDLE tap = STREAM_create(4, 1, 1, Arena(kChunkStreamOffset), streamBytes);
  if (tap == nullptr) __builtin_trap();
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  const int overhead = SNDSTRM_overheadtap(4, 2);
  const int channel = SNDSTRM_createtap(tap, &options, 4, 2, Arena(kChannelOffset), static_cast<uint32_t>(overhead));
  if (channel < 0) __builtin_trap();
  for (int copy = 0; copy < 2; ++copy) {
    const uint32_t id = STREAM_queuemem(tap, input.get(), static_cast<int32_t>(size), kSndStreamEndId);
    if (id == 0 || SNDSTRM_queuerequestid(channel, 0, id) < 0) break;
  }
  for (int pass = 0; pass < kMostPasses; ++pass) {
    RunPass();
    SNDSTREAMSTATUS status{};
    SNDSTRM_status(channel, &status);
    if (status.queuedRequests == 0) break;
  }
  SNDSTRM_destroy(channel);
  STREAM_destroy(tap);
  return 0;
}
