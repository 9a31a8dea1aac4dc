#include "effects/BackBufferCopy.h"

void BackBufferCopy::InitClass() {}
void* BackBufferCopy::BorrowMemory(int) { return nullptr; }
void BackBufferCopy::InvalidateCache() {}
