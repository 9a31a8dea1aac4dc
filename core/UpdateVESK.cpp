#include "core/UpdateVESK.h"

#include "core/SyncTask.h"

// The reset and power buttons and the HOME menu join this update when the game flow
// that serves them exists; for now it runs the synchronous tasks.
void UpdateVESK() { SYNCTASK_run(0); }
