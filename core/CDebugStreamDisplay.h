#pragma once
// A diagnostic listener for file-system events: it keeps the last 15 event lines
// (and prints each through SysPrintMsg), and a record per reading of a file (per
// open handle, so a file opened again starts afresh): its path, handle, size,
// progress and the tick of its last event. The file system raises no
// events itself; a diagnostic build calls FS_eventhandler where it wants a trace.

#include <cstdint>

struct HANDLE_def;

// Event numbers and the record `data` points at for each.
enum : int32_t {
  FS_EVENT_NONE = 0,
  FS_EVENT_OPEN = 1,        // FSEventOpen
  FS_EVENT_CLOSE = 2,       // FSEventClose
  FS_EVENT_READ = 3,        // FSEventRead
  FS_EVENT_WRITE = 4,       // FSEventWrite
  FS_EVENT_LOWREAD_START = 7,  // FSEventLowLevelRead
  FS_EVENT_LOWREAD_END = 8,    // none
};

struct FSEventOpen {
  const char* path;
};
struct FSEventClose {
  HANDLE_def* handle;
};
struct FSEventRead {
  const char* path;
  HANDLE_def* handle;
  int32_t offset;
  int32_t count;
};
struct FSEventWrite {
  const char* path;
  uint32_t handle;  // printed as a number
  int32_t offset;
  int32_t count;
  uint32_t address;
};
struct FSEventLowLevelRead {
  const char* name;
  int32_t startSector;
  int32_t sectorCount;
};

class CDebugStreamDisplay {
 public:
  static constexpr int kMaxLines = 15;
  static constexpr int kLineLength = 320;
  static constexpr int kPathLength = 256;

  struct ReadRecord {
    uint32_t key;  // CRC-32 of the path
    char path[kPathLength];
    HANDLE_def* handle;
    int32_t fileSize;
    float progress;  // 0.0 to 1.0
    uint32_t tick;   // of the last event
    uint8_t closed;
    ReadRecord* next;
  };

  // Records one event (see the table above); `extra` is not used.
  static void FS_eventhandler(int32_t event, const void* data, int32_t extra);

  // The lines held, oldest first.
  static int LineCount();
  static const char* Line(int index);
  // The latest record of the path; null when it was never read.
  static const ReadRecord* FindRead(const char* path);
  static const char* LastReadFile();
};
