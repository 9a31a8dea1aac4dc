#pragma once
// The allocator front end that every allocation of the game goes through. Requests
// of up to 256 bytes come from five small-block pools, the rest from the heaps of
// the memory library (large blocks at a heap's high end). Every block comes back
// zero-filled over the size asked for. A failed allocation prints the
// out-of-memory message and returns null; callers test for it.
//
// The first VOP_alloc brings up the platform and the heaps (mallocinit).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/MemPool.h"

inline constexpr int kSmallPoolCount = 5;
inline constexpr int32_t kSmallBlockLimit = 256;

extern std::atomic<uint8_t> g_bMemInitialized;
extern std::atomic<const char*> g_memLabel;  // the current label, used when a call gives none
extern std::atomic<int32_t> g_classid;       // class id OR-ed into every front-end request
extern MemPool g_smallPool[kSmallPoolCount];

void* VOP_alloc(const char* label, int32_t size, uint32_t flags);
// With an explicit power-of-two alignment (raised to 32 when smaller). Relies on an
// earlier VOP_alloc having brought memory up.
void* VOP_allocalign(const char* label, int32_t size, int32_t alignment, uint32_t flags);
// Resizes a block; null block: VOP_alloc. On failure the old block stays as it was.
void* VOP_realloc(const char* label, void* block, int32_t size, uint32_t flags);
// 1 when a pool took the block, else the memory library's result.
int VOP_free(void* block);

void VOP_setallocid(const char* label);
const char* VOP_getallocid();
// Routes later front-end requests into another heap; returns the previous id.
int32_t VOP_setclassid(int32_t id);

// The game's malloc, realloc and free: flags 0x400, the current label or the
// function's name. (The process's own malloc stays the C library's.)
void* GameMalloc(size_t size);
void* GameRealloc(void* block, size_t size);
void GameFree(void* block);

// Returns the block to the small pool that holds it; false (nothing done) when no
// pool does.
bool freeSmall(void* block);

// Stores the byte into count bytes.
void VOP_charfill(void* destination, int32_t count, uint8_t value);
// Stores the word into byteCount / 4 words; a remainder of 1 to 3 bytes is left.
void VOP_intfill(void* destination, int32_t byteCount, uint32_t value);

// Brings platform and memory up now, as the first VOP_alloc would; the program's
// start-up calls it before anything allocates. Later calls do nothing.
void VOP_startmemory();
