// Stream channels: creation, the request queue, the chunk service and the packet
// player's callbacks.

#include "sound/SndStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Print.h"
#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleAddress.h"
#include "sound/SndMemory.h"
#include "sound/SndMixer.h"
#include "sound/SndPacketPlayer.h"
#include "sound/SndStreamFormat.h"
#include "sound/SndSystem.h"
#include "sound/SndTags.h"
#include "sound/SndVoice.h"

namespace {

// Chunks one service pass may take while the channel is idle. Once a player runs, its free
// submission slots set the budget instead.
constexpr int kStreamChunkBudget = 8;
// Limit on the rounds of one SNDSTRMI_framescallback. A round on a head request with nothing
// submitted and frames still to play changes nothing, so without a limit that loop would not end.
constexpr int kStreamFrameRounds = 200;
// Most stream bytes counted in a buffered-time estimate. At 192000 bytes a second this caps the
// estimate at 4000000 * 1000 / 192000 = 20833 ms.
constexpr int32_t kStreamBufferedCap = 4000000;
constexpr int kStreamNameBytes = 96;
constexpr int32_t kStreamUnsetAzimuth = -1000000;

struct StreamRequest {
  // Links the record into either the channel's queue or its free list; it sits in one of the two
  // at a time.
  StreamRequest* next = nullptr;
  uint32_t chunkRequest = 0;
  int32_t id = 0;
  uint32_t dataRate = 0;
  // Frames the voices have consumed. Frames handed to the player but not yet consumed are in
  // submitted, and StreamParseData keeps the two together within total.
  uint32_t played = 0;
  // Frames the header states, lowered by StreamParseEnd when the data ends earlier. Reaching it is
  // what retires the request.
  uint32_t total = 0;
  uint32_t submitted = 0;
  // Milliseconds of data to buffer before playing; 0 does not wait, and a negative value waits
  // until SNDSTRM_modifyhold changes it.
  int32_t hold = 0;
  bool firstSubmitted = false;
  bool generic = false;
  bool headerParsed = false;
  bool endSeen = false;
  uint32_t rate = 0;  // the sample rate of its format
  char name[kStreamNameBytes] = {};
};

}  // namespace

namespace Snd {
struct StreamSourceChannelState {
  int32_t azimuth = kStreamUnsetAzimuth;  // degrees
  uint8_t flag = 0;
  uint8_t index = 0;
  float volume = 1.0f;
};
}  // namespace Snd

namespace {

// A channel lives at the start of the memory its creator supplied, followed by the request
// records, the player's ring and, unless it taps another stream, its own chunk stream. The caller
// must keep that memory until the channel is destroyed.
struct SNDSTREAMCHANNEL {
  STREAMHANDLE stream = nullptr;
  int32_t voice = -1;
  int32_t player = -1;
  // Grows in steps of 0x100, which leaves the low byte of a request id for the channel number.
  int32_t sequence = 0;
  // Returns to SNDSTRM_IDLE only in StreamPurge or when a start from idle gets no voice. A channel
  // whose queue has run empty therefore keeps its player, and a following request of the same
  // format joins on without a restart.
  uint8_t state = SNDSTRM_IDLE;
  bool tap = false;
  bool created = false;
  SNDSAMPLEFORMAT current{};
  // The format waiting to take over during SNDSTRM_FORMATCHANGE, with its attributes in nextAttr.
  SNDSAMPLEFORMAT next{};
  // Owns its setup blocks, as nextAttr does. They are freed through StreamFreeSetupBlocks before
  // the attributes are replaced.
  SNDSAMPLEATTR currentAttr{};
  SNDSAMPLEATTR nextAttr{};
  SNDPLAYOPTS options{};
  float fxSend[kSndFxBuses] = {};
  SNDFILTERDEF filter{};
  bool hasFilter = false;
  StreamRequest* queue = nullptr;  // head
  // Records not in use. Their number is fixed at creation, so an empty list means the queue is
  // full.
  StreamRequest* freeList = nullptr;
  int32_t maxChannels = 0;
  void* heldChunk = nullptr;  // a chunk taken from the stream and still to be parsed
  int32_t parseId = 0;        // the request receiving chunks; 0 before its first one
  Snd::StreamSourceChannelState sources[kSndMaxChannels];
};

SNDSTREAMCHANNEL* g_streamChannels[kSndMaxStreamChannels] = {};
int g_streamChannelCount = 0;

// Rounds the cursor up to 8 bytes, returns that place and moves the cursor past count objects of
// T. With the cursor at 0x1003 and a 16-byte T it returns 0x1008 and leaves 0x1018. Up to 7 bytes
// are lost each time, which the overhead functions allow for with 8 per block.
template <typename T>
uint8_t* StreamCarve(uint8_t*& at, size_t count = 1) {
  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(at) + 7) & ~uintptr_t{7};
  auto* p = reinterpret_cast<uint8_t*>(aligned);
  at = p + sizeof(T) * count;
  return p;
}

int StreamLimit() { return std::min<int>(sndgs.opts.set.streamChannels, kSndMaxStreamChannels); }

// Turns a channel number into its channel, or null when the number is out of range or the slot is
// empty. The public calls go through it, so an old number gives an error code rather than a stale
// pointer.
SNDSTREAMCHANNEL* StreamChannel(int channel) {
  if (channel < 0 || channel >= kSndMaxStreamChannels) return nullptr;
  SNDSTREAMCHANNEL* c = g_streamChannels[channel];
  return c != nullptr && c->created ? c : nullptr;
}

