/*
 * Tracks which engine bank fills each bank type and shares a fixed set of stream channels among
 * sounds by priority. BankMan enters a bank's handle under its type when it is added or loaded,
 * and lookups go from a sound's type mask to the first filled slot. StreamMan creates its channels
 * in Init and then lends them out; each is free (0), in use (1) or reserved (2).
 */
#include "audio/BankMan.h"

#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "sound/SndBank.h"
#include "sound/SndBankAsync.h"
#include "sound/SndStream.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace Vantor {

namespace {

constexpr int kNoBankHandle = -12;
constexpr int kStreamRequests = 10;
// A stream channel plays samples of as many channels as the engine's samples have.
constexpr int kStreamMostChannels = kSndMaxChannels;

// Types count from 1: type 1 is bit 0 and type 3 is the bit worth 4.
bool BankManTypeInMask(uint32_t mask, int type) { return (mask >> (type - 1) & 1u) != 0; }

// Moves a registered bank's resident header into allocator memory: the copy, or null
// (the bank then plays from its image).
void* BankManCopyHeader(int handle, BankHeaderAllocator allocator) {
  if (allocator == nullptr) return nullptr;
  const int bytes = SNDbankheadersize(handle);
  if (bytes <= 0) return nullptr;
  void* copy = allocator(bytes);
  if (copy == nullptr) return nullptr;
  return SNDbankheadercopy(copy, handle) >= 0 ? copy : nullptr;
}

}  // namespace

int BankMan::AddStaticSoundBank(uint8_t* image, uint32_t bytes, BankHeaderAllocator allocator, EUberBankTypes type) {
  if (type < 0 || type >= kBankTypeSlots) return -1;
  int handle = -1;
  if (SNDbankadd(&handle, image, bytes) < 0) return -1;
  m_slots[type].handle = handle;
  m_slots[type].headerCopy = BankManCopyHeader(handle, allocator);
  ++m_bankCount;
  return handle;
}

int BankMan::LoadAsyncSoundBank(int type, const char* file, void* buffer, int size, BankHeaderAllocator allocator) {
  if (m_asyncPending || type < 0 || type > kBankTypeC || size <= 0) return -1;
  const int handle = SNDBANK_asyncload(file, 0, buffer, static_cast<uint32_t>(size),
                                       reinterpret_cast<SndBankMemoryFn>(allocator));
  if (handle < 0) return -1;
  m_slots[type].handle = handle;
  m_slots[type].headerCopy = nullptr;
  ++m_bankCount;
  // The slot already holds the handle while the data is still coming in; this flag marks that
  // until GetAsyncLoadStatus sees the end, and it refuses a second file load meanwhile.
  m_asyncPending = true;
  m_asyncType = type;
  return handle;
}

int BankMan::LoadAsyncSoundBank(int type, uint8_t* image, uint32_t bytes, BankHeaderAllocator allocator) {
  if (type < 0 || type > kBankTypeC) return -1;
  int handle = -1;
  if (SNDbankadd(&handle, image, bytes) < 0) return -1;
  m_slots[type].handle = handle;
  ++m_bankCount;
  BankManCopyHeader(handle, allocator);
  return handle;
}

int BankMan::GetAsyncLoadStatus() {
  if (!m_asyncPending) return 0;
  const int done = SNDBANK_asyncdone();
  if (done == 0) return 1;
  // The end is reported once, as 2 or -1; the next call gives 0.
  m_asyncPending = false;
  if (done > 0) return 2;
  // A failed load leaves no handle behind that a later bank could reuse.
  if (m_asyncType >= 0 && m_slots[m_asyncType].handle != kNoBankHandle) {
    m_slots[m_asyncType].handle = kNoBankHandle;
    --m_bankCount;
  }
  return -1;
}

bool BankMan::GetAsyncIsLoaded(int type) const {
  return type >= 0 && type < kBankTypeSlots && m_slots[type].handle != kNoBankHandle;
}

bool BankMan::IsBankLoaded(uint32_t mask) const {
  for (int t = m_asyncPending ? kBankTypeA : 1; t <= kBankTypeStreams; ++t) {
    if (BankManTypeInMask(mask, t) && m_slots[t].handle != kNoBankHandle) return true;
  }
  return false;
}

