/*
 * Brings a level's clip banks in and out through two short queues that BeginUpdate works off.
 * Asking for a bank queues the release of the one in its slot; the release service empties the
 * slot, then the front acquire request waits, reads, restores and installs in turn. Only the front
 * request is stepped, so one pair of completion flags serves one read at a time. The stream facade
 * is shared with other users and is held from the start of a read until the request leaves the
 * queue. Blocking callers run the same update in a loop.
 */
#include "anim/BankManager.h"

#include <cstdio>
#include <cstring>

#include "anim/AnimSteps.h"
#include "anim/Animation.h"
#include "anim/data/AnimationData.h"
#include "core/AllocInfo.h"
#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/FileFunctions.h"
#include "core/MEM2.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/StreamManager.h"
#include "core/UpdateVESK.h"
#include "core/XmlGameDataHandlers.h"
#include "core/XmlReader.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "world/CWorldObject.h"

constinit kestrel::anim::Steps kestrel::anim::g_steps;

namespace AnimStream {

// Null before InitClass and after ShutdownClass; the static entry points test it before they touch
// the manager.
BankManager* BankManager::s_pBankManager = nullptr;
int BankManager::g_iMaxAcquireRequestQueueSize = 0;
int BankManager::g_iMaxReleaseRequestQueueSize = 0;

uint8_t* g_pAsyncResourceBuffer = nullptr;
// The callback sets one of these two flags. StartRead clears both before it queues a read, so an
// old result cannot pass for the new one.
std::atomic<bool> g_bAsyncResourceLoadCompleted{false};
std::atomic<bool> g_bAsyncResourceLoadCancelled{false};

namespace {

uint8_t* AlignUp(uint8_t* address, uint32_t alignment) {
  // The alignment must be a power of two. With 128, 0x1001 becomes 0x1080 and 0x1080 stays, so the
  // address moves by 127 bytes at most. The mask is widened before it is inverted; otherwise the
  // upper half of a 64-bit address would be cleared.
  const uintptr_t value = reinterpret_cast<uintptr_t>(address);
  return reinterpret_cast<uint8_t*>((value + alignment - 1) & ~uintptr_t{alignment - 1});
}

// Whether the read in flight has ended, either way (acquire: the buffer's bytes are
// then visible to this thread).
bool ReadEnded() {
  return g_bAsyncResourceLoadCompleted.load(std::memory_order_acquire) ||
         g_bAsyncResourceLoadCancelled.load(std::memory_order_acquire);
}

}  // namespace

// ---- Construction and the level's lifetime ------------------------------------------

void BankManager::InitClass() {
  if (s_pBankManager != nullptr) return;
  AllocInfo label("AnimStream::BankManager");
  s_pBankManager = new BankManager;
  if (s_pBankManager == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: no memory for the manager; no bank streams\n");
    return;
  }
  // Comes after the assignment because RequestBank gets the bank count through s_pBankManager,
  // which is still null while the constructor runs.
  s_pBankManager->PrimeStreamingBanks();
}

void BankManager::ShutdownClass() {
  BankManager* manager = s_pBankManager;
  if (manager == nullptr) return;
  // Cleared first, so that static calls made while the destructor waits for a read find no
  // manager.
  s_pBankManager = nullptr;
  manager->MarkForDestruction(0);
  CDestructorQueue::Reset();
}

BankManager::BankManager() {
  // The table needs the open archive and the buffers need the table, so these three keep this
  // order. They run under the facade's current user, since the manager's own is registered only at
  // the end.
  OpenArchive();
  ReadBankTable();
  AllocateBuffers();
  CScene::g_scene.Add(*this, nullptr);
  m_streamUser = StreamManager::RegisterUser();
}

BankManager::~BankManager() {
  // The read must end before its buffer is freed, and the banks must go while m_loadBuffers still
  // holds the addresses by which ReleaseBank finds their clips.
  StopReadInFlight();
  for (int slot = 0; slot < kSlots; ++slot) ReleaseBank(slot);
  // A request owns its record until InstallBank takes it over; for the earlier states the pointer
  // is null.
  for (int i = 0; i < m_numAcquireRequests; ++i) delete m_acquireQueue[i].loadedBank;
  m_numAcquireRequests = 0;
  m_numReleaseRequests = 0;
  // A request cut off in mid-read never reached PopFrontRequest, so the facade is given back here.
  if (StreamManager::GetCurrentUser() == m_streamUser) StreamManager::ReleaseUse();
  for (int slot = 0; slot < kSlots; ++slot) {
    if (m_loadBuffers[slot] != nullptr) MEM2_free(m_loadBuffers[slot]);
    m_loadBuffers[slot] = nullptr;
  }
  m_bankTable.Release();
}

void BankManager::OpenArchive() {
  const auto& services = kestrel::core::g_services;
  const char* folder = services.currentLevelDataPath != nullptr ? services.currentLevelDataPath() : nullptr;
  std::snprintf(m_archivePath, sizeof m_archivePath, "%s\\%s", folder != nullptr ? folder : "", kArchiveName);
  // Most levels stream no bank: without the archive there is nothing to say until a
  // character asks for a clip that no bank holds (NoteClipInNoBank).
  m_archiveMissing = !FILE_exists(m_archivePath);
  if (m_archiveMissing) return;
  m_archiveHandle = StreamManager::OpenFile(m_archivePath);
  // The negative handle stays as the mark that ReadBankTable and AllocateBuffers test, leaving the
  // table empty and the buffers null.
  if (m_archiveHandle < 0)
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: %s cannot be opened; no bank streams\n", m_archivePath);
}

void BankManager::ReadBankTable() {
  if (m_archiveHandle < 0 || !StreamManager::SetFileHandle(m_archiveHandle, StreamManager::GetCurrentUser())) return;
  char name[128] = {};
  char index[128] = {};
  const uint32_t count = StreamManager::GetNumResources();
  // A member matches when its name contains kIndexName, so one with a folder in front is found
  // too, and the first match ends the search. The full name is kept because the id below is the
  // CRC of the whole name.
  for (uint32_t i = 0; i < count && index[0] == '\0'; ++i) {
    if (StreamManager::GetResourceName(i, name, sizeof name) == 0 && std::strstr(name, kIndexName) != nullptr)
      std::memcpy(index, name, sizeof index);
  }
  char document[400];
  std::snprintf(document, sizeof document, "%s:%s", m_archivePath, index[0] != '\0' ? index : kIndexName);
  if (index[0] == '\0') {
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: %s is missing; no bank streams\n", document);
    return;
  }
  const uint32_t id = ZQ::CRC32::CalcIString(index);
  const uint32_t size = StreamManager::GetSize(id);
  const void* data = StreamManager::LoadSync(id, 1, nullptr);
  if (data == nullptr || size == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: %s cannot be read; no bank streams\n", document);
    // Data that came with a size of zero still holds a reference, which has to be dropped as well.
    if (data != nullptr) StreamManager::Deref(id);
    return;
  }
  // The handler fills whichever table is current, so the table is set just for the length of this
  // parse.
  Xml::AnimStreamDataHandler::SetCurrentAnimStreamData(&m_bankTable);
  const bool parsed = Xml::BufferReader(static_cast<const char*>(data), size, Xml::kParseModeFinal, document);
  Xml::AnimStreamDataHandler::SetCurrentAnimStreamData(nullptr);
  // The parser reads straight from the loaded bytes, so the reference is dropped only after it is
  // done.
  StreamManager::Deref(id);
  if (!parsed) {
    // Half a table could name banks the document never meant: none streams.
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: %s is not a bank index; no bank streams\n", document);
    m_bankTable.Release();
    return;
  }
  // The names of the banks the table lists, for messages.
  for (uint32_t i = 0; i < count && m_numMemberNames < BankFileNames::kCapacity; ++i) {
    if (StreamManager::GetResourceName(i, name, sizeof name) != 0) continue;
    const uint32_t crc = ZQ::CRC32::CalcIString(name);
    for (int32_t e = 0; e < m_bankTable.banks.Count(); ++e) {
      if (m_bankTable.banks.At(e).nameCrc != crc) continue;
      MemberNameEntry& entry = m_memberNames[m_numMemberNames++];
      entry.crc = crc;
      std::memcpy(entry.name, name, sizeof entry.name);
      // One name for each member is enough, even if several table entries carry the same CRC.
      break;
    }
  }
}

// One buffer, for the largest bank of the table; banks numbered below 1 get none.
void BankManager::AllocateBuffers() {
  if (m_archiveHandle < 0) return;
  StreamManager::SetFileHandle(m_archiveHandle, StreamManager::GetCurrentUser());
  for (int32_t e = 0; e < m_bankTable.banks.Count(); ++e) {
    const BankFileNames::Entry& entry = m_bankTable.banks.At(e);
    const uint32_t size = StreamManager::GetSize(entry.nameCrc);
    const int slot = SlotOf(entry.bank);
    // The last test keeps the sum in the next line from wrapping round to a small number.
    if (slot == 0 || size == 0 || size > UINT32_MAX - (kBufferAlignment - 1)) continue;
    // The extra 127 bytes leave room to move the start up to a 128-byte boundary: a largest bank
    // of 1000 bytes asks for 1127.
    if (size + (kBufferAlignment - 1) > m_loadBufferBytes[slot]) m_loadBufferBytes[slot] = size + (kBufferAlignment - 1);
  }
  for (int slot = 0; slot < kSlots; ++slot) {
    if (m_loadBufferBytes[slot] == 0) continue;
    // The size is passed as a signed number, so a larger need skips the allocation and ends in the
    // message below.
    if (m_loadBufferBytes[slot] <= INT32_MAX)
      m_loadBuffers[slot] = static_cast<uint8_t*>(
          MEM2_alloc("AnimStream::BankManager", static_cast<int32_t>(m_loadBufferBytes[slot]), kBufferFlags));
    if (m_loadBuffers[slot] == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: %s: no memory for a load buffer of %u bytes\n",
                   m_archivePath, m_loadBufferBytes[slot]);
      // Size and pointer go back to empty together; StartRead then refuses the slot's banks with a
      // message.
      m_loadBufferBytes[slot] = 0;
    }
  }
}

