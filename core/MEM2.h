#pragma once
// The heap over the second memory bank ("MEM2 heap").

#include <cstdint>

struct MEM2Info {
  int classId;
  void* base;
  int32_t size;
};
extern MEM2Info s_MEM2Info;

// Creates the heap over the whole second bank. False when no class id is free.
bool MEM2_init();
int MEM2_getclassid();
// Zero-filled blocks aligned to 32 (or the given alignment) from the heap, with the
// caller's flags above the class bits.
void* MEM2_alloc(const char* label, int32_t size, uint32_t flags);
void* MEM2_allocalign(const char* label, int32_t size, int32_t alignment, uint32_t flags);
int MEM2_free(void* block);
