// The unpack nodes of 16-bit big-endian PCM: one-shot, looping and packet. Each is
// the source of a mixer voice's chain (key 240) and pulls nothing.

#include <algorithm>
#include <cstring>

#include "sound/SndMixer.h"
#include "sound/SndUnpackShared.h"

namespace {

// Registers three set-up functions with the mixer's unpack table. Each set-up fills a node's own
// state and installs the process function that later converts samples straight from the source
// bytes into the caller's buffer. Positions count samples, not bytes, and carry over from one call
// to the next. The nodes allocate nothing, so their restore hook stays null and the source bytes
// must outlive the voice.
constexpr int kPcmRow = 0;
constexpr int kBytesPerSample = 2;

// The node must stay the first member: the functions below cast the SFILTERNODE pointer to the
// whole struct.
struct PcmOneShot {
  SFILTERNODE node;
  const uint8_t* data;
  int32_t position;
  int32_t frames;
};

struct PcmLooping {
  SFILTERNODE node;
  const uint8_t* data;
  int32_t position;
  int32_t loopStart;
  // Inclusive: the sample at this index is played before the jump to loopStart.
  int32_t loopEnd;
};

struct PcmPacket {
  SFILTERNODE node;
  SndPacketCursor cursor;
};

int32_t SFILTER_unpackf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<PcmOneShot*>(node);
  if (s->position >= s->frames) return -1;
  const int32_t old = s->position;
  // Moves by the full n even past the end. With 100 frames and n = 96, the second call leaves 192,
  // decodes 4 samples, clears 92 and still returns 1; only the third returns -1.
  s->position += n;
  if (s->position < s->frames) {
    gSndDecode16(n, s->data + old * kBytesPerSample, out);
  } else {
    const int32_t left = s->frames - old;
    gSndDecode16(left, s->data + old * kBytesPerSample, out);
    SndUnpackClear(out + left, n - left);
  }
  return 1;
}

int32_t SFILTER_unpackfgetframe(SFILTERNODE* node) { return reinterpret_cast<PcmOneShot*>(node)->position; }

int32_t SFILTER_unpacklf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<PcmLooping*>(node);
  int32_t written = 0;
  while (written < n) {
    // The + 1 counts the inclusive end: position 90 with loopEnd 99 gives 10 samples, then the
    // loop goes on from loopStart within the same call.
    const int32_t take = std::min(n - written, s->loopEnd - s->position + 1);
    if (take <= 0) {  // a position past the loop (never after a valid set-up)
      s->position = s->loopStart;
      continue;
    }
    gSndDecode16(take, s->data + s->position * kBytesPerSample, out + written);
    written += take;
    s->position += take;
    if (s->position > s->loopEnd) s->position = s->loopStart;
  }
  return 1;
}

int32_t SFILTER_unpacklfgetframe(SFILTERNODE* node) { return reinterpret_cast<PcmLooping*>(node)->position; }

int32_t SFILTER_unpackpf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  SndPacketCursor& c = reinterpret_cast<PcmPacket*>(node)->cursor;
  // Runs before this call adds to delivered, so it sees the count earlier calls left.
  SndPacketCursorReport(c);
  int32_t written = 0;
  while (written < n) {
    if (c.packet == nullptr || c.position >= c.frames) {
      if (!SndPacketCursorNext(c, nullptr)) {
        if (written > 0) SndUnpackClear(out + written, n - written);
        break;
      }
      // Tests the new packet afresh, so one with no frames is skipped.
      continue;
    }
    const int32_t take = std::min(n - written, c.frames - c.position);
    gSndDecode16(take, c.packet + c.position * kBytesPerSample, out + written);
    written += take;
    c.position += take;
    c.delivered += take;
  }
  // Counts real samples only, not the cleared tail; with no packet at hand it is 0 and out is
  // untouched.
  return written;
}

void SFILTER_unpackfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<PcmOneShot*>(node);
  node->process = SFILTER_unpackf;
  node->restore = nullptr;
  s->data = p->data;
  s->position = 0;
  s->frames = std::max(p->frames, 0);
  p->frameFn = SFILTER_unpackfgetframe;
}

void SFILTER_unpacklfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<PcmLooping*>(node);
  node->process = SFILTER_unpacklf;
  node->restore = nullptr;
  s->data = p->data;
  s->position = 0;
  s->loopEnd = std::max(p->loopEnd, 0);
  // Keeps loopStart <= loopEnd, so a pass has at least one sample and the fill loop always
  // advances.
  s->loopStart = std::clamp(p->loopStart, 0, s->loopEnd);
  p->frameFn = SFILTER_unpacklfgetframe;
}

void SFILTER_unpackpfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  node->process = SFILTER_unpackpf;
  node->restore = nullptr;
  SndPacketCursorInit(reinterpret_cast<PcmPacket*>(node)->cursor, p->mixerVoice);
  p->frameFn = nullptr;
}

}  // namespace

void MIXI_initunpack16() {
  SNDMIX_linkunpack(kPcmRow, SNDUNPACK_ONESHOT, SFILTER_unpackfinit, sizeof(PcmOneShot));
  SNDMIX_linkunpack(kPcmRow, SNDUNPACK_LOOPING, SFILTER_unpacklfinit, sizeof(PcmLooping));
  SNDMIX_linkunpack(kPcmRow, SNDUNPACK_PACKET, SFILTER_unpackpfinit, sizeof(PcmPacket));
}
