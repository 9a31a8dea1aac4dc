/*
 * Hosts the movie player: gives it memory and callbacks, steps it by elapsed time and draws its
 * movies. Initialize has to succeed first, as updating, drawing and loading do nothing until it
 * sets s_initialized. It readies the heap, then the callback table, then the font manager, then
 * the player, because each step relies on those before it. While movies run, their scripts write
 * s_externs and s_lastCommand through the callbacks, and the getters read them back. Shutdown
 * takes the parts down in the opposite order, with the heap last.
 */
#include "ui/frontend/CVyxManager.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/MEM2.h"
#include "core/MemoryLibrary.h"
#include "core/VOP.h"
#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Transform.h"
#include "gfxlib/ViewPort.h"
#include "render/CDrawContextZQGL.h"
#include "render/CScreen.h"
#include "ui/frontend/CVyxVeskFontManager.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"
#include "vui/Vyx.h"

int CVyxManager::ms_iVyxMemClass = 0;
void* CVyxManager::ms_pMemory = nullptr;
int32_t CVyxManager::m_iCurrentVyxWidth = 854;
int32_t CVyxManager::m_iCurrentVyxHeight = 480;
float CVyxManager::m_fCurrentVyxXOffset = 0.0f;
float CVyxManager::m_fCurrentVyxYOffset = 0.0f;

namespace {

// The longest a movie waits to be linked: a frame of level 0's movie is at most this.
constexpr uint32_t kLinkWaitMilliseconds = 1000;
// Every this many updates the player collects its unreachable values once.
constexpr uint32_t kUpdatesPerCollection = 1000;
constexpr int32_t kHeapAlignment = 128;
// Blocks of the movie heap: its class, then the aligned form of the game's heaps.
constexpr uint32_t kMovieHeapFlags = 0x80 | 0x400;
constexpr uint32_t kAlignedFallbackFlags = 0x400;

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

void FSCommand(const char* command, const char* arguments) {
  // Only the latest command is kept: "play" with arguments "1" is stored as "play|1" and replaces
  // whatever was there.
  s_lastCommand = std::string(command) + "|" + arguments;
  s_haveCommand = true;
}

// Names stay unique because an existing entry is overwritten in place, so GetExternVariable can
// stop at its first match.
void SetExternalVariable(const char* name, const char* value) {
  for (ExternVariable& v : s_externs) {
    if (v.name == name) {
      v.value = value;
      return;
    }
  }
  s_externs.push_back({name, value});
}

// Answers two fixed names and gives an empty string for the rest; s_externs is not consulted. The
// answer is a fresh block of the movie heap, sized with its terminator, so "NGC" takes 4 bytes.
// Null means the allocation failed.
char* GetExternalVariable(const char* name) {
  const char* answer = "";
  if (std::strcmp(name, "gPlatform") == 0) answer = "NGC";
  if (std::strcmp(name, "in_vyx") == 0) answer = "1";
  const size_t length = std::strlen(answer) + 1;
  char* text = static_cast<char*>(CVyxManager::VyxMemAlloc(length));
  if (text != nullptr) std::memcpy(text, answer, length);
  return text;
}

// The screen's orthographic viewport and the device's render context, when there is
// a screen that draws.
ZQGL::ViewPort* OrthographicViewPort() {
  CDrawContext* context = CScreen::m_spScreen != nullptr ? CScreen::m_spScreen->GetOrthographicDrawContext() : nullptr;
  // The cast of a null pointer is null too, so no screen, no context and a context of another kind
  // all end as a null viewport.
  auto* zqgl = dynamic_cast<CDrawContextZQGL*>(context);
  return zqgl != nullptr ? zqgl->GetViewPort() : nullptr;
}

ZQGL::RenderContext* CurrentRenderContext() {
  ZQGL::Device* device = ZQGL::Device::Get();
  return device != nullptr ? device->GetCurrentRenderContext() : nullptr;
}

// The class goes before the block it manages. A lent block leaves ms_pMemory null and is not freed
// here, and the zeroed fields make a second call harmless.
void ReleaseHeap() {
  if (CVyxManager::ms_iVyxMemClass != 0) MEMCLASS_remove(CVyxManager::ms_iVyxMemClass);
  if (CVyxManager::ms_pMemory != nullptr) MEM2_free(CVyxManager::ms_pMemory);
  CVyxManager::ms_iVyxMemClass = 0;
  CVyxManager::ms_pMemory = nullptr;
}

}  // namespace

