#pragma once
// The facade over the two packed resource archive slots (core/RezFileHandler.h)
// that the world object (asyncstr.rez) and the animation bank manager
// (animbank.rez) stream from while a level runs.
//
// User tokens: each client takes one token with RegisterUser. Before issuing
// asynchronous loads it proceeds only when GetCurrentUser is -1 or its own token,
// calls SetFileHandle (its slot, its token), then LoadAsyncInBuffer; when its queue
// of requests is empty it calls ReleaseUse. One client at a time drives the
// archives.
//
// Main thread; load callbacks run on the disc-reading thread and should only set a
// flag that the main thread polls.

#include <cstdint>

#include "core/RezFileHandler.h"

extern int32_t g_NumFileIndices;   // slots opened (0 at start)
extern int32_t g_CurRezFileIndex;  // the current slot (0 at start, -1 after CloseFile)
extern int32_t g_iMutexCount;      // the last user token handed out (-1 at start)
extern int32_t g_CurrentMutex;     // the token of the user holding the facade (-1: free)

class StreamManager {
 public:
  static void InitClass();
  // Opens the archive into the next slot and makes it current: the slot number, or
  // -1 when it cannot be opened or read (the slot is used up all the same) or when
  // both slots are open already (then nothing changes).
  static int32_t OpenFile(const char* path);
  // Destroys every opened slot; slots opened 0, current slot -1.
  static void CloseFile();
  // CloseFile, then holder and last token -1.
  static void Shutdown();

  static int32_t RegisterUser();
  static int32_t GetCurrentUser();
  static void ReleaseUse();
  // False for a slot outside 0..1 (nothing changes); otherwise makes the slot
  // current, records the token as holder and returns true.
  static bool SetFileHandle(int32_t slot, int32_t token);

  // The current slot's count of named resources.
  static uint32_t GetNumResources();
  // The name of the resource with index i + 1 (i from 0 to the count - 1 visits
  // indices 1 to N): 0 on success, 1 otherwise.
  static int32_t GetResourceName(uint32_t i, char* buffer, uint32_t length);
  // The unpacked size of the resource whose name has this CRC (ZQ::CRC32::CalcIString),
  // 0 when absent.
  static uint32_t GetSize(uint32_t crc);
  // The resource's data, loaded once and kept with a reference count; null when
  // absent or on failure. The priority is not used. *loaded turns true when data was
  // read by this call.
  static void* LoadSync(uint32_t crc, int32_t priority, bool* loaded);
  // Gives up one reference of a LoadSync.
  static void Deref(uint32_t crc);
  // Queues a load into the caller's buffer, which must hold the unpacked size. The
  // callback gets (buffer, unpacked size, true) when done, (null, 0, false) on a
  // failure or cancellation, and at once (buffer, 0, false) when the resource is
  // absent or cannot be queued.
  static void LoadAsyncInBuffer(uint32_t crc, void* buffer, RezLoadCallback callback);
  // Aborts a queued or running asynchronous load of the resource.
  static void Dequeue(uint32_t crc);
};
