/*
 * Holds the sound system together: it creates and destroys the bank, stream, schedule and emitter
 * pool objects, loads a level's tables and stream archive, and passes calls on to the object
 * concerned. Instance has to be called first, because the other methods use those objects without
 * a null check. InitializeScheduler must then run before AddSounds accepts anything, and Update,
 * called once per frame, advances occlusion, streams and the schedule in that order. Disabling
 * sound makes Update, AddSounds and the bus calls return early.
 */
#include "audio/SoundMan.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "audio/BankMan.h"
#include "audio/EmitterPool.h"
#include "audio/SoundEntry.h"
#include "audio/SoundEvent.h"
#include "audio/SoundSchedule.h"
#include "core/BIG.h"
#include "core/FileFunctions.h"
#include "core/FileSystem.h"
#include "core/Print.h"
#include "platform/arena/ByteSwap.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace Vantor {

// Instance creates the five objects together and ReleaseInstance deletes them together, so a
// non-null m_pInstance stands for the whole set once Instance has returned.
SoundMan* SoundMan::m_pInstance = nullptr;
BankMan* SoundMan::m_pBankMan = nullptr;
SoundSchedule* SoundMan::m_pScheduler = nullptr;
StreamMan* SoundMan::m_pStreamMan = nullptr;
EmitterPool* SoundMan::m_pEmitterPool = nullptr;
bool SoundMan::m_bSchedulerInitialized = false;

namespace {

// Mounting and unmounting the archive both pass this priority, so the two calls must keep using
// the same value.
constexpr int32_t kArchivePriority = 50;
constexpr uint32_t kArchiveMemoryFlags = 0x400;
constexpr int kEngineLoadEvery = 20;
constexpr size_t kBigFixedHeaderBytes = 16;
constexpr uint32_t kLevelRandomSeed = 1;

}  // namespace

SoundMan* SoundMan::Instance() {
  if (m_pInstance == nullptr) {
    // Assigned before the parts are built, so a part that calls Instance while being constructed
    // gets this object instead of starting a second creation.
    m_pInstance = new SoundMan();
    m_pBankMan = new BankMan();
    m_pScheduler = new SoundSchedule();
    m_pStreamMan = new StreamMan();
    m_pEmitterPool = new EmitterPool(kEmitterPoolSlots);
  }
  return m_pInstance;
}

void SoundMan::ReleaseInstance() {
  if (m_pInstance == nullptr) return;
  // Shutdown of the parts comes before any delete. SoundEntryStream::Stop reaches the stream
  // manager through Instance, so a stream stopped during teardown needs both alive, and clearing
  // m_pInstance early would make Instance build a new set.
  m_pScheduler->Shutdown();
  m_pEmitterPool->ShutDownPool();
  m_pStreamMan->Shutdown();
  delete m_pScheduler;
  delete m_pBankMan;
  delete m_pStreamMan;
  delete m_pEmitterPool;
  delete m_pInstance;
  m_pScheduler = nullptr;
  m_pBankMan = nullptr;
  m_pStreamMan = nullptr;
  m_pEmitterPool = nullptr;
  m_pInstance = nullptr;
  m_bSchedulerInitialized = false;
}

void SoundMan::SetDataPath(const char* path) {
  // A null path is stored as an empty string, and one longer than the buffer is cut off but still
  // terminated.
  std::snprintf(m_dataPath, sizeof(m_dataPath), "%s", path != nullptr ? path : "");
}

void SoundMan::SetMusicVolumeBusFnPtr(void (*setter)(float)) { m_pScheduler->GetBusMan().SetMusicVolumeSetter(setter); }

void SoundMan::SetMusicPitchBusFnPtr(void (*setter)(float)) { m_pScheduler->GetBusMan().SetMusicPitchSetter(setter); }

int SoundMan::InitLevel(uint8_t* alias, size_t aliasBytes, const char* aliasFile, uint8_t* bus, size_t busBytes,
                        const char* busFile) {
  m_currentSoundZone = 0;
  // The fixed seed makes the same series of draws give the same numbers in each level.
  m_random.Seed(kLevelRandomSeed);
  m_paused = false;
  // The result speaks for the alias table alone; the outcome of loading the bus table is not
  // returned.
  const int taken = LoadLevelUbr(alias, aliasBytes, aliasFile);
  if (bus != nullptr) LoadLevelBus(bus, busBytes, busFile);
  return taken;
}

