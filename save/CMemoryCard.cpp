#include "save/CMemoryCard.h"

#include <new>

#include "core/VOP.h"
#include "save/MemoryCardAdapters.h"
#include "savedata/CMCDevice.h"

constinit CMemoryCard* g_hMemoryCard = nullptr;

namespace {

constexpr uint32_t kGameHeapFlags = 0x400;

template <class T>
T* NewIn(const char* label) {
  void* memory = VOP_alloc(label, sizeof(T), kGameHeapFlags);
  return memory != nullptr ? new (memory) T : nullptr;
}

template <class T>
void Delete(T* object) {
  if (object == nullptr) return;
  object->~T();
  VOP_free(object);
}

}  // namespace

CMemoryCard* CMemoryCard::Alloc() {
  void* memory = VOP_alloc("MemoryCardREV.cpp:165", sizeof(CMemoryCard), kGameHeapFlags);
  return memory != nullptr ? new (memory) CMemoryCard : nullptr;
}

void CMemoryCard::Free(CMemoryCard* card) {
  if (card == nullptr) return;
  card->~CMemoryCard();
  VOP_free(card);
}

// The library's configuration is built from this object's own adapters every time,
// so a memory-card object made after an earlier one was destroyed never hands the
// library adapters that are gone.
CMemoryCard::CMemoryCard()
    : allocator_(NewIn<MCAllocator>("MemoryCard.cpp:332")),
      thread_(NewIn<MCThread>("MemoryCard.cpp:333")),
      mutex_(NewIn<MCMutex>("MemoryCard.cpp:334")) {
  if (allocator_ != nullptr && thread_ != nullptr && mutex_ != nullptr) {
    Veskmc::ConfigSettings config;
    config.allocator = allocator_;
    config.thread = thread_;
    config.mutex = mutex_;
    config.getString = MCLocaleGetStrCallback;
    library_ = Veskmc::Interface::CreateInstance(config);
  }
  CMCDevice::Init(library_);
}

CMemoryCard::~CMemoryCard() {
  CMCDevice::Init(nullptr);
  if (library_ != nullptr) library_->Release();
  library_ = nullptr;
  Delete(mutex_);
  Delete(thread_);
  Delete(allocator_);
}

bool CMemoryCard::OnStartup_RebootVersion() { return false; }

void LoadStaticRevIconData() {}
