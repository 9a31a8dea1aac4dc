#pragma once
// The movie memory class "Movra": a heap over memory borrowed for a movie (the level
// loop lends the world's), and taking it back. Without a block the class id stays 0 and
// movies allocate from the normal heaps. The loading screen uses the same pair.

#include <cstdint>

// Makes the class over the block (none: class 0); false when no class could be made.
bool SetupSpecificHeap(void* memory, int32_t size);
void ReleaseSpecificHeap();
// The movie memory class id (0: none).
int32_t SpecificHeapClass();
