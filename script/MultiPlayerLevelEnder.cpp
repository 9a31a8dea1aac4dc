#include "script/MultiPlayerLevelEnder.h"

void MultiPlayerLevelEnder::InitClass() {}

void MultiPlayerLevelEnder::AddToSceneGraph(ETeam, Player*, float, bool, bool) {}

bool MultiPlayerLevelEnder::IsUsingStaticCam() { return false; }

bool MultiPlayerLevelEnder::IsAddedToSceneGraph() { return false; }
