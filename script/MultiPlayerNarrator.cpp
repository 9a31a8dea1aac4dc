#include "script/MultiPlayerNarrator.h"

void MultiPlayerNarrator::BroadcastGeneralMessage(int32_t) {}
void MultiPlayerNarrator::BroadcastTeamSpecificMessage(int32_t, int) {}
void MultiPlayerNarrator::BroadcastPlayerSpecificMessage(int32_t, int) {}
