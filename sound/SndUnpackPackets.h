#pragma once
// What the unpack nodes share, and what every packet unpack node does with the packet player: report the frames the
// previous pull consumed, and take the member's next packet when the current one is
// used up. Engine thread, inside the mixer slice.

#include <algorithm>
#include <cstdint>

// Silence for the part of a request a node could not fill.
inline void SndUnpackClear(float* out, int32_t count) {
  if (count > 0) std::fill(out, out + count, 0.0f);
}

struct SndPacketCursor {
  const uint8_t* packet;  // the current packet's data, or null
  int32_t frames;         // frames in it
  int32_t position;       // frames of it already delivered
  int32_t player;         // the packet player driving the voice
  int32_t delivered;      // frames delivered since the last report
  int32_t member;         // the voice's sample channel
};

// Finds the voice's player and member (set-up, under the engine lock).
void SndPacketCursorInit(SndPacketCursor& cursor, int32_t mixerVoice);
// Reports the frames delivered by the previous call and clears the count.
void SndPacketCursorReport(SndPacketCursor& cursor);
// Takes the next packet (position 0): false when none is queued. *continuation is set
// when the packet continues a sound (clear on its first packet).
bool SndPacketCursorNext(SndPacketCursor& cursor, bool* continuation);