int SoundMan::LoadLevelUbr(uint8_t* image, size_t bytes, const char* file) {
  // The previous level's table is dropped before the new image is checked, so a missing or
  // rejected image leaves an empty table and not the old one.
  m_alias = UberTableView{};
  m_rowKeys.clear();
  m_bankUsagePresent = false;
  m_cachedBankMaskColumn = 0;
  m_reportedAliasCount = 0;
  if (image == nullptr) return 0;  // no table: the level plays nothing by alias
  std::string why;
  UberTableView view;
  if (!OpenUberTable(image, bytes, UberReader::kAlias, view, why)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "alias table %s: %s\n", file, why.c_str());
    return 0;
  }
  m_alias = view;
  if (view.usageBlock != nullptr) {
    // The words are big-endian in the image, so they are converted once here and kept in native
    // order.
    for (int i = 0; i < kBankUsageWords; ++i) m_bankUsage[i] = kestrel::LoadBE32(view.usageBlock + 4 * i);
    m_bankUsagePresent = true;
  }
  int keyColumn = 0;  // the table has a type-7 column: OpenUberTable checked it
  for (int i = 0; i < view.columnCount; ++i) {
    if (view.columns[i].type == 7u) {
      keyColumn = i;
      break;
    }
  }
  // Keys are copied in row order, so an index into m_rowKeys is also the row number: m_rowKeys[3]
  // belongs to row 3.
  m_rowKeys.resize(static_cast<size_t>(view.rowCount));
  for (int r = 0; r < view.rowCount; ++r) {
    m_rowKeys[static_cast<size_t>(r)] =
        kestrel::LoadBE32(UberRow(view, r) + static_cast<uint32_t>(view.columns[keyColumn].offset));
  }
  return 1;
}

int SoundMan::LoadLevelBus(uint8_t* image, size_t bytes, const char* file) {
  if (m_soundDisabled) return 0;
  return m_pScheduler->GetBusMan().InitBusManFromFile(image, bytes, file);
}

int SoundMan::LoadLevelStreamFile(const char* path) {
  HANDLE_def* mount = nullptr;
  if (!FILESYS_addbigsync(path, 0, kArchivePriority, &mount)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "stream archive %s: cannot be mounted\n", path);
    return -1;
  }
  m_archiveMount = mount;
  // Recorded before the header is loaded, so RemoveLevelStreamFile unmounts the archive even when
  // its header could not be read. That case still returns 0, but each stream lookup then answers
  // -1 and Play fails.
  m_archiveMounted = true;
  m_archiveHeader = FILE_loadbigheader(path, kArchiveMemoryFlags);
  // The loaded buffer holds at least the whole header region the header declares.
  m_archiveHeaderBytes = m_archiveHeader != nullptr ? BIG_sizeofheader(m_archiveHeader, kBigFixedHeaderBytes) : 0;
  if (m_archiveHeader == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "stream archive %s: its header cannot be read; its streamed sounds are silent\n",
                 path);
  }
  // StreamEntryQueue hands this name to the stream layer together with the entry's offset.
  std::snprintf(m_streamFileName, sizeof(m_streamFileName), "%s", path);
  return 0;
}

void SoundMan::RemoveLevelStreamFile() {
  // Each release has its own check, so this also works after a mount whose header failed to load,
  // or with nothing mounted.
  if (m_archiveMounted) FILESYS_delbigsync(static_cast<HANDLE_def*>(m_archiveMount), kArchivePriority);
  if (m_archiveHeader != nullptr) {
    FILESYSOPTS options{};
    options.size = static_cast<int32_t>(sizeof options);
    FILESYS_getopts(&options);
    if (options.mfree != nullptr) options.mfree(m_archiveHeader);
  }
  m_archiveHeader = nullptr;
  m_archiveHeaderBytes = 0;
  m_pStreamMan->ClearBuffer();
  m_archiveMount = nullptr;
  m_archiveMounted = false;
  m_streamFileName[0] = '\0';
  // The buses go down with the archive, so a level's bus table has to be loaded after this call,
  // not before it.
  m_pScheduler->GetBusMan().Shutdown();
}

void SoundMan::SetSfxVol(float volume) {
  m_sfxVolume = std::clamp(volume, 0.0f, 1.0f);
  std::vector<SoundEntryStream*> streams;
  GetAllStreams(streams);
  // Passing a stream its own volume looks idle, but it runs SetVolume again now that m_sfxVolume
  // has changed.
  for (SoundEntryStream* stream : streams) stream->SetVolume(stream->GetVolume());
}

void SoundMan::SetOcclusionVol(float target, float time) {
  m_occlusionTarget = target;
  if (time > 0.0f) {
    m_occlusionDuration = time;
    // Going from 1.0 to 0.4 in a time of 2 gives a rate of -0.3 per unit of time; dt in
    // UpdateOcclusion must use the same unit.
    m_occlusionRate = (target - m_occlusionVolume) / time;
    m_occlusionElapsed = 0.0f;
    m_occlusionChanging = true;
  } else {
    // Making elapsed equal to duration tells UpdateOcclusion the change is over, so it keeps the
    // target and does not apply an old rate.
    m_occlusionElapsed = m_occlusionDuration;
    m_occlusionVolume = target;
    m_occlusionChanging = false;
  }
}

