/*
 * Empty steps; calling them in any order changes nothing.
 */
#include "script/MultiPlayerObjectivesMgr.h"

void MultiPlayerObjectivesMgr::InitClass() {}
void MultiPlayerObjectivesMgr::ShutdownClass() {}
void MultiPlayerObjectivesMgr::DisplayMPObjectiveText() {}