void BankManager::PrimeStreamingBanks() {
  if (m_bankTable.banks.Count() == 0) return;
  RequestBank(1);
}

// ---- Requests -----------------------------------------------------------------------

uint32_t BankManager::GetBankSequence(uint32_t n) {
  const uint32_t count = s_pBankManager != nullptr ? static_cast<uint32_t>(s_pBankManager->m_bankTable.banks.Count()) : 0;
  // With 4 banks the modulus is 5: 4 stays 4, 5 gives 0 and so 1, and 6 gives 1. Without a manager
  // the modulus is 1 and the result is 1 for any n.
  const uint32_t sequence = n % (count + 1);
  return sequence == 0 ? 1 : sequence;
}

const BankFileNames::Entry* BankManager::FindEntry(int32_t bank) const {
  for (int32_t e = 0; e < m_bankTable.banks.Count(); ++e) {
    if (m_bankTable.banks.At(e).bank == bank) return &m_bankTable.banks.At(e);
  }
  return nullptr;
}

const char* BankManager::MemberName(uint32_t resourceId) const {
  for (int i = 0; i < m_numMemberNames; ++i) {
    if (m_memberNames[i].crc == resourceId) return m_memberNames[i].name;
  }
  return "(unnamed bank)";
}

void BankManager::AcquireBankAsync(int32_t bank) {
  if (s_pBankManager != nullptr) s_pBankManager->RequestBank(bank);
}

