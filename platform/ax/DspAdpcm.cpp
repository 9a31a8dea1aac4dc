/*
 * Decodes samples in order from a frame start, with DspAdpcmStep carrying the history across
 * frames.
 */
#include "platform/ax/DspAdpcm.h"

void DspAdpcmDecode(const uint8_t* data, uint32_t samples, const int16_t coefficients[16], int16_t yn1, int16_t yn2,
                    int16_t* out) {
  for (uint32_t s = 0; s < samples; ++s) {
    const uint8_t* frame = data + s / kDspAdpcmFrameSamples * kDspAdpcmFrameBytes;
    const uint32_t within = s % kDspAdpcmFrameSamples;
    // Sample 15 is in frame 1, within 1: the low nibble of frame[1].
    const uint8_t byte = frame[1 + within / 2];
    const int raw = within % 2 == 0 ? byte >> 4 : byte & 0xF;
    const int nibble = raw >= 8 ? raw - 16 : raw;
    out[s] = DspAdpcmStep(nibble, frame[0], coefficients, yn1, yn2);
  }
}
