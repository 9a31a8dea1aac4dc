/*
 * Brings the sound engine up and down, and loads and drops what a level adds to it: banks, control
 * tables, an effects definition and a stream archive. One file-level state record holds the
 * buffers, bank handles and file images, and the public functions work on it. SoundInit must come
 * first, because it builds the level's sound folder path and sets the initialised flag that the
 * loaders test before doing anything. The control files and the level streams then follow,
 * SoundSync runs the periodic work, and the close functions stop playback before they release the
 * data it uses.
 */
#include "audio/Sound.h"

#include <algorithm>
#include <cstdio>

#include "audio/AmbientStream.h"
#include "audio/AmbientTrack.h"
#include "audio/AsyncSoundBankMan.h"
#include "audio/AudioBus.h"
#include "audio/BankMan.h"
#include "audio/GameSoundEvents.h"
#include "audio/Music.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundMan.h"
#include "audio/SoundPause.h"
#include "core/CoreThread.h"
#include "core/FileFunctions.h"
#include "core/MEM2.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/UpdateVESK.h"
#include "core/VOP.h"
#include "sound/SndBank.h"
#include "sound/SndFacade.h"
#include "sound/SndGlobalFxProcessor.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace {

// Marks an empty bank slot in the state. It differs from the -1 that the load functions return on
// failure, and handle 0 counts as a real bank.
constexpr int kNoBank = -12;
constexpr int kMostBanks = 8;
constexpr int kMixerVoices = 12;
constexpr uint32_t kBankHeapBytes = 0x100000;
constexpr uint32_t kHardwareHeapBytes = 0x500;
constexpr uint32_t kSoundMemoryFlags = 0x400;
constexpr int kFullMasterVolume = 127;
constexpr int kInitArgument = 0x90A01;
// The fast-RAM heap the console offered; this platform has none (the engine refuses
// it), so the address is only passed on.
void* const kFastRamHeap = reinterpret_cast<void*>(uintptr_t{0x70000000});
constexpr uint32_t kFastRamBytes = 0x4000;
// The variety banks' region: one slot, 4-byte aligned.
constexpr uint32_t kVarietyRegionBytes = 0x100000;
constexpr int kVarietySlots = 1;
constexpr int kVarietyAlignment = 4;
// The level's stream sounds: one buffer split between two channels.
constexpr uint32_t kStreamBufferBytes = 0x28000;
constexpr int kLevelStreams = 2;
constexpr const char* kStreamArchiveFile = "Str.ast";

// Bank handles and their images go in pairs: the image stays allocated while its bank is
// registered, and the matching remove function clears both. A null pointer or kNoBank means
// nothing is held, which is what lets the release functions run twice without harm.
struct SoundState {
  bool disabled = false;
  bool initialised = false;
  char dataPath[512] = {};
  void* bankHeap = nullptr;
  void* hardwareHeap = nullptr;
  Snd::GlobalFxProcessor* effects = nullptr;
  int staticBank = kNoBank;
  void* staticImage = nullptr;
  int masterVolume = kFullMasterVolume;
  void* varietyRegion = nullptr;
  int auxBank = kNoBank;          // a.abk, bank type 28
  void* auxImage = nullptr;
  uint8_t* aliasTable = nullptr;  // audio.ubr, written at run time by the manager
  uint8_t* busTable = nullptr;    // audio.bus
  void* streamBuffer = nullptr;   // the stream manager's channels
};
SoundState s_sound;

// Mode 2 gives surround and 1 gives stereo; any other value, 0 or negative included, falls back to
// mono.
int EngineOutputMode(int mode) {
  if (mode == 2) return Snd::kOutputSurround;
  return mode == 1 ? Snd::kOutputStereo : Snd::kOutputMono;
}

// The engine's set-up in the order the game gives it.
void StartEngine(int mode) {
  // Bank limit, voices, output mode and heaps are all handed over before System::Init. The two
  // heap pointers come from the state, so SoundInitMem has to have run by now.
  Snd::System::VectorToVesk5();
  Snd::System::SetMaxBanks(kMostBanks);
  Snd::Memory::SetHeapFastRam(kFastRamHeap, kFastRamBytes);
  Snd::System::SetSndLoadsIopModules(false);
  Snd::System::SetVoices(Snd::kDeviceMixer, kMixerVoices);
  Snd::System::SetOutputMode(EngineOutputMode(mode));
  Snd::Memory::SetHeap(Snd::kDeviceDsp, s_sound.hardwareHeap, kHardwareHeapBytes);
  Snd::Memory::SetHeap(Snd::kDeviceMixer, s_sound.bankHeap, kBankHeapBytes);
  sndgs.timerCalls = 0;
  Snd::System::Init(kInitArgument);
  SNDSYS_linkdeduruz3();
}