// The latest request wins: requests for the same slot still waiting for it give way,
// and a queued release of the bank it asks for is taken back.
void BankManager::RequestBank(int32_t bank) {
  // Noted before the table is searched, so checkpoints save the bank last asked for, which need
  // not be the one loaded.
  m_currentSequence = GetBankSequence(static_cast<uint32_t>(bank));
  const BankFileNames::Entry* entry = FindEntry(bank);
  if (entry == nullptr) return;
  const int slot = SlotOf(bank);
  // Done even when the bank asked for is loaded already: going back to it calls off a switch that
  // still waits for the slot.
  DropWaitingRequests(slot, bank);
  LoadedBank* loaded = m_loadedBanks[slot];
  if (loaded != nullptr && loaded->bankNumber == bank) {
    // An earlier switch may have queued this bank's release. If it has not run yet, the bank stays
    // and needs no second read.
    DropRelease(loaded);
    return;
  }
  // The bank is only queued here; its clips stay readable until the next update runs the release.
  if (loaded != nullptr) QueueRelease(loaded);
  // The same bank may be on its way: a request that has begun its read, or a waiting one for this
  // bank, outlives the drop above and serves this call too.
  for (int i = 0; i < m_numAcquireRequests; ++i) {
    const AcquireRequest& queued = m_acquireQueue[i];
    if (queued.bankNumber == bank && queued.resourceId == entry->nameCrc && queued.cancelState == 0) return;
  }
  if (m_numAcquireRequests >= kQueueCapacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: %s: %d bank requests queued already; bank %d refused\n",
                 m_archivePath, kQueueCapacity, bank);
    return;
  }
  AcquireRequest& request = m_acquireQueue[m_numAcquireRequests++];
  request = AcquireRequest{};
  request.bankNumber = bank;
  request.resourceId = entry->nameCrc;
  NoteQueueSizes();
}

