#pragma once
// The query globals of the animation script host (anim/LUA.h): 54 host functions that
// state-choice chunks and blend expressions call to read the character being
// evaluated, the current client. Each pushes one number (a few push nothing and
// only check their argument; "StartScriptDeath" starts the character's scripted
// death). The character is read through the client's ScriptCharacter
// (anim/ScriptCharacter.h) and its choreographer; a query asked of a character of
// another kind (no soldier, avatar body or part of the player behind the client)
// pushes 0. Queries that take a text raise a script error when it is missing or no
// text.

struct lua_State;

// Sets the globals on the state, in the order of the query table.
void RegisterScriptQueries(lua_State* state);
// The number of query globals registered.
int ScriptQueryCount();
