#pragma once
// What the unpack nodes share, and what every packet unpack node does with the packet player: report the frames the
// previous pull consumed, and take the member's next packet when the current one is
// used up. Engine thread, inside the mixer slice.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "sound/SFilter.h"
#include "sound/Zerl.h"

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

// The bytes a node feeds for a section of `samples` samples at `data`: `perSample`
// bytes a sample (more than any compressed section holds), cut at the end of the
// image when it is known, so the decoder never reads past the image.
inline int32_t SndUnpackFeedBytes(const uint8_t* data, const uint8_t* end, int32_t samples, int32_t perSample) {
  int64_t bytes = static_cast<int64_t>(samples > 0 ? samples : 0) * perSample;
  if (end != nullptr) bytes = data < end ? std::min<int64_t>(bytes, end - data) : 0;
  return static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
}

// The looping drive of a decoder node: decodes until `n` samples are written; whenever
// the section runs out, restart() starts the loop section. Restarts that keep giving
// nothing (a loop without data) end the request in silence. Returns the samples
// written.
template <typename DecodeFn, typename RestartFn>
int32_t SndUnpackLoop(float* out, int32_t n, int32_t& position, DecodeFn decode, RestartFn restart) {
  int32_t written = 0;
  int emptyRestarts = 0;
  while (written < n) {
    const int32_t got = decode(out + written, n - written);
    written += got;
    position += got;
    if (written >= n) break;
    if (got > 0) emptyRestarts = 0;
    if (++emptyRestarts > 2) {
      SndUnpackClear(out + written, n - written);
      break;
    }
    restart();
  }
  return written;
}

// The packet drive of a node whose decoder takes one packet a section: decodes the
// current packet, feeds the next one (feed(continuation)) when it is used up, and
// stops when none is queued, padding with silence once anything was delivered.
// Returns the samples delivered; the caller reported the previous call's frames.
template <typename DecodeFn, typename FeedFn>
int32_t SndUnpackPackets(SndPacketCursor& c, float* out, int32_t n, DecodeFn decode, FeedFn feed) {
  int32_t written = 0;
  while (written < n) {
    if (c.packet != nullptr) {
      const int32_t got = decode(out + written, n - written);
      written += got;
      c.position += got;
      c.delivered += got;
      if (written >= n) break;
    }
    bool continuation = false;
    if (!SndPacketCursorNext(c, &continuation)) {
      if (written > 0) SndUnpackClear(out + written, n - written);
      break;
    }
    feed(continuation);
  }
  return written;
}

// The restore function of a node kind whose state holds `decoder`: frees it.
template <typename State>
void SndUnpackDestroyDecoder(SFILTERNODE* node) {
  auto* s = reinterpret_cast<State*>(node);
  Snd::Zerl::Destroy(s->decoder);
  s->decoder = nullptr;
}
