#pragma once
// Inside the DSP emulation: its state, owned by the interrupt lock.

#include "platform/ax/AX.h"

namespace kestrel::ax {

// The most source samples a voice reads per output sample, in 16.16.
inline constexpr uint32_t kMostSrcRatio = 16u << 16;

struct DspState {
  bool initialised = false;
  uint32_t mode = AX_MODE_STEREO;
  uint32_t compressor = 0;
  AXAuxCallback auxA = nullptr;
  void* auxAContext = nullptr;
  uint16_t auxAReturnVolume = 0;
  AXVPB voices[AX_MAX_VOICES];
};
DspState& Dsp();

// Renders one frame; the caller holds the interrupt lock.
void RenderFrameLocked(int16_t* stereo);

}  // namespace kestrel::ax
