#include "game/flow/GameMain.h"

#include "core/CoreThread.h"
#include "core/CpuInfo.h"
#include "core/Services.h"
#include "core/SyncTask.h"
#include "core/Timer.h"
#include "core/VOP.h"
#include "core/Vesk.h"
#include "game/flow/Game.h"
#include "game/flow/RunSummary.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSReport.h"
#include "render/CScreenZQGL.h"

namespace {

// The calls core/ makes into the folders above it.
void FillCoreServices() {
  kestrel::core::g_services.screenMemInit = CScreenZQGL::MemInit;
  FillLevelTableServices();
}

// The platform core: processor, the 100 Hz timer, the main thread, the task table.
void InitCORE() {
  CPU_detect();
  TIMER_init(100);
  THREAD_init();
  SYNCTASK_init();
}

}  // namespace

int GameMain(int, char**) {
  FillCoreServices();
  VOP_startmemory();
  VESK_addexit(PrintRunSummary);  // first in, so it runs last
  InitCORE();

  if (!DVDIsDiscPresent()) {
    OSReport("kestrel: no disc found in %s\n", DVDGetDiscFolder());
  } else {
    OSReport("kestrel: disc in %s\n", DVDGetDiscFolder());
  }
  VESK_exit();
}