// The level's effects definition (audiofx0.fx of its sound folder) on the global
// effects bus; a level without one, or with one the engine refuses, has no effects.
void LoadLevelEffects() {
  // The folder path holds at most 511 characters, so with the 11 of the file name it comes to 522
  // and fits the 600 bytes without being cut.
  char path[600];
  std::snprintf(path, sizeof(path), "%saudiofx0.fx", s_sound.dataPath);
  if (!FILE_exists(path)) return;
  int32_t size = 0;
  void* image = FILE_loadsizez(path, &size, kSoundMemoryFlags);
  if (image == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "effects file %s: cannot be read\n", path);
    return;
  }
  // Zero is success for both calls. If SetCustom refuses the image, the processor just created
  // stays in the state and is released later by ReleaseLevelEffects.
  if (Snd::GlobalFxProcessor::CreateInstance(Snd::kDeviceMixer, 0, &s_sound.effects) != 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "effects file %s: no room for its processor\n", path);
  } else {
    char why[160] = {};
    if (s_sound.effects->SetCustom(image, static_cast<uint32_t>(size), why, sizeof(why)) != 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "effects file %s: %s\n", path, why);
    }
  }
  VOP_free(image);  // the engine keeps nothing of the image
}

void ReleaseLevelEffects() {
  if (s_sound.effects != nullptr) s_sound.effects->Release();
  s_sound.effects = nullptr;
}

// The bank is taken out of the manager before its image is freed, so the manager never holds a
// bank whose memory has gone. Resetting both fields makes a second call do nothing.
void RemoveAuxBank() {
  if (s_sound.auxBank != kNoBank) Vantor::SoundMan::Instance()->RemoveSoundBank(s_sound.auxBank);
  s_sound.auxBank = kNoBank;
  if (s_sound.auxImage != nullptr) VOP_free(s_sound.auxImage);
  s_sound.auxImage = nullptr;
}

// The variety banks' controller over its region, registered with the manager.
void StartVarietyBanks() {
  AsyncSoundBankMan* variety = GetAsyncSoundBankMan();
  if (variety == nullptr || s_sound.varietyRegion == nullptr) return;
  VarietySoundMemoryController& controller = GetVarietySoundMemoryController();
  // The controller needs its region before it can lay out slots in it, and it is registered with
  // the bank manager once it has been reset. Without a region the function has already returned,
  // leaving no controller registered.
  controller.SetRegion(static_cast<char*>(s_sound.varietyRegion), static_cast<int>(kVarietyRegionBytes));
  controller.InitBankMemory(kVarietySlots, kVarietyAlignment);
  controller.Reset();
  variety->Reset();
  variety->RegisterMemoryController(&controller);
  variety->SetDataPath(s_sound.dataPath);
}

void StopVarietyBanks() {
  AsyncSoundBankMan* variety = GetAsyncSoundBankMan();
  if (variety == nullptr) return;
  // A load in flight is let finish: the engine's loader owns the slot until then.
  while (variety->IsLoading()) {
    // Each turn pumps the engine, yields to other threads and updates the bank manager, so that
    // the load can progress and IsLoading can turn false. This blocks the caller until the load
    // ends.
    UpdateVESK();
    THREAD_yield(1);
    variety->Update();
  }
  GetVarietySoundMemoryController().Reset();
  GetVarietySoundMemoryController().ClearAllPendingBanks();
  variety->Reset();
}

// Same order as for the auxiliary bank: unregister first, then free the image. The state owns the
// image once a load or adopt call has succeeded, so callers must not free it themselves after
// that.
void RemoveStaticBank() {
  if (s_sound.staticBank != kNoBank) Vantor::SoundMan::Instance()->RemoveSoundBank(s_sound.staticBank);
  s_sound.staticBank = kNoBank;
  if (s_sound.staticImage != nullptr) VOP_free(s_sound.staticImage);
  s_sound.staticImage = nullptr;
}