// Drops the previous heap first, so nothing allocated from it may still be in use. The size counts
// only for a lent block, where it must be the block's real, non-negative length, since that many
// bytes are cleared.
bool CVyxManager::SetupSpecificVyxHeap(void* block, int32_t size) {
  ReleaseHeap();
  if (block == nullptr) {
    block = MEM2_allocalign("Vyx heap", kOwnedHeapBytes, kHeapAlignment, 0x400);
    if (block == nullptr) return false;
    ms_pMemory = block;
    size = kOwnedHeapBytes;
  }
  std::memset(block, 0, static_cast<size_t>(size));
  const int id = MEMCLASS_getfree();
  if (id >= kMemClassCount ||
      MEMCLASS_create(id, "Vyx heap", block, size, kHeapAlignment, kHeapAlignment, 0, 0, 0, 1) == 0) {
    // ms_iVyxMemClass is still 0 at this point, so this frees an owned block without removing a
    // class.
    ReleaseHeap();
    return false;
  }
  ms_iVyxMemClass = id;
  return true;
}

void* CVyxManager::VyxMemAlloc(size_t size) {
  // The heap calls take a signed 32-bit size; a larger request would change its value in the
  // conversion below.
  if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return nullptr;
  const auto bytes = static_cast<int32_t>(size);
  // The class id travels in the low bits of the flags. Class 0 means no movie heap, and the
  // request goes straight to the fallback.
  if (ms_iVyxMemClass != 0) {
    if (void* block = VOP_alloc("Vyx Heap", bytes, static_cast<uint32_t>(ms_iVyxMemClass) | kMovieHeapFlags)) {
      return block;
    }
  }
  return VOP_allocalign("Vyx Heap", bytes, kHeapAlignment, kAlignedFallbackFlags);
}

void CVyxManager::VyxMemFree(void* block) {
  if (block != nullptr) VOP_free(block);
}

bool CVyxManager::Initialize() {
  if (s_initialized) return true;
  // A heap already set up through SetupSpecificVyxHeap is kept. Failing to make one does not end
  // the start-up, as VyxMemAlloc can still use its fallback.
  if (ms_iVyxMemClass == 0 && !SetupSpecificVyxHeap(nullptr, 0)) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: no movie heap; the front end's movies do not play\n");
  }
  // The table is emptied before anyone fills it; the font manager adds its text slots further
  // down, so a later reset would lose them.
  gVyxFuncs = VyxUserFunctions{};
  VyxAuxZQGLVESK_SetupCallbacks();
  gVyxFuncs.memAlloc = VyxMemAlloc;
  gVyxFuncs.memFree = VyxMemFree;
  gVyxFuncs.fsCommand = FSCommand;
  gVyxFuncs.setExternalVariable = SetExternalVariable;
  gVyxFuncs.getExternalVariable = GetExternalVariable;
  // When this or the player's start fails, the movie heap stays, and the next Initialize finds its
  // class id and uses it again.
  if (!CVyxVeskFontManager::Initialize(OrthographicViewPort(), CurrentRenderContext(), kMovieFolder,
                                       gDefaultVyxAuxParams)) {
    return false;
  }
  const VyxInitParmsT parms = VyxDefaultInitParms();
  if (!VyxInitialize(&parms)) {
    CVyxVeskFontManager::Shutdown();
    return false;
  }
  // Has to be set before the start-up movie is loaded, because LoadScreenNow refuses to work while
  // it is false.
  s_initialized = true;
  VyxSetValidFocusButton();
  VyxUpdate(0);
  VyxAuxZQGLVESK_FinishAsyncLoads();
  LoadScreenNow(kStartupMovie, "_level0");
  // Level 0 held no movie: that update linked the start-up movie, and this one runs
  // its first frame.
  VyxUpdate(100);
  return true;
}

