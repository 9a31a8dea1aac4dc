/*
 * Brings up and tears down what the movie player needs from its host for packages, drawing and
 * text. Initialize hooks the text callbacks into gVyxFuncs and takes the record array from
 * CVyxManager's heap, so it runs after that heap is set up and before the player starts.
 */
#include "ui/frontend/CVyxVeskFontManager.h"

#include <new>

#include "core/SyncTask.h"
#include "core/CoreThread.h"
#include "ui/frontend/CVyxManager.h"
#include "vui/VyxHost.h"

VyxVeskTextRecord* CVyxVeskFontManager::ms_pTextRecords = nullptr;
uint32_t CVyxVeskFontManager::ms_nTextRecords = 0;
bool CVyxVeskFontManager::ms_bStarted = false;

bool CVyxVeskFontManager::Initialize(ZQGL::ViewPort* viewport, ZQGL::RenderContext* context, const char* pathPrefix,
                                     const VyxAuxInitParms_t& parms) {
  if (ms_bStarted) Shutdown();
  gVyxFuncs.allocateString = allocateStringVF;
  gVyxFuncs.deallocateString = deallocateStringVF;
  gVyxFuncs.drawString = drawStringVF;
  const bool packages = VyxAuxZQGLVESK_InitPackages(pathPrefix, parms);
  const bool drawing = VyxAuxZQGLVESK_InitDrawing(viewport, context);
  const uint32_t count = parms.textRecords;
  ms_pTextRecords = static_cast<VyxVeskTextRecord*>(
      CVyxManager::VyxMemAlloc(sizeof(VyxVeskTextRecord) * (count == 0 ? 1 : count)));
  if (ms_pTextRecords != nullptr) {
    for (uint32_t i = 0; i < count; ++i) new (&ms_pTextRecords[i]) VyxVeskTextRecord();
    ms_nTextRecords = count;
  }
  // Set before the check because Shutdown returns at once without it, and a partial start would
  // then not be undone.
  ms_bStarted = true;
  if (!packages || !drawing || ms_pTextRecords == nullptr) {
    VyxAuxZQGLVESK_DebugPrint("Vyx: the movie heap cannot hold the host's tables\n");
    Shutdown();
    return false;
  }
  return true;
}

void CVyxVeskFontManager::WaitForAsyncLoadComplete() {
  for (;;) {
    VyxAuxZQGLVESK_FinishAsyncLoads();
    if (!VyxAuxZQGLVESK_LoadsInUse()) return;
    // Running the tasks and yielding lets the loads progress; the loop has no time limit.
    SYNCTASK_run(0);
    THREAD_yield(1);
  }
}

void CVyxVeskFontManager::Shutdown() {
  if (!ms_bStarted) return;
  VyxAuxZQGLVESK_ShutdownDrawing();
  VyxAuxZQGLVESK_ShutdownPackages();
  // Texts go before the array that holds their pointers. If the array was never made, the count is
  // 0 and the loop does nothing.
  for (uint32_t i = 0; i < ms_nTextRecords; ++i) {
    CVyxManager::VyxMemFree(ms_pTextRecords[i].text);
  }
  CVyxManager::VyxMemFree(ms_pTextRecords);
  ms_pTextRecords = nullptr;
  ms_nTextRecords = 0;
  gVyxFuncs.allocateString = nullptr;
  gVyxFuncs.deallocateString = nullptr;
  gVyxFuncs.drawString = nullptr;
  ms_bStarted = false;
}

int CVyxVeskFontManager::LiveTextCount() {
  int live = 0;
  for (uint32_t i = 0; i < ms_nTextRecords; ++i) live += (ms_pTextRecords[i].flags & kVyxTextInUse) != 0 ? 1 : 0;
  return live;
}