// A control file of the level's sound folder, read whole; null when absent or unreadable.
uint8_t* LoadSoundControlFile(const char* name, size_t& bytes) {
  // On success the caller owns the returned memory and frees it with VOP_free. On every failure
  // the result is null and `bytes` is 0; a missing file is silent, while an unreadable or empty
  // one is reported.
  char path[600];
  std::snprintf(path, sizeof(path), "%s%s", s_sound.dataPath, name);
  bytes = 0;
  if (!FILE_exists(path)) return nullptr;
  int32_t size = 0;
  void* image = FILE_loadsizez(path, &size, kSoundMemoryFlags);
  if (image == nullptr || size <= 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "sound control file %s: cannot be read\n", path);
    if (image != nullptr) VOP_free(image);
    return nullptr;
  }
  bytes = static_cast<size_t>(size);
  return static_cast<uint8_t*>(image);
}

void FreeSoundControlFiles() {
  if (s_sound.aliasTable != nullptr) VOP_free(s_sound.aliasTable);
  if (s_sound.busTable != nullptr) VOP_free(s_sound.busTable);
  s_sound.aliasTable = nullptr;
  s_sound.busTable = nullptr;
}

}  // namespace

bool IsSoundDisabled() { return s_sound.disabled; }

void SoundDisable(bool on) { s_sound.disabled = on; }

void SoundInitMem() {
  // Each buffer is allocated only when its pointer is null, so a repeated call fills the gaps and
  // leaves existing buffers alone.
  if (s_sound.bankHeap == nullptr) {
    s_sound.bankHeap = MEM2_alloc("SoundBankHeap", kBankHeapBytes, kSoundMemoryFlags);
  }
  if (s_sound.hardwareHeap == nullptr) {
    s_sound.hardwareHeap = MEM2_alloc("SoundHardwareHeap", kHardwareHeapBytes, kSoundMemoryFlags);
  }
  if (s_sound.varietyRegion == nullptr) {
    s_sound.varietyRegion = MEM2_alloc("SoundVarietyBanks", kVarietyRegionBytes, kSoundMemoryFlags);
  }
  if (s_sound.streamBuffer == nullptr) {
    s_sound.streamBuffer = MEM2_alloc("SoundStreamBuffer", kStreamBufferBytes, kSoundMemoryFlags);
  }
  AmbientStream_InitMem();
}

// The engine has been given these heaps, so SoundClose calls this after System::Restore. The
// pointers are nulled so that a later SoundInitMem allocates afresh.
void SoundFreeMem() {
  if (s_sound.bankHeap != nullptr) MEM2_free(s_sound.bankHeap);
  if (s_sound.hardwareHeap != nullptr) MEM2_free(s_sound.hardwareHeap);
  if (s_sound.varietyRegion != nullptr) MEM2_free(s_sound.varietyRegion);
  if (s_sound.streamBuffer != nullptr) MEM2_free(s_sound.streamBuffer);
  s_sound.streamBuffer = nullptr;
  s_sound.bankHeap = nullptr;
  s_sound.hardwareHeap = nullptr;
  s_sound.varietyRegion = nullptr;
  AmbientStream_FreeMem();
}

int SoundInit(int mode) {
  // A missing level path disables sound and returns -1. An engine that fails to start still gives
  // 0, but leaves `initialised` false, and the later loaders then return early.
  if (s_sound.disabled) return kSoundDisabled;
  const auto levelPath = kestrel::core::g_services.currentLevelDataPath;
  const char* path = levelPath != nullptr ? levelPath() : nullptr;
  if (path == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "\nERROR:\nERROR: Path info for loading sound banks missing! Disabling sound.\nERROR:\n\n");
    s_sound.disabled = true;
    return -1;
  }
  // The path ends in a slash, so file names are appended directly: a level path of "levels/a"
  // gives "levels/a/sound/" and then "levels/a/sound/audio.ubr".
  std::snprintf(s_sound.dataPath, sizeof(s_sound.dataPath), "%s/sound/", path);
  if (s_sound.bankHeap == nullptr || s_sound.hardwareHeap == nullptr) SoundInitMem();
  StartEngine(mode);
  s_sound.initialised = Snd::System::IsInited();
  // Has to follow the assignment of `initialised`, since SoundSetMasterVolume passes the level to
  // the engine only when that flag is set.
  SoundSetMasterVolume(kFullMasterVolume);
  if (s_sound.initialised) {
    LoadLevelEffects();
    AmbientStream_Start();
    StartVarietyBanks();
  }
  return 0;
}

const char* SoundDataPath() { return s_sound.dataPath; }

