#pragma once
// Inside the graphics library: a public object and its private part in one block from
// the library's memory hooks, the public object first and the private part right
// after it. The public class's operator new takes the whole block (null when the
// hooks fail, so nothing is built), its constructor builds the private part in place,
// and its operator delete, which runs after every destructor of the public object,
// ends the private part and frees the block. One allocation, one failure path. Only
// the factories of the library create these objects, so every one lives in such a
// block. Not for other folders.

#include <cstddef>
#include <new>

#include "gfxlib/ZQGLMemory.h"

namespace ZQGLInternal {

template <class Public, class Private>
struct PrivateBlock {
  // The block is aligned for the public object, hence for the private part too.
  static_assert(alignof(Private) <= alignof(Public), "private part needs a stricter alignment");
  static constexpr size_t kPrivateOffset =
      (sizeof(Public) + alignof(Private) - 1) / alignof(Private) * alignof(Private);
  static constexpr size_t kBytes = kPrivateOffset + sizeof(Private);

  static void* Allocate() noexcept { return ZQGLMalloc(kBytes, nullptr); }
  // Where the private part of the public object at `object` lives.
  static Private* PrivateOf(void* object) noexcept {
    return reinterpret_cast<Private*>(static_cast<char*>(object) + kPrivateOffset);
  }
  static void Release(void* block) noexcept {
    if (block == nullptr) return;
    std::launder(PrivateOf(block))->~Private();
    ZQGLFree(block, kBytes);
  }
};

}  // namespace ZQGLInternal