void BankManager::DropWaitingRequests(int slot, int32_t keptBank) {
  int kept = 0;
  for (int i = 0; i < m_numAcquireRequests; ++i) {
    const AcquireRequest& request = m_acquireQueue[i];
    const bool waiting = request.state == kWaitForSlot && SlotOf(request.bankNumber) == slot;
    // A request past the wait keeps its place, as its read may be writing the buffer. With bank 2
    // reading and 3 waiting, asking for 4 removes 3 and leaves 2 in front. Entries only move
    // towards the front, so copying within the array loses none.
    if (!waiting || request.bankNumber == keptBank) m_acquireQueue[kept++] = request;
  }
  for (int i = kept; i < m_numAcquireRequests; ++i) m_acquireQueue[i] = AcquireRequest{};
  m_numAcquireRequests = kept;
}

void BankManager::DropRelease(const LoadedBank* loaded) {
  int kept = 0;
  for (int i = 0; i < m_numReleaseRequests; ++i) {
    if (m_releaseQueue[i].loadedBank != loaded) m_releaseQueue[kept++] = m_releaseQueue[i];
  }
  m_numReleaseRequests = kept;
}

bool BankManager::QueueRelease(LoadedBank* loaded) {
  for (int i = 0; i < m_numReleaseRequests; ++i) {
    // A bank already queued counts as success and takes no second of the few places.
    if (m_releaseQueue[i].loadedBank == loaded) return true;
  }
  if (m_numReleaseRequests >= kQueueCapacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: %s: %d bank releases queued already; release refused\n",
                 m_archivePath, kQueueCapacity);
    return false;
  }
  m_releaseQueue[m_numReleaseRequests++].loadedBank = loaded;
  return true;
}

void BankManager::Reset() {
  if (s_pBankManager == nullptr) return;
  // With bank 1 loaded already nothing is queued, and the wait below ends after one round.
  s_pBankManager->RequestBank(1);
  WaitForBankToReload();
}

void BankManager::Restore(uint32_t sequence) {
  BankManager* manager = s_pBankManager;
  if (manager == nullptr || manager->m_bankTable.banks.Count() == 0) return;
  // The saved number is folded into the table's range first: 7 with 4 banks asks for bank 2.
  manager->RequestBank(static_cast<int32_t>(GetBankSequence(sequence)));
  WaitForBankToReload();
}

uint32_t BankManager::GetCurrentSequence() { return s_pBankManager != nullptr ? s_pBankManager->m_currentSequence : 0; }

int BankManager::GetNumPendingAcquireRequests() {
  return s_pBankManager != nullptr ? s_pBankManager->m_numAcquireRequests : 0;
}