void SoundQuickRestart() {
  // Every scheduled sound ends with the old run: nothing plays into the restart.
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  // Music stops even when the scheduler was never started; the rest is skipped in that case.
  // Banks, control tables and the stream buffer are left in place, so the restart needs no
  // loading.
  MUSIC_Stop();
  if (!manager->IsSchedulerInitialized()) return;
  Qor3SoundEvent::InitStaticData();
  manager->ShutDownSoundScheduler();
  manager->ShutDownStreams();
  manager->InitializeScheduler();
  manager->InitializeStreams();
  ResetBusses();
}

void Sound_InitUBRControlFiles() {
  if (s_sound.disabled || !s_sound.initialised) return;
  FreeSoundControlFiles();
  size_t aliasBytes = 0;
  size_t busBytes = 0;
  s_sound.aliasTable = LoadSoundControlFile("audio.ubr", aliasBytes);
  if (s_sound.aliasTable == nullptr) return;  // a level without aliases plays none
  s_sound.busTable = LoadSoundControlFile("audio.bus", busBytes);
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  manager->SetSoundEmitterSize(Vantor::kLargestSoundEmitter);
  manager->SetDataPath(s_sound.dataPath);
  char aliasPath[600];
  char busPath[600];
  std::snprintf(aliasPath, sizeof(aliasPath), "%saudio.ubr", s_sound.dataPath);
  std::snprintf(busPath, sizeof(busPath), "%saudio.bus", s_sound.dataPath);
  // The bus file is optional here: when it is absent the manager receives a null table with a size
  // of 0. The emitter size and data path are set before this call.
  manager->InitLevel(s_sound.aliasTable, aliasBytes, aliasPath, s_sound.busTable, busBytes, busPath);
  if (s_sound.staticBank == kNoBank) {
    PRINT_string(PRINT_CHANNEL_ALERT, "alias table %s: the level has no static bank; its sounds are silent\n",
                 aliasPath);
  }
}

void Sound_CloseUBRControlFiles() {
  // The manager is given an empty table first, because it writes into the alias table at run time
  // and must let go of it before the memory is freed.
  Vantor::SoundMan::Instance()->LoadLevelUbr(nullptr, 0, "");
  FreeSoundControlFiles();
}

namespace {

// The level stream archive: its streamed aliases play on the stream manager's
// channels. A level with aliases but no archive says so and plays its banks.
void StartLevelStreamArchive(Vantor::SoundMan* manager) {
  char archive[600];
  std::snprintf(archive, sizeof(archive), "%s%s", s_sound.dataPath, kStreamArchiveFile);
  if (!FILE_exists(archive)) {
    if (s_sound.aliasTable != nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "stream archive %s: missing; the level's streamed sounds are silent\n", archive);
    }
    return;
  }
  // The channels must exist before the archive is loaded onto them. With no buffer, or a nonzero
  // result from the stream set-up, the archive is left unloaded without a message.
  if (s_sound.streamBuffer == nullptr ||
      manager->InitializeStreams(static_cast<uint8_t*>(s_sound.streamBuffer), static_cast<int>(kStreamBufferBytes),
                                 kLevelStreams) != 0) {
    return;
  }
  manager->LoadLevelStreamFile(archive);
}

}  // namespace

void Sound_InitLevelStreamsAndObjects() {
  if (s_sound.disabled || !s_sound.initialised) return;
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  // The scheduler, event data, pause state and busses are made ready before the archive and the
  // music start, so that neither begins on state left by an earlier level.
  manager->InitializeScheduler();
  Qor3SoundEvent::InitStaticData();
  SOUND_ClearPause();
  ResetBusses();
  StartLevelStreamArchive(manager);
  Music_LevelStart(s_sound.dataPath);
}

int SoundClose() {
  if (s_sound.disabled) {
    SoundFreeMem();
    return kSoundDisabled;
  }
  if (!s_sound.initialised) return -8;
  // Teardown runs from users to resources: music, ambient stream and effects, then the scheduler
  // and streams, then the banks, then the engine, and last the heaps it was given. Freeing a bank
  // or heap earlier would pull memory from under something still using it.
  Music_LevelEnd();
  AmbientStream_Stop();
  ReleaseLevelEffects();
  Vantor::SoundMan::Instance()->ShutDownSoundScheduler();
  Vantor::SoundMan::Instance()->ShutDownStreams();
  Vantor::SoundMan::Instance()->RemoveLevelStreamFile();
  StopVarietyBanks();
  RemoveStaticBank();
  RemoveAuxBank();
  Vantor::SoundMan::Instance()->RemoveSoundBanks();
  Snd::System::Restore();
  s_sound.initialised = false;
  SoundFreeMem();
  return 0;
}

