#pragma once
// The copies of the back buffer kept for effects. No copy is made: there is no
// memory to lend (BorrowMemory gives null) and no cache to invalidate.

class BackBufferCopy {
 public:
  static void InitClass();
  // Lends part of the copy's memory, or null.
  static void* BorrowMemory(int size);
  static void InvalidateCache();
};
