#include "effects/BackBufferCopy.h"

#include "render/RenderSteps.h"

// Each view's draw ends by invalidating the cache from here on.
void BackBufferCopy::InitClass() { kestrel::render::g_steps.invalidateBackBufferCopy = &BackBufferCopy::InvalidateCache; }
void* BackBufferCopy::BorrowMemory(int) { return nullptr; }
void BackBufferCopy::InvalidateCache() {}
