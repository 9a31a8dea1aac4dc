// The vector-UI movie player's interpreter. First a loop of arithmetic, string
// building and member access (10,000 rounds of o.x = o.x + i * 3 - 1, s = s + "ab"
// and s emptied once its length passes 64), run by the player as a script function
// with its locals in registers, beside the same program in a standalone Lua 5.1
// state with its locals in locals, in the same run: the goal is at most twice Lua's
// time. Then one movie frame's script time with 200 live objects, each frame's script
// stepping a member of every one of them: the goal is at most 0.2 ms a frame.

#include <benchmark/benchmark.h>
#include <lua.h>
#include <lualib.h>
#include <lauxlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/VyxBenchMovie.h"
#include "vui/Vyx.h"

namespace {

constexpr int kRounds = 10000;
constexpr int kObjects = 200;
constexpr uint32_t kFrameMilliseconds = 33;
// The sum of 3i - 1 over the rounds.
constexpr int kLoopResult = 3 * (kRounds - 1) * kRounds / 2 - kRounds;

// The loop as the player runs it: r1 the object, r2 the text, r3 the round.
constexpr const char* kLoopMovie = R"(frame
actions
  function2 loop 0x0 ()
    push "x", 0, 1
    initobject
    storeregister 1
    pop
    push ""
    storeregister 2
    pop
    push 0
    storeregister 3
    pop
  top:
    push r3, 10000
    lessthan2
    branchiffalse done
    push r1, "x", r1, "x"
    getmember
    push r3, 3
    multiply
    add2
    push 1
    subtract
    setmember
    push r2, "ab"
    add2
    storeregister 2
    pop
    push 64, r2, "length"
    getmember
    lessthan2
    branchiffalse keep
    push ""
    storeregister 2
    pop
  keep:
    push r3
    increment
    storeregister 3
    pop
    branchalways top
  done:
    push r1, "x"
    getmember
    return
  endfunction
end
)";

constexpr const char* kLoopLua = R"(
local o = {x = 0}
local s = ""
for i = 0, 9999 do
  o.x = o.x + i * 3 - 1
  s = s .. "ab"
  if #s > 64 then s = "" end
end
return o.x
)";

// 200 objects {x, name} in _root's "list", made once; every frame steps each x.
constexpr const char* kObjectsMovie = R"(frametime 33
frame
actions
  function2 build 0x0 ()
    push "list", 0
    initarray
    setvariable
    push 0
    storeregister 1
    pop
  top:
    push r1, 200
    lessthan2
    branchiffalse done
    push "list"
    getvariable
    push r1, "x", r1, "name", "object ", r1
    add2
    push 2
    initobject
    setmember
    push r1
    increment
    storeregister 1
    pop
    branchalways top
  done:
  endfunction
  function2 step 0x0 ()
    push "list"
    getvariable
    storeregister 1
    pop
    push 0
    storeregister 2
    pop
  top:
    push r2, 200
    lessthan2
    branchiffalse done
    push r1, r2
    getmember
    storeregister 3
    pop
    push r3, "x", r3, "x"
    getmember
    push 1
    add2
    setmember
    push r2
    increment
    storeregister 2
    pop
    branchalways top
  done:
  endfunction
  function2 firstx 0x0 ()
    push "list"
    getvariable
    push 0
    getmember
    push "x"
    getmember
    return
  endfunction
  push "list"
  getvariable
  branchiftrue built
  push 0, "build"
  callfunction
  pop
built:
  push 0, "step"
  callfunction
  pop
end
frame
actions
  push 0, "step"
  callfunction
  pop
end
)";

using kestrel::bench::StartVyxBenchMovie;

void BM_VyxScriptLoop(benchmark::State& state) {
  if (!StartVyxBenchMovie(kLoopMovie)) {
    state.SkipWithError("the loop movie did not load");
    return;
  }
  VyxUpdate(kFrameMilliseconds);
  char result[32] = {};
  for (auto _ : state) {
    VyxCallFunction("loop", result, sizeof result, nullptr, 0, nullptr);
    benchmark::DoNotOptimize(result);
  }
  if (std::atoi(result) != kLoopResult) state.SkipWithError(("the loop gave " + std::string(result)).c_str());
  state.SetItemsProcessed(state.iterations() * kRounds);
  VyxShutdown(0);
}
BENCHMARK(BM_VyxScriptLoop)->Unit(benchmark::kMicrosecond);

void BM_LuaScriptLoop(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  luaL_loadbuffer(lua, kLoopLua, std::char_traits<char>::length(kLoopLua), "loop");
  const int loop = luaL_ref(lua, LUA_REGISTRYINDEX);
  double x = 0.0;
  for (auto _ : state) {
    lua_rawgeti(lua, LUA_REGISTRYINDEX, loop);
    lua_pcall(lua, 0, 1, 0);
    x = lua_tonumber(lua, -1);
    lua_settop(lua, 0);
    benchmark::DoNotOptimize(x);
  }
  if (x != kLoopResult) state.SkipWithError("the Lua loop gave another result");
  state.SetItemsProcessed(state.iterations() * kRounds);
  lua_close(lua);
}
BENCHMARK(BM_LuaScriptLoop)->Unit(benchmark::kMicrosecond);

void BM_VyxFrameWith200Objects(benchmark::State& state) {
  if (!StartVyxBenchMovie(kObjectsMovie)) {
    state.SkipWithError("the objects movie did not load");
    return;
  }
  VyxUpdate(kFrameMilliseconds);  // the first frame builds the objects
  for (auto _ : state) VyxUpdate(kFrameMilliseconds);
  char x[32] = {};
  VyxCallFunction("firstx", x, sizeof x, nullptr, 0, nullptr);
  if (std::atoi(x) != static_cast<int>(state.iterations()) + 1) state.SkipWithError("the objects were not stepped");
  state.counters["objects"] = kObjects;
  VyxShutdown(0);
}
BENCHMARK(BM_VyxFrameWith200Objects)->Unit(benchmark::kMicrosecond);

}  // namespace