void SoundMan::UpdateOcclusion(float dt) {
  // The test comes before the step, so the call after the last step stores the exact target and
  // removes rounding or overshoot.
  if (m_occlusionElapsed >= m_occlusionDuration) {
    m_occlusionVolume = m_occlusionTarget;
    m_occlusionChanging = false;
    return;
  }
  m_occlusionVolume += m_occlusionRate * dt;
  m_occlusionElapsed += dt;
  m_occlusionChanging = true;
}

int SoundMan::InitializeStreams(uint8_t* buffer, int size, int count) {
  // Init takes no arguments, so the buffer, size and channel count have to be configured first.
  m_pStreamMan->Configure(buffer, size, count);
  return InitializeStreams();
}

int SoundMan::InitializeStreams() {
  m_pStreamMan->Init();
  m_paused = false;
  return 0;
}

void SoundMan::ShutDownStreams() { m_pStreamMan->Shutdown(); }

void SoundMan::InitializeScheduler() {
  if (m_bSchedulerInitialized) return;
  // The pool's slots take their size from m_emitterSize, so that must be set beforehand; with a
  // size of 0 the pool is shut down instead.
  if (m_emitterSize > 0) m_pEmitterPool->InitializePool(m_emitterSize);
  else m_pEmitterPool->ShutDownPool();
  m_pScheduler->Init();
  m_bSchedulerInitialized = true;
}

void SoundMan::ShutDownSoundScheduler() {
  if (!m_bSchedulerInitialized) return;
  // Scheduled entries hold emitter copies in pool slots, so the schedule is shut down while the
  // pool still exists.
  m_pScheduler->Shutdown();
  m_pEmitterPool->ShutDownPool();
  m_bSchedulerInitialized = false;
}

void SoundMan::StopAllSounds() {
  if (m_bSchedulerInitialized) m_pScheduler->StopAllSounds();
}

void SoundMan::SetStreamsPaused(bool pause) {
  std::vector<SoundEntryStream*> streams;
  m_pScheduler->GetAllStreams(streams);
  SNDSYS_entercritical();
  for (SoundEntryStream* stream : streams) {
    if (pause) {
      // The zeros go straight to the channel and leave the entry's own volume and pitch fields
      // alone, which is what makes restoring them possible.
      stream->SetNormSndVol(0.0f);
      stream->SetSndPitch(0);
    } else {
      stream->SetUnPauseVolumes(1.0f);
    }
  }
  SNDSYS_leavecritical();
}

void SoundMan::SetBankSoundsPaused(bool pause) {
  std::vector<SoundEntryBank*> banks;
  m_pScheduler->GetAllBankSounds(banks);
  SNDSYS_entercritical();
  for (SoundEntryBank* bank : banks) {
    // An entry with a negative handle has no voice to silence or restore.
    if (bank->GetPlayHandle() < 0) continue;
    if (pause) {
      bank->SetNormSndVol(0.0f);
      bank->SetSndPitch(0);
    } else {
      if (bank->IsOnPlayer()) {
        bank->SetVolume(bank->GetVolume());
        bank->SetPitch(bank->GetPitch());
      }
      // The distance volume is sent, not the plain one, so a positional sound comes back at its
      // attenuated level. The pause recorded 0 as the last volume sent, so any audible level
      // counts as a change.
      bank->SetNormSndVol(bank->GetDistanceVolume());
      bank->SetSndPitch(bank->GetPitch());
    }
  }
  SNDSYS_leavecritical();
}

void SoundMan::PauseStreams(bool pause) {
  SetStreamsPaused(pause);
  // The bus pause and m_paused are shared with PauseBankSounds, so the latest call to either
  // method decides both.
  m_pScheduler->GetBusMan().SetPaused(pause);
  m_paused = pause;
}

void SoundMan::PauseBankSounds(bool pause) {
  SetBankSoundsPaused(pause);
  m_pScheduler->GetBusMan().SetPaused(pause);
  m_paused = pause;
}

void SoundMan::ServiceStreams() {
  if (m_ambientStreamModule != nullptr) m_ambientStreamModule->Special1();
  std::vector<SoundEntryStream*> streams;
  // The list is taken after Special1 so that it reflects whatever that call changed in the
  // schedule.
  m_pScheduler->GetAllStreams(streams);
  for (SoundEntryStream* stream : streams) stream->UpdatePlayStatus();
}

