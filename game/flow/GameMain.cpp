#include "game/flow/GameMain.h"

#include "core/CoreThread.h"
#include "core/CpuInfo.h"
#include "core/SyncTask.h"
#include "core/Timer.h"
#include "core/VOP.h"
#include "core/Vesk.h"
#include "game/flow/GameLoop.h"
#include "game/flow/RunSummary.h"
#include "game/flow/ServiceWiring.h"
#include "game/flow/StartUp.h"
#include "objects/ObjectClassRegistrations.h"
#include "player/level/PlayerRegistrations.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSReport.h"
#include "vehicles/VehicleClassRegistrations.h"

namespace {

// Without a disc there is no game to start: the platform core comes up, the missing
// disc is reported and the program leaves through the exit chain.
[[noreturn]] void ReportNoDisc() {
  CPU_detect();
  TIMER_init(100);
  THREAD_init();
  SYNCTASK_init();
  OSReport("kestrel: no disc found in %s\n", DVDGetDiscFolder());
  VESK_exit();
}

}  // namespace

void GameMain_Prepare() {
  FillServiceHooks();
  VOP_startmemory();
  ObjectClassRegistrations::StartUp();
  VehicleClassRegistrations::StartUp();
  PlayerRegistrations::StartUp();
  // First in the exit chain, so it runs last: the objects outlive every other handler,
  // the vehicles every handler but the objects.
  VESK_addexit(ObjectClassRegistrations::Shutdown);
  VESK_addexit(VehicleClassRegistrations::Shutdown);
  VESK_addexit(PlayerRegistrations::Shutdown);
}

int GameMain(int, char**) {
  GameMain_Prepare();
  VESK_addexit(PrintRunSummary);  // runs just before the object classes' teardown
  if (!DVDIsDiscPresent()) ReportNoDisc();
  OSReport("kestrel: disc in %s\n", DVDGetDiscFolder());
  GameStartUp();
  RunOuterLevelLoop();
}
