// The unpack nodes of 16-bit big-endian PCM: one-shot, looping and packet. Each is
// the source of a mixer voice's chain (key 240) and pulls nothing.

#include <algorithm>
#include <cstring>

#include "sound/SndDriver.h"
#include "sound/SndMixer.h"
#include "sound/SndPacketPlayer.h"

namespace {

constexpr int kPcmRow = 0;
constexpr int kBytesPerSample = 2;

struct UnpackOneShot {
  SFILTERNODE node;
  const uint8_t* data;
  int32_t position;
  int32_t frames;
};

struct UnpackLooping {
  SFILTERNODE node;
  const uint8_t* data;
  int32_t position;
  int32_t loopStart;
  int32_t loopEnd;
};

struct UnpackPacket {
  SFILTERNODE node;
  const uint8_t* packet;
  int32_t packetFrames;
  int32_t position;
  int32_t player;
  int32_t delivered;
  int32_t member;
};

void Clear(float* out, int count) { std::fill(out, out + count, 0.0f); }

int32_t SFILTER_unpackf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<UnpackOneShot*>(node);
  if (s->position >= s->frames) return -1;
  const int32_t old = s->position;
  s->position += n;
  if (s->position < s->frames) {
    gSndDecode16(n, s->data + old * kBytesPerSample, out);
  } else {
    const int32_t left = s->frames - old;
    gSndDecode16(left, s->data + old * kBytesPerSample, out);
    Clear(out + left, n - left);
  }
  return 1;
}

int32_t SFILTER_unpackfgetframe(SFILTERNODE* node) { return reinterpret_cast<UnpackOneShot*>(node)->position; }

int32_t SFILTER_unpacklf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<UnpackLooping*>(node);
  int32_t written = 0;
  while (written < n) {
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

int32_t SFILTER_unpacklfgetframe(SFILTERNODE* node) { return reinterpret_cast<UnpackLooping*>(node)->position; }

int32_t SFILTER_unpackpf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<UnpackPacket*>(node);
  if (s->delivered > 0) SNDPKTPLAYI_freeframes(s->player, s->member, s->delivered);
  s->delivered = 0;
  int32_t written = 0;
  while (written < n) {
    if (s->packet == nullptr || s->position >= s->packetFrames) {
      int frames = 0;
      int first = 0;
      s->packet = static_cast<const uint8_t*>(SNDPKTPLAYI_get(s->player, s->member, &frames, &first));
      s->packetFrames = frames;
      s->position = 0;
      if (s->packet == nullptr) {
        if (written > 0) Clear(out + written, n - written);
        break;
      }
      continue;
    }
    const int32_t take = std::min(n - written, s->packetFrames - s->position);
    gSndDecode16(take, s->packet + s->position * kBytesPerSample, out + written);
    written += take;
    s->position += take;
    s->delivered += take;
  }
  return written;
}

void SFILTER_unpackfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<UnpackOneShot*>(node);
  node->process = SFILTER_unpackf;
  node->restore = nullptr;
  s->data = p->data;
  s->position = 0;
  s->frames = std::max(p->frames, 0);
  p->frameFn = SFILTER_unpackfgetframe;
}

void SFILTER_unpacklfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<UnpackLooping*>(node);
  node->process = SFILTER_unpacklf;
  node->restore = nullptr;
  s->data = p->data;
  s->position = 0;
  s->loopEnd = std::max(p->loopEnd, 0);
  s->loopStart = std::clamp(p->loopStart, 0, s->loopEnd);
  p->frameFn = SFILTER_unpacklfgetframe;
}

void SFILTER_unpackpfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<UnpackPacket*>(node);
  node->process = SFILTER_unpackpf;
  node->restore = nullptr;
  s->packet = nullptr;
  s->packetFrames = 0;
  s->position = 0;
  s->delivered = 0;
  s->player = SNDPKTPLAYI_voicetopackethandle(SNDDRV_getmastervoice(p->mixerVoice));
  s->member = SNDDRV_getsamplechan(p->mixerVoice);
  p->frameFn = nullptr;
}

}  // namespace

void MIXI_initunpack16() {
  SNDMIX_linkunpack(kPcmRow, SNDUNPACK_ONESHOT, SFILTER_unpackfinit, sizeof(UnpackOneShot));
  SNDMIX_linkunpack(kPcmRow, SNDUNPACK_LOOPING, SFILTER_unpacklfinit, sizeof(UnpackLooping));
  SNDMIX_linkunpack(kPcmRow, SNDUNPACK_PACKET, SFILTER_unpackpfinit, sizeof(UnpackPacket));
}
