/*
 * Runs one heap, made on first use: a MEM2 block registered as a memory class. Alloc and
 * GetMemClass make it when needed, FlushAll empties it but keeps it, and Shutdown gives the block
 * back. A nonzero classId_ means it exists.
 */
#include "core/VirtualMemory.h"

#include <cstring>

#include "core/MEM2.h"
#include "core/MemoryLibrary.h"
#include "core/VOP.h"

namespace {
constinit VirtualMemory g_virtualMemory;
}

VirtualMemory& VirtualMemory::GetSingleton() { return g_virtualMemory; }

void VirtualMemory::Init() { initialised_ = true; }

bool VirtualMemory::CreateHeap() {
  if (classId_ != 0) return true;
  void* block = MEM2_alloc("VirtualMemory heap", kHeapSize, 0x580);
  if (block == nullptr) return false;
  const int id = MEMCLASS_getfree();
  if (id >= kMemClassCount ||
      MEMCLASS_create(id, "VM heap", block, kHeapSize, 32, 32, 0, 0, 0, 1) == 0) {
    // No member is set yet, so a later call can try again.
    MEM2_free(block);
    return false;
  }
  heap_ = block;
  heapSize_ = kHeapSize;
  classId_ = id;
  freeWhenMade_ = MEM_totalunused(id);
  PageStoreHook();
  return true;
}

void* VirtualMemory::Alloc(const char* label, int32_t size, uint32_t flags) {
  if (!CreateHeap()) return nullptr;
  // Class bits in the caller's flags give way to this heap's id.
  const uint32_t heapFlags = static_cast<uint32_t>(classId_) | (flags & ~MEMFLAG_CLASS_MASK);
  void* block = MEM_allocalign(label ? label : VOP_getallocid(), size, 32, 0, heapFlags);
  if (block) std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

int VirtualMemory::Free(void* block) { return MEM_free(block); }

int VirtualMemory::GetMemClass() {
  CreateHeap();
  return classId_;
}

void VirtualMemory::FlushAll() {
  if (classId_ == 0) return;
  MEMCLASS_purge(classId_);
  PageStoreHook();
}

void VirtualMemory::Shutdown() {
  if (classId_ != 0) {
    // The class is removed before the memory it manages goes back to MEM2.
    MEMCLASS_remove(classId_);
    MEM2_free(heap_);
    heap_ = nullptr;
    heapSize_ = 0;
    classId_ = 0;
  }
  initialised_ = false;
}
