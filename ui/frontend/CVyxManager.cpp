#include "ui/frontend/CVyxManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "vui/Vyx.h"

namespace {

constexpr uint32_t kMovieMemoryFlags = 0x400;
// Every this many updates the player collects its unreachable values once.
constexpr uint32_t kUpdatesPerCollection = 1000;

struct ExternVariable {
  std::string name;
  std::string value;
};

bool s_initialized = false;
std::vector<ExternVariable> s_externs;
std::string s_lastCommand;
bool s_haveCommand = false;
// Counts across start-ups, as the collections keep their pace over the whole run.
uint32_t s_updatesSinceCollection = 0;

// A loaded movie's data block, handed back on slot 9 (the constant block comes back
// on slot 10 once the movie is prepared).
struct LoadedMovie {
  void* data;
};

void* MovieAlloc(size_t size) { return VOP_alloc("Vyx", static_cast<int32_t>(size), kMovieMemoryFlags); }

void MovieFree(void* block) { VOP_free(block); }

void DebugPrint(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SysPrintMsg("%s", text);
}

void LoadAnimation(const char* name, VyxFile* file) {
  // Movie names come from scripts: only plain names are looked up, in the movie folder.
  if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr || std::strstr(name, "..") != nullptr) {
    SysPrintMsg("Vyx: movie name \"%s\" refused\n", name);
    VyxCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
    return;
  }
  char path[256];
  int32_t dataSize = 0;
  int32_t constantsSize = 0;
  std::snprintf(path, sizeof path, "%s%s.vyx", CVyxManager::kMovieFolder, name);
  void* data = ORVOFileSystem::File_Load(path, &dataSize, 0);
  std::snprintf(path, sizeof path, "%s%s.const", CVyxManager::kMovieFolder, name);
  void* constants = ORVOFileSystem::File_Load(path, &constantsSize, 0);
  if (data == nullptr || constants == nullptr) SysPrintMsg("Vyx: movie \"%s\" is not on the disc\n", name);
  LoadedMovie* host = static_cast<LoadedMovie*>(MovieAlloc(sizeof(LoadedMovie)));
  if (host == nullptr) {
    // Without its record the data block could never be handed back: the load fails.
    ORVOFileSystem::File_Unload(data);
    ORVOFileSystem::File_Unload(constants);
    VyxCompleteAnimationAsyncLoad(file, nullptr, 0, nullptr, 0, nullptr);
    return;
  }
  *host = LoadedMovie{data};
  VyxCompleteAnimationAsyncLoad(file, data, static_cast<uint32_t>(dataSize), constants,
                                static_cast<uint32_t>(constantsSize), host);
}

void FreeAnimation(void* host) {
  LoadedMovie* movie = static_cast<LoadedMovie*>(host);
  ORVOFileSystem::File_Unload(movie->data);
  VOP_free(movie);
}

void FreeConstantTable(void* constants) { ORVOFileSystem::File_Unload(constants); }

void FSCommand(const char* command, const char* arguments) {
  s_lastCommand = std::string(command) + "|" + arguments;
  s_haveCommand = true;
}

void SetExternalVariable(const char* name, const char* value) {
  for (ExternVariable& v : s_externs) {
    if (v.name == name) {
      v.value = value;
      return;
    }
  }
  s_externs.push_back({name, value});
}

char* GetExternalVariable(const char* name) {
  const char* answer = "";
  if (std::strcmp(name, "gPlatform") == 0) answer = "NGC";
  if (std::strcmp(name, "in_vyx") == 0) answer = "1";
  const size_t length = std::strlen(answer) + 1;
  char* text = static_cast<char*>(MovieAlloc(length));
  if (text != nullptr) std::memcpy(text, answer, length);
  return text;
}

// The local time when local is not 0, else UTC.
void GetRealTimeClock(VyxSysClock* clock, int32_t local) {
  const std::time_t now = std::time(nullptr);
  std::tm fields{};
  if (local != 0) {
    localtime_r(&now, &fields);
  } else {
    gmtime_r(&now, &fields);
  }
  *clock = VyxSysClock{fields.tm_sec, fields.tm_min, fields.tm_hour, fields.tm_wday,
                       fields.tm_mday, fields.tm_mon, fields.tm_year + 1900, 0};
}

void SetupCallbacks() {
  gVyxFuncs = VyxUserFunctions{};
  gVyxFuncs.memAlloc = MovieAlloc;
  gVyxFuncs.memFree = MovieFree;
  gVyxFuncs.debugPrint = DebugPrint;
  gVyxFuncs.loadAnimation = LoadAnimation;
  gVyxFuncs.freeAnimation = FreeAnimation;
  gVyxFuncs.freeConstantTable = FreeConstantTable;
  gVyxFuncs.fsCommand = FSCommand;
  gVyxFuncs.setExternalVariable = SetExternalVariable;
  gVyxFuncs.getExternalVariable = GetExternalVariable;
  gVyxFuncs.getRealTimeClock = GetRealTimeClock;
}

}  // namespace

bool CVyxManager::Initialize() {
  if (s_initialized) return true;
  SetupCallbacks();
  const VyxInitParmsT parms = VyxDefaultInitParms();
  if (!VyxInitialize(&parms)) return false;
  s_initialized = true;
  VyxSetValidFocusButton();
  VyxUpdate(0);
  LoadScreen(kStartupMovie, "_level0");
  // The load completes at once; the next update links the movie and the one after
  // runs its first frame.
  VyxUpdate(0);
  VyxUpdate(100);
  return true;
}

void CVyxManager::Shutdown() {
  if (!s_initialized) return;
  VyxShutdown(0);
  s_initialized = false;
  s_externs.clear();
  s_lastCommand.clear();
  s_haveCommand = false;
}

bool CVyxManager::IsInitialized() { return s_initialized; }

void CVyxManager::Update(uint32_t milliseconds) {
  if (!s_initialized) return;
  if (++s_updatesSinceCollection >= kUpdatesPerCollection) {
    VyxPartialGarbageCollection();
    s_updatesSinceCollection = 0;
  }
  VyxUpdate(milliseconds);
}

void CVyxManager::CollectGarbage() {
  if (!s_initialized) return;
  VyxPartialGarbageCollection();
  VyxUpdate(0);
}

void CVyxManager::LoadScreen(const char* name, const char* level) {
  if (s_initialized) VyxLoadAnimation(name, level);
}

const char* CVyxManager::GetExternVariable(const char* name) {
  for (const ExternVariable& v : s_externs) {
    if (v.name == name) return v.value.c_str();
  }
  return nullptr;
}

const char* CVyxManager::GetLastFSCommand() { return s_haveCommand ? s_lastCommand.c_str() : nullptr; }
