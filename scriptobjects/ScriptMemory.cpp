/*
 * Holds one block and a bump offset in file-level variables shared by all the functions here. The
 * block has to be allocated before BSUtilGetMemory can carve from it, and resetting the offset or
 * freeing the block ends the use of all pieces carved so far.
 */
#include "scriptobjects/ScriptMemory.h"

#include "core/MemoryLibrary.h"
#include "core/Print.h"
#include "core/VOP.h"

namespace {
unsigned char* g_pScriptMemory = nullptr;
int32_t g_memSize = 0;
int32_t g_memOffset = 0;
}  // namespace

bool BSUtilAllocateScriptMemory(int32_t size) {
  // A held block is kept as it is, offset included, even when another size is asked for.
  if (g_pScriptMemory != nullptr) return true;
  if (size <= 0) return false;
  g_pScriptMemory = static_cast<unsigned char*>(VOP_allocalign("script memory", size, 16, MEMFLAG_CLASS_ALIGN));
  if (g_pScriptMemory == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Requested %d, largest block == %d (%d)\n", size, MEM_largestunused(0),
                 MEM_totalunused(0));
    return false;
  }
  g_memSize = size;
  g_memOffset = 0;
  return true;
}

void BSUtilFreeScriptMemory() {
  if (g_pScriptMemory != nullptr) VOP_free(g_pScriptMemory);
  g_pScriptMemory = nullptr;
  g_memSize = 0;
  g_memOffset = 0;
}

void BSUtilResetScriptMemoryOffset() { g_memOffset = 0; }

bool BSUtilHasScriptMemory() { return g_pScriptMemory != nullptr; }

int32_t BSUtilGetScriptMemorySize() { return g_memSize; }

void* BSUtilGetMemory(int32_t size, int32_t alignment) {
  if (g_pScriptMemory == nullptr || size < 0 || alignment < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "BSUtilGetMemory: no scripting memory for %d bytes\n", size);
    return nullptr;
  }
  // 64 bits keep the sums below from overflowing before they are compared with the block's size.
  int64_t offset = g_memOffset;
  // With alignment 16, offset 20 moves to 32, but 0 moves to 16 and 32 to 48, so a block's size
  // must allow for this padding.
  if (alignment != 0) offset += alignment - offset % alignment;
  if (offset + size > g_memSize) {
    PRINT_string(PRINT_CHANNEL_ALERT, "BSUtilGetMemory: %d bytes at offset %lld pass the scripting memory's %d\n", size,
                 static_cast<long long>(offset), g_memSize);
    return nullptr;
  }
  g_memOffset = static_cast<int32_t>(offset + size);
  return g_pScriptMemory + offset;
}
