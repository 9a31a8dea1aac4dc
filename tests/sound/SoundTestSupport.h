#pragma once
// The sound engine as the tests start it: the game's start-up order on heaps at fixed
// places of the second memory bank (nothing in this program lays heaps over it), and
// bank images placed in console memory beside them.

#include <cstdint>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/FileSystem.h"
#include "platform/ai/AI.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSArena.h"
#include "sound/SndBank.h"
#include "sound/SndFacade.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"
#include "tools/writers/SoundBankWriter.h"

namespace sound_test {

inline constexpr uint32_t kEngineHeapOffset = 8u << 20;
inline constexpr uint32_t kEngineHeapBytes = 0x100000;
inline constexpr uint32_t kDspHeapOffset = 10u << 20;
inline constexpr uint32_t kDspHeapBytes = 0x500;
inline constexpr uint32_t kImagesOffset = 12u << 20;
inline constexpr uint32_t kImageSlotBytes = 1u << 20;
// The file system's own memory (slot 8 on): a bump region, so that the game's memory
// library never lays its heaps over the places above.
inline constexpr uint32_t kFileMemoryOffset = kImagesOffset + 8 * kImageSlotBytes;
inline constexpr uint32_t kFileMemoryBytes = 2u << 20;

inline uint8_t* Arena(uint32_t offset) { return static_cast<uint8_t*>(OSGetMEM2ArenaLo()) + offset; }

// Copies an image into console memory (slot 0 to 7) and returns it there.
inline uint8_t* PlaceImage(const std::vector<uint8_t>& image, int slot = 0) {
  uint8_t* at = Arena(kImagesOffset + static_cast<uint32_t>(slot) * kImageSlotBytes);
  std::memcpy(at, image.data(), image.size());
  return at;
}

struct EngineOptions {
  int mixerVoices = 12;
  int dspVoices = 48;
  bool stealEqualPriority = true;
  int outputMode = Snd::kOutputStereo;
  int maxBanks = 8;
};

// The game's order: banks, voices, output mode, heaps, then Init.
inline bool StartEngine(const EngineOptions& options = {}) {
  Snd::System::SetMaxBanks(options.maxBanks);
  Snd::System::SetVoices(Snd::kDeviceMixer, options.mixerVoices);
  Snd::System::SetVoices(Snd::kDeviceDsp, options.dspVoices);
  Snd::System::SetOutputMode(options.outputMode);
  SNDSYSOPTS opts;
  SNDSYS_getopts(&opts);
  opts.set.stealEqualPriority = options.stealEqualPriority ? 1 : 0;
  SNDSYS_setopts(&opts);
  Snd::Memory::SetHeap(Snd::kDeviceDsp, Arena(kDspHeapOffset), kDspHeapBytes);
  Snd::Memory::SetHeap(Snd::kDeviceMixer, Arena(kEngineHeapOffset), kEngineHeapBytes);
  sndgs.timerCalls = 0;  // as the game's start-up clears it
  Snd::System::Init(0);
  return Snd::System::IsInited();
}

inline void StopEngine() { Snd::System::Restore(); }

// Holds the engine lock for a scope, as the game brackets voice controls.
class EngineLock {
 public:
  EngineLock() { SNDSYS_entercritical(); }
  ~EngineLock() { SNDSYS_leavecritical(); }
  EngineLock(const EngineLock&) = delete;
  EngineLock& operator=(const EngineLock&) = delete;
};

// Lets `frames` audio frames pass (the clock is virtual: this thread's wait lets it on).
inline void RunAudioFrames(uint64_t frames) { AIWaitForFrames(AIGetFrameCount() + frames); }

// A mono timbre of samples.
inline kestrel::tools::SoundBankTimbre Timbre(const std::vector<int16_t>& samples, uint16_t render, int rate = 32000,
                                              kestrel::tools::SoundCodec codec = kestrel::tools::SoundCodec::Pcm16) {
  kestrel::tools::SoundBankTimbre t;
  t.rate = rate;
  t.channels = 1;
  t.samples = samples;
  t.codec = codec;
  t.renderFlags = render;
  return t;
}

// Registers a bank of the patches; its handle.
inline int AddBank(const std::vector<kestrel::tools::SoundBankPatch>& patches, int slot = 0) {
  const std::vector<uint8_t> image = kestrel::tools::WriteSoundBank(patches);
  uint8_t* at = PlaceImage(image, slot);
  int handle = -1;
  EngineLock lock;
  SNDbankadd(&handle, at, static_cast<uint32_t>(image.size()));
  return handle;
}

inline void* FileMemory(const char*, int32_t size, uint32_t) {
  static uint32_t used = 0;
  const uint32_t bytes = (static_cast<uint32_t>(size > 0 ? size : 0) + 31u) & ~31u;
  if (used + bytes > kFileMemoryBytes) return nullptr;
  void* block = Arena(kFileMemoryOffset + used);
  used += bytes;
  return block;
}
inline int FileMemoryFree(void*) { return 1; }

// A disc folder under a temporary directory for the engine's file reads, with the file
// system started once on memory of its own.
class SoundTestDisc {
 public:
  SoundTestDisc() {
    if (!FILESYS_isinitialised()) {
      FILESYS_setmemcallbacks(FileMemory, FileMemoryFree);
      FILESYS_init(0, 1500, 0);
    }
    char pattern[] = "/tmp/kestrel-sound-disc-XXXXXX";
    const char* made = mkdtemp(pattern);
    root_ = made != nullptr ? made : "/tmp/kestrel-sound-disc-failed";
    DVDSetDiscFolderForTest(root_.c_str());
  }
  ~SoundTestDisc() {
    DVDSetDiscFolderForTest(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  SoundTestDisc(const SoundTestDisc&) = delete;
  SoundTestDisc& operator=(const SoundTestDisc&) = delete;

  void Write(const std::string& path, const std::vector<uint8_t>& bytes) const {
    const std::filesystem::path at = root_ / path;
    std::filesystem::create_directories(at.parent_path());
    std::ofstream(at, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path root_;
};

}  // namespace sound_test