// The low byte of the id picks the channel, then the whole id must match. The id of a request that
// has played out finds nothing, even if its record is in use again.
StreamRequest* StreamFindRequest(int request, SNDSTREAMCHANNEL** owner) {
  SNDSTREAMCHANNEL* c = StreamChannel(request & 0xFF);
  if (c == nullptr) return nullptr;
  for (StreamRequest* r = c->queue; r != nullptr; r = r->next) {
    if (r->id == request) {
      if (owner != nullptr) *owner = c;
      return r;
    }
  }
  return nullptr;
}

void StreamRemoveRequest(SNDSTREAMCHANNEL& c, StreamRequest* request) {
  StreamRequest** link = &c.queue;
  while (*link != nullptr && *link != request) link = &(*link)->next;
  // A request that is not in this queue is left alone, so a record cannot enter the free list
  // twice.
  if (*link == nullptr) return;
  *link = request->next;
  request->next = c.freeList;
  c.freeList = request;
}

int StreamQueued(const SNDSTREAMCHANNEL& c) {
  int n = 0;
  for (const StreamRequest* r = c.queue; r != nullptr; r = r->next) ++n;
  return n;
}

// The request chunks now belong to: the one that had the last chunks until its end
// chunk comes (null when it has already played out), else the first queued request
// whose chunks have not begun.
StreamRequest* StreamTarget(SNDSTREAMCHANNEL& c) {
  if (c.parseId != 0) {
    for (StreamRequest* r = c.queue; r != nullptr; r = r->next) {
      if (r->id == c.parseId) return r;
    }
    // The claimed request is gone but its end chunk has not come. Null makes the callers drop its
    // remaining chunks instead of crediting them to the next request.
    return nullptr;
  }
  for (StreamRequest* r = c.queue; r != nullptr; r = r->next) {
    if (!r->headerParsed && !r->endSeen) {
      // Claiming happens here, as a side effect of the lookup, and lasts until StreamParseEnd
      // clears parseId.
      c.parseId = r->id;
      return r;
    }
  }
  return nullptr;
}

// The request whose header was parsed last (the newest with a header).
StreamRequest* StreamLastParsed(SNDSTREAMCHANNEL& c) {
  StreamRequest* last = nullptr;
  for (StreamRequest* r = c.queue; r != nullptr; r = r->next) {
    if (r->headerParsed) last = r;
  }
  return last;
}

void StreamReleaseChunk(SNDSTREAMCHANNEL& c, void* chunk) {
  if (chunk != nullptr && c.stream != nullptr) STREAM_release(c.stream, chunk);
}

// Clears the pointers as it frees, so a second call on the same attributes does nothing.
void StreamFreeSetupBlocks(SNDSAMPLEATTR& attributes) {
  for (void*& block : attributes.setupBlock) {
    if (block != nullptr) SNDMEMI_free(block);
    block = nullptr;
  }
}

bool StreamSameFormat(const SNDSAMPLEFORMAT& a, const SNDSAMPLEFORMAT& b) {
  return a.sampleRate == b.sampleRate && a.channels == b.channels && a.codec == b.codec;
}

bool StreamSameAttributes(const SNDSAMPLEATTR& a, const SNDSAMPLEATTR& b) {
  return a.renderFlags == b.renderFlags && a.sampleHeader == b.sampleHeader &&
         std::memcmp(a.azimuth, b.azimuth, sizeof(a.azimuth)) == 0;
}

// Header attributes that carry setup blocks never count as unchanged, so they go through a player
// restart even when format and flags match.
bool StreamPendingSetup(const SNDSAMPLEATTR& attributes) {
  for (void* block : attributes.setupBlock) {
    if (block != nullptr) return true;
  }
  return false;
}

// Sets the group's volume from the source channels' (all equal, or the first's).
void StreamApplyVolume(SNDSTREAMCHANNEL& c) {
  if (c.voice < 0) return;
  // Scales 0..1 to 0..127 with halves rounded up: 0.5 gives 63.5 and so 64.
  SNDvol(c.voice, static_cast<int>(std::lround(std::clamp(c.sources[0].volume, 0.0f, 1.0f) * 127.0f)));
}

// Starts a voice with the current format and puts back the settings held by the channel, since a
// format change stops the old voice. On failure voice is -1 and the caller decides what becomes of
// the request.
void StreamStartPlayer(SNDSTREAMCHANNEL& c) {
  c.voice = SNDPKTPLAY_start(c.player, &c.current, &c.currentAttr, &c.options);
  if (c.voice < 0) {
    c.voice = -1;
    return;
  }
  for (int bus = 0; bus < kSndFxBuses; ++bus) {
    SNDfxlevel(c.voice, bus, static_cast<int>(std::lround(c.fxSend[bus] * 127.0f)));
  }
  // The options already carry the volume given at creation, which was divided by 127 in the same
  // way, so the values differ only after SNDSTRM_setvol.
  if (c.sources[0].volume != static_cast<float>(c.options.volume) / 127.0f) StreamApplyVolume(c);
  if (c.hasFilter) SNDCTRL_filteradd(c.voice, &c.filter);
}

// The text is a printf format taking up to two %lld values; unused ones are ignored, and longer
// messages are cut at 159 characters. Requests queued without a file name are reported as
// "(memory)".
void StreamSay(const StreamRequest* r, const char* what, long long a = 0, long long b = 0) {
  char text[160];
  std::snprintf(text, sizeof(text), what, a, b);
  PRINT_string(PRINT_CHANNEL_ALERT, "stream %s: %s\n", r != nullptr && r->name[0] != '\0' ? r->name : "(memory)", text);
}

