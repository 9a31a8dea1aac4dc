/*
 * Stores a state pointer as its table index, so a table must keep its order between save and
 * restore.
 */
#include "game/StateCheckpoint.h"

#include <algorithm>
#include <cstddef>

#include "game/CGameSettings.h"

void WriteStatePlace(StateTable states, const LeanStateMachine::State* state) {
  const auto found = std::find(states.begin(), states.end(), state);
  // The third entry gives 2; an unlisted state's -1 reads back as null.
  int place = found != states.end() ? static_cast<int>(found - states.begin()) : -1;
  g_GameSettings.SerializeValue(place, 32);
}

const LeanStateMachine::State* ReadStatePlace(StateTable states) {
  int place = -1;
  g_GameSettings.SerializeValue(place, 32);
  if (place < 0 || static_cast<size_t>(place) >= states.size()) return nullptr;
  return states[static_cast<size_t>(place)];
}
