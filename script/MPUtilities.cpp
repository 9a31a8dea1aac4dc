/*
 * Reports each round as having no winner; the other two steps do nothing.
 */
#include "script/MPUtilities.h"

void MPUtilities::InitClass() {}

void MPUtilities::InitializeAvatar(Player*, int) {}

void MPUtilities::GetRoundWinner(ETeam* team, Player** player) {
  *team = ETEAM_NONE;
  *player = nullptr;
}
