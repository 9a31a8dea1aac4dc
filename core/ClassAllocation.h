#pragma once
// Game classes allocate through the front end: one line in the class body gives it
// a class-level operator new, new[], delete and delete[]. They are noexcept, so a
// failed new yields null without running the constructor. Blocks come back
// zero-filled, but members still have initialisers: nothing relies on it.
//
//   class CThing {
//     CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)
//     ...
//   };

#include <climits>
#include <cstddef>

#include "core/VOP.h"

#define CORE_CLASS_ALLOCATION(FLAGS)                                                    \
 public:                                                                                \
  static void* operator new(std::size_t size) noexcept {                               \
    return ::CoreClassAllocate(size, "operator new", (FLAGS));                          \
  }                                                                                     \
  static void* operator new[](std::size_t size) noexcept {                             \
    return ::CoreClassAllocate(size, "operator new[]", (FLAGS));                        \
  }                                                                                     \
  static void* operator new(std::size_t, void* place) noexcept { return place; }       \
  static void operator delete(void* block) noexcept { VOP_free(block); }               \
  static void operator delete[](void* block) noexcept { VOP_free(block); }             \
                                                                                        \
 private:

// The current label, or the operator's name when there is none.
inline void* CoreClassAllocate(std::size_t size, const char* operatorName, uint32_t flags) {
  if (size > INT_MAX) return nullptr;
  const char* label = VOP_getallocid();
  return VOP_alloc(label ? label : operatorName, static_cast<int32_t>(size), flags);
}
