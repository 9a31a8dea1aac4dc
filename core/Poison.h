#pragma once
// Marks memory that the program must not touch (block headers, free space, unused
// pool blocks) for AddressSanitizer, so overruns inside the console arena are caught.
// Without the sanitizer these do nothing. The allocator's own functions, which walk
// headers and free lists, are built without address checks (CORE_ALLOCATOR_INTERNAL).

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define CORE_ALLOCATOR_INTERNAL __attribute__((no_sanitize_address))
inline void PoisonMemory(const void* p, size_t size) { ASAN_POISON_MEMORY_REGION(p, size); }
inline void UnpoisonMemory(const void* p, size_t size) { ASAN_UNPOISON_MEMORY_REGION(p, size); }
#else
#define CORE_ALLOCATOR_INTERNAL
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
#endif
