// The voice table: allocation and stealing by priority and age, freeing with the
// layered groups' lead voice held, handles and the group iterator.

#include <algorithm>
#include <cstring>

#include "sound/SndDriver.h"
#include "sound/SndMemory.h"
#include "sound/SndVoicePrivate.h"

namespace {

constexpr int kNeverStolen = 100;  // voices above this priority are never stolen
// A handle is the sequence with the first voice's index in its low byte. Steps of 0x100 and a mask
// with that byte clear leave room for the index: sequence 0x300 and voice 5 give handle 0x305.
constexpr int32_t kSequenceStep = 0x100;
constexpr int32_t kSequenceMask = 0x7FFFFF00;

// The allocation's reservation list and the rolling sequence (under the engine lock).
int g_reserved[kSndMaxChannels];
int g_reservedCount = 0;
int32_t g_sequence = 0;

CHANPUB* Voices() { return sndgs.voices; }

// A reserved voice still looks free or stealable in the table until the allocation is carried out,
// so without this test Choose would pick the same voice again.
bool IsReserved(int voice) {
  return std::find(g_reserved, g_reserved + g_reservedCount, voice) != g_reserved + g_reservedCount;
}

// The best voice of [first, end) that passes `eligible`, by `better`; -1 when none.
template <typename Eligible, typename Better>
int Choose(int first, int end, Eligible eligible, Better better) {
  int chosen = -1;
  for (int i = first; i < end; ++i) {
    if (IsReserved(i) || !eligible(Voices()[i])) continue;
    if (chosen < 0 || better(Voices()[i], Voices()[chosen])) chosen = i;
  }
  return chosen;
}

// The handle stays in place, since SNDVOICEI_get refuses a free voice whatever its handle. The age
// becomes the time of freeing, by which SNDVOICEI_alloc finds the voice that has been free
// longest.
void FreeVoice(CHANPUB& voice) {
  voice.state = SNDVOICE_FREE;
  voice.patchKey = 0;
  voice.lead = 0;
  voice.age = sndgs.tick;
}

}  // namespace

CHANPUB* SNDVOICEI_voice(int index) {
  if (sndgs.voices == nullptr || index < 0 || index >= sndgs.totalVoices) return nullptr;
  return &sndgs.voices[index];
}

// One block holds the voices and, behind them, the send gains of each voice in turn: with 4 buses,
// the sends of voice 2 start at float 8.
bool SNDVOICEI_inittable() {
  const int total = sndgs.totalVoices;
  const int buses = Snd::gMaxFxBuses;
  const uint32_t bytes = static_cast<uint32_t>(total) * (sizeof(CHANPUB) + sizeof(float) * buses);
  auto* block = static_cast<uint8_t*>(SNDMEMI_allocz(std::max<uint32_t>(bytes, 1)));
  if (block == nullptr) return false;
  std::memset(block, 0, bytes);
  sndgs.voices = reinterpret_cast<CHANPUB*>(block);
  auto* sends = reinterpret_cast<float*>(block + static_cast<size_t>(total) * sizeof(CHANPUB));
  for (int i = 0; i < total; ++i) {
    CHANPUB& voice = sndgs.voices[i];
    voice.handle = -1;
    voice.master = -1;
    voice.fxSends = sends + static_cast<size_t>(i) * buses;
    for (int b = 0; b < buses; ++b) voice.fxSends[b] = 1.0f;
  }
  g_reservedCount = 0;
  return true;
}

// The send gains lie in the same block as the voices, so this one call releases both. The null
// pointer then makes SNDVOICEI_voice and SNDVOICEI_alloc refuse.
void SNDVOICEI_freetable() {
  if (sndgs.voices != nullptr) SNDMEMI_free(sndgs.voices);
  sndgs.voices = nullptr;
}