// The lowest type in the mask with a bank wins, and each empty one passed on the way counts as a
// miss on the entry. If a mask allows two types and only the higher has a bank, that is one miss
// and its handle. While a file load is pending, types below kBankTypeA are left out.
int BankMan::GetBankHandle(SoundEntryBank& entry) const {
  const uint32_t mask = entry.GetBankType();
  for (int t = m_asyncPending ? kBankTypeA : 1; t <= kBankTypeStreams; ++t) {
    if (!BankManTypeInMask(mask, t)) continue;
    if (m_slots[t].handle != kNoBankHandle) return m_slots[t].handle;
    entry.AddBankMiss();
  }
  return kNoBankHandle;
}

void BankMan::RecordBank(int type, int handle) {
  if (type < 0 || type >= kBankTypeSlots || handle < 0) return;
  if (m_slots[type].handle == kNoBankHandle) ++m_bankCount;
  m_slots[type].handle = handle;
  m_slots[type].headerCopy = nullptr;
}

void BankMan::RemoveSoundBank(int handle) {
  for (Slot& slot : m_slots) {
    // Empty slots all hold kNoBankHandle, so without this test, removing that value would match
    // one and lower the count.
    if (slot.handle != handle || handle == kNoBankHandle) continue;
    SNDbankremove(handle);
    slot.handle = kNoBankHandle;
    slot.headerCopy = nullptr;
    --m_bankCount;
    return;
  }
}

void BankMan::RemoveSoundBanks() {
  for (Slot& slot : m_slots) {
    if (slot.handle != kNoBankHandle) RemoveSoundBank(slot.handle);
  }
  m_asyncPending = false;
  m_asyncType = -1;
}

int StreamMan::Init() {
  if (m_initialised != 0) return 1;
  if (m_streamCount == 0 || m_buffer == nullptr || m_bufferSize <= 0) return 0;
  m_streams.reserve(m_streamCount);
  // The buffer is split evenly and the remainder left unused: 100000 bytes for 3 streams give
  // 33333 each.
  const int slice = m_bufferSize / m_streamCount;
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  for (int i = 0; i < m_streamCount; ++i) {
    const int channel = SNDSTRM_create(&options, kStreamRequests, kStreamMostChannels,
                                       m_buffer + static_cast<size_t>(i) * static_cast<size_t>(slice),
                                       static_cast<uint32_t>(slice));
    if (channel < 0) return 0;
    m_streams.push_back({slice, channel, -1, 0});
  }
  m_initialised = 1;
  return 1;
}

void StreamMan::Shutdown() {
  for (const SoundStream& stream : m_streams) SNDSTRM_destroy(stream.channel);
  m_streams.clear();
  m_streams.shrink_to_fit();
  m_initialised = 0;
}

StreamMan::SoundStream* StreamMan::FindChannel(int channel) {
  for (SoundStream& stream : m_streams) {
    if (stream.channel == channel) return &stream;
  }
  return nullptr;
}

// Takes the first free channel, else the first unreserved one whose priority number is larger, as
// larger means less important. A request at 3 with channels at 2 and 5 gets the one at 5.
int StreamMan::GetFreeStream(int priority) {
  if (m_initialised == 0) return -1;
  for (SoundStream& stream : m_streams) {
    if (stream.state == 0) {
      stream.state = 1;
      stream.priority = priority;
      return stream.channel;
    }
  }
  for (SoundStream& stream : m_streams) {
    if (stream.state == 2 || stream.priority <= priority) continue;
    SoundMan* manager = SoundMan::Instance();
    manager->RemoveSoundWithCallback(manager->GetSoundHandleFromStreamHandle(stream.channel));
    // Set after the removal, so a ClearStream on this channel during it would not undo the claim.
    stream.state = 1;
    stream.priority = priority;
    return stream.channel;
  }
  return -1;
}

// Foretells GetFreeStream without claiming: 1 means a free channel, 2 that a sound holding one
// would have to go, 0 none. Its tests must match that method's.
int StreamMan::IsFreeStream(int priority) const {
  if (m_initialised == 0) return 0;
  for (const SoundStream& stream : m_streams) {
    if (stream.state == 0) return 1;
  }
  for (const SoundStream& stream : m_streams) {
    if (stream.state != 2 && stream.priority > priority) return 2;
  }
  return 0;
}

// Ending a reservation leaves the channel in use; ClearStream is what frees it.
void StreamMan::SetReserved(int channel, bool reserved) {
  if (SoundStream* stream = FindChannel(channel)) stream->state = reserved ? 2 : 1;
}

void StreamMan::SetPriority(int channel, int priority) {
  if (SoundStream* stream = FindChannel(channel)) stream->priority = priority;
}

void StreamMan::ClearStream(int channel) {
  if (SoundStream* stream = FindChannel(channel)) {
    stream->state = 0;
    stream->priority = -1;
  }
}

}  // namespace Vantor
