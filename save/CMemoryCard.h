#pragma once
// The platform-neutral half of saving (g_hMemoryCard), and the save banner and icons.
// The object holds the save-data library: its construction makes the library's
// adapters and starts the library (its task thread runs from then on), its
// destruction releases the library, which stops and joins that thread. No save
// request is made: the start-up after a console restart reads nothing (false)
// and there is no icon data to load.

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "savedata/Interface.h"

class MCAllocator;
class MCMutex;
class MCThread;

class CMemoryCard {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  // Makes the object and starts the library; null when the memory cannot be had.
  static CMemoryCard* Alloc();
  // Destroys the object made by Alloc.
  static void Free(CMemoryCard* card);

  // The save system's start-up after a console restart; true when it read the save.
  bool OnStartup_RebootVersion();
  // The save-data library, or null when it could not be made.
  Veskmc::Interface* GetLibrary() const { return library_; }

 private:
  CMemoryCard();
  ~CMemoryCard();
  CMemoryCard(const CMemoryCard&) = delete;
  CMemoryCard& operator=(const CMemoryCard&) = delete;

  MCAllocator* allocator_ = nullptr;
  MCThread* thread_ = nullptr;
  MCMutex* mutex_ = nullptr;
  Veskmc::Interface* library_ = nullptr;
};

// The memory-card object while the load/save manager holds one; null otherwise.
extern CMemoryCard* g_hMemoryCard;

// Loads the save banner and icon data once at start-up.
void LoadStaticRevIconData();
