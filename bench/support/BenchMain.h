#pragma once
// What the shared benchmark main offers the benchmarks it runs.

namespace kestrel::bench {

// Called once after the last benchmark, while the platform still runs: a benchmark
// program that started the game sets it to end the game as the program ends (its
// exit chain).
extern void (*g_endProgram)();

}  // namespace kestrel::bench
