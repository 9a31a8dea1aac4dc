#pragma once
// The console arena: the console's two memory banks, mapped at a fixed address below
// 4 GiB so that a console address (a 32-bit value in data, display lists and images)
// is the host address itself. Every program maps it once at start, before anything
// allocates, and keeps it until exit.

#include <cstddef>
#include <cstdint>

namespace kestrel {

// The range that the sanitizers, libFuzzer and valgrind leave free on x86-64.
inline constexpr uintptr_t kConsoleRangeLow = 0x10000000;
inline constexpr uintptr_t kConsoleRangeHigh = 0x58000000;

// The first memory bank (24 MiB) and the second (64 MiB), as on the console. A
// gap between them keeps an overrun of one from landing in the other. They sit in
// the top of the range: the kernel starts the C library's break heap of a program
// linked without PIE anywhere in the gigabyte above its image, which reaches
// 0x40800000 at most.
inline constexpr uintptr_t kMem1Base = 0x4C000000;
inline constexpr size_t kMem1Size = 24u << 20;
inline constexpr uintptr_t kMem2Base = 0x50000000;
inline constexpr size_t kMem2Size = 64u << 20;
static_assert(kMem2Base + kMem2Size <= kConsoleRangeHigh);

// Maps both banks at their fixed addresses, zero-filled, and makes them known to
// the leak checker. Stops the program with a message naming the range when the
// system puts them anywhere else. A second call does nothing.
void MapConsoleArena();
inline bool g_consoleArenaMapped = false;
inline bool ConsoleArenaIsMapped() { return g_consoleArenaMapped; }

// Whether [p, p + size) lies wholly inside one of the banks.
bool InConsoleArena(const void* p, size_t size = 1);

}  // namespace kestrel

// Bounds of the executable's image, provided by the linker.
extern "C" char __executable_start[];
extern "C" char _end[];

namespace kestrel {

// Whether p lies inside the program's own image (code, constants, globals).
inline bool InProgramImage(const void* p) {
  const char* c = static_cast<const char*>(p);
  return c >= __executable_start && c < _end;
}

// Why [address, address + bytes) cannot be read as one region of console memory (it
// must lie wholly inside the arena bank, or the program image, that its first byte
// lies in); null when it can. For readers that refuse bad addresses from data
// instead of stopping.
const char* ConsoleRegionProblem(uint64_t address, uint64_t bytes);

// Stops the program when its image is not loaded below the arena (it must be
// linked without PIE).
void CheckProgramImage();

}  // namespace kestrel
