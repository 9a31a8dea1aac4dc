/*
 * Hosts one Lua state for the animation graphs and runs their scripts for one client at a time.
 * LUAInit builds the state and its globals; LUAShutdown drops it with every compiled function.
 * Both evaluators set the current client, take a compiled function from the registry or compile it
 * first, call it, restore the stack, apply the garbage threshold and clear the client. State
 * chunks answer by calling back into g_choice, expressions through the function's return value.
 */
#include "anim/LUA.h"

#include <cstring>
#include <map>
#include <utility>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "anim/Choreographer.h"
#include "anim/ScriptQueries.h"
#include "anim/StateFileRecords.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"

namespace {

using ORVO::Anim::Pose::ChoreographerClient;

lua_State* g_state = nullptr;
int g_choice = 0;
ChoreographerClient* g_currentClient = nullptr;
// Counts the states opened; a LuaScript handle made under another state is stale.
uint32_t g_generation = 0;
// Compiled state-choice chunks of this state: (chunk address, size) -> registry
// reference. Host memory; emptied with the state.
std::map<std::pair<const char*, int>, int>* g_stateChunks = nullptr;

// Handles: the registry reference in the low 20 bits, the state's generation above.
constexpr uint32_t kReferenceBits = 20;
constexpr uint32_t kReferenceMask = (1u << kReferenceBits) - 1u;
constexpr char kPrecompiledSignature = '\x1B';

// Lua frees by passing size 0 and asks for a fresh block by passing a null one. The size is
// narrowed to 32 signed bits, so larger requests get null, which Lua treats as out of memory.
void* Allocate(void*, void* block, size_t, size_t size) {
  if (size == 0) {
    if (block != nullptr) VOP_free(block);
    return nullptr;
  }
  if (size > 0x7FFFFFFFu) return nullptr;
  return VOP_realloc("LUA", block, static_cast<int32_t>(size), 0);
}

int Panic(lua_State* state) {
  PRINT_string(PRINT_CHANNEL_ALERT, "LUA: unprotected script error: %s\n", lua_tostring(state, -1));
  return 0;
}

// A later call in the same chunk overwrites an earlier one, and fractions are cut: 2.9 chooses 2.
int SetStateChoice(lua_State* state) {
  if (lua_gettop(state) != 1 || !lua_isnumber(state, 1)) {
    lua_pushstring(state, "Incorrect argument to function 'SetStateChoice'");
    return lua_error(state);
  }
  g_choice = static_cast<int>(lua_tonumber(state, 1));
  return 0;
}

// Lua calls an __index function with the table and the missing key, hence the two arguments. A
// number goes back, 0 without a client, so scripts do not see nil for an undefined name.
int LUA_getglobal(lua_State* state) {
  if (lua_gettop(state) != 2) {
    lua_pushstring(state, "Incorrect argument to function 'LUA_getglobal'");
    return lua_error(state);
  }
  if (!lua_isstring(state, 2)) {
    lua_pushstring(state, "Parameter 2 passed to 'LUA_getglobal' should be string [name of global]");
    return lua_error(state);
  }
  const char* name = lua_tostring(state, 2);
  lua_pushnumber(state, g_currentClient != nullptr ? g_currentClient->GetValue(name) : 0.0f);
  return 1;
}

int ReturnZero(lua_State* state) {
  lua_pushnumber(state, 0.0);
  return 1;
}

// Lua 5.0's threshold: collect at once when the heap has reached it.
void ApplyGarbageThreshold() {
  if (lua_gc(g_state, LUA_GCCOUNT, 0) >= LUAGarbageThreshold()) lua_gc(g_state, LUA_GCCOLLECT, 0);
}

// The chunk's text without trailing zero bytes (writers pad texts to 4 bytes).
int TextLength(const char* text, int size) {
  while (size > 0 && text[size - 1] == '\0') --size;
  return size;
}

// Compiles the expression into a function on the stack; a text that does not
// compile gives the function returning 0 (reported).
void PushCompiledExpression(const char* text, int size, const char* chunkName) {
  if (size > 0 && text[0] == kPrecompiledSignature) {
    PRINT_string(PRINT_CHANNEL_ALERT, "LUA: %s: precompiled script refused\n", chunkName);
    lua_pushcfunction(g_state, ReturnZero);
    return;
  }
  static constexpr char kPrefix[] = "return ";
  luaL_Buffer buffer;
  luaL_buffinit(g_state, &buffer);
  luaL_addlstring(&buffer, kPrefix, sizeof kPrefix - 1);
  luaL_addlstring(&buffer, text, static_cast<size_t>(size));
  luaL_pushresult(&buffer);
  size_t length = 0;
  const char* source = lua_tolstring(g_state, -1, &length);
  const int status = luaL_loadbuffer(g_state, source, length, chunkName);
  // Takes the source string out from under the compiled function or error message, but only after
  // loading, because source points into that string. Each path then leaves exactly one function
  // for luaL_ref to take.
  lua_remove(g_state, -2);
  if (status != 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "LUA: %s: %s\n", chunkName, lua_tostring(g_state, -1));
    lua_pop(g_state, 1);
    lua_pushcfunction(g_state, ReturnZero);
  }
}

}  // namespace

