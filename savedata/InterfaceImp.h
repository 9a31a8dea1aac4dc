#pragma once
// The part of the interface every console shares: the copy of the configuration, the
// reference count and the interface's own mutex (held by the public operations while
// they start a task, and by GetCardName).

#include <atomic>
#include <cstdint>

#include "savedata/ConfigSettings.h"
#include "savedata/Interface.h"

namespace Veskmc {

class InterfaceImp : public Interface {
 public:
  // Takes a reference on the allocator and both prototypes, hands the string callback
  // to the formatter and makes its own mutex.
  explicit InterfaceImp(const ConfigSettings& config);
  InterfaceImp(const InterfaceImp&) = delete;
  InterfaceImp& operator=(const InterfaceImp&) = delete;

  int AddRef() override;
  int Release() override;
  // Reads the version texts (string ids 2 and 1) and steps over their three groups of
  // digits; it compares nothing.
  void CheckVersion();

  // The one interface; null when none exists.
  static std::atomic<Interface*> gInterface;
  static std::atomic<LocaleGetStrCallback> gInterfaceLocaleCallback;

 protected:
  ~InterfaceImp() override;

  ConfigSettings mConfig;
  int mRefCount = 1;
  IMutex* mMutex = nullptr;
  uint32_t mObjectSize = 0;  // the bytes the object was allocated with
};

}  // namespace Veskmc
