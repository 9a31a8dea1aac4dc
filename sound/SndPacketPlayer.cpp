/*
 * Feeds packets from a caller's ring to the mixer, one channel at a time. A submit writes one ring
 * entry for all channels, and each channel then reads the entries at its own pace. Once the
 * slowest channel has moved on, the entry's address is queued for the release callback, while
 * consumed frames are queued for the frames callback. Both wait in one shared queue until a flush
 * delivers them. A player must be created, then started, before it takes packets, because the
 * start sets the channel count and clears the counters.
 */
#include "sound/SndPacketPlayer.h"

#include <algorithm>
#include <iterator>

#include "platform/arena/ConsoleAddress.h"
#include "sound/SndDriver.h"
#include "sound/SndMemory.h"
#include "sound/SndSpeakers.h"
#include "sound/SndTags.h"
#include "sound/SndVoicePrivate.h"

namespace {

constexpr int kHeaderBytes = 160;
constexpr int kEntryBytes = 32;
constexpr int kHeldPriority = 101;  // never stolen
constexpr int kCallbackQueue = 1024;

// One ring entry, as the ring's bytes hold it: the data addresses are console
// addresses.
struct RingEntry {
  uint32_t submit;
  uint32_t frameWord;
  uint32_t data[kSndMaxChannels];
};
// 4 + 4 + 6 x 4 = 32 bytes: the ring is laid over the caller's memory and its length is worked out
// from this size, so the struct must not grow or gain padding.
static_assert(sizeof(RingEntry) == kEntryBytes);

struct Player {
  bool used = false;
  int voiceHandle = -1;
  // The count of the slowest channel: with channels at 3 and 2 packets taken this is 2.
  uint32_t taken = 0;    // packets taken by every channel
  uint32_t decoded = 0;  // packets fully decoded by every channel
  uint32_t channelTaken[kSndMaxChannels] = {};
  uint16_t readPosition[kSndMaxChannels] = {};
  uint16_t queued[kSndMaxChannels] = {};
  uint16_t ringSize = 0;
  // Index of the oldest entry not yet given back. It trails the read positions, which trail the
  // write position; all of them wrap at ringSize.
  uint16_t releasePosition = 0;
  uint16_t writePosition = 0;
  uint32_t released = 0;
  uint32_t submitCounter = 0;
  int32_t framesQueued = 0;
  int32_t framesInPlay = 0;
  RingEntry* ring = nullptr;
  SndPacketReleaseFn release = nullptr;
  SndPacketFramesFn frames = nullptr;
  void* userData = nullptr;
  // The one member whose frame reports count, so that a packet played on six voices is not
  // subtracted six times.
  int highMember = 0;
  uint16_t rate = 0;
  uint8_t channels = 0;
  uint8_t codec = 0;
  void* decoderState[kSndMaxChannels] = {};
};

struct CallbackEntry {
  uint16_t kind;  // 0 frames consumed, 1 packet released
  uint16_t player;
  uint32_t value;  // frames, or the packet's console address
};
enum : uint16_t { kFramesEntry = 0, kReleaseEntry = 1 };

// The packet players' state: shared by the main thread and the engine thread under
// the engine lock.
struct PacketPlayerState {
  Player players[kSndPacketPlayers];
  // Entries waiting for the next flush, from all players together and in the order they happened.
  int callbackCount = 0;
  CallbackEntry callbacks[kCallbackQueue];
};
PacketPlayerState sndpps;

// Null for a number out of range or a slot not in use, so callers need only this one check.
Player* Get(int player) {
  if (player < 0 || player >= kSndPacketPlayers || !sndpps.players[player].used) return nullptr;
  return &sndpps.players[player];
}

// An entry that finds the queue full is dropped; room returns when the flush sets the count back
// to 0.
void Queue(uint16_t kind, int player, uint32_t value) {
  if (sndpps.callbackCount >= kCallbackQueue) return;
  sndpps.callbacks[sndpps.callbackCount++] = CallbackEntry{kind, static_cast<uint16_t>(player), value};
}

// Empties the ring by setting its positions and counts to zero; the entries themselves stay in
// memory and are overwritten by later submits.
void ClearCounters(Player& p) {
  p.taken = p.decoded = p.released = p.submitCounter = 0;
  std::fill(std::begin(p.channelTaken), std::end(p.channelTaken), 0u);
  std::fill(std::begin(p.readPosition), std::end(p.readPosition), 0);
  std::fill(std::begin(p.queued), std::end(p.queued), 0);
  p.releasePosition = p.writePosition = 0;
  p.framesQueued = p.framesInPlay = 0;
}

// With a count of 2, channels at 3 and 3 pass, while 3 and 2 do not: the slowest channel decides.
// It holds trivially for no channels, so callers check the channel first.
bool EveryChannelTakenMoreThan(const Player& p, uint32_t count) {
  for (int c = 0; c < p.channels; ++c) {
    if (p.channelTaken[c] <= count) return false;
  }
  return true;
}

// Sets up the player's voice group for playing packets.
void SetUpVoices(CHANPUB& lead, const SNDSAMPLEFORMAT& format, const SNDSAMPLEATTR& attributes,
                 const SNDPLAYOPTS& options, uint16_t accepted) {
  const int channels = format.channels;
  const float level = static_cast<float>(options.volume) / 127.0f;
  for (int c = 0; c < channels; ++c) {
    CHANPUB& voice = sndgs.voices[lead.members[c]];
    voice.loopEnd = -1;
    voice.sampleCount = 0;
    voice.sampleRate = format.sampleRate;
    voice.codec = format.codec;
    voice.channels = static_cast<uint8_t>(channels);
    voice.bankHandle = -1;
    voice.patchIndex = -1;
    // The range is stored in hundredths of a semitone: 2 semitones become 200.
    voice.bendRange = static_cast<int16_t>(attributes.bendSemitones * 100);
    voice.bend = static_cast<int8_t>(options.pitchBend & 0x7F);
    voice.bendCurve = nullptr;
    voice.pitchMult = options.pitchMult;
    voice.timeMult = options.timeMult;
    voice.pitchOffset = 0;
    voice.linearPitch = 0;
    voice.fxLevel = options.fxLevel;
    for (int b = 0; b < Snd::gMaxFxBuses; ++b) voice.fxSends[b] = static_cast<float>(options.fxLevel) / 127.0f;
    voice.patchKey = 0;
    voice.lead = 0;
    voice.level = level;
    // How far the sample's own azimuth lies from the usual one for this channel; the cast to 16
    // bits lets the difference wrap around the circle.
    voice.channelAzimuthOffset = static_cast<int16_t>(attributes.azimuth[c] - SNDI_defaultazimuth(channels, c));
    voice.renderFlags = accepted;
    voice.dryLevel = options.dryLevel;
    voice.volume = 127;
    // A flat envelope: one segment at the full level of 127 (16 fraction bits), with no slope and
    // the longest tick count an int32 holds, so it does not shape the packets.
    voice.envelope = kSndBuiltInEnvelope;
    voice.envelopeSegmentCount = 1;
    voice.envelopeSegmentIndex = 0;
    voice.envelopeLevel = 127 << 16;
    voice.envelopeSlope = 0;
    voice.envelopeTicks = 2147483647;
    voice.volumeCurve = nullptr;
    voice.volModTable = nullptr;
    voice.pitchModTable = nullptr;
    voice.volModLength = voice.pitchModLength = 0;
    voice.fadeStep = 0.0f;
    voice.gain = level * Snd::gMasterVol;
    // Only the last channel of a six-channel sound is the low-frequency one.
    voice.lowFrequency = channels == 6 && c == 5 ? 1 : 0;
    iSNDcalcpitch(&voice);
  }
  if (channels == 1) {
    lead.azimuth = static_cast<uint16_t>(options.azimuth + lead.channelAzimuthOffset);
  } else {
    // Reads the channel count stored in the lead by the loop above, and replaces the offsets set
    // there with 0.
    Snd::Util::SetDefaultAzimuths(&lead);
  }
}

}  // namespace

