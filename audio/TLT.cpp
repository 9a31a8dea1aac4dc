#include "audio/TLT.h"

#include <cstdint>
#include <cstdio>

#include "audio/Sound.h"
#include "core/FileFunctions.h"
#include "core/VOP.h"

namespace {

constexpr const char* kStaticBankFile = "Scr.abk";
constexpr uint32_t kBankMemoryFlags = 0x400;

// The loader's state: the state index (6: finished), the bank being loaded and its
// request (0: none).
struct Toilet {
  int state = 6;
  int bankStep = 0;
  uint32_t fileHandle = 0;
  char fileName[256] = {};
};
Toilet g_toilet;
// Set when the current step's bank file does not exist.
bool g_skipWaitSoundBank = false;

using LoadStateFn = int (*)();

int TLT_Load_Begin() { return 1; }

// The sound paths were set with the engine's start (SoundInit).
int TLT_Load_StartSound() { return 1; }

int TLT_Load_StartSoundBank() {
  g_skipWaitSoundBank = true;
  if (IsSoundDisabled() || SoundDataPath()[0] == '\0') return 1;
  std::snprintf(g_toilet.fileName, sizeof(g_toilet.fileName), "%s%s", SoundDataPath(), kStaticBankFile);
  if (!FILE_exists(g_toilet.fileName)) return 1;
  g_toilet.fileHandle = ASYNCFILE_load(g_toilet.fileName, kBankMemoryFlags);
  g_skipWaitSoundBank = g_toilet.fileHandle == 0;
  return 1;
}

int TLT_Load_WaitSoundBank() {
  if (!g_skipWaitSoundBank) {
    if (ASYNCFILE_getstatus(g_toilet.fileHandle) == 0) return 0;
    void* image = nullptr;
    int32_t size = 0;
    ASYNCFILE_release(g_toilet.fileHandle, &image, &size);
    g_toilet.fileHandle = 0;
    if (image != nullptr && SoundLoadStaticBank(image, size, g_toilet.fileName) < 0) VOP_free(image);
  }
  g_toilet.fileName[0] = '\0';
  return 1;
}

int TLT_Load_SoundModules() { return 1; }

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
  if (g_toilet.fileHandle != 0) {
    ASYNCFILE_cancel(g_toilet.fileHandle);
    g_toilet.fileHandle = 0;
  }
  g_toilet.state = kFinished;
}
