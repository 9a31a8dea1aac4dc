#include "audio/Sound.h"

#include <algorithm>
#include <cstdio>

#include "audio/AmbientStream.h"
#include "audio/AmbientTrack.h"
#include "core/FileFunctions.h"
#include "core/MEM2.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "sound/SndBank.h"
#include "sound/SndFacade.h"
#include "sound/SndGlobalFxProcessor.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace {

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
};
SoundState s_sound;

int EngineOutputMode(int mode) {
  if (mode == 2) return Snd::kOutputSurround;
  return mode == 1 ? Snd::kOutputStereo : Snd::kOutputMono;
}

// The engine's set-up in the order the game gives it.
void StartEngine(int mode) {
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
  char path[600];
  std::snprintf(path, sizeof(path), "%saudiofx0.fx", s_sound.dataPath);
  if (!FILE_exists(path)) return;
  int32_t size = 0;
  void* image = FILE_loadsizez(path, &size, kSoundMemoryFlags);
  if (image == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "effects file %s: cannot be read\n", path);
    return;
  }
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

void RemoveStaticBank() {
  if (s_sound.staticBank != kNoBank) SNDbankremove(s_sound.staticBank);
  s_sound.staticBank = kNoBank;
  if (s_sound.staticImage != nullptr) VOP_free(s_sound.staticImage);
  s_sound.staticImage = nullptr;
}

}  // namespace

bool IsSoundDisabled() { return s_sound.disabled; }

void SoundDisable(bool on) { s_sound.disabled = on; }

void SoundInitMem() {
  if (s_sound.bankHeap == nullptr) {
    s_sound.bankHeap = MEM2_alloc("SoundBankHeap", kBankHeapBytes, kSoundMemoryFlags);
  }
  if (s_sound.hardwareHeap == nullptr) {
    s_sound.hardwareHeap = MEM2_alloc("SoundHardwareHeap", kHardwareHeapBytes, kSoundMemoryFlags);
  }
  AmbientStream_InitMem();
}

void SoundFreeMem() {
  if (s_sound.bankHeap != nullptr) MEM2_free(s_sound.bankHeap);
  if (s_sound.hardwareHeap != nullptr) MEM2_free(s_sound.hardwareHeap);
  s_sound.bankHeap = nullptr;
  s_sound.hardwareHeap = nullptr;
  AmbientStream_FreeMem();
}

int SoundInit(int mode) {
  if (s_sound.disabled) return kSoundDisabled;
  const auto levelPath = kestrel::core::g_services.currentLevelDataPath;
  const char* path = levelPath != nullptr ? levelPath() : nullptr;
  if (path == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "\nERROR:\nERROR: Path info for loading sound banks missing! Disabling sound.\nERROR:\n\n");
    s_sound.disabled = true;
    return -1;
  }
  std::snprintf(s_sound.dataPath, sizeof(s_sound.dataPath), "%s/sound/", path);
  if (s_sound.bankHeap == nullptr || s_sound.hardwareHeap == nullptr) SoundInitMem();
  StartEngine(mode);
  s_sound.initialised = Snd::System::IsInited();
  SoundSetMasterVolume(kFullMasterVolume);
  if (s_sound.initialised) {
    LoadLevelEffects();
    AmbientStream_Start();
  }
  return 0;
}

const char* SoundDataPath() { return s_sound.dataPath; }

void SoundQuickRestart() {}

int SoundClose() {
  if (s_sound.disabled) {
    SoundFreeMem();
    return kSoundDisabled;
  }
  if (!s_sound.initialised) return -8;
  AmbientStream_Stop();
  ReleaseLevelEffects();
  RemoveStaticBank();
  Snd::System::Restore();
  s_sound.initialised = false;
  SoundFreeMem();
  return 0;
}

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
  return handle;
}

int SoundAdoptStaticBank(int handle, void* image) {
  if (s_sound.disabled || !s_sound.initialised || handle < 0) return -1;
  if (handle != s_sound.staticBank) RemoveStaticBank();
  s_sound.staticBank = handle;
  s_sound.staticImage = image;
  return handle;
}

int SoundStaticBankHandle() { return s_sound.staticBank; }

void SoundSetVolumes(float, float) {}

void SoundSetMasterVolume(int volume) {
  s_sound.masterVolume = std::clamp(volume, 0, kFullMasterVolume);
  if (s_sound.disabled || !s_sound.initialised) return;
  SNDmastervol(s_sound.masterVolume);
}

void SoundFadeMasterVolume(int, int) {}

bool SoundFadeMasterVolumeFinished() { return true; }

void SoundSync(float timeStep) {
  if (s_sound.disabled || !s_sound.initialised) return;
  AmbientStream_Update(timeStep);
}

// The level's banks and ambient track go with it.
void Sound_CloseLevelStreamsAndObjects() {
  RemoveStaticBank();
  AmbientTrack_Reset();
}