// Forgets the players and queued callbacks at once, without stopping voices, calling back or
// freeing decoder state.
void SNDPKTPLAYI_reset() { sndpps = PacketPlayerState{}; }

int SNDPKTPLAY_overhead(int maxChannels) {
  return kHeaderBytes + kEntryBytes * maxChannels + SNDPLATFORM_packetoverhead();
}

int SNDPKTPLAY_create(SndPacketReleaseFn release, SndPacketFramesFn frames, void* userData, void* memory,
                      uint32_t size) {
  SNDSYS_entercritical();
  // The configured stream channel count can lower the number of usable slots but not raise it
  // above the table's size.
  const int limit = std::min<int>(sndgs.opts.set.streamChannels, kSndPacketPlayers);
  int slot = -1;
  for (int i = 0; i < limit && slot < 0; ++i) {
    if (!sndpps.players[i].used) slot = i;
  }
  const int overhead = SNDPLATFORM_packetoverhead();
  // Signed 64-bit arithmetic lets a size smaller than the overhead come out negative and fail the
  // check below, instead of wrapping to a huge ring.
  const int64_t ringSize = (static_cast<int64_t>(size) - overhead - kHeaderBytes) / kEntryBytes;
  int result = slot;
  if (slot < 0) {
    result = SNDERR_NORESOURCE;
  } else if (SNDPLATFORM_packetplaycreate() != 0 || memory == nullptr || ringSize < 2 ||
             !kestrel::IsConsoleAddressable(memory)) {
    result = SNDERR_MEMORY;
  } else {
    Player& p = sndpps.players[slot];
    // Clears what an earlier user of the slot left. The channel count is 0 again, so submits are
    // refused until a start.
    p = Player{};
    p.used = true;
    p.ring = reinterpret_cast<RingEntry*>(static_cast<uint8_t*>(memory) + overhead);
    // Ring positions are 16 bits wide, so the size is capped to match.
    p.ringSize = static_cast<uint16_t>(std::min<int64_t>(ringSize, 0xFFFF));
    p.release = release;
    p.frames = frames;
    p.userData = userData;
    p.voiceHandle = -1;
  }
  SNDSYS_leavecritical();
  return result;
}