bool CVyxManager::LoadScreenNow(const char* name, const char* level) {
  if (!s_initialized) return false;
  VyxLoadAnimation(name, level);
  CVyxVeskFontManager::WaitForAsyncLoadComplete();
  // With no movie on level 0 this links the movie at once.
  VyxUpdate(0);
  // "_level12" gives 12; a name without the prefix gives -1.
  const int32_t number = std::strncmp(level, "_level", 6) == 0 ? std::atoi(level + 6) : -1;
  // Otherwise level 0's next tick links it: the player is stepped a millisecond at a
  // time up to that tick, so the movie starts on a tick whatever time level 0 had
  // carried over.
  for (uint32_t step = 0; step < kLinkWaitMilliseconds && VyxDebugIsPlaying(number) < 0; ++step) VyxUpdate(1);
  return VyxDebugIsPlaying(number) >= 0;
}

void CVyxManager::Shutdown() {
  if (!s_initialized) return;
  VyxAuxZQGLVESK_FinishAsyncLoads();
  CVyxVeskFontManager::WaitForAsyncLoadComplete();
  VyxShutdown(0);
  // The font manager frees its tables into the movie heap, so this has to come before ReleaseHeap.
  // It also has to follow VyxShutdown, as the player may use the text callbacks until then.
  CVyxVeskFontManager::Shutdown();
  ReleaseHeap();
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
  // Runs ahead of this frame's update, so what that update lets go of is not freed before the next
  // call.
  FreeDelayedReleasePointers();
  VyxAuxZQGLVESK_FinishAsyncLoads();
  VyxUpdate(milliseconds);
}

void CVyxManager::Render(CDrawContext* context) {
  auto* zqgl = dynamic_cast<CDrawContextZQGL*>(context);
  ZQGL::ViewPort* viewport = zqgl != nullptr ? zqgl->GetViewPort() : nullptr;
  if (!s_initialized || viewport == nullptr) return;
  const auto width = static_cast<float>(CScreen::m_sWidth);
  const auto height = static_cast<float>(CScreen::m_sHeight);
  m_fCurrentVyxXOffset = 0.5f * (width - static_cast<float>(m_iCurrentVyxWidth));
  m_fCurrentVyxYOffset = 0.5f * (height - static_cast<float>(m_iCurrentVyxHeight));
  const MATRIX4 kept = viewport->GetViewMatrix();
  ZQGL::Transform view;
  // The screen width cancels out: 0.5 * (width - 854) - 0.5 * (width - 640) is -107 for any width,
  // and the vertical shift is 0 for a stage 480 high. The screen's real size enters through the
  // scale appended next.
  view.BuildTranslate(m_fCurrentVyxXOffset - 0.5f * (width - 640.0f), m_fCurrentVyxYOffset - 0.5f * (height - 480.0f),
                      -5.0f);
  view.AppendScale(GetScreenWidthScale(), GetScreenHeightScale(), 1.0f, 1.0f);
  viewport->SetViewMatrix(view.GetMatrix());
  VyxRender();
  viewport->SetViewMatrix(kept);
}

// The update of 0 milliseconds passes no time to the movies. Update's own collection count is left
// as it is.
void CVyxManager::CollectGarbage() {
  if (!s_initialized) return;
  VyxPartialGarbageCollection();
  VyxUpdate(0);
}

// Only asks for the load and does not wait; a later Update completes it. LoadScreenNow is the form
// that waits.
void CVyxManager::LoadScreen(const char* name, const char* level) {
  if (s_initialized) VyxLoadAnimation(name, level);
}

// The pointer belongs to the stored entry. Setting any variable may move or rewrite that entry and
// Shutdown clears it, so a caller that keeps the text has to copy it.
const char* CVyxManager::GetExternVariable(const char* name) {
  for (const ExternVariable& v : s_externs) {
    if (v.name == name) return v.value.c_str();
  }
  return nullptr;
}

// The text is valid until the next command arrives. Shutdown makes the answer null again.
const char* CVyxManager::GetLastFSCommand() { return s_haveCommand ? s_lastCommand.c_str() : nullptr; }

float CVyxManager::GetScreenWidthScale() { return CScreen::m_sWidthScale; }

// A screen 480 high gives 1.0, one 528 high gives 1.1.
float CVyxManager::GetScreenHeightScale() { return static_cast<float>(CScreen::m_sHeight) / 480.0f; }