void LUAShutdown() {
  if (g_state == nullptr) return;
  lua_close(g_state);
  g_state = nullptr;
  delete g_stateChunks;
  g_stateChunks = nullptr;
  g_currentClient = nullptr;
  g_choice = 0;
}

void LUAInit() {
  LUAShutdown();
  g_state = lua_newstate(Allocate, nullptr);
  if (g_state == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "LUA: no memory for the script state\n");
    return;
  }
  // Makes handles written under earlier states fail the check in LUAEvaluateExpr, so their texts
  // are compiled again.
  ++g_generation;
  g_stateChunks = new std::map<std::pair<const char*, int>, int>;
  lua_atpanic(g_state, Panic);
  lua_pushcfunction(g_state, SetStateChoice);
  lua_setglobal(g_state, "SetStateChoice");
  lua_pushcfunction(g_state, luaopen_math);
  lua_pushstring(g_state, LUA_MATHLIBNAME);
  lua_call(g_state, 1, 0);
  lua_newtable(g_state);
  lua_pushstring(g_state, "__index");
  lua_pushcfunction(g_state, LUA_getglobal);
  lua_settable(g_state, -3);
  lua_setmetatable(g_state, LUA_GLOBALSINDEX);
  RegisterScriptQueries(g_state);
  ApplyGarbageThreshold();
}

lua_State* LUAGetState() { return g_state; }

ChoreographerClient* LUAGetCurrentClient() { return g_currentClient; }

int LUAGarbageThreshold() { return g_GameSettings.IsMultiplayer() ? 128 : 32; }

int LUAEvaluateState(ChoreographerClient* client, const char* chunk, int size, const char* chunkName) {
  // Cleared before the early returns, so a refused or empty chunk cannot return the previous
  // evaluation's choice.
  g_choice = 0;
  if (g_state == nullptr || chunk == nullptr || size <= 0) return 0;
  if (chunk[0] == kPrecompiledSignature) {
    PRINT_string(PRINT_CHANNEL_ALERT, "LUA: %s: precompiled script refused\n", chunkName);
    return 0;
  }
  g_currentClient = client;
  const int top = lua_gettop(g_state);
  const auto key = std::make_pair(chunk, size);
  auto found = g_stateChunks->find(key);
  if (found == g_stateChunks->end()) {
    // Only the loaded length is trimmed; the key keeps the address and full size. The text is not
    // compared again, so it must stay unchanged at its address until the state closes. A failed
    // compile is not stored and is tried again next time.
    if (luaL_loadbuffer(g_state, chunk, static_cast<size_t>(TextLength(chunk, size)), chunkName) != 0) {
      lua_settop(g_state, top);
      g_currentClient = nullptr;
      return 0;
    }
    found = g_stateChunks->emplace(key, luaL_ref(g_state, LUA_REGISTRYINDEX)).first;
  }
  lua_rawgeti(g_state, LUA_REGISTRYINDEX, found->second);
  lua_pcall(g_state, 0, LUA_MULTRET, 0);
  lua_settop(g_state, top);
  ApplyGarbageThreshold();
  g_currentClient = nullptr;
  return g_choice;
}

float LUAEvaluateExpr(ChoreographerClient* client, LuaScript& script, const char* chunkName) {
  if (g_state == nullptr) return 0.0f;
  g_currentClient = client;
  const int top = lua_gettop(g_state);
  const uint32_t handle = script.reference;
  int reference = static_cast<int>(handle & kReferenceMask);
  // The handle's upper 12 bits hold the generation, so g_generation is cut to 12 bits before
  // comparing. Reference 5 made in generation 3 is stored as 0x300005; in generation 4 the upper
  // part still reads 3 and the text is compiled again.
  if (handle == 0 || (handle >> kReferenceBits) != (g_generation & (0xFFFFFFFFu >> kReferenceBits))) {
    const char* text = script.chunk.get();
    const int size = text != nullptr ? TextLength(text, static_cast<int>(script.chunkSize & 0x7FFFFFFFu)) : 0;
    PushCompiledExpression(text != nullptr ? text : "", size, chunkName);
    reference = luaL_ref(g_state, LUA_REGISTRYINDEX);
    // A reference above 1048575 would spill into the generation bits, so it is given back and the
    // record stays unchanged.
    if (reference <= 0 || static_cast<uint32_t>(reference) > kReferenceMask) {
      PRINT_string(PRINT_CHANNEL_ALERT, "LUA: %s: no room for another compiled expression\n", chunkName);
      if (reference > 0) luaL_unref(g_state, LUA_REGISTRYINDEX, reference);
      lua_settop(g_state, top);
      g_currentClient = nullptr;
      return 0.0f;
    }
    script.reference = (g_generation << kReferenceBits) | static_cast<uint32_t>(reference);
  }
  lua_rawgeti(g_state, LUA_REGISTRYINDEX, reference);
  lua_pcall(g_state, 0, LUA_MULTRET, 0);
  // A failed call leaves its error value on top, which converts to 0 unless it reads as a number;
  // an expression without results leaves the stack at top.
  const float value = lua_gettop(g_state) > top ? static_cast<float>(lua_tonumber(g_state, -1)) : 0.0f;
  lua_settop(g_state, top);
  ApplyGarbageThreshold();
  g_currentClient = nullptr;
  return value;
}