// A header chunk: the next request's format. True when consumed.
bool StreamParseHeader(SNDSTREAMCHANNEL& c, uint8_t* chunk, uint32_t size) {
  StreamRequest* r = StreamTarget(c);
  // No request is waiting for this header, or the current one already has its header: the chunk is
  // dropped.
  if (r == nullptr || r->headerParsed) {
    StreamReleaseChunk(c, chunk);
    return true;
  }
  const SndBytes bytes{chunk + sizeof(SNDSTREAMCHUNK), chunk + size};
  SNDSAMPLEFORMAT format{};
  SNDSAMPLEATTR attributes{};
  SNDSAMPLEDESC description{};
  int generic = 0;
  // Must come before the release below, because bytes points into the chunk.
  SNDI_patchtohdr(bytes.begin, bytes.begin, bytes, &format, &attributes, &description, &generic);
  StreamReleaseChunk(c, chunk);
  r->headerParsed = true;
  r->generic = generic != 0;
  r->total = description.samples;
  r->rate = format.sampleRate;
  r->dataRate = SNDSTRMI_calcdatarate(format.codec, format.sampleRate, format.channels);
  // Mixer voices need an unpack node that takes packets of the codec.
  const bool mixer = (attributes.renderFlags & SND_RENDER_MIXER) != 0;
  // A dataRate of 0 means SNDSTRMI_calcdatarate does not know the codec, which refuses the request
  // here and keeps the later divisions by dataRate away from zero.
  if (format.channels < 1 || format.channels > c.maxChannels || format.sampleRate == 0 || r->dataRate == 0 ||
      (mixer && !SNDMIX_canunpack(format.codec, SNDUNPACK_PACKET))) {
    StreamSay(r, "its header asks for %lld channels of codec %lld, which this channel cannot play", format.channels,
              format.codec);
    // The setup blocks still belong to the local attributes at this point, so they would leak
    // without this.
    StreamFreeSetupBlocks(attributes);
    StreamRemoveRequest(c, r);  // its chunks are dropped until its end
    return true;
  }
  // When nothing changes, the new request's packets follow the old ones in the same player, with
  // no restart between them.
  const bool same = c.state != SNDSTRM_IDLE && StreamSameFormat(format, c.current) &&
                    StreamSameAttributes(attributes, c.currentAttr) && !StreamPendingSetup(attributes);
  if (same) {
    StreamFreeSetupBlocks(attributes);
  } else if (c.state != SNDSTRM_IDLE) {
    // Drops the blocks of a format that was still waiting, before its attributes are overwritten.
    // Ownership of the new blocks then passes to nextAttr.
    StreamFreeSetupBlocks(c.nextAttr);
    c.next = format;
    c.nextAttr = attributes;
    // The running player keeps the old format. StreamParseData refuses data in this state, and
    // StreamServiceChannel makes the switch once the old frames have been played.
    c.state = SNDSTRM_FORMATCHANGE;
  } else {
    StreamFreeSetupBlocks(c.currentAttr);
    c.current = format;
    c.currentAttr = attributes;
  }
  if (c.state == SNDSTRM_IDLE) {
    c.state = SNDSTRM_PLAYING;
    StreamStartPlayer(c);
    if (c.voice < 0) {
      StreamSay(r, "no voice is free for it");
      // Back to idle so that the next header tries again for a voice. parseId stays set, so the
      // rest of this request's chunks are dropped.
      c.state = SNDSTRM_IDLE;
      StreamRemoveRequest(c, r);
    }
  }
  return true;
}

// A data chunk: one packet for the request. True when consumed.
bool StreamParseData(SNDSTREAMCHANNEL& c, uint8_t* chunk, uint32_t size) {
  StreamRequest* r = StreamTarget(c);
  // Also the path for chunks of a refused request, and for data that arrives after a restart found
  // no voice.
  if (r == nullptr || !r->headerParsed || c.voice < 0) {
    StreamReleaseChunk(c, chunk);
    return true;
  }
  // The new format's data waits until the old one has played out and the player restarted.
  if (c.state == SNDSTRM_FORMATCHANGE) return false;
  const int channels = c.current.channels;
  const uint8_t codec = c.current.codec;
  uint8_t* body = chunk + sizeof(SNDSTREAMCHUNK);
  const uint32_t bodyBytes = size - static_cast<uint32_t>(sizeof(SNDSTREAMCHUNK));
  // The body starts with the frame count, followed by one big-endian 32-bit offset per channel.
  // Offsets count from the end of that table, so in stereo the first sample byte can lie 8 bytes
  // past SNDSTREAMDATA.
  const uint32_t tableEnd = static_cast<uint32_t>(sizeof(SNDSTREAMDATA)) + 4u * static_cast<uint32_t>(channels);
  if (bodyBytes < tableEnd) {
    StreamSay(r, "a data chunk of %lld bytes is cut short", bodyBytes);
    StreamReleaseChunk(c, chunk);
    return true;
  }
  // Frames a packet can carry (its frame word keeps them above a flag bit).
  uint32_t frames = std::min<uint32_t>(reinterpret_cast<const SNDSTREAMDATA*>(body)->frames, 1u << 24);
  const uint64_t perFrame = SndStreamBytesPerFrame(codec);
  const void* data[kSndMaxChannels] = {};
  for (int ch = 0; ch < channels; ++ch) {
    const uint64_t start = uint64_t{tableEnd} + kestrel::LoadBE32(body + 4 + 4 * ch);
    // Both sums are 64-bit, so a very large offset cannot wrap round and pass. The second test
    // matters when perFrame is 0, where the first would accept a start exactly at the end of the
    // body.
    if (start + uint64_t{frames} * perFrame > bodyBytes || (start >= bodyBytes && frames > 0)) {
      StreamSay(r, "a data chunk's %lld frames at channel %lld pass its bytes", frames, ch);
      StreamReleaseChunk(c, chunk);
      return true;
    }
    data[ch] = body + start;
  }
  // Frames past the header's count are not played.
  const uint64_t room = r->total > r->played + r->submitted ? r->total - r->played - r->submitted : 0;
  frames = static_cast<uint32_t>(std::min<uint64_t>(frames, room));
  if (frames == 0) {
    StreamReleaseChunk(c, chunk);
    return true;
  }
  // The carrier words the release callback reads: the request id over the chunk's id,
  // and the chunk's address just before channel 0's data.
  uint8_t* carrier = static_cast<uint8_t*>(const_cast<void*>(data[0])) - 4;
  const uint32_t carried = kestrel::LoadBE32(carrier);
  // Replaces the chunk id. The low byte of the request id later tells SNDSTRMI_releasecallback
  // which channel the chunk belongs to.
  kestrel::StoreBE32(chunk, static_cast<uint32_t>(r->id));
  // The address is stored in 32 bits, which is why StreamCreate insists on console-addressable
  // memory.
  kestrel::StoreBE32(carrier, kestrel::ToConsole(chunk));
  SNDPACKET packet{};
  // Bit 0 is clear only on a request's first packet: 256 frames give 512 for the first packet and
  // 513 for later ones.
  packet.frameWord = frames << 1 | (r->firstSubmitted ? 1u : 0u);
  for (int ch = 0; ch < channels; ++ch) packet.data[ch] = data[ch];
  r->submitted += frames;
  // The player did not take the packet. The count and both overwritten words are put back so that
  // the held chunk parses as a data chunk again on a later pass.
  if (SNDPKTPLAY_submit(c.player, &packet) < 0) {
    r->submitted -= frames;
    kestrel::StoreLE32(chunk, kSndStreamDataId);
    kestrel::StoreBE32(carrier, carried);
    return false;
  }
  r->firstSubmitted = true;
  return true;
}

