/*
 * Hands every caller one mutex, constructed at the first call.
 */
#include "platform/host/SdlSubsystems.h"

namespace kestrel::host {

std::mutex& SdlSubsystemLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace kestrel::host
