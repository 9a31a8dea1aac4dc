#pragma once
// The sound engine as the sound fuzz targets start it, once a process: mixer voices,
// an output mode and the engine heap at a fixed place of the second memory bank, and
// what lies above it for their inputs and records. The targets render slices on their
// own thread.

#include <cstdint>

#include "platform/os/OSArena.h"
#include "sound/SndFacade.h"
#include "sound/SndSystem.h"

namespace kestrel::fuzz {

inline constexpr uint32_t kSoundHeapOffset = 8u << 20;
inline constexpr uint32_t kSoundHeapBytes = 0x100000;

inline uint8_t* SoundArena(uint32_t offset) { return static_cast<uint8_t*>(OSGetMEM2ArenaLo()) + offset; }

// True once the engine runs; the first call starts it with these settings.
inline bool StartSoundEngine(int mixerVoices, int outputMode = Snd::kOutputStereo) {
  static const bool started = [&] {
    Snd::System::SetVoices(Snd::kDeviceMixer, mixerVoices);
    Snd::System::SetOutputMode(outputMode);
    Snd::Memory::SetHeap(Snd::kDeviceMixer, SoundArena(kSoundHeapOffset), kSoundHeapBytes);
    Snd::System::Init(0);
    return Snd::System::IsInited();
  }();
  return started;
}

}  // namespace kestrel::fuzz
