#pragma once
// The "VM heap": 27 MiB taken from the high end of the MEM2 heap, emptied in one
// step between levels. The one object lives for the whole run; the arena goes
// with the process, so nothing is released at exit.

#include <cstdint>

class VirtualMemory {
 public:
  static constexpr int32_t kHeapSize = 28'311'552;

  static VirtualMemory& GetSingleton();

  void Init();
  // Makes the heap when it does not exist yet. False when that fails.
  bool CreateHeap();
  // A zero-filled block aligned to 32, or null.
  void* Alloc(const char* label, int32_t size, uint32_t flags);
  int Free(void* block);
  int GetMemClass();
  // Frees every block of the heap at once.
  void FlushAll();
  void Shutdown();

  bool IsInitialised() const { return initialised_; }
  int32_t FreeBytesWhenMade() const { return freeWhenMade_; }

  constexpr VirtualMemory() = default;

 private:
  void PageStoreHook() {}  // nothing is paged out on this console

  bool initialised_ = false;
  void* heap_ = nullptr;
  int32_t heapSize_ = 0;
  int classId_ = 0;
  int32_t freeWhenMade_ = 0;
};