// Tries the render modes the sample allows one after another until both the voices and the
// platform accept. A mode without free voices is skipped, and a platform refusal undoes the
// allocation before the next try.
int SNDPKTPLAY_start(int player, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attributes,
                     SNDPLAYOPTS* options) {
  Player* p = Get(player);
  if (p == nullptr || format->channels < 1 || format->channels > kSndMaxChannels) return SNDERR_HANDLE;
  SNDI_checkplayopts(options);
  p->rate = format->sampleRate;
  p->channels = format->channels;
  p->codec = format->codec;
  ClearCounters(*p);
  // The player takes over the setup blocks: SNDPKTPLAY_stop frees them, even when no mode below
  // succeeds.
  for (int c = 0; c < kSndMaxChannels; ++c) p->decoderState[c] = c < p->channels ? attributes->setupBlock[c] : nullptr;
  int cursor = 0;
  uint16_t accepted = 0;
  while (SNDI_validrendermode(attributes->renderFlags, &cursor, &accepted)) {
    int first = 0;
    int end = 0;
    SNDPLATFORM_getvoicerange(accepted, &first, &end);
    int handle = 0;
    const int v = SNDVOICEI_alloc(p->channels, kHeldPriority, &handle, first, end);
    if (v < 0) continue;
    CHANPUB& lead = sndgs.voices[v];
    SetUpVoices(lead, *format, *attributes, *options, accepted);
    // Handle and counted member are in place before the platform starts the group, so voice
    // lookups and frame reports can already match this player.
    p->voiceHandle = handle;
    p->highMember = SNDPKTPLAYI_gethighchannel(v, p->channels);
    if (SNDPLATFORM_packetplay(player, v, options->timeMult, options->lowPass, options->highPass, format,
                               attributes) == 0) {
      return handle;
    }
    p->voiceHandle = -1;
    for (int c = p->channels - 1; c >= 0; --c) SNDVOICEI_free(lead.members[c]);
  }
  return SNDERR_NORESOURCE;
}

int SNDPKTPLAY_submit(int player, const SNDPACKET* packet) {
  Player* p = Get(player);
  if (p == nullptr || p->channels == 0) return SNDERR_HANDLE;
  // The slowest channel sets the limit, one short of the ring: 4 entries hold 3 waiting packets.
  // The spare one protects an entry that every channel has taken but whose address SNDPKTPLAYI_get
  // has not yet queued for release.
  for (int c = 0; c < p->channels; ++c) {
    if (p->queued[c] >= p->ringSize - 1) return SNDERR_QUEUEFULL;
  }
  RingEntry& entry = p->ring[p->writePosition];
  entry.submit = p->submitCounter;
  entry.frameWord = packet->frameWord;
  for (int c = 0; c < kSndMaxChannels; ++c) {
    entry.data[c] = c < p->channels ? kestrel::ToConsole(packet->data[c]) : 0;
  }
  for (int c = 0; c < p->channels; ++c) ++p->queued[c];
  // The low bit is the continuation flag: a word of 2049 means 1024 frames continuing a sound.
  p->framesQueued += static_cast<int32_t>(packet->frameWord >> 1);
  p->writePosition = static_cast<uint16_t>((p->writePosition + 1) % p->ringSize);
  // Masking the top bit keeps the number from turning negative, where it would look like an error
  // code.
  return static_cast<int>(p->submitCounter++ & 0x7FFFFFFF);
}

int SNDPKTPLAY_submitspace(int player) {
  const Player* p = Get(player);
  if (p == nullptr) return 0;
  int most = 0;
  // The fullest queue counts: a ring of 4 with queues of 1 and 2 has room for 4 - 1 - 2 = 1 more.
  for (int c = 0; c < p->channels; ++c) most = std::max<int>(most, p->queued[c]);
  return std::max(p->ringSize - 1 - most, 0);
}