int BankManager::GetNumPendingReleaseRequests() {
  return s_pBankManager != nullptr ? s_pBankManager->m_numReleaseRequests : 0;
}

// Adding 1 avoids a division by zero: no request gives 100, one gives 50, three give 25.
float BankManager::GetProgressValue() { return 100.0f / static_cast<float>(GetNumPendingAcquireRequests() + 1); }

int32_t BankManager::GetLoadedBankNumber() {
  if (s_pBankManager == nullptr) return -1;
  const LoadedBank* loaded = s_pBankManager->m_loadedBanks[1];
  return loaded != nullptr ? loaded->bankNumber : -1;
}

const ORVO::Character::AnimationData* BankManager::Find(uint32_t id) {
  if (s_pBankManager == nullptr) return nullptr;
  // Slot 1 is where SlotOf puts banks numbered 1 and up. InstallBank fills it only after the
  // restore, so a bank still being read is not found here.
  const LoadedBank* loaded = s_pBankManager->m_loadedBanks[1];
  return loaded != nullptr && loaded->bank != nullptr ? loaded->bank->Find(id) : nullptr;
}

void BankManager::NoteClipInNoBank(uint32_t id) {
  BankManager* manager = s_pBankManager;
  // An archive that exists but did not open has had its own message, so only a missing one is
  // reported here.
  if (manager == nullptr || !manager->m_archiveMissing || manager->m_clipInNoBankSaid) return;
  manager->m_clipInNoBankSaid = true;
  PRINT_string(PRINT_CHANNEL_ALERT,
               "AnimStream::BankManager: clip %08X is in no loaded bank, and the level has no %s to stream one "
               "from; characters pose without such clips\n",
               static_cast<unsigned>(id), manager->m_archivePath);
}

void BankManager::WaitForBankToReload() {
  do {
    UpdateVESK();
    if (kestrel::core::g_services.soundSync != nullptr) kestrel::core::g_services.soundSync(1.0f);
    // Fetched again in each round, after the calls above, so a manager that went away during them
    // ends the wait.
    BankManager* manager = s_pBankManager;
    if (manager == nullptr) return;
    // The compartment streaming holds the archive facade until its read in flight is
    // done, and only its own update finishes that read: let it.
    const int32_t user = StreamManager::GetCurrentUser();
    if (user != -1 && user != manager->m_streamUser) WaitForCompartmentsToLoad();
    // This runs the releases as well as the reads, so a switch that waits for its slot can finish
    // inside this loop.
    manager->BeginUpdate(1.0f);
    // The console yielded the processor here; the host sleeps a millisecond so that
    // the clock (virtual when headless) moves on to the read's completion.
    if (GetNumPendingAcquireRequests() > 0) THREAD_yield(1);
  } while (GetNumPendingAcquireRequests() > 0);
}

// ---- The per-frame services ---------------------------------------------------------

void BankManager::NoteQueueSizes() {
  if (m_numAcquireRequests > g_iMaxAcquireRequestQueueSize) g_iMaxAcquireRequestQueueSize = m_numAcquireRequests;
  if (m_numReleaseRequests > g_iMaxReleaseRequestQueueSize) g_iMaxReleaseRequestQueueSize = m_numReleaseRequests;
}

void BankManager::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  NoteQueueSizes();
  // Releases run first, so that the old bank leaves the slot and the new one can start its read in
  // the same update.
  UpdateReleaseRequestService();
  UpdateAcquireRequestService();
  // Noted a second time because InstallBank may have queued a release.
  NoteQueueSizes();
}

void BankManager::ReleaseBank(int slot) {
  LoadedBank* loaded = m_loadedBanks[slot];
  if (loaded == nullptr) return;
  // The clips bound to the bank read the buffer the next bank overwrites.
  ORVO::Character::Animation::ForgetClipsIn(m_loadBuffers[slot], m_loadBufferBytes[slot]);
  m_loadedBanks[slot] = nullptr;
  // Only the record is freed. The restored image lies in the load buffer, which the manager keeps
  // for the next bank.
  delete loaded;
}