// The end of a request's chunks: a request cut short ends with what it had.
void StreamParseEnd(SNDSTREAMCHANNEL& c, uint8_t* chunk) {
  StreamReleaseChunk(c, chunk);
  // If no header has come, this claims the first request still waiting, so a source that delivered
  // nothing but its end is matched with its own request.
  StreamRequest* r = StreamTarget(c);
  // Cleared even when the request is already gone; otherwise the chunks of the next request would
  // be dropped as well.
  c.parseId = 0;
  if (r == nullptr) return;
  r->endSeen = true;
  const int32_t error = c.stream != nullptr ? STREAM_geterror(c.stream) : STREAM_ERROR_NONE;
  if (!r->headerParsed) {
    StreamSay(r, error != STREAM_ERROR_NONE ? "no header could be read (error %lld)" : "it holds no header", error);
    StreamRemoveRequest(c, r);
    return;
  }
  const uint64_t had = uint64_t{r->played} + r->submitted;
  // With 48000 frames stated and 30000 delivered, total becomes 30000 and the request retires
  // after those. Left at 48000, it would stay at the head of the queue after its last frame.
  if (had < r->total) {
    StreamSay(r, "its data ends after %lld of the %lld frames its header states", static_cast<long long>(had),
              r->total);
    r->total = static_cast<uint32_t>(had);
  }
  // Everything delivered has already been consumed, so no later frames callback would retire this
  // request.
  if (r->played >= r->total && r->submitted == 0) StreamRemoveRequest(c, r);
}

// Returns false only when a data chunk cannot be taken yet. The caller must then keep the chunk
// and offer it again before newer ones; on true the chunk has been released or belongs to the
// player.
bool StreamParseChunk(SNDSTREAMCHANNEL& c, void* chunk) {
  auto* bytes = static_cast<uint8_t*>(chunk);
  const auto& header = *reinterpret_cast<const SNDSTREAMCHUNK*>(bytes);
  const uint32_t id = header.id;
  // Only the low 24 bits hold the size, which includes the chunk header itself.
  const uint32_t size = header.size & 0x00FFFFFFu;
  if (size < sizeof(SNDSTREAMCHUNK)) {
    StreamReleaseChunk(c, chunk);
    return true;
  }
  if (id == kSndStreamHeaderId) return StreamParseHeader(c, bytes, size);
  if (id == kSndStreamDataId) return StreamParseData(c, bytes, size);
  if (id == kSndStreamEndId) {
    StreamParseEnd(c, bytes);
    return true;
  }
  StreamReleaseChunk(c, chunk);
  return true;
}

bool StreamIsHeld(SNDSTREAMCHANNEL& c) {
  StreamRequest* r = StreamLastParsed(c);
  // Without a parsed header there is nothing to hold, and the chunks must flow for a header to be
  // reached at all.
  if (r == nullptr || r->dataRate == 0 || r->hold == 0) return false;
  if (r->hold < 0) return true;
  // Buffered bytes as milliseconds. For 48 kHz stereo in codec 7 the rate is 192000 bytes a
  // second, so 96000 bytes are 500 ms and a hold of 1000 still waits.
  const int64_t buffered =
      std::min<int64_t>(c.stream != nullptr ? STREAM_buffersize(c.stream) : 0, kStreamBufferedCap) * 1000 / r->dataRate;
  const int32_t streamState = c.stream != nullptr ? STREAM_state(c.stream) : STREAM_IDLE;
  // Too little data keeps the hold, except when the stream is in STREAM_WAITING, or is idle with
  // no free request record left.
  if (buffered < r->hold && streamState != STREAM_WAITING && (c.freeList != nullptr || streamState != STREAM_IDLE)) {
    return true;
  }
  // A hold is spent once met, so a buffer that drains during playback does not pause the request
  // again.
  r->hold = 0;
  return false;
}

