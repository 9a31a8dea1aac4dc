/*
 * Claims the two memory banks at their fixed addresses and answers which addresses may be read.
 * MapConsoleArena checks the program image, maps each bank and sets the shared flag last; until
 * then InConsoleArena answers false for every pointer, and ConsoleRegionProblem can accept only
 * the program image.
 */
#include "platform/arena/ConsoleArena.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_HAS_LSAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_HAS_LSAN 1
#endif
#ifdef KESTREL_HAS_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace kestrel {
namespace {

[[noreturn]] void StopStartUp(const char* what) {
  std::fprintf(stderr, "kestrel: %s\n", what);
  std::fflush(stderr);
  // _Exit skips exit handlers and static destructors, so nothing runs on a half-built arena.
  std::_Exit(1);
}

void MapBank(uintptr_t base, size_t size) {
  void* want = reinterpret_cast<void*>(base);
  void* got = mmap(want, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
  // Catches both a failed mmap and a kernel that takes the address as a mere hint and maps
  // elsewhere.
  if (got != want) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "could not map the console arena at %#lx (%zu bytes): the range "
                  "[0x10000000, 0x58000000) must be free in this process",
                  static_cast<unsigned long>(base), size);
    StopStartUp(text);
  }
#ifdef KESTREL_HAS_LSAN
  // The leak checker does not scan mmap memory by itself; heap blocks referenced only from a bank
  // would be reported as leaks.
  __lsan_register_root_region(want, size);
#endif
}

}  // namespace

void MapConsoleArena() {
  if (g_consoleArenaMapped) return;
  CheckProgramImage();
  MapBank(kMem1Base, kMem1Size);
  MapBank(kMem2Base, kMem2Size);
  g_consoleArenaMapped = true;
}

bool InConsoleArena(const void* p, size_t size) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  auto inside = [&](uintptr_t base, size_t bank) {
    // Compares against the room left, since a + size could wrap. With 16 bytes left in the bank,
    // size 16 passes and 17 fails.
    return a >= base && a - base <= bank && size <= bank - (a - base);
  };
  return g_consoleArenaMapped && (inside(kMem1Base, kMem1Size) || inside(kMem2Base, kMem2Size));
}

const char* ConsoleRegionProblem(uint64_t address, uint64_t bytes) {
  if (address == 0) return "null address";
  if (address > UINT32_MAX) return "past the end of the 32-bit address space";
  const auto* p = reinterpret_cast<const char*>(static_cast<uintptr_t>(address));
  if (InConsoleArena(p)) {
    // The first byte has already picked the bank, so only the length can fail here.
    return InConsoleArena(p, bytes) ? nullptr : "runs past the end of its memory bank";
  }
  if (InProgramImage(p)) {
    return bytes <= static_cast<uint64_t>(_end - p) ? nullptr
                                                    : "runs past the end of the program image";
  }
  return "outside the console arena and the program image";
}

void CheckProgramImage() {
  if (reinterpret_cast<uintptr_t>(_end) > kConsoleRangeLow) {
    StopStartUp("the program image lies above 0x10000000; it must be linked without PIE");
  }
}

}  // namespace kestrel