void BankManager::UpdateReleaseRequestService() {
  for (int i = 0; i < m_numReleaseRequests; ++i) {
    for (int slot = 0; slot < kSlots; ++slot) {
      // Matching by pointer means that an entry whose bank has already left its slot releases
      // nothing.
      if (m_loadedBanks[slot] == m_releaseQueue[i].loadedBank) ReleaseBank(slot);
    }
  }
  m_numReleaseRequests = 0;
}

void BankManager::UpdateAcquireRequestService() {
  if (m_numAcquireRequests == 0) return;
  const int32_t user = StreamManager::GetCurrentUser();
  // A user of -1 means the facade is free. While another user holds it the request stays as it is,
  // and a later update tries again.
  if (user != -1 && user != m_streamUser) return;
  // A true result goes on within the same update, so a finished read is restored and installed in
  // one go; a false one ends the work until the next update.
  while (m_numAcquireRequests > 0 && StepAcquireRequest(m_acquireQueue[0])) {
  }
}

// One step of the front request; true when the next step may run at once.
bool BankManager::StepAcquireRequest(AcquireRequest& request) {
  switch (request.state) {
    case kWaitForSlot:
      // The old bank's image still lies in the buffer, and reading now would overwrite it under
      // its clips.
      if (m_loadedBanks[SlotOf(request.bankNumber)] != nullptr) return false;
      request.state = kStartRead;
      return true;
    case kStartRead: return StartRead(request);
    case kReading: return PollRead(request);
    case kRestore: return RestoreBank(request);
    case kInstall:
    // Stops here even with more requests queued: the slot has just been filled, and only a release
    // in a later update empties it.
    default: InstallBank(request); return false;
  }
}

bool BankManager::StartRead(AcquireRequest& request) {
  // An id of 0 has nothing to read: the request goes on to InstallBank without a record, and the
  // slot stays empty.
  if (request.resourceId == 0) {
    request.state = kInstall;
    return true;
  }
  const int slot = SlotOf(request.bankNumber);
  // This also takes the facade for m_streamUser; PopFrontRequest gives it back, whether the
  // request succeeds or fails.
  if (m_archiveHandle < 0 || !StreamManager::SetFileHandle(m_archiveHandle, m_streamUser)) {
    FailFrontRequest("the archive is not open");
    return false;
  }
  const uint32_t size = StreamManager::GetSize(request.resourceId);
  if (size == 0) {
    FailFrontRequest("the archive holds no bytes of it");
    return false;
  }
  // The sum is made in 64 bits, so a size near the 32-bit limit cannot wrap round and seem to fit.
  if (m_loadBuffers[slot] == nullptr || uint64_t{size} + (kBufferAlignment - 1) > m_loadBufferBytes[slot]) {
    FailFrontRequest("it does not fit the load buffer");
    return false;
  }
  request.buffer = AlignUp(m_loadBuffers[slot], kBufferAlignment);
  g_pAsyncResourceBuffer = request.buffer;
  // Both flags must be cleared before the read is queued, or a quick completion could be wiped out
  // and PollRead would wait for it without end. No read is in flight at this point, so relaxed
  // order is enough.
  g_bAsyncResourceLoadCompleted.store(false, std::memory_order_relaxed);
  g_bAsyncResourceLoadCancelled.store(false, std::memory_order_relaxed);
  request.state = kReading;
  StreamManager::LoadAsyncInBuffer(request.resourceId, request.buffer, AsyncResourceCallback);
  return false;
}

bool BankManager::PollRead(AcquireRequest& request) {
  if (g_bAsyncResourceLoadCompleted.load(std::memory_order_acquire)) {
    request.state = kRestore;
    return true;
  }
  if (g_bAsyncResourceLoadCancelled.load(std::memory_order_acquire)) FailFrontRequest("the read failed or gave no bytes");
  // With neither flag set the read is still running; the request stays in front and the next
  // update asks again.
  return false;
}

