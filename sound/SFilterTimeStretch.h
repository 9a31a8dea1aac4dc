#pragma once
// The time stretcher: a filter node (key 200, between a mixer voice's unpack node and
// its pitch node) that changes the voice's duration without changing its pitch. It
// works on windows of W = 2H source frames: each window is kept, lengthened by
// repeating part of it under a linear cross-fade, or merged with the next window so
// that part of the two is dropped. The overlap offset of each window comes from the
// sound's time-stretch table, one action byte per window; the node only decides,
// window by window, whether to act so that the duration follows the ratio.
//
// Table (big-endian): byte 0 not read; byte 1 H (1..255); bytes 2-5 the source frames
// the table covers; then one action byte d (0..H) per window, the overlap offset being
// d + H. A table that breaks these rules is not used (SFILTER_timestretchcheck).
//
// Runs inside the mixer's slice on the engine thread; the ratio setter only stores.

#include <cstdint>

#include "sound/SFilter.h"

inline constexpr int32_t kStretchMaxWindow = 510;
inline constexpr uint32_t kStretchTableHeaderBytes = 6;
// The room of the mixer's scratch buffers, in bytes: larger pulls use a private buffer.
inline constexpr int32_t kStretchCallerLimitBytes = 1724;

struct TIMESTRETCHSTATE {
  SFILTERNODE node;
  const uint8_t* tablePosition;  // the next action byte
  int32_t packetHandle;          // the player feeding the voice, or -1 for bank data
  float ratio;                   // output frames per source frame
  float error;                   // output frames made minus ratio x source frames used
  int32_t window;                // W
  int32_t framesLeft;            // source frames the table still covers
  int32_t held;                  // W when the next window is kept in heldWindow
  int32_t available;             // frames in the output buffer
  int32_t readPosition;
  float heldWindow[kStretchMaxWindow];
  float output[2 * kStretchMaxWindow];
  float* input;                  // the private input buffer (engine heap), or null
  uint32_t inputCapacity;        // samples
  int32_t callerLimit;           // bytes
};

// Why a table of `bytes` bytes cannot drive the stretcher over `sampleFrames` frames
// (negative: not known), or null when it can.
const char* SFILTER_timestretchcheck(const uint8_t* table, uint32_t bytes, int64_t sampleFrames);

// Sets the node up over a table that passed the check; mixerVoice is the voice's
// mixer voice for packet voices, else -1. Returns 0.
int SFILTER_timestretchinit(TIMESTRETCHSTATE* state, const uint8_t* table, int mixerVoice);
int32_t SFILTER_timestretch(SFILTERNODE* node, int32_t count, float* buffer1, float* buffer2, int32_t port);
void SFILTER_timestretchrestore(SFILTERNODE* node);
// The ratio from a 4.12 multiplier (4096 = the sound's own duration, 8192 twice it).
void SFILTER_timestretchsetratio(TIMESTRETCHSTATE* state, int32_t multiplier);

// The source frames the node will pull for `count` output frames.
int32_t stretchframesneeded(const TIMESTRETCHSTATE* state, int32_t count);
// Writes up to `count` frames to destination from the source frames at `source`; the
// number written.
int32_t stretch(TIMESTRETCHSTATE* state, int32_t count, const float* source, float* destination);
// 0 (keep), +off (lengthen) or -off (shorten the window with the next), the table
// position and error advanced.
int32_t determineaction(int32_t window, float ratio, const uint8_t** tablePosition, float* error);
void crossfade(const float* a, const float* b, float* out, int32_t window, int32_t offset);
int32_t transferframes(TIMESTRETCHSTATE* state, int32_t* wanted, float** destination);
