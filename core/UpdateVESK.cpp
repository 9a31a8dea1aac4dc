#include "core/UpdateVESK.h"

#include "core/SyncTask.h"

void UpdateVESK() { SYNCTASK_run(0); }
