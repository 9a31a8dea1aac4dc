#include "save/CMemoryCard.h"

#include "core/AllocInfo.h"
#include "save/MemoryCardAdapters.h"
#include "savedata/CMCDevice.h"

constinit CMemoryCard* g_hMemoryCard = nullptr;

namespace {

template <class T>
T* NewAdapter(const char* labelText) {
  AllocInfo label(labelText);
  return new T;
}

}  // namespace

CMemoryCard* CMemoryCard::Alloc() {
  AllocInfo label("MemoryCardREV.cpp:165");
  return new CMemoryCard;
}

void CMemoryCard::Free(CMemoryCard* card) { delete card; }

// The library's configuration is built from this object's own adapters every time,
// so a memory-card object made after an earlier one was destroyed never hands the
// library adapters that are gone.
CMemoryCard::CMemoryCard()
    : allocator_(NewAdapter<MCAllocator>("MemoryCard.cpp:332")),
      thread_(NewAdapter<MCThread>("MemoryCard.cpp:333")),
      mutex_(NewAdapter<MCMutex>("MemoryCard.cpp:334")) {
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
  delete mutex_;
  delete thread_;
  delete allocator_;
}

bool CMemoryCard::OnStartup_RebootVersion() { return false; }

void LoadStaticRevIconData() {}
