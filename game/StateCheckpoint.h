#pragma once
// A state machine's state kept in a checkpoint as its place in its class's state
// table: 32 bits through the settings' checkpoint stream, -1 for a state outside the
// table. Main thread only, inside a checkpoint's save or restore.

#include <span>

#include "game/LeanStateMachine.h"

using StateTable = std::span<const LeanStateMachine::State* const>;

// Writes the place of `state` in `states`.
void WriteStatePlace(StateTable states, const LeanStateMachine::State* state);
// Reads a place and gives its state; null for a place outside the table (a damaged
// checkpoint), which callers answer by keeping the state they have.
const LeanStateMachine::State* ReadStatePlace(StateTable states);