int SNDPKTPLAY_framesoutstanding(int player) {
  const Player* p = Get(player);
  // Packets some channel has yet to take, plus frames taken by all but not yet reported as
  // consumed.
  return p == nullptr ? 0 : p->framesQueued + p->framesInPlay;
}

// With two channels, the first two calls bring both counts to 1 and move the packet's frames into
// play; the third call, from either channel, finds both counts above released and queues that
// packet's release.
const void* SNDPKTPLAYI_get(int player, int channel, int* frames, int* first) {
  Player* p = Get(player);
  if (p == nullptr || channel < 0 || channel >= p->channels) return nullptr;
  // The oldest entry goes back to its owner once every channel has moved past it.
  if (EveryChannelTakenMoreThan(*p, p->released)) {
    const RingEntry& oldest = p->ring[p->releasePosition];
    if (p->release != nullptr) Queue(kReleaseEntry, player, oldest.data[0]);
    p->releasePosition = static_cast<uint16_t>((p->releasePosition + 1) % p->ringSize);
    ++p->released;
  }
  // Tested after the release step, so the last packet still goes back when nothing more is queued.
  if (p->queued[channel] == 0) return nullptr;
  const RingEntry& entry = p->ring[p->readPosition[channel]];
  *frames = static_cast<int>(entry.frameWord >> 1);
  *first = (entry.frameWord & 1) != 0 ? -1 : 0;
  p->readPosition[channel] = static_cast<uint16_t>((p->readPosition[channel] + 1) % p->ringSize);
  --p->queued[channel];
  ++p->channelTaken[channel];
  // True only for the last channel to take this packet, so its frames move from queued to in play
  // once.
  if (EveryChannelTakenMoreThan(*p, p->taken)) {
    ++p->taken;
    p->framesQueued -= *frames;
    p->framesInPlay += *frames;
  }
  return kestrel::ToHost<const void>(entry.data[channel]);
}

void SNDPKTPLAYI_freeframes(int player, int member, int frames) {
  Player* p = Get(player);
  if (p == nullptr || member != p->highMember) return;
  p->framesInPlay -= frames;
  Queue(kFramesEntry, player, static_cast<uint32_t>(frames));
}

void SNDPKTPLAYI_flushcallbackdata() {
  // The count is read again on each pass, so entries added by a callback are delivered in the same
  // flush.
  for (int i = 0; i < sndpps.callbackCount; ++i) {
    const CallbackEntry& entry = sndpps.callbacks[i];
    const Player* p = Get(entry.player);
    if (p == nullptr) continue;
    if (entry.kind == kReleaseEntry && p->release != nullptr) p->release(kestrel::ToHost<const void>(entry.value));
    if (entry.kind == kFramesEntry && p->frames != nullptr) p->frames(entry.player, static_cast<int>(entry.value));
  }
  sndpps.callbackCount = 0;
}

// Stops the voices first, then flushes while the slot is still in use, since the flush skips
// unused players. It delivers other players' entries too. Packets still waiting in the ring get no
// release call from here.
void SNDPKTPLAY_stop(int player) {
  Player* p = Get(player);
  if (p == nullptr) return;
  if (p->voiceHandle >= 0) SNDstop(p->voiceHandle);
  SNDPKTPLAYI_flushcallbackdata();
  p->voiceHandle = -1;
  for (void*& state : p->decoderState) {
    if (state != nullptr) SNDMEMI_free(state);
    // Cleared so that a second stop does not free the same block again.
    state = nullptr;
  }
}

int SNDPKTPLAY_destroy(int player) {
  SNDSYS_entercritical();
  if (Player* p = Get(player)) {
    // Must come before the slot is cleared, as it needs the voice handle, callbacks and decoder
    // state. An unused player is ignored and still returns 0.
    SNDPKTPLAY_stop(player);
    SNDPLATFORM_packetplaydestroy();
    *p = Player{};
  }
  SNDSYS_leavecritical();
  return 0;
}

int SNDPKTPLAYI_voicetopackethandle(int voice) {
  for (int i = 0; i < kSndPacketPlayers; ++i) {
    const Player& p = sndpps.players[i];
    // The low byte of a handle is the voice index: 0x0305 belongs to voice 5.
    if (p.used && p.voiceHandle >= 0 && (p.voiceHandle & 0xFF) == voice) return i;
  }
  return -1;
}

int SNDPKTPLAYI_gethighchannel(int voice, int channels) {
  const CHANPUB* lead = SNDVOICEI_voice(voice);
  if (lead == nullptr) return 0;
  int member = 0;
  for (int c = 1; c < channels && c < kSndMaxChannels; ++c) {
    // Members on voices 4, 9 and 7 give member 1.
    if (lead->members[c] > lead->members[member]) member = c;
  }
  return member;
}
