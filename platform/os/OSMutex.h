#pragma once
// Recursive mutexes: the owner may lock again and must unlock as often.

#include <cstdint>

#include "platform/os/OSThread.h"

struct OSMutex {
  OSThreadQueue queue;
  OSThread* thread;  // owner, null when free
  int32_t count;
};

void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
bool OSTryLockMutex(OSMutex* mutex);
