#include "audio/TLT.h"

#include <cstdint>
#include <cstdio>

#include "audio/AsyncSoundBankMan.h"
#include "audio/Sound.h"
#include "core/CoreThread.h"
#include "core/FileFunctions.h"
#include "core/Print.h"
#include "core/Services.h"
#include "game/CGameSettings.h"
#include "core/UpdateVESK.h"
#include "core/VOP.h"
#include "sound/SndBank.h"
#include "sound/SndBankAsync.h"

namespace {

// The level's banks in loading order: the static bank, the auxiliary static bank (not
// on multiplayer levels) and variety bank 1 (on a multiplayer level, the level's own
// variety file).
constexpr const char* kBankStepFiles[] = {"Scr.abk", "a.abk", "l1.abk"};
constexpr int kMultiplayerLevelType = 3;
constexpr int kBankSteps = 3;
constexpr uint32_t kBankMemoryFlags = 0x400;
constexpr uint32_t kBankLoadWorkBytes = kSoundBankLoadWorkBytes;

// The loader's state: the state index (6: finished), the bank being loaded with the
// engine's handle for it (-1: none), its work block and the memory given for it.
struct Toilet {
  int state = 6;
  int bankStep = 0;
  int bankHandle = -1;
  void* work = nullptr;
  void* bankMemory = nullptr;
  uint32_t fileHandle = 0;  // the whole-file read of steps 1 and 2 (0: none)
  void* image = nullptr;    // what it read
  int32_t imageBytes = 0;
  char fileName[600] = {};  // the sound folder (up to 511 characters) and the file
};
Toilet g_toilet;
// Set when the current step's bank file does not exist.
bool g_skipWaitSoundBank = false;

using LoadStateFn = int (*)();

int TLT_Load_Begin() { return 1; }

// The sound paths were set with the engine's start (SoundInit).
int TLT_Load_StartSound() { return 1; }

bool TLT_IsMultiplayerLevel() {
  const auto levelType = kestrel::core::g_services.currentLevelType;
  return levelType != nullptr ? levelType() == kMultiplayerLevelType : g_GameSettings.IsMultiplayer();
}

// The current step's bank file; null when the level names none.
const char* TLT_StepBankFile() {
  if (g_toilet.bankStep == 2 && TLT_IsMultiplayerLevel()) {
    const auto file = kestrel::core::g_services.currentLevelMPAsyncFile;
    const char* name = file != nullptr ? file() : nullptr;
    return name != nullptr && name[0] != '\0' ? name : nullptr;
  }
  return kBankStepFiles[g_toilet.bankStep];
}

// The engine asks for the bank's memory once its first chunk is in.
void* TLT_BankMemory(uint32_t bytes) {
  if (bytes > 0x7FFFFFFF) return nullptr;
  g_toilet.bankMemory = VOP_alloc(g_toilet.fileName, static_cast<int32_t>(bytes), kBankMemoryFlags);
  return g_toilet.bankMemory;
}

void TLT_FreeBankLoad() {
  if (g_toilet.work != nullptr) VOP_free(g_toilet.work);
  if (g_toilet.bankMemory != nullptr) VOP_free(g_toilet.bankMemory);
  g_toilet.work = nullptr;
  g_toilet.bankMemory = nullptr;
  g_toilet.bankHandle = -1;
}

// The static bank is loaded by the engine's asynchronous loader: its first chunk on
// this thread's service, the rest by the engine thread. The auxiliary and variety
// banks are read whole by the file system's asynchronous loader, on its thread.
int TLT_Load_StartSoundBank() {
  g_skipWaitSoundBank = true;
  if (IsSoundDisabled() || SoundDataPath()[0] == '\0') return 1;
  const char* file = TLT_StepBankFile();
  if (file == nullptr) return 1;
  std::snprintf(g_toilet.fileName, sizeof(g_toilet.fileName), "%s%s", SoundDataPath(), file);
  if (!FILE_exists(g_toilet.fileName)) return 1;
  if (g_toilet.bankStep > 0) {
    g_toilet.fileHandle = ASYNCFILE_load(g_toilet.fileName, kBankMemoryFlags);
    g_skipWaitSoundBank = g_toilet.fileHandle == 0;
    if (g_skipWaitSoundBank) PRINT_string(PRINT_CHANNEL_ALERT, "sound bank %s: no read could be started\n", g_toilet.fileName);
    return 1;
  }
  g_toilet.work = VOP_alloc("SoundBankLoad", static_cast<int32_t>(kBankLoadWorkBytes), kBankMemoryFlags);
  if (g_toilet.work == nullptr) return 1;
  g_toilet.bankHandle =
      SNDBANK_asyncload(g_toilet.fileName, 0, g_toilet.work, kBankLoadWorkBytes, TLT_BankMemory);
  g_skipWaitSoundBank = g_toilet.bankHandle < 0;
  if (g_skipWaitSoundBank) TLT_FreeBankLoad();
  return 1;
}

// Waits for the whole-file read of step 1 or 2: 0 while it runs; 1 once it has ended,
// with the file in the image when it could be read.
int TLT_WaitBankFile() {
  if (ASYNCFILE_getstatus(g_toilet.fileHandle) == 0) return 0;
  ASYNCFILE_release(g_toilet.fileHandle, &g_toilet.image, &g_toilet.imageBytes);
  g_toilet.fileHandle = 0;
  if (g_toilet.image == nullptr || g_toilet.imageBytes <= 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "sound bank %s: cannot be read\n", g_toilet.fileName);
    if (g_toilet.image != nullptr) VOP_free(g_toilet.image);
    g_toilet.image = nullptr;
  }
  return 1;
}