void StreamServiceChannel(SNDSTREAMCHANNEL& c) {
  // The old format must have been played out entirely, since stopping the player earlier would cut
  // off its last frames.
  if (c.state == SNDSTRM_FORMATCHANGE && SNDPKTPLAY_framesoutstanding(c.player) == 0) {
    StreamFreeSetupBlocks(c.currentAttr);
    c.current = c.next;
    c.currentAttr = c.nextAttr;
    // The setup blocks now belong to currentAttr. Resetting without freeing prevents a second free
    // of the same blocks.
    c.nextAttr = SNDSAMPLEATTR{};
    SNDPKTPLAY_stop(c.player);
    c.state = SNDSTRM_PLAYING;
    StreamStartPlayer(c);
  }
  int budget = kStreamChunkBudget;
  if (c.state != SNDSTRM_IDLE) budget = SNDPKTPLAY_submitspace(c.player);
  // The hold is looked at before every chunk, so a header parsed in this pass holds
  // its data back at once.
  while (budget-- > 0 && !StreamIsHeld(c)) {
    // The held chunk goes first to keep the stream's order.
    void* chunk = c.heldChunk != nullptr ? c.heldChunk : (c.stream != nullptr ? STREAM_get(c.stream) : nullptr);
    c.heldChunk = nullptr;
    if (chunk == nullptr) break;
    if (!StreamParseChunk(c, chunk)) {
      c.heldChunk = chunk;
      break;
    }
    // With no request left, further chunks would find no target and be dropped. They stay in the
    // stream until something is queued.
    if (c.queue == nullptr) break;
  }
}

// The packet player hands back a packet every channel has played: its chunk goes back
// to the chunk stream.
void SNDSTRMI_releasecallback(const void* address) {
  if (address == nullptr) return;
  const auto* data = static_cast<const uint8_t*>(address);
  // Undoes the carrier words: the 4 bytes before channel 0's data give the chunk's address, and
  // the chunk's first word gives the request id.
  auto* chunk = kestrel::ToHost<uint8_t>(kestrel::LoadBE32(data - 4));
  if (chunk == nullptr) return;
  SNDSTREAMCHANNEL* c = StreamChannel(static_cast<int>(kestrel::LoadBE32(chunk) & 0xFF));
  if (c != nullptr) StreamReleaseChunk(*c, chunk);
}

// Frames the player's voices consumed: they are taken from the queue's head on.
void SNDSTRMI_framescallback(int player, int frames) {
  SNDSTREAMCHANNEL* c = nullptr;
  for (SNDSTREAMCHANNEL* candidate : g_streamChannels) {
    if (candidate != nullptr && candidate->created && candidate->player == player) c = candidate;
  }
  if (c == nullptr || frames <= 0) return;
  uint32_t left = static_cast<uint32_t>(frames);
  // One call can span requests: for 500 frames with 300 left in the head request, the head takes
  // 300 and is retired, and the next takes 200.
  for (int round = 0; c->queue != nullptr && left > 0; ++round) {
    if (round >= kStreamFrameRounds) {
      StreamRemoveRequest(*c, c->queue);
      return;
    }
    StreamRequest* r = c->queue;
    const uint32_t take = std::min(left, r->submitted);
    r->played += take;
    r->submitted -= take;
    left -= take;
    // The headerParsed test matters because a request still waiting for its header has a total of
    // 0 and would be retired at once.
    if (r->headerParsed && r->played >= r->total) StreamRemoveRequest(*c, r);
  }
}

// Empties the channel but leaves it usable: options, volumes, effect sends and filter stay for the
// next request. The sequence stays too, so ids from before the purge do not match requests queued
// right after it.
void StreamPurge(SNDSTREAMCHANNEL& c) {
  if (c.state != SNDSTRM_IDLE && c.player >= 0) SNDPKTPLAY_stop(c.player);
  c.voice = -1;
  if (c.heldChunk != nullptr) StreamReleaseChunk(c, c.heldChunk);
  c.heldChunk = nullptr;
  // A tapped stream belongs to the caller and may serve others, so it keeps running.
  if (!c.tap && c.stream != nullptr) STREAM_kill(c.stream);
  StreamFreeSetupBlocks(c.currentAttr);
  StreamFreeSetupBlocks(c.nextAttr);
  while (c.queue != nullptr) StreamRemoveRequest(c, c.queue);
  c.parseId = 0;
  c.state = SNDSTRM_IDLE;
  c.current = c.next = SNDSAMPLEFORMAT{};
  c.currentAttr = c.nextAttr = SNDSAMPLEATTR{};
}

// The engine stops (also from the exit chain) with channels left: each is purged and
// let go. Their chunk streams are only killed, not waited on: a read still in flight
// lands in the caller's memory, which the caller keeps until it frees it.
void StreamDestructionHook() {
  for (int i = 0; i < kSndMaxStreamChannels; ++i) {
    SNDSTREAMCHANNEL* c = g_streamChannels[i];
    if (c == nullptr) continue;
    // Purged while created is still set, so a release callback made during the purge can still
    // find its channel.
    StreamPurge(*c);
    SNDPKTPLAY_destroy(c->player);
    c->created = false;
    g_streamChannels[i] = nullptr;
  }
  if (g_streamChannelCount > 0) iSNDserverremoveclient(SNDSTRM_service);
  g_streamChannelCount = 0;
  sndgs.streamDestructionHook = nullptr;
}

