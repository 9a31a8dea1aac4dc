#pragma once
// The script host of animation graphs: one Lua state for the whole program that runs
// the state-choice chunks and blend expressions of every character, one at a time.
//
// The state holds the math library and no other, the global "SetStateChoice", the
// query globals (anim/ScriptQueries.h), and a metatable on the global table whose
// "__index" turns every undefined global name into the current client's named value
// (ChoreographerClient::GetValue). Its memory comes from the tagged allocator
// ("LUA"). The outer level loop brings the host up at the start of each pass and
// takes it down at the end: LUAInit on a live state first closes it, so every level
// starts from a fresh state and compiled expressions last one level.
//
// Blend expressions compile once: the first evaluation of a LuaScript compiles
// "return <text>" as a function, keeps it in the registry and writes a handle (the
// registry reference with the level's generation) into the record; later evaluations
// call it. A text that does not compile is reported once and compiles to a function
// returning 0. State-choice chunks compile once per chunk address and size within a
// level, then run the compiled function each time (the same result as reloading the
// text). Precompiled chunks (first byte 0x1B) from data are refused with a message:
// a state chunk chooses 0, an expression is 0. Script errors end the evaluation
// silently: a state chunk returns the choice made before the error, an expression the
// number conversion of the error value (0 for a message). Main thread only.

#include <cstdint>

struct LuaScript;
struct lua_State;

namespace ORVO::Anim::Pose {
class ChoreographerClient;
}

void LUAInit();
void LUAShutdown();
// The state; null outside LUAInit .. LUAShutdown.
lua_State* LUAGetState();
// Runs a state-choice chunk (size bytes) for the client and returns the value its
// SetStateChoice call chose, 0 when it made none.
int LUAEvaluateState(ORVO::Anim::Pose::ChoreographerClient* client, const char* chunk, int size,
                     const char* chunkName);
// The value of a blend expression for the client.
float LUAEvaluateExpr(ORVO::Anim::Pose::ChoreographerClient* client, LuaScript& script, const char* chunkName);
// The client whose script runs now (the queries read it); null between evaluations.
ORVO::Anim::Pose::ChoreographerClient* LUAGetCurrentClient();
// The garbage-collection threshold in kilobytes: 32 in single player, 128 in a
// multiplayer game.
int LUAGarbageThreshold();
