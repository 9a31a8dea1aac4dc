// The unpack nodes of VUZI ADPCM (codec 10): one-shot, looping and packet. Each holds a
// decoder made through the codec framework and freed by its restore function.
//
// Looping samples come in two layouts. From revision 3 the intro (up to the loop
// start) and the loop section are separate block sequences, the loop section at the
// second data address. Up to revision 2 one block sequence holds the whole sample and
// the loop lies inside it; every block there is a 15-byte compressed block, so sample
// s lies in the block at byte (s / 28) x 15, and a loop restart decodes that block from
// the history saved when it was first reached, discarding the samples before the loop
// start.

#include <algorithm>

#include "sound/CZQXABLKDecf.h"
#include "sound/SndMixer.h"
#include "sound/SndUnpack.h"
#include "sound/SndUnpackShared.h"

namespace {

constexpr int kVuziRow = 1;
// A section's byte count is fed as 4 bytes a sample (cut at the image's end): a
// section ends by its sample count, and the bank check has made sure its blocks lie
// inside the image.
constexpr int32_t kVuziFeedBytesPerSample = 4;
constexpr int kVuziLoopSeparateRevision = 3;
// A packet of revision 2 or lower starts with the history: y[n-1], then y[n-2].
constexpr int32_t kVuziPacketHistoryBytes = 4;

using Snd::CZQXABLKDecf;

int32_t VuziFeed(CZQXABLKDecf* decoder, const uint8_t* data, const uint8_t* end, int32_t samples) {
  return decoder->Feed(data, SndUnpackFeedBytes(data, end, samples, kVuziFeedBytesPerSample), samples);
}

struct VuziOneShot {
  SFILTERNODE node;
  CZQXABLKDecf* decoder;
  const uint8_t* data;
  int32_t frames;
  int32_t position;
  const uint8_t* dataEnd;
};

struct VuziLooping {
  SFILTERNODE node;
  CZQXABLKDecf* decoder;
  int32_t position;
  int32_t loopStart;
  int32_t loopEnd;
  const uint8_t* loopSection;
  uint8_t revision;
  // Revision 2 and lower: the loop inside the one block sequence.
  const uint8_t* data;
  int32_t frames;
  uint8_t historySaved;
  uint8_t introFed;
  int32_t blockLoopStart;  // the first sample of the loop start's block
  Snd::XAFSTATE savedHistory;
  const uint8_t* dataEnd;
};

struct VuziPacket {
  SFILTERNODE node;
  CZQXABLKDecf* decoder;
  SndPacketCursor cursor;
  uint8_t revision;
};

int32_t SFILTER_unpackxaf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<VuziOneShot*>(node);
  if (s->decoder == nullptr || s->position >= s->frames) return -1;
  const int32_t got = s->decoder->Decode(out, n);
  SndUnpackClear(out + got, n - got);
  // The position counts the padding too: a section that ends early (a refused feed)
  // is silent up to the frame count, and the voice still ends.
  s->position = std::min(s->frames, s->position + n);
  return n;
}

int32_t SFILTER_unpackgetframexaf(SFILTERNODE* node) { return reinterpret_cast<VuziOneShot*>(node)->position; }

void SFILTER_unpackxafrestore(SFILTERNODE* node) { SndUnpackDestroyDecoder<VuziOneShot>(node); }

// Restarts the loop of a revision 3+ sample: the loop section, history continuing.
void VuziRestartSeparateLoop(VuziLooping* s) {
  s->position = s->loopStart;
  VuziFeed(s->decoder, s->loopSection, s->dataEnd, s->loopEnd - s->loopStart + 1);
}

// Restarts the loop of a revision 2 or lower sample at the loop start's block.
void VuziRestartInnerLoop(VuziLooping* s) {
  const int32_t skip = s->loopStart - s->blockLoopStart;
  s->position = s->blockLoopStart;
  const uint8_t* block = s->data + (s->loopStart / Snd::kVuziBlockSamples) * Snd::kVuziBlockBytes;
  VuziFeed(s->decoder, block, s->dataEnd, s->loopEnd - s->blockLoopStart + 1);
  if (s->historySaved == 0) {
    // The first time through, the samples before the loop start belong to the intro.
    s->savedHistory = s->decoder->GetState();
    s->historySaved = 1;
    return;
  }
  s->decoder->SetState(s->savedHistory);
  float discard[Snd::kVuziBlockSamples];
  s->position += s->decoder->Decode(discard, skip);
}