// Returns the channel number or an error code. The blocks are carved in the order SNDSTRM_overhead
// adds them up, so a change to one must be made in the other.
int StreamCreate(STREAMHANDLE tap, const SNDPLAYOPTS* options, int requests, int maxChannels, void* memory,
                 uint32_t size) {
  if (options == nullptr || memory == nullptr || requests < 1 || requests > kSndStreamMostRequests ||
      maxChannels < 1 || maxChannels > kSndMaxChannels) {
    return SNDERR_NORESOURCE;
  }
  const int overhead = tap != nullptr ? SNDSTRM_overheadtap(requests, maxChannels) : SNDSTRM_overhead(requests, maxChannels);
  if (size < static_cast<uint32_t>(overhead) || !kestrel::IsConsoleAddressable(memory)) return SNDERR_NORESOURCE;
  SNDSYS_entercritical();
  int slot = -1;
  for (int i = 0; i < StreamLimit() && slot < 0; ++i) {
    if (g_streamChannels[i] == nullptr) slot = i;
  }
  if (slot < 0) {
    SNDSYS_leavecritical();
    return SNDERR_NORESOURCE;
  }
  uint8_t* at = static_cast<uint8_t*>(memory);
  auto* c = new (StreamCarve<SNDSTREAMCHANNEL>(at)) SNDSTREAMCHANNEL{};
  auto* records = reinterpret_cast<StreamRequest*>(StreamCarve<StreamRequest>(at, static_cast<size_t>(requests)));
  // Built from the last record down, so the free list hands out records[0] first.
  for (int i = requests - 1; i >= 0; --i) {
    auto* r = new (&records[i]) StreamRequest{};
    r->next = c->freeList;
    c->freeList = r;
  }
  uint8_t* ring = StreamCarve<uint64_t>(at);
  const int ringBytes = SNDPKTPLAY_overhead(kSndStreamRingEntries);
  at = ring + ringBytes;
  c->player = SNDPKTPLAY_create(SNDSTRMI_releasecallback, SNDSTRMI_framescallback, nullptr, ring,
                                static_cast<uint32_t>(ringBytes));
  if (c->player < 0) {
    const int error = c->player;
    SNDSYS_leavecritical();
    return error;
  }
  c->tap = tap != nullptr;
  c->maxChannels = maxChannels;
  if (tap != nullptr) {
    c->stream = tap;
  } else {
    uint8_t* streamMemory = StreamCarve<uint64_t>(at);
    // The chunk stream gets what remains of the caller's memory, so any size beyond the stated
    // overhead becomes stream buffer.
    const int32_t streamBytes = static_cast<int32_t>(static_cast<uint8_t*>(memory) + size - streamMemory);
    c->stream = STREAM_create(requests + 2, 1, 1, streamMemory, streamBytes);
    if (c->stream == nullptr) {
      SNDPKTPLAY_destroy(c->player);
      SNDSYS_leavecritical();
      return SNDERR_NORESOURCE;
    }
  }
  c->options = *options;
  // One effect level from the options starts all the buses; SNDSTRM_fxlevel sets them apart later.
  for (int bus = 0; bus < kSndFxBuses; ++bus) c->fxSend[bus] = static_cast<float>(options->fxLevel) / 127.0f;
  for (int s = 0; s < kSndMaxChannels; ++s) {
    c->sources[s] = Snd::StreamSourceChannelState{};
    c->sources[s].index = static_cast<uint8_t>(s);
    c->sources[s].volume = static_cast<float>(options->volume) / 127.0f;
  }
  c->created = true;
  g_streamChannels[slot] = c;
  // The service and the hook are registered with the first channel and removed with the last, so
  // the count must change with the slots.
  if (g_streamChannelCount++ == 0) {
    iSNDserveraddclient(SNDSTRM_service);
    sndgs.streamDestructionHook = StreamDestructionHook;
  }
  if (!c->tap) STREAM_setgreedylevel(c->stream, STREAM_buffersize(c->stream) / 3);
  StreamPurge(*c);
  SNDSYS_leavecritical();
  return slot;
}

int StreamQueue(int channel, int hold, uint32_t chunkRequest, const char* name, bool mustQueue, const char* file,
                const void* base, int32_t offset) {
  SNDSYS_entercritical();
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  int result = SNDERR_HANDLE;
  // Checked before anything is queued on the stream. Otherwise a full queue would leave chunks in
  // the stream with no request to receive them.
  if (c != nullptr) result = c->freeList == nullptr ? SNDERR_QUEUEFULL : 0;
  if (result == 0 && mustQueue) {
    chunkRequest = file != nullptr ? STREAM_queuefile(c->stream, file, offset, kSndStreamEndId)
                                   : STREAM_queuemem(c->stream, static_cast<const uint8_t*>(base) + offset, 0,
                                                     kSndStreamEndId);
  }
  // A chunk request id of 0 means that the stream took nothing, or that the caller passed no id.
  // The free list is still untouched here.
  if (result == 0 && chunkRequest == 0) result = -1;
  if (result == 0) {
    StreamRequest* r = c->freeList;
    c->freeList = r->next;
    *r = StreamRequest{};
    StreamRequest** tail = &c->queue;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = r;
    r->chunkRequest = chunkRequest;
    // On channel 2 the first ids are 0x102 and 0x202. Past 0x7FFFFEFF the sequence restarts at 0
    // instead of overflowing the signed value.
    c->sequence = c->sequence > 0x7FFFFFFF - 0x100 ? 0 : c->sequence + 0x100;
    r->id = c->sequence | channel;
    r->hold = hold;
    if (name != nullptr) std::snprintf(r->name, sizeof(r->name), "%s", name);
    result = r->id;
  }
  SNDSYS_leavecritical();
  return result;
}

// Rounds to the nearest millisecond: at 48000 Hz, 24 frames give (24000 + 24000) / 48000 = 1 and
// 23 frames give 0. A rate of 0, as before a header is parsed, gives 0.
int RoundMs(uint64_t frames, uint32_t rate) {
  if (rate == 0) return 0;
  return static_cast<int>((frames * 1000 + rate / 2) / rate);
}

}  // namespace