void SoundMan::Update(float dt) {
  if (m_soundDisabled) return;
  // Occlusion moves first so that volumes mixed later in this update can use the new factor.
  UpdateOcclusion(dt);
  SNDSYS_entercritical();
  // Runs inside the critical section because queuing a loop body leaves the section and enters it
  // again. Stream states are refreshed before the schedule looks at its entries.
  ServiceStreams();
  if (m_bSchedulerInitialized) m_pScheduler->Update(dt);
  SNDSYS_leavecritical();
  // The load is sampled on updates 0, 20, 40 and so on; m_engineLoad keeps the last sample in
  // between.
  if (m_updateCount % kEngineLoadEvery == 0) m_engineLoad = SNDPROFILE_iopcpu();
  ++m_updateCount;
}

int SoundMan::AddStaticSoundBank(uint8_t* image, uint32_t bytes, void* (*allocator)(int), int type) {
  return m_pBankMan->AddStaticSoundBank(image, bytes, allocator, static_cast<EUberBankTypes>(type));
}
void SoundMan::RecordSoundBank(int type, int handle) { m_pBankMan->RecordBank(type, handle); }
void SoundMan::RemoveSoundBanks() { m_pBankMan->RemoveSoundBanks(); }
void SoundMan::RemoveSoundBank(int handle) { m_pBankMan->RemoveSoundBank(handle); }
int SoundMan::LoadAsyncSoundBank(int type, const char* file, void* buffer, int size, void* (*allocator)(int)) {
  return m_pBankMan->LoadAsyncSoundBank(type, file, buffer, size, allocator);
}
int SoundMan::LoadAsyncSoundBank(int type, uint8_t* image, uint32_t bytes, void* (*allocator)(int)) {
  return m_pBankMan->LoadAsyncSoundBank(type, image, bytes, allocator);
}
bool SoundMan::GetAsyncIsLoaded(int type) const { return m_pBankMan->GetAsyncIsLoaded(type); }
int SoundMan::GetAsyncLoadStatus() { return m_pBankMan->GetAsyncLoadStatus(); }

int SoundMan::GetFreeStream(int priority) { return m_pStreamMan->GetFreeStream(priority); }
int SoundMan::IsFreeStream(int priority) const { return m_pStreamMan->IsFreeStream(priority); }
void SoundMan::SetStreamReserved(int channel, bool reserved) { m_pStreamMan->SetReserved(channel, reserved); }
void SoundMan::SetStreamPriority(int channel, int priority) { m_pStreamMan->SetPriority(channel, priority); }
void SoundMan::ClearStream(int channel) { m_pStreamMan->ClearStream(channel); }

uint32_t SoundMan::AddSounds(const SoundEntryPool& pool) {
  // 0 is the handle that means nothing was scheduled.
  if (m_soundDisabled || !m_bSchedulerInitialized) return 0;
  return m_pScheduler->AddSounds(pool);
}
void SoundMan::RemoveSound(uint32_t handle) {
  if (m_bSchedulerInitialized) m_pScheduler->RemoveSound(handle);
}
void SoundMan::RemoveSoundWithCallback(uint32_t handle) {
  if (m_bSchedulerInitialized) m_pScheduler->RemoveSoundWithCallback(handle);
}
void SoundMan::GetSoundEntries(uint32_t handle, std::vector<SoundEntry*>& list) const {
  m_pScheduler->GetSoundEntries(handle, list);
}
int SoundMan::GetAllStreams(std::vector<SoundEntryStream*>& list) const { return m_pScheduler->GetAllStreams(list); }
uint32_t SoundMan::GetSoundHandleFromStreamHandle(int channel) const {
  return m_pScheduler->GetSoundHandleFromStreamHandle(channel);
}
int SoundMan::ActivateBus(uint32_t crc) {
  // With sound disabled this answers -1, whereas ActivateBusImmediate answers 0, so callers cannot
  // test both results the same way.
  return m_soundDisabled ? -1 : m_pScheduler->GetBusMan().ActivateBus(crc);
}
int SoundMan::ActivateBusImmediate(uint32_t crc) {
  return m_soundDisabled ? 0 : m_pScheduler->GetBusMan().ActivateBusImmediate(crc);
}

int SoundMan::RandomInRange(int low, int high) {
  // Bounds may come in either order: 5 and 2 draw from the same range as 2 and 5.
  if (high < low) std::swap(low, high);
  return static_cast<int>(m_random.RandomI64(low, high));
}

// The caller keeps the generation filled in here and returns it with the address to
// FreeEmitterMem.
char* SoundMan::GetEmitterMem(unsigned int& generation) { return m_pEmitterPool->GetEmitterMem(generation); }
void SoundMan::FreeEmitterMem(char* address, unsigned int generation) {
  m_pEmitterPool->FreeEmitterMem(address, generation);
}

}  // namespace Vantor
