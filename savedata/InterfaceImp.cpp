/*
 * Manages the lifetime of the interface object and what it holds of the configuration. The
 * constructor takes the references and passes the string callback on to Locale; Release ends the
 * tasks and, at the last reference, unregisters, destroys and frees the object.
 */
#include "savedata/InterfaceImp.h"

#include "savedata/Locale.h"
#include "savedata/MemVectors.h"

namespace Veskmc {

constinit std::atomic<Interface*> InterfaceImp::gInterface{nullptr};
constinit std::atomic<LocaleGetStrCallback> InterfaceImp::gInterfaceLocaleCallback{nullptr};

namespace {

// Steps over "N.N.N" (groups of digits split by blanks or dots); the groups found.
int StepOverVersion(const uint16_t* text) {
  // "1.2.3" gives 3; a text starting with a letter gives 0.
  int groups = 0;
  for (int i = 0; text != nullptr && text[i] != 0 && groups < 3 && i < Locale::kBufferCharacters;) {
    while (text[i] == ' ' || text[i] == '.') ++i;
    if (text[i] < '0' || text[i] > '9') break;
    while (text[i] >= '0' && text[i] <= '9') ++i;
    ++groups;
  }
  return groups;
}

}  // namespace

InterfaceImp::InterfaceImp(const ConfigSettings& config) : mConfig(config) {
  if (mConfig.allocator != nullptr) mConfig.allocator->AddRef();
  if (mConfig.mutex != nullptr) mConfig.mutex->AddRef();
  if (mConfig.thread != nullptr) mConfig.thread->AddRef();
  gInterfaceLocaleCallback.store(mConfig.getString);
  Locale::SetLocaleGetStrCallback(mConfig.getString);
  if (mConfig.mutex != nullptr) mMutex = mConfig.mutex->CreateInstance();
}

InterfaceImp::~InterfaceImp() {
  if (mMutex != nullptr) mMutex->Release();
  if (mConfig.thread != nullptr) mConfig.thread->Release();
  if (mConfig.mutex != nullptr) mConfig.mutex->Release();
  if (mConfig.allocator != nullptr) mConfig.allocator->Release();
}

int InterfaceImp::AddRef() { return ++mRefCount; }

// Tasks are ended on every call, even when other references remain.
int InterfaceImp::Release() {
  ClearTask();
  const int count = --mRefCount;
  if (count == 0) {
    // The exchange needs a variable to compare with; gInterface is cleared only if it still names
    // this object.
    Interface* self = this;
    gInterface.compare_exchange_strong(self, nullptr);
    // Read now, because the member is gone once the destructor has run; `count` is a local for the
    // same reason.
    const uint32_t size = mObjectSize;
    this->~InterfaceImp();
    FreeMemSize(this, size);
  }
  return count;
}

void InterfaceImp::CheckVersion() {
  for (const uint32_t id : {2u, 1u}) {
    const LocaleGetStrCallback callback = mConfig.getString;
    StepOverVersion(callback != nullptr ? callback(id) : nullptr);
  }
}

}  // namespace Veskmc