int32_t SFILTER_unpackxalf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<VuziLooping*>(node);
  if (s->decoder == nullptr) return -1;
  const bool inner = s->revision < kVuziLoopSeparateRevision;
  if (inner && s->introFed == 0) {
    VuziFeed(s->decoder, s->data, s->dataEnd, s->blockLoopStart);
    s->introFed = 1;
  }
  return SndUnpackLoop(
      out, n, s->position, [s](float* at, int32_t count) { return s->decoder->Decode(at, count); },
      [s, inner] {
        if (inner) VuziRestartInnerLoop(s);
        else VuziRestartSeparateLoop(s);
      });
}

int32_t SFILTER_unpackgetframexalf(SFILTERNODE* node) { return reinterpret_cast<VuziLooping*>(node)->position; }

void SFILTER_unpackxalfrestore(SFILTERNODE* node) { SndUnpackDestroyDecoder<VuziLooping>(node); }

// Feeds a new packet: up to revision 2 it starts with the history it continues from.
void VuziFeedPacket(VuziPacket* s) {
  const uint8_t* data = s->cursor.packet;
  if (s->revision < kVuziLoopSeparateRevision) {
    const auto yn1 = static_cast<int16_t>(static_cast<uint16_t>(data[0] << 8 | data[1]));
    const auto yn2 = static_cast<int16_t>(static_cast<uint16_t>(data[2] << 8 | data[3]));
    s->decoder->SetState(Snd::XAFSTATE{static_cast<float>(yn1), static_cast<float>(yn2)});
    data += kVuziPacketHistoryBytes;
  }
  VuziFeed(s->decoder, data, nullptr, s->cursor.frames);
}

int32_t SFILTER_unpackxapf(SFILTERNODE* node, int32_t n, float*, float* out, int32_t) {
  auto* s = reinterpret_cast<VuziPacket*>(node);
  if (s->decoder == nullptr) return -1;
  SndPacketCursor& c = s->cursor;
  SndPacketCursorReport(c);
  return SndUnpackPackets(
      c, out, n, [s](float* at, int32_t count) { return s->decoder->Decode(at, count); },
      [s](bool) { VuziFeedPacket(s); });
}

void SFILTER_unpackxapfrestore(SFILTERNODE* node) { SndUnpackDestroyDecoder<VuziPacket>(node); }

void SFILTER_unpackxafinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<VuziOneShot*>(node);
  node->process = SFILTER_unpackxaf;
  node->restore = SFILTER_unpackxafrestore;
  s->decoder = Snd::Zerl::Create<CZQXABLKDecf>();
  s->data = p->data;
  s->frames = std::max(p->frames, 0);
  s->position = 0;
  s->dataEnd = p->dataEnd;
  if (s->decoder != nullptr) VuziFeed(s->decoder, s->data, s->dataEnd, s->frames);
  p->frameFn = SFILTER_unpackgetframexaf;
}

void SFILTER_unpackxalfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<VuziLooping*>(node);
  node->process = SFILTER_unpackxalf;
  node->restore = SFILTER_unpackxalfrestore;
  s->decoder = Snd::Zerl::Create<CZQXABLKDecf>();
  s->position = 0;
  s->loopEnd = std::max(p->loopEnd, 0);
  s->loopStart = std::clamp(p->loopStart, 0, s->loopEnd);
  s->loopSection = p->secondData;
  s->revision = p->revision;
  s->data = p->data;
  s->frames = std::max(p->frames, 0);
  s->historySaved = 0;
  s->introFed = 0;
  s->blockLoopStart = s->loopStart / Snd::kVuziBlockSamples * Snd::kVuziBlockSamples;
  s->savedHistory = Snd::XAFSTATE{0.0f, 0.0f};
  s->dataEnd = p->dataEnd;
  if (s->decoder != nullptr && s->revision >= kVuziLoopSeparateRevision) {
    VuziFeed(s->decoder, p->data, s->dataEnd, s->loopStart);
  }
  p->frameFn = SFILTER_unpackgetframexalf;
}

void SFILTER_unpackxapfinit(SFILTERNODE* node, UNPACKINITPARAMS* p) {
  auto* s = reinterpret_cast<VuziPacket*>(node);
  node->process = SFILTER_unpackxapf;
  node->restore = SFILTER_unpackxapfrestore;
  s->decoder = Snd::Zerl::Create<CZQXABLKDecf>();
  s->revision = p->revision;
  SndPacketCursorInit(s->cursor, p->mixerVoice);
  p->frameFn = nullptr;
}

}  // namespace

void MIXI_initunpackxa() {
  SNDMIX_linkunpack(kVuziRow, SNDUNPACK_ONESHOT, SFILTER_unpackxafinit, sizeof(VuziOneShot));
  SNDMIX_linkunpack(kVuziRow, SNDUNPACK_LOOPING, SFILTER_unpackxalfinit, sizeof(VuziLooping));
  SNDMIX_linkunpack(kVuziRow, SNDUNPACK_PACKET, SFILTER_unpackxapfinit, sizeof(VuziPacket));
}