// Bytes per second, with k as 256ths of a byte per sample: codec 7 has 512, or 2 bytes, so 48000
// Hz stereo gives 192000. Codecs 16 and 23 get 8 per channel whatever the sample rate. An unknown
// codec gives 0, which the header parser refuses.
uint32_t SNDSTRMI_calcdatarate(int codec, int rate, int channels) {
  int64_t k = 0;
  switch (codec) {
    case 4: k = 51; break;
    case 7: k = 512; break;
    case 10: k = 136; break;
    case 22: k = 102; break;
    case 16:
    case 23: return static_cast<uint32_t>(std::max(channels, 0) * 8);
    default: return 0;
  }
  return static_cast<uint32_t>(int64_t{std::max(rate, 0)} * std::max(channels, 0) * k / 256);
}

int SNDSTRM_overheadtap(int requests, int maxChannels) {
  (void)maxChannels;
  return static_cast<int>(sizeof(SNDSTREAMCHANNEL) + 8 + (sizeof(StreamRequest) + 8) * static_cast<size_t>(std::max(requests, 0)) +
                          8 + static_cast<size_t>(SNDPKTPLAY_overhead(kSndStreamRingEntries)));
}

// The stream arguments must match those of STREAM_create in StreamCreate, or the memory check
// there would no longer cover what is used.
int SNDSTRM_overhead(int requests, int maxChannels) {
  return SNDSTRM_overheadtap(requests, maxChannels) + 8 + STREAM_overhead(requests + 2, 1, 1);
}

int SNDSTRM_create(const SNDPLAYOPTS* options, int requests, int maxChannels, void* memory, uint32_t size) {
  return StreamCreate(nullptr, options, requests, maxChannels, memory, size);
}

int SNDSTRM_createtap(STREAMHANDLE tap, const SNDPLAYOPTS* options, int requests, int maxChannels, void* memory,
                      uint32_t size) {
  if (tap == nullptr) return SNDERR_NORESOURCE;
  return StreamCreate(tap, options, requests, maxChannels, memory, size);
}

int SNDSTRM_destroy(int channel) {
  SNDSYS_entercritical();
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr) {
    SNDSYS_leavecritical();
    return SNDERR_HANDLE;
  }
  // The purge stops the player before SNDPKTPLAY_destroy below, and before the slot is emptied.
  StreamPurge(*c);
  if (--g_streamChannelCount == 0) {
    iSNDserverremoveclient(SNDSTRM_service);
    sndgs.streamDestructionHook = nullptr;
  }
  SNDPKTPLAY_destroy(c->player);
  g_streamChannels[channel] = nullptr;
  c->created = false;
  // Read before the lock is released. Null for a tap, whose stream is left for the caller to
  // destroy.
  STREAMHANDLE own = !c->tap ? c->stream : nullptr;
  SNDSYS_leavecritical();
  // Out of the engine's lock: the wait for a read in flight must not hold up the
  // engine's thread.
  if (own != nullptr) STREAM_destroy(own);
  return 0;
}

int SNDSTRM_queuefile(int channel, int hold, const char* file, int32_t offset) {
  if (file == nullptr) return -1;
  return StreamQueue(channel, hold, 0, file, true, file, nullptr, offset);
}

int SNDSTRM_queuemem(int channel, int hold, const void* base, int32_t offset) {
  if (base == nullptr) return -1;
  return StreamQueue(channel, hold, 0, nullptr, true, nullptr, base, offset);
}

// For chunks the caller has already requested from the stream, as with a tap. Requests must be
// queued here in the order of their chunks, because StreamTarget matches the two by order alone.
int SNDSTRM_queuerequestid(int channel, int hold, uint32_t chunkRequest) {
  return StreamQueue(channel, hold, chunkRequest, nullptr, false, nullptr, nullptr, 0);
}

int SNDSTRM_purge(int channel) {
  SNDSYS_entercritical();
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c != nullptr) StreamPurge(*c);
  SNDSYS_leavecritical();
  return c != nullptr ? 0 : SNDERR_HANDLE;
}

// Setting 0 lets a request with a negative hold start on the next service pass.
int SNDSTRM_modifyhold(int request, int hold) {
  SNDSYS_entercritical();
  StreamRequest* r = StreamFindRequest(request, nullptr);
  if (r != nullptr) r->hold = hold;
  SNDSYS_leavecritical();
  return r != nullptr ? 0 : SNDERR_HANDLE;
}

void SNDSTRM_service() {
  SNDSYS_entercritical();
  for (SNDSTREAMCHANNEL* c : g_streamChannels) {
    // Channels without requests are skipped, which leaves their chunks in the stream.
    if (c != nullptr && c->created && c->queue != nullptr) StreamServiceChannel(*c);
  }
  SNDSYS_leavecritical();
}

int SNDSTRM_status(int channel, SNDSTREAMSTATUS* status) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr || status == nullptr) return SNDERR_HANDLE;
  *status = SNDSTREAMSTATUS{};
  status->queuedRequests = StreamQueued(*c);
  if (c->queue == nullptr) return 0;
  status->headRequest = c->queue->id;
  if (c->current.sampleRate != 0) {
    status->bufferedMs = RoundMs(static_cast<uint64_t>(std::max(SNDPKTPLAY_framesoutstanding(c->player), 0)),
                                 c->current.sampleRate);
    // When the player holds nothing, the time is estimated from the bytes still in the stream at
    // the head request's data rate.
    if (status->bufferedMs == 0 && c->queue->dataRate != 0 && c->stream != nullptr) {
      const int64_t bytes = std::min<int64_t>(STREAM_buffersize(c->stream), kStreamBufferedCap);
      status->bufferedMs = static_cast<int32_t>(bytes * 1000 / c->queue->dataRate);
    }
  }
  return 0;
}

