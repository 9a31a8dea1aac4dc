/*
 * Runs due tasks, then the reset and power hook if set.
 */
#include "core/UpdateVESK.h"

#include "core/Services.h"
#include "core/SyncTask.h"

void UpdateVESK() {
  SYNCTASK_run(0);
  if (kestrel::core::g_services.pollResetAndPower) kestrel::core::g_services.pollResetAndPower();
}
