#pragma once
// What the shared test main offers the tests it runs.

namespace kestrel::test {

// Called once after the last test, while the platform still runs: a test program
// that started the game sets it to end the game as the program ends (its exit chain).
extern void (*g_endProgram)();

}  // namespace kestrel::test