// Ownership of `image` passes to the state only on success; after a -1 it still belongs to the
// caller. The previous static bank is removed before the new one is tried, so a refused bank
// leaves the level with none.
int SoundLoadStaticBank(void* image, int32_t size, const char* file) {
  if (s_sound.disabled || !s_sound.initialised || image == nullptr || size <= 0) return -1;
  RemoveStaticBank();
  char why[kSndBankWhyBytes];
  int handle = -1;
  SNDSYS_entercritical();
  const int added = SNDbankadd(&handle, image, static_cast<uint32_t>(size), why, sizeof(why));
  SNDSYS_leavecritical();
  if (added < 0) {
    if (added == SNDERR_HANDLE) PRINT_string(PRINT_CHANNEL_ALERT, "sound bank %s: %s\n", file, why);
    else PRINT_string(PRINT_CHANNEL_ALERT, "sound bank %s: no bank slot is free\n", file);
    return -1;
  }
  s_sound.staticBank = handle;
  s_sound.staticImage = image;
  Vantor::SoundMan::Instance()->RecordSoundBank(Vantor::kBankTypeStatic, handle);
  return handle;
}

int SoundAdoptStaticBank(int handle, void* image) {
  if (s_sound.disabled || !s_sound.initialised || handle < 0) return -1;
  // Adopting the handle already held must not remove it, as that would unregister the very bank
  // being adopted. A different handle replaces the old bank and frees its image.
  if (handle != s_sound.staticBank) RemoveStaticBank();
  s_sound.staticBank = handle;
  s_sound.staticImage = image;
  Vantor::SoundMan::Instance()->RecordSoundBank(Vantor::kBankTypeStatic, handle);
  return handle;
}

int SoundStaticBankHandle() { return s_sound.staticBank; }

// Follows the static bank's rules: the old bank goes first, and the image changes owner only on
// success. Here the manager adds and records the bank itself under its type, so no RecordSoundBank
// call is needed.
int SoundLoadAuxStaticBank(void* image, int32_t size, const char* file) {
  if (s_sound.disabled || !s_sound.initialised || image == nullptr || size <= 0) return -1;
  RemoveAuxBank();
  SNDSYS_entercritical();
  const int handle = Vantor::SoundMan::Instance()->AddStaticSoundBank(static_cast<uint8_t*>(image),
                                                                      static_cast<uint32_t>(size), nullptr,
                                                                      Vantor::kBankTypeA);
  SNDSYS_leavecritical();
  if (handle < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "sound bank %s: the engine refused it\n", file);
    return -1;
  }
  s_sound.auxBank = handle;
  s_sound.auxImage = image;
  return handle;
}

void SoundSetVolumes(float sfx, float music) {
  Vantor::SoundMan::Instance()->SetSfxVol(sfx);
  Music_SetUserVolumes(sfx, music);
}

void SoundSetMasterVolume(int volume) {
  // Out-of-range input is clamped, so 200 becomes 127 and -5 becomes 0. The value is stored even
  // while sound is off, but SoundInit sets it back to 127.
  s_sound.masterVolume = std::clamp(volume, 0, kFullMasterVolume);
  if (s_sound.disabled || !s_sound.initialised) return;
  SNDmastervol(s_sound.masterVolume);
}

void SoundFadeMasterVolume(int, int) {}

// No fade ever runs, so the answer is true at once and a caller that polls for the end does not
// hang.
bool SoundFadeMasterVolumeFinished() { return true; }

void SoundSync(float timeStep) {
  if (s_sound.disabled || !s_sound.initialised) return;
  // A variety bank load moves forward through this call, so it has to be repeated regularly while
  // a level runs.
  if (AsyncSoundBankMan* variety = GetAsyncSoundBankMan()) variety->Update();
  AmbientStream_Update(timeStep);
  Music_Sync(timeStep);
}

// The level's sounds, tables, banks and ambient track go with it.
void Sound_CloseLevelStreamsAndObjects() {
  // Unlike SoundClose, this leaves the engine, its heaps and the effects processor alive. The
  // scheduler and streams are shut down before the tables and banks they draw on are released, and
  // the cleared handles let a following SoundClose pass over them.
  Music_LevelEnd();
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  Qor3SoundEvent::InitStaticSoundEntries();
  manager->RemoveLevelStreamFile();
  manager->ShutDownSoundScheduler();
  manager->ShutDownStreams();
  Sound_CloseUBRControlFiles();
  StopVarietyBanks();
  RemoveStaticBank();
  RemoveAuxBank();
  manager->RemoveSoundBanks();
  AmbientTrack_Reset();
}
