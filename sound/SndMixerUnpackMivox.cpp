// The unpack nodes of Mivox speech (codecs 4 and 22): one-shot, looping and packet.
// Each holds a decoder made through the codec framework and freed by its restore
// function. The revision byte of the sample chooses the codec version: 1 (byte-aligned
// frames with markers) above revision 2, else 0; looping samples always decode in
// version 1, and every loop section starts afresh (start mode 1).

#include <algorithm>

#include "sound/CMVBLKDecf.h"
#include "sound/SndMixer.h"
#include "sound/SndUnpack.h"
#include "sound/SndUnpackShared.h"

namespace {

constexpr int kMivoxRow = 2;
constexpr int kMivox2Row = 3;
// A section's byte count is fed as 4 bytes a sample (cut at the image's end): a
// section ends by its sample count, and the bank check has made sure its frames lie
// inside the image.
constexpr int32_t kMivoxFeedBytesPerSample = 4;
constexpr int kMivoxMarkedRevision = 3;  // the first revision in codec version 1

using Snd::CMVBLKDecf;

int32_t MivoxFeed(CMVBLKDecf* decoder, const uint8_t* data, const uint8_t* end, int32_t samples) {
  return decoder->Feed(data, SndUnpackFeedBytes(data, end, samples, kMivoxFeedBytesPerSample), samples);
}

// The start mode of the next section, keeping the other state words.
void MivoxSetStartMode(CMVBLKDecf* decoder, int32_t mode) {
  Snd::MVFSTATE state = decoder->GetState();
  state.startMode = mode;
  decoder->SetState(state);
}

struct MivoxOneShot {
  SFILTERNODE node;
  int32_t frames;
  int32_t position;
  uint8_t revision;
  CMVBLKDecf* decoder;
};

struct MivoxLooping {
  SFILTERNODE node;
  CMVBLKDecf* decoder;
  int32_t position;
  int32_t loopStart;
  int32_t loopEnd;
  const uint8_t* loopSection;
  const uint8_t* dataEnd;
};

struct MivoxPacket {
  SFILTERNODE node;
  SndPacketCursor cursor;
  uint8_t revision;
  CMVBLKDecf* decoder;
};

int32_t SFILTER_unpackmvf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<MivoxOneShot*>(node);
  if (s->decoder == nullptr || s->position >= s->frames) return -1;
  const int32_t got = s->decoder->Decode(out, n);
  SndUnpackClear(out + got, n - got);
  // The padding of a section that ends early counts, so the voice still ends.
  s->position = std::min(s->frames, s->position + n);
  return 1;
}

int32_t SFILTER_unpackgetframemvf(SFILTERNODE* node) { return reinterpret_cast<MivoxOneShot*>(node)->position; }

void SFILTER_unpackmvfrestore(SFILTERNODE* node) { SndUnpackDestroyDecoder<MivoxOneShot>(node); }

void MivoxRestartLoop(MivoxLooping* s) {
  s->position = s->loopStart;
  s->decoder->SetState(Snd::MVFSTATE{0, 0, 1});
  MivoxFeed(s->decoder, s->loopSection, s->dataEnd, s->loopEnd - s->loopStart + 1);
}

int32_t SFILTER_unpackmvlf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<MivoxLooping*>(node);
  if (s->decoder == nullptr) return -1;
  SndUnpackLoop(
      out, n, s->position, [s](float* at, int32_t count) { return s->decoder->Decode(at, count); },
      [s] { MivoxRestartLoop(s); });
  return 1;
}

int32_t SFILTER_unpackgetframemvlf(SFILTERNODE* node) { return reinterpret_cast<MivoxLooping*>(node)->position; }

void SFILTER_unpackmvlfrestore(SFILTERNODE* node) { SndUnpackDestroyDecoder<MivoxLooping>(node); }

// Feeds a new packet after its first byte; the first packet of a sound starts afresh.
void MivoxFeedPacket(MivoxPacket* s, bool continuation) {
  CMVBLKDecf* decoder = s->decoder;
  if (s->revision < kMivoxMarkedRevision) {
    MivoxSetStartMode(decoder, continuation ? 0 : 1);
    decoder->SetCodecVersion(0);
  } else {
    Snd::MVFSTATE state = decoder->GetState();
    if (!continuation) state.frameSamplesLeft = 0;
    state.startMode = continuation ? 0 : 1;
    decoder->SetState(state);
    decoder->SetCodecVersion(1);
  }
  MivoxFeed(decoder, s->cursor.packet + 1, nullptr, s->cursor.frames);
}

int32_t SFILTER_unpackmvpf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<MivoxPacket*>(node);
  if (s->decoder == nullptr) return -1;
  SndPacketCursor& c = s->cursor;
  SndPacketCursorReport(c);
  return SndUnpackPackets(
      c, out, n, [s](float* at, int32_t count) { return s->decoder->Decode(at, count); },
      [s](bool continuation) { MivoxFeedPacket(s, continuation); });
}

void SFILTER_unpackmvpfrestore(SFILTERNODE* node) { SndUnpackDestroyDecoder<MivoxPacket>(node); }

void SFILTER_unpackmvfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<MivoxOneShot*>(node);
  node->process = SFILTER_unpackmvf;
  node->restore = SFILTER_unpackmvfrestore;
  s->frames = std::max(p->frames, 0);
  s->position = 0;
  s->revision = p->revision;
  s->decoder = Snd::Zerl::Create<CMVBLKDecf>();
  if (s->decoder != nullptr) {
    MivoxSetStartMode(s->decoder, 1);
    s->decoder->SetCodecVersion(s->revision >= kMivoxMarkedRevision ? 1 : 0);
    MivoxFeed(s->decoder, p->data, p->dataEnd, s->frames);
  }
  p->frameFn = SFILTER_unpackgetframemvf;
}

void SFILTER_unpackmvlfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<MivoxLooping*>(node);
  node->process = SFILTER_unpackmvlf;
  node->restore = SFILTER_unpackmvlfrestore;
  s->position = 0;
  s->loopEnd = std::max(p->loopEnd, 0);
  s->loopStart = std::clamp(p->loopStart, 0, s->loopEnd);
  s->loopSection = p->secondData;
  s->dataEnd = p->dataEnd;
  s->decoder = Snd::Zerl::Create<CMVBLKDecf>();
  if (s->decoder != nullptr) {
    MivoxSetStartMode(s->decoder, 1);
    MivoxFeed(s->decoder, p->data, s->dataEnd, s->loopStart);
  }
  p->frameFn = SFILTER_unpackgetframemvlf;
}

void SFILTER_unpackmvpfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<MivoxPacket*>(node);
  node->process = SFILTER_unpackmvpf;
  node->restore = SFILTER_unpackmvpfrestore;
  s->revision = p->revision;
  s->decoder = Snd::Zerl::Create<CMVBLKDecf>();
  SndPacketCursorInit(s->cursor, p->mixerVoice);
  p->frameFn = nullptr;
}

}  // namespace

void MIXI_initunpackmv() {
  for (const int row : {kMivoxRow, kMivox2Row}) {
    SNDMIX_linkunpack(row, SNDUNPACK_ONESHOT, SFILTER_unpackmvfinit, sizeof(MivoxOneShot));
    SNDMIX_linkunpack(row, SNDUNPACK_LOOPING, SFILTER_unpackmvlfinit, sizeof(MivoxLooping));
    SNDMIX_linkunpack(row, SNDUNPACK_PACKET, SFILTER_unpackmvpfinit, sizeof(MivoxPacket));
  }
}
