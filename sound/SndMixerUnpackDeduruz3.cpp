// The unpack nodes of DEDuruz3 (codec 23): one-shot, looping and packet. One decoder
// serves both members of a stereo voice: member 0 (the decoding member) decodes
// channel 0 into its own output and channel 1 into the shared record's second-channel
// buffer; member 1 copies from that buffer. The mixer pulls voices in voice order and
// the driver gives member 0 the lower mixer voice, so in each slice member 0 runs
// first; both counters return to 0 once member 1 has read what member 0 wrote.
//
// Member 1 finds member 0's record through a slot that is only valid between the two
// set-ups of one play call (under the engine lock).

#include <algorithm>
#include <climits>

#include "sound/SndMemory.h"
#include "sound/SndMixer.h"
#include "sound/SndUnpack.h"
#include "sound/SndUnpackShared.h"

namespace {

constexpr int kDeduruz3Row = 5;
// The feed's byte count when the section's bytes are not known (packets): decoding
// ends by the sample count. Bank data is fed up to the end of its image.
constexpr int32_t kDeduruz3Unlimited = INT_MAX;

int32_t Deduruz3Bytes(const uint8_t* data, const uint8_t* end) {
  if (end == nullptr) return kDeduruz3Unlimited;
  return data < end ? static_cast<int32_t>(std::min<int64_t>(end - data, kDeduruz3Unlimited)) : 0;
}

using Snd::Zerl::MultiChannelDecoder;

Snd::Zerl::MultiChannelDecoderMaker g_deduruz3Maker = nullptr;

struct Deduruz3Shared {
  MultiChannelDecoder* decoder;
  float* second;            // channel 1 of a stereo voice
  uint32_t secondCapacity;  // samples
  uint16_t written;         // samples member 0 wrote into `second` this slice
  uint16_t read;            // samples member 1 read from it
  uint8_t users;
  // One-shot voices.
  int32_t position;
  int32_t frames;
  int32_t channels;
};

// The record member 0 made in the current play call.
Deduruz3Shared* g_deduruz3PendingShared = nullptr;

struct Deduruz3OneShot {
  SFILTERNODE node;
  Deduruz3Shared* shared;
};

struct Deduruz3Looping {
  SFILTERNODE node;
  Deduruz3Shared* shared;
  int32_t position;
  int32_t channels;
  int32_t loopStart;
  int32_t loopEnd;
  const uint8_t* loopSection;
  const uint8_t* dataEnd;
};

struct Deduruz3Packet {
  SFILTERNODE node;
  Deduruz3Shared* shared;
  SndPacketCursor cursor;
  uint8_t channels;
  uint8_t member;
};

bool Deduruz3Stereo(int32_t channels) { return channels == 2; }

// Member 0 or a mono voice makes the record and the decoder; member 1 takes the
// record member 0 just made. Null when memory or the decoder's link is missing.
Deduruz3Shared* Deduruz3Attach(int32_t channels, int member) {
  if (Deduruz3Stereo(channels) && member == 1) {
    Deduruz3Shared* shared = g_deduruz3PendingShared;
    g_deduruz3PendingShared = nullptr;
    if (shared != nullptr) shared->users = 2;
    return shared;
  }
  g_deduruz3PendingShared = nullptr;
  if (g_deduruz3Maker == nullptr) return nullptr;
  auto* shared = static_cast<Deduruz3Shared*>(SNDMEMI_allocz(sizeof(Deduruz3Shared)));
  if (shared == nullptr) return nullptr;
  *shared = Deduruz3Shared{};
  shared->decoder = g_deduruz3Maker();
  if (shared->decoder == nullptr) {
    SNDMEMI_free(shared);
    return nullptr;
  }
  shared->users = 1;
  shared->channels = channels;
  if (Deduruz3Stereo(channels)) g_deduruz3PendingShared = shared;
  return shared;
}

void Deduruz3Detach(Deduruz3Shared*& shared) {
  if (shared == nullptr) return;
  if (g_deduruz3PendingShared == shared) g_deduruz3PendingShared = nullptr;
  if (--shared->users == 0) {
    Snd::Zerl::Destroy(shared->decoder);
    if (shared->second != nullptr) SNDMEMI_free(shared->second);
    SNDMEMI_free(shared);
  }
  shared = nullptr;
}

// Grows the second-channel buffer to hold `needed` samples, keeping what it holds.
bool Deduruz3Reserve(Deduruz3Shared* shared, uint32_t needed) {
  if (needed <= shared->secondCapacity) return true;
  auto* grown = static_cast<float*>(SNDMEMI_allocz(needed * sizeof(float)));
  if (grown == nullptr) return false;
  if (shared->second != nullptr) {
    std::copy(shared->second, shared->second + shared->written, grown);
    SNDMEMI_free(shared->second);
  }
  shared->second = grown;
  shared->secondCapacity = needed;
  return true;
}

// Member 0 (or a mono voice) decodes up to `count` samples; member 1 copies what
// member 0 decoded. Returns the samples delivered to `out`.
int32_t Deduruz3Step(Deduruz3Shared* shared, int member, float* out, int32_t count) {
  if (count <= 0) return 0;
  const bool stereo = Deduruz3Stereo(shared->channels);
  int32_t got = 0;
  if (stereo && member == 1) {
    got = std::min<int32_t>(count, shared->written - shared->read);
    Snd::Zerl::CopyFloats(out, shared->second + shared->read, got);
    shared->read = static_cast<uint16_t>(shared->read + got);
  } else if (stereo) {
    if (!Deduruz3Reserve(shared, shared->written + static_cast<uint32_t>(count))) return 0;
    float* outputs[2] = {out, shared->second + shared->written};
    got = shared->decoder->Decode(outputs, count);
    shared->written = static_cast<uint16_t>(shared->written + got);
  } else {
    float* outputs[1] = {out};
    return shared->decoder->Decode(outputs, count);
  }
  if (shared->written == shared->read) shared->written = shared->read = 0;
  return got;
}

bool Deduruz3Decoding(const Deduruz3Shared* shared, int member) {
  return !Deduruz3Stereo(shared->channels) || member == 0;
}

int32_t SFILTER_unpackdeduruz3(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  Deduruz3Shared* shared = reinterpret_cast<Deduruz3OneShot*>(node)->shared;
  if (shared == nullptr || shared->position >= shared->frames) return -1;
  const int member = node->port;
  const int32_t k = std::min(n, shared->frames - shared->position);
  const int32_t got = Deduruz3Step(shared, member, out, k);
  SndUnpackClear(out + got, n - got);
  // Mono decodes and member 1's copies move the position; the padding of a section
  // that ends early counts, so the voice still ends.
  if (!Deduruz3Stereo(shared->channels) || member == 1) shared->position += k;
  return 1;
}

int32_t SFILTER_unpackgetframededuruz3(SFILTERNODE* node) {
  const Deduruz3Shared* shared = reinterpret_cast<Deduruz3OneShot*>(node)->shared;
  return shared == nullptr ? -1 : shared->position;
}

void SFILTER_unpackdeduruz3restore(SFILTERNODE* node) { Deduruz3Detach(reinterpret_cast<Deduruz3OneShot*>(node)->shared); }

void Deduruz3RestartLoop(Deduruz3Looping* s) {
  s->position = s->loopStart;
  s->shared->decoder->Reset();
  s->shared->decoder->Feed(s->loopSection, Deduruz3Bytes(s->loopSection, s->dataEnd), s->loopEnd - s->loopStart + 1);
}

int32_t SFILTER_unpackdeduruz3l(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<Deduruz3Looping*>(node);
  if (s->shared == nullptr) return -1;
  const int member = node->port;
  if (!Deduruz3Decoding(s->shared, member)) {
    const int32_t got = Deduruz3Step(s->shared, member, out, n);
    s->position += got;
    if (s->position > s->loopEnd) s->position = s->loopStart + (s->position - s->loopEnd - 1);
    SndUnpackClear(out + got, n - got);
    return got;
  }
  return SndUnpackLoop(
      out, n, s->position, [s, member](float* at, int32_t count) { return Deduruz3Step(s->shared, member, at, count); },
      [s] { Deduruz3RestartLoop(s); });
}

int32_t SFILTER_unpackgetframededuruz3l(SFILTERNODE* node) { return reinterpret_cast<Deduruz3Looping*>(node)->position; }

void SFILTER_unpackdeduruz3lrestore(SFILTERNODE* node) { Deduruz3Detach(reinterpret_cast<Deduruz3Looping*>(node)->shared); }

int32_t SFILTER_unpackdeduruz3p(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<Deduruz3Packet*>(node);
  if (s->shared == nullptr) return -1;
  SndPacketCursor& c = s->cursor;
  const bool decoding = Deduruz3Decoding(s->shared, s->member);
  SndPacketCursorReport(c);
  int32_t written = 0;
  while (written < n) {
    if (c.packet == nullptr || c.position >= c.frames) {
      bool continuation = false;
      if (!SndPacketCursorNext(c, &continuation)) {
        if (written > 0) SndUnpackClear(out + written, n - written);
        break;
      }
      if (decoding) {
        if (!continuation) s->shared->decoder->Reset();
        s->shared->decoder->Feed(c.packet, kDeduruz3Unlimited, c.frames);
      }
      continue;
    }
    const int32_t take = std::min(n - written, c.frames - c.position);
    const int32_t got = Deduruz3Step(s->shared, s->member, out + written, take);
    written += got;
    c.delivered += got;
    // A packet whose data ends early is used up where it ended.
    c.position = got < take ? c.frames : c.position + got;
  }
  return written;
}

void SFILTER_unpackdeduruz3prestore(SFILTERNODE* node) { Deduruz3Detach(reinterpret_cast<Deduruz3Packet*>(node)->shared); }

void SFILTER_unpackdeduruz3init(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<Deduruz3OneShot*>(node);
  node->process = SFILTER_unpackdeduruz3;
  node->restore = SFILTER_unpackdeduruz3restore;
  s->shared = Deduruz3Attach(p->channels, node->port);
  if (s->shared != nullptr && Deduruz3Decoding(s->shared, node->port)) {
    s->shared->position = 0;
    s->shared->frames = std::max(p->frames, 0);
    s->shared->decoder->Feed(p->data, Deduruz3Bytes(p->data, p->dataEnd), s->shared->frames);
  }
  p->frameFn = SFILTER_unpackgetframededuruz3;
}

void SFILTER_unpackdeduruz3linit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<Deduruz3Looping*>(node);
  node->process = SFILTER_unpackdeduruz3l;
  node->restore = SFILTER_unpackdeduruz3lrestore;
  s->shared = Deduruz3Attach(p->channels, node->port);
  s->position = 0;
  s->channels = p->channels;
  s->loopEnd = std::max(p->loopEnd, 0);
  s->loopStart = std::clamp(p->loopStart, 0, s->loopEnd);
  s->loopSection = p->secondData;
  s->dataEnd = p->dataEnd;
  if (s->shared != nullptr && Deduruz3Decoding(s->shared, node->port)) {
    s->shared->decoder->Feed(p->data, Deduruz3Bytes(p->data, s->dataEnd), s->loopStart);
  }
  p->frameFn = SFILTER_unpackgetframededuruz3l;
}

void SFILTER_unpackdeduruz3pinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<Deduruz3Packet*>(node);
  node->process = SFILTER_unpackdeduruz3p;
  node->restore = SFILTER_unpackdeduruz3prestore;
  s->shared = Deduruz3Attach(p->channels, node->port);
  s->channels = static_cast<uint8_t>(p->channels);
  s->member = node->port;
  SndPacketCursorInit(s->cursor, p->mixerVoice);
  p->frameFn = nullptr;
}

}  // namespace

void MIXI_initunpackdeduruz3(Snd::Zerl::MultiChannelDecoderMaker maker) {
  g_deduruz3Maker = maker;
  SNDMIX_linkunpack(kDeduruz3Row, SNDUNPACK_ONESHOT, SFILTER_unpackdeduruz3init, sizeof(Deduruz3OneShot));
  SNDMIX_linkunpack(kDeduruz3Row, SNDUNPACK_LOOPING, SFILTER_unpackdeduruz3linit, sizeof(Deduruz3Looping));
  SNDMIX_linkunpack(kDeduruz3Row, SNDUNPACK_PACKET, SFILTER_unpackdeduruz3pinit, sizeof(Deduruz3Packet));
}
