// The vector-UI movie player's built-in classes, each beside a standalone Lua 5.1
// state doing the same work in the same run (the goal: at most twice Lua's time):
// sorting a copy of 10,000 numbers with a script comparator and of 10,000 texts in
// the default text order, building a text of 10,000 pieces through an array and
// join (Lua: a table and table.concat), and 10,000 rounds of Math calls.

#include <benchmark/benchmark.h>
#include <lua.h>
#include <lualib.h>
#include <lauxlib.h>

#include <cstdlib>
#include <string>

#include "bench/support/VyxBenchMovie.h"
#include "vui/Vyx.h"

namespace {

using kestrel::bench::StartVyxBenchMovie;

constexpr int kCount = 10000;

// Labels belong to the whole action block, so each function's labels carry its name.
// numbers and texts: 10,000 values from sin(i) scaled, made once; each sort sorts a
// copy. build: 10,000 pieces joined; math: the rounds' sum.
constexpr const char* kClassesMovie = R"(frame
actions
  function2 fill 0x0 ()
    push "numbers", 0
    initarray
    setvariable
    push "texts", 0
    initarray
    setvariable
    push 0
    storeregister 1
    pop
  fill_top:
    push r1, 10000
    lessthan2
    branchiffalse fill_done
    push r1, 1, "Math"
    getvariable
    push "sin"
    callmethod
    push 100000
    multiply
    push 1, "Math"
    getvariable
    push "floor"
    callmethod
    storeregister 2
    push 1, "numbers"
    getvariable
    push "push"
    callmethod
    pop
    push "t", r2
    add2
    push 1, "texts"
    getvariable
    push "push"
    callmethod
    pop
    push r1
    increment
    storeregister 1
    pop
    branchalways fill_top
  fill_done:
  endfunction
  function2 ascending 0x0 (r1:p, r2:q)
    push r1, r2
    subtract
    return
  endfunction
  function2 sortnumbers 0x0 ()
    push 0, "numbers"
    getvariable
    push "slice"
    callmethod
    storeregister 1
    pop
    push "ascending"
    getvariable
    push 1, r1, "sort"
    callmethod
    pop
    push r1, 0
    getmember
    return
  endfunction
  function2 sorttexts 0x0 ()
    push 0, "texts"
    getvariable
    push "slice"
    callmethod
    storeregister 1
    pop
    push 0, r1, "sort"
    callmethod
    pop
    push r1, 0
    getmember
    return
  endfunction
  function2 build 0x0 ()
    push 0
    initarray
    storeregister 1
    pop
    push 0
    storeregister 2
    pop
  build_top:
    push r2, 10000
    lessthan2
    branchiffalse build_done
    push "ab", 1, r1, "push"
    callmethod
    pop
    push r2
    increment
    storeregister 2
    pop
    branchalways build_top
  build_done:
    push "", 1, r1, "join"
    callmethod
    push "length"
    getmember
    return
  endfunction
  function2 math 0x0 ()
    push 0
    storeregister 1
    pop
    push 0
    storeregister 2
    pop
  math_top:
    push r2, 10000
    lessthan2
    branchiffalse math_done
    push r1, r2, 1, "Math"
    getvariable
    push "sin"
    callmethod
    add2
    push r2, 1, "Math"
    getvariable
    push "sqrt"
    callmethod
    add2
    push r2, 0
    subtract
    push 1, "Math"
    getvariable
    push "abs"
    callmethod
    add2
    storeregister 1
    pop
    push r2
    increment
    storeregister 2
    pop
    branchalways math_top
  math_done:
    push r1
    return
  endfunction
  push 0, "fill"
  callfunction
  pop
end
)";

constexpr const char* kClassesLua = R"(
numbers, texts = {}, {}
for i = 0, 9999 do
  local n = math.floor(math.sin(i) * 100000)
  numbers[#numbers + 1] = n
  texts[#texts + 1] = "t" .. n
end
local function copy(t)
  local c = {}
  for i = 1, #t do c[i] = t[i] end
  return c
end
function sortnumbers()
  local c = copy(numbers)
  table.sort(c, function(p, q) return p < q end)
  return c[1]
end
function sorttexts()
  local c = copy(texts)
  table.sort(c)
  return c[1]
end
function build()
  local t = {}
  for i = 1, 10000 do t[#t + 1] = "ab" end
  return #table.concat(t)
end
function math_loop()
  local s = 0
  for i = 0, 9999 do s = s + math.sin(i) + math.sqrt(i) + math.abs(-i) end
  return s
end
)";

void RunVyx(benchmark::State& state, const char* function, const char* expected) {
  if (!StartVyxBenchMovie(kClassesMovie)) {
    state.SkipWithError("the classes movie did not load");
    return;
  }
  VyxUpdate(33);
  char result[64] = {};
  for (auto _ : state) {
    VyxCallFunction(function, result, sizeof result, nullptr, 0, nullptr);
    benchmark::DoNotOptimize(result);
  }
  if (expected != nullptr && std::string(result) != expected) {
    state.SkipWithError((std::string(function) + " gave " + result).c_str());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  VyxShutdown(0);
}

void RunLua(benchmark::State& state, const char* function, const char* expected) {
  lua_State* lua = luaL_newstate();
  luaL_openlibs(lua);
  if (luaL_dostring(lua, kClassesLua) != 0) {
    state.SkipWithError("the Lua program did not load");
    lua_close(lua);
    return;
  }
  std::string result;
  for (auto _ : state) {
    lua_getglobal(lua, function);
    lua_pcall(lua, 0, 1, 0);
    result = lua_tostring(lua, -1) != nullptr ? lua_tostring(lua, -1) : "";
    lua_settop(lua, 0);
    benchmark::DoNotOptimize(result);
  }
  if (expected != nullptr && result != expected) state.SkipWithError((std::string(function) + " gave " + result).c_str());
  state.SetItemsProcessed(state.iterations() * kCount);
  lua_close(lua);
}

// The smallest of the numbers is -100000 (sin comes within 1e-5 of -1); the first text
// in byte order; the length of 10,000 pieces of 2.
void BM_VyxSortNumbers(benchmark::State& state) { RunVyx(state, "sortnumbers", "-100000"); }
void BM_LuaSortNumbers(benchmark::State& state) { RunLua(state, "sortnumbers", "-100000"); }
void BM_VyxSortTexts(benchmark::State& state) { RunVyx(state, "sorttexts", nullptr); }
void BM_LuaSortTexts(benchmark::State& state) { RunLua(state, "sorttexts", nullptr); }
void BM_VyxBuildText(benchmark::State& state) { RunVyx(state, "build", "20000"); }
void BM_LuaBuildText(benchmark::State& state) { RunLua(state, "build", "20000"); }
void BM_VyxMathLoop(benchmark::State& state) { RunVyx(state, "math", nullptr); }
void BM_LuaMathLoop(benchmark::State& state) { RunLua(state, "math_loop", nullptr); }

BENCHMARK(BM_VyxSortNumbers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaSortNumbers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VyxSortTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaSortTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VyxBuildText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaBuildText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VyxMathLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaMathLoop)->Unit(benchmark::kMicrosecond);

}  // namespace
