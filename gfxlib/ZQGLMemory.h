#pragma once
// The graphics library's memory hooks. Every object the library makes for itself is
// allocated through ZQGLMalloc and released through ZQGLFree with its size. The game
// replaces both before the device exists.

#include <cstddef>

namespace ZQGLInternal {

using MallocHook = void* (*)(unsigned long size, const char* label);
using FreeHook = void (*)(void* block, unsigned long size);

extern MallocHook ZQGLMalloc;
extern FreeHook ZQGLFree;

// The defaults: a zero-filled block of the memory library's default heap, and its
// release; the size is ignored.
void* DefaultMalloc(unsigned long size, const char* label);
void DefaultFree(void* block, unsigned long size);

}  // namespace ZQGLInternal
