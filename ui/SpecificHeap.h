#pragma once
// A heap for the movie player in memory borrowed for the purpose, and taking it back.
// Nothing allocates from it (no movie plays, the loading screen draws nothing), so
// no heap is made and the memory stays the lender's.

#include <cstdint>

void SetupSpecificHeap(void* memory, int32_t size);
void ReleaseSpecificHeap();
