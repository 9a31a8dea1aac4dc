#pragma once
// The scripting memory: one block from which the script system carves its fixed pools
// (the script-object pool first). Carving only moves a bump offset forward; the
// block is given back as a whole.

#include <cstdint>

// Allocates a block of `size` bytes, 16-byte aligned, with the offset at 0. False,
// with a message naming the size asked for, the largest free block and the free
// total, when the memory library cannot give it. Nothing when a block is held.
bool BSUtilAllocateScriptMemory(int32_t size);
// Gives the block back; size and offset become 0.
void BSUtilFreeScriptMemory();
// Starts carving from the block's start again.
void BSUtilResetScriptMemoryOffset();
bool BSUtilHasScriptMemory();
int32_t BSUtilGetScriptMemorySize();

// The next `size` bytes of the block. A non-zero alignment first raises the offset
// by the alignment minus its remainder (an aligned offset moves on by a whole
// alignment). Null, with a message, without a block or when the piece would pass
// the block's end.
void* BSUtilGetMemory(int32_t size, int32_t alignment);