int SNDSTRM_requeststatus(int request, SNDSTREAMREQUESTSTATUS* status) {
  if (status == nullptr) return SNDERR_HANDLE;
  *status = SNDSTREAMREQUESTSTATUS{};
  SNDSTREAMCHANNEL* c = nullptr;
  if (StreamChannel(request & 0xFF) == nullptr) return SNDERR_HANDLE;
  StreamRequest* r = StreamFindRequest(request, &c);
  // The channel exists but the request does not, for instance because it has played out: the call
  // succeeds and reports SNDSTRM_REQ_UNKNOWN.
  if (r == nullptr) {
    status->state = SNDSTRM_REQ_UNKNOWN;
    return 0;
  }
  // Waiting until the first packet is submitted, then playing at the head of the queue and queued
  // behind it.
  status->state = !r->firstSubmitted ? SNDSTRM_REQ_WAITING : r == c->queue ? SNDSTRM_REQ_PLAYING : SNDSTRM_REQ_QUEUED;
  const uint32_t rate = r->rate;
  status->playedMs = RoundMs(r->played, rate);
  status->totalMs = RoundMs(r->total, rate);
  status->remainingMs = RoundMs(r->total > r->played ? r->total - r->played : 0, rate);
  status->submittedMs = RoundMs(r->submitted, rate);
  return 0;
}

// A negative source channel sets all of them. The voice follows source 0 alone, so a volume set
// only on another source is stored without being heard.
int SNDSTRM_setvol(int channel, int sourceChannel, float volume) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr || sourceChannel >= kSndMaxChannels) return SNDERR_HANDLE;
  volume = std::clamp(volume, 0.0f, 1.0f);
  for (int s = 0; s < kSndMaxChannels; ++s) {
    if (sourceChannel < 0 || s == sourceChannel) c->sources[s].volume = volume;
  }
  if (c->state != SNDSTRM_IDLE) StreamApplyVolume(*c);
  return 0;
}

int SNDSTRM_setazimuth(int channel, int sourceChannel, int azimuth) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr || sourceChannel >= kSndMaxChannels) return SNDERR_HANDLE;
  for (int s = 0; s < kSndMaxChannels; ++s) {
    if (sourceChannel < 0 || s == sourceChannel) c->sources[s].azimuth = azimuth;
  }
  if (c->voice >= 0 && c->current.channels == 1) {
    // Degrees become a 16-bit angle: 90 gives 0x4000, and -90 gives -16384, which the mask turns
    // into 0xC000.
    SND3dpos(c->voice, static_cast<int>(static_cast<int64_t>(azimuth) * 65536 / 360 & 0xFFFF), 0);
  }
  return 0;
}

int SNDSTRM_pitchmult(int channel, int multiplier) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr) return SNDERR_HANDLE;
  // Kept in the options as well as sent to the voice, so a voice started later begins with it. The
  // time multiplier and dry level work the same way.
  c->options.pitchMult = static_cast<uint16_t>(std::clamp(multiplier, 0, 0x4000));
  if (c->voice >= 0) SNDpitchmult(c->voice, c->options.pitchMult);
  return 0;
}

int SNDSTRM_timemult(int channel, int multiplier) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr) return SNDERR_HANDLE;
  c->options.timeMult = static_cast<uint16_t>(std::clamp(multiplier, 2048, 8192));
  if (c->voice >= 0) SNDCTRL_timemult(c->voice, c->options.timeMult);
  return 0;
}

int SNDSTRM_drylevel(int channel, int level) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr) return SNDERR_HANDLE;
  c->options.dryLevel = static_cast<uint8_t>(std::clamp(level, 0, 127));
  if (c->voice >= 0) SNDCTRL_drylevel(c->voice, c->options.dryLevel);
  return 0;
}

int SNDSTRM_fxlevel(int channel, int bus, int level) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr || bus < 0 || bus >= kSndFxBuses) return SNDERR_HANDLE;
  level = std::clamp(level, 0, 127);
  // Stored per bus because StreamStartPlayer sends these levels again to each new voice.
  c->fxSend[bus] = static_cast<float>(level) / 127.0f;
  if (c->voice >= 0) SNDfxlevel(c->voice, bus, level);
  return 0;
}

int SNDSTRM_filteradd(int channel, const SNDFILTERDEF* definition) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr || definition == nullptr) return SNDERR_HANDLE;
  // A channel keeps one filter. A further one is ignored, with 0 returned, until
  // SNDSTRM_filterremove is called with the stored filter's key.
  if (c->hasFilter) return 0;
  c->filter = *definition;
  c->hasFilter = true;
  if (c->voice >= 0) SNDCTRL_filteradd(c->voice, &c->filter);
  return 0;
}

int SNDSTRM_filterremove(int channel, int key) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr) return SNDERR_HANDLE;
  if (c->voice >= 0) SNDCTRL_filterremove(c->voice, key);
  // Another key leaves the stored filter in place, and it is added again at the next player start.
  if (c->hasFilter && c->filter.key == key) c->hasFilter = false;
  return 0;
}

int SNDSTRM_getprogvol(int channel) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr) return SNDERR_HANDLE;
  if (c->voice >= 0) {
    const int level = SNDCTRL_getprogvol(c->voice);
    if (level >= 0) return level;
  }
  // Used without a voice or when the voice reports a negative level: the volume the channel would
  // start with, on the 0..127 scale.
  return static_cast<int>(std::lround(c->sources[0].volume * 127.0f));
}

int SNDSTRM_setgreedylevel(int channel, int level) {
  SNDSTREAMCHANNEL* c = StreamChannel(channel);
  if (c == nullptr || c->stream == nullptr) return SNDERR_HANDLE;
  STREAM_setgreedylevel(c->stream, level);
  return 0;
}