bool BankManager::RestoreBank(AcquireRequest& request) {
  // StartRead ran in an earlier update, so the archive is set again before its size is asked for.
  StreamManager::SetFileHandle(m_archiveHandle, m_streamUser);
  const uint32_t size = StreamManager::GetSize(request.resourceId);
  char name[400];
  std::snprintf(name, sizeof name, "%s:%s", m_archivePath, MemberName(request.resourceId));
  // The record hangs on the request at once, so that FailFrontRequest can delete it if the restore
  // fails.
  request.loadedBank = new LoadedBank;
  if (request.loadedBank == nullptr) {
    FailFrontRequest("no memory for its record");
    return false;
  }
  request.loadedBank->bank = ORVO::Character::AnimationBank::Restore(request.buffer, size, name);
  if (request.loadedBank->bank == nullptr) {
    FailFrontRequest("its clip bank image is refused");
    return false;
  }
  request.loadedBank->bankNumber = request.bankNumber;
  request.state = kInstall;
  return true;
}

void BankManager::InstallBank(AcquireRequest& request) {
  LoadedBank* loaded = request.loadedBank;
  // Ownership passes from the request to the slot.
  request.loadedBank = nullptr;
  if (loaded != nullptr) m_loadedBanks[SlotOf(request.bankNumber)] = loaded;
  // After the pop, `request` refers to the entry that moved up to the front, so the code below
  // works with `loaded` alone.
  PopFrontRequest();
  // A request made while this bank loaded found the slot empty and queued no release:
  // the bank it waits for replaces this one.
  for (int i = 0; i < m_numAcquireRequests && loaded != nullptr; ++i) {
    if (SlotOf(m_acquireQueue[i].bankNumber) == SlotOf(loaded->bankNumber)) {
      QueueRelease(loaded);
      break;
    }
  }
  // Called last, when Find already sees the new bank. It is also called for a request that had no
  // bank to load.
  if (kestrel::anim::g_steps.streamedBankLoaded != nullptr) kestrel::anim::g_steps.streamedBankLoaded();
}

void BankManager::FailFrontRequest(const char* what) {
  AcquireRequest& request = m_acquireQueue[0];
  // The message comes before the pop, which overwrites this entry with the next request.
  PRINT_string(PRINT_CHANNEL_ALERT, "AnimStream::BankManager: %s: bank %d (%s) not loaded: %s\n", m_archivePath,
               request.bankNumber, MemberName(request.resourceId), what);
  // Null for failures before the restore, which delete accepts.
  delete request.loadedBank;
  request.loadedBank = nullptr;
  PopFrontRequest();
}

void BankManager::PopFrontRequest() {
  // At least one request must be queued, or the index in the next line would be -1; both callers
  // work on the front request.
  for (int i = 1; i < m_numAcquireRequests; ++i) m_acquireQueue[i - 1] = m_acquireQueue[i];
  m_acquireQueue[--m_numAcquireRequests] = AcquireRequest{};
  // The facade is given up after each request, so other users get a turn between two banks.
  if (StreamManager::GetCurrentUser() == m_streamUser) StreamManager::ReleaseUse();
}

// A read still in flight writes into the buffer about to go: stop it and wait for its
// completion, which the stop brings about.
void BankManager::StopReadInFlight() {
  // Only the front request can be reading, so the others need no look.
  if (m_numAcquireRequests == 0 || m_acquireQueue[0].state != kReading) return;
  if (!ReadEnded()) {
    StreamManager::SetFileHandle(m_archiveHandle, m_streamUser);
    StreamManager::Dequeue(m_acquireQueue[0].resourceId);
    while (!ReadEnded()) {
      UpdateVESK();
      THREAD_yield(1);
    }
  }
  // The read is over, so the entry no longer claims the buffer that the destructor goes on to
  // free.
  m_acquireQueue[0].state = kWaitForSlot;
}

// The length alone decides the outcome; the buffer pointer and the last argument are not read. The
// queue is left alone because it belongs to the main thread, where PollRead picks up the flag.
void BankManager::AsyncResourceCallback(void*, uint32_t length, bool) {
  (length != 0 ? g_bAsyncResourceLoadCompleted : g_bAsyncResourceLoadCancelled).store(true, std::memory_order_release);
}

}  // namespace AnimStream