// Voices are only reserved until the count is complete; then stolen ones are stopped and all are
// set up. A failure therefore stops no sound and leaves *handle unwritten.
int SNDVOICEI_alloc(int count, int priority, int* handle, int first, int end) {
  if (count < 1 || count > kSndMaxChannels || Voices() == nullptr) return SNDERR_NORESOURCE;
  first = std::max(first, 0);
  end = std::min(end, static_cast<int>(sndgs.totalVoices));
  g_reservedCount = 0;
  g_sequence = (g_sequence + kSequenceStep) & kSequenceMask;

  // Free voices first: the one freed longest ago, ties to the lower index.
  while (g_reservedCount < count) {
    const int v = Choose(
        first, end, [](const CHANPUB& c) { return c.state == SNDVOICE_FREE; },
        [](const CHANPUB& a, const CHANPUB& b) { return a.age < b.age; });
    if (v < 0) break;
    g_reserved[g_reservedCount++] = v;
  }
  // Then steal: the lowest priority within the limit, the oldest among equals.
  const int limit = sndgs.opts.set.stealEqualPriority != 0 ? priority : priority - 1;
  // With equal stealing off, a request at priority 50 can take voices of priority 49 at most.
  while (g_reservedCount < count) {
    const int v = Choose(
        first, end,
        [&](const CHANPUB& c) { return c.state != SNDVOICE_FREE && c.priority <= limit && c.priority <= kNeverStolen; },
        [](const CHANPUB& a, const CHANPUB& b) {
          return a.priority < b.priority || (a.priority == b.priority && a.age < b.age);
        });
    if (v < 0) break;
    g_reserved[g_reservedCount++] = v;
  }
  if (g_reservedCount < count) {
    g_reservedCount = 0;
    return SNDERR_NORESOURCE;
  }
  // After sorting, the lowest index comes first and becomes the voice that carries the handle.
  std::sort(g_reserved, g_reserved + count);
  const int reserved[kSndMaxChannels] = {g_reserved[0], g_reserved[1], g_reserved[2],
                                         g_reserved[3], g_reserved[4], g_reserved[5]};
  *handle = g_sequence | reserved[0];

  for (int i = 0; i < count; ++i) {
    CHANPUB& voice = Voices()[reserved[i]];
    if (voice.state != SNDVOICE_FREE) {
      // Losing one channel ends the whole play it belongs to, and only the owner's handle can stop
      // that, so a member is traced to its master first.
      const int owner = voice.master >= 0 ? voice.master : reserved[i];
      const CHANPUB* ownerVoice = SNDVOICEI_voice(owner);
      if (ownerVoice != nullptr && ownerVoice->handle >= 0) SNDstop(ownerVoice->handle);
    }
  }
  for (int i = 0; i < count; ++i) {
    CHANPUB& voice = Voices()[reserved[i]];
    voice.state = SNDVOICE_PLAYING;
    voice.age = sndgs.tick;
    voice.priority = static_cast<uint8_t>(priority);
    voice.patchKey = 0;
    voice.lead = 0;
    voice.channels = static_cast<uint8_t>(count);
    if (i == 0) {
      voice.handle = *handle;
      voice.master = -1;
      for (int m = 0; m < kSndMaxChannels; ++m) voice.members[m] = static_cast<int16_t>(m < count ? reserved[m] : -1);
    } else {
      // Without a handle the other channels are not taken for groups of their own when
      // SNDVOICEI_free counts or iSNDpatchkey iterates.
      voice.handle = -1;
      voice.master = static_cast<int16_t>(reserved[0]);
      for (int16_t& m : voice.members) m = -1;
    }
  }
  g_reservedCount = 0;
  return reserved[0];
}

void SNDVOICEI_free(int index) {
  CHANPUB* voice = SNDVOICEI_voice(index);
  if (voice == nullptr || voice->state == SNDVOICE_FREE) return;
  if (voice->patchKey == 0) {
    FreeVoice(*voice);
    return;
  }
  // A layered group: count its live first voices and find its lead.
  int live = 0;
  int lead = -1;
  for (int i = 0; i < sndgs.totalVoices; ++i) {
    const CHANPUB& other = Voices()[i];
    if (other.state == SNDVOICE_FREE || other.handle < 0 || other.patchKey != voice->patchKey) continue;
    ++live;
    if (other.lead != 0) lead = i;
  }
  // Say groups A, B and C share a key and C leads. C ends first and is held; A is then freed
  // alone, as three are still counted; when B ends only two are left, so B and the held C are
  // freed together.
  if (live <= 1) {
    FreeVoice(*voice);
  } else if (lead >= 0 && lead != index && Voices()[lead].state == SNDVOICE_HELD && live == 2) {
    FreeVoice(*voice);
    FreeVoice(Voices()[lead]);
  } else if (lead == index && voice->state == SNDVOICE_PLAYING) {
    voice->state = SNDVOICE_HELD;  // its handle stays valid until the group ends
  } else {
    FreeVoice(*voice);
  }
}

int SNDVOICEI_get(int handle) {
  if (handle < 0) return SNDERR_HANDLE;
  const CHANPUB* voice = SNDVOICEI_voice(handle & 0xFF);
  // The whole handle is compared, not just the index: once voice 5 is reused under 0x405, the old
  // handle 0x305 is refused.
  if (voice == nullptr || voice->state == SNDVOICE_FREE || voice->handle != handle) return SNDERR_HANDLE;
  return handle & 0xFF;
}

void SNDVOICEI_census(int* dspVoices, int* mixerVoices) {
  *dspVoices = 0;
  *mixerVoices = 0;
  const int dspCount = sndgs.opts.set.dspVoices;
  for (int i = 0; i < sndgs.totalVoices && Voices() != nullptr; ++i) {
    if (Voices()[i].state == SNDVOICE_FREE) continue;
    if (i < dspCount) ++*dspVoices;
    else ++*mixerVoices;
  }
}

int iSNDpatchkey(int voice, int* cursor) {
  const CHANPUB* start = SNDVOICEI_voice(voice);
  if (start == nullptr) return 0;
  if (start->patchKey == 0) {
    // A voice without a key is a group of its own, so it is given out once; a cursor that has left
    // -1 shows that this was done.
    if (*cursor >= 0) return 0;
    *cursor = voice;
    return 1;
  }
  for (int i = *cursor + 1; i < sndgs.totalVoices; ++i) {
    const CHANPUB& other = Voices()[i];
    // A held lead is passed over, yet its handle can still start the search and reach the groups
    // that play on.
    if (other.patchKey == start->patchKey && other.state == SNDVOICE_PLAYING && other.handle >= 0) {
      *cursor = i;
      return 1;
    }
  }
  return 0;
}