// Hands a whole bank file of step 1 or 2 over: the auxiliary bank keeps its image, a
// variety bank is copied into its slot (bank 1, or the number the multiplayer level's
// file names).
void TLT_HandOverBankImage() {
  if (g_toilet.image == nullptr) return;
  if (g_toilet.bankStep == 1) {
    if (SoundLoadAuxStaticBank(g_toilet.image, g_toilet.imageBytes, g_toilet.fileName) >= 0) g_toilet.image = nullptr;
  } else if (AsyncSoundBankMan* variety = GetAsyncSoundBankMan()) {
    const char* file = TLT_StepBankFile();
    int bank = 1;
    if (file != kBankStepFiles[2] && std::sscanf(file, "%*[lL]%d", &bank) != 1) bank = 1;
    variety->LoadAsyncSoundBankMem(file, static_cast<const uint8_t*>(g_toilet.image), g_toilet.imageBytes, 0, 3, bank);
  }
  if (g_toilet.image != nullptr) VOP_free(g_toilet.image);
  g_toilet.image = nullptr;
}

// The next bank step (a multiplayer level has no auxiliary bank): back to start it, or
// on to the modules after the last.
int TLT_NextBankStep() {
  g_toilet.fileName[0] = '\0';
  g_toilet.bankStep += 1;
  if (g_toilet.bankStep == 1 && TLT_IsMultiplayerLevel()) g_toilet.bankStep += 1;
  return g_toilet.bankStep < kBankSteps ? -1 : 1;
}

int TLT_Load_WaitSoundBank() {
  if (IsSoundDisabled()) return 1;
  if (!g_skipWaitSoundBank && g_toilet.bankStep > 0) {
    if (TLT_WaitBankFile() == 0) {
      THREAD_yield(1);
      return 0;
    }
    TLT_HandOverBankImage();
  } else if (!g_skipWaitSoundBank) {
    const int done = SNDBANK_asyncdone();
    if (done == 0) {
      // The engine moves the bank in on its own thread as audio time passes: the
      // loading loop's pass sleeps a moment for it instead of spinning.
      THREAD_yield(1);
      return 0;
    }
    if (done == 1 && SoundAdoptStaticBank(g_toilet.bankHandle, g_toilet.bankMemory) >= 0) {
      g_toilet.bankMemory = nullptr;  // the front end frees it with the bank
    }
    TLT_FreeBankLoad();
  }
  g_skipWaitSoundBank = false;
  return TLT_NextBankStep();
}

int TLT_Load_SoundModules() {
  if (!IsSoundDisabled()) {
    Sound_InitUBRControlFiles();
    Sound_InitLevelStreamsAndObjects();
  }
  return 1;
}

int TLT_Load_End() { return 1; }

constexpr LoadStateFn g_ToiletLoadStates[] = {TLT_Load_Begin,         TLT_Load_StartSound,
                                              TLT_Load_StartSoundBank, TLT_Load_WaitSoundBank,
                                              TLT_Load_SoundModules,   TLT_Load_End};
constexpr int kFinished = sizeof(g_ToiletLoadStates) / sizeof(g_ToiletLoadStates[0]);

}  // namespace

void TLT_Init() {}

void TLT_Async_Start() {
  g_toilet = Toilet{};
  g_toilet.state = 0;
}

bool TLT_Async_Load() {
  if (g_toilet.state < 0 || g_toilet.state >= kFinished) return false;
  g_toilet.state += g_ToiletLoadStates[g_toilet.state]();
  return g_toilet.state < kFinished;
}

const char* TLT_Async_CurrentFilename() { return g_toilet.fileName; }

void TLT_Shutdown() {
  // A whole-file read in flight is let finish and its buffer freed.
  if (g_toilet.fileHandle != 0) {
    ASYNCFILE_release(g_toilet.fileHandle, &g_toilet.image, &g_toilet.imageBytes);
    g_toilet.fileHandle = 0;
  }
  if (g_toilet.image != nullptr) VOP_free(g_toilet.image);
  g_toilet.image = nullptr;
  // A load in flight is let finish: the engine's loader owns its work block until then.
  if (g_toilet.work != nullptr) {
    while (SNDBANK_asyncdone() == 0) {
      UpdateVESK();
      THREAD_yield(1);
    }
    if (SNDBANK_asyncdone() == 1 && g_toilet.bankHandle >= 0) SNDbankremove(g_toilet.bankHandle);
    TLT_FreeBankLoad();
  }
  Sound_CloseUBRControlFiles();
  g_toilet.state = kFinished;
}
