/*
 * Turns file-system events into text lines and read records for a diagnostic display.
 * FS_eventhandler takes the lock, lets the case for the event format a line and update the record
 * list, then hands the line to AddLine before unlocking. A record appears at the first read of a
 * handle, not at its opening, is found again by handle on later reads, and is marked closed by the
 * close event, after which NewRecord may reuse it for the same path.
 */
#include "core/CDebugStreamDisplay.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/CRC32.h"
#include "core/Mutex.h"
#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "core/Timer.h"
#include "core/VOP.h"

namespace {

// The listener's state, guarded by ms_mutexFSEvnt.
std::once_flag g_mutexMade;
MUTEX ms_mutexFSEvnt;
CDebugStreamDisplay::ReadRecord* ms_mapFileRead = nullptr;
char ms_vecFileRead[CDebugStreamDisplay::kMaxLines][CDebugStreamDisplay::kLineLength];
int g_lineCount = 0;
char ms_szLastReadFile[CDebugStreamDisplay::kPathLength];
uint32_t g_lowLevelReadStart = 0;  // tick; 0 when no low-level read is timed

void Lock() {
  // The mutex is created by whichever caller locks first, and call_once keeps two first callers
  // from both creating it.
  std::call_once(g_mutexMade, [] { MUTEX_create(&ms_mutexFSEvnt); });
  MUTEX_lock(&ms_mutexFSEvnt);
}
void Unlock() { MUTEX_unlock(&ms_mutexFSEvnt); }

void CopyPath(char* destination, const char* path) {
  std::snprintf(destination, CDebugStreamDisplay::kPathLength, "%s", path != nullptr ? path : "");
}

// Appends a line, dropping the oldest while 15 or more are held, and prints it.
void AddLine(const char* line) {
  while (g_lineCount >= CDebugStreamDisplay::kMaxLines) {
    // With 15 lines held this moves 14 rows of 320 bytes down by one. The ranges overlap, which
    // memmove allows and memcpy does not.
    std::memmove(ms_vecFileRead[0], ms_vecFileRead[1], sizeof ms_vecFileRead[0] * (g_lineCount - 1));
    --g_lineCount;
  }
  // Going through "%s" keeps a percent sign in a path from being read as a format; longer lines
  // are cut to 319 characters.
  std::snprintf(ms_vecFileRead[g_lineCount++], CDebugStreamDisplay::kLineLength, "%s", line);
  SysPrintMsg("STREAM: %s \n", line);
}

CDebugStreamDisplay::ReadRecord* FindRecord(uint32_t key) {
  for (auto* record = ms_mapFileRead; record != nullptr; record = record->next) {
    if (record->key == key) return record;
  }
  return nullptr;
}

// The record of an open file, matched by its handle: a path opened again is another
// reading of it, with progress of its own.
CDebugStreamDisplay::ReadRecord* OpenRecordOf(const HANDLE_def* handle) {
  for (auto* record = ms_mapFileRead; record != nullptr; record = record->next) {
    if (record->handle == handle && !record->closed) return record;
  }
  return nullptr;
}

// A record for a new reading of the path: a closed one of the same path is used again
// (so reading a file over and over does not grow the map), else a new one.
CDebugStreamDisplay::ReadRecord* NewRecord(uint32_t key) {
  for (auto* record = ms_mapFileRead; record != nullptr; record = record->next) {
    if (record->key == key && record->closed) {
      // The link is saved because clearing the record also clears next, which would cut off the
      // rest of the list.
      CDebugStreamDisplay::ReadRecord* next = record->next;
      *record = CDebugStreamDisplay::ReadRecord{};
      record->next = next;
      return record;
    }
  }
  auto* record = static_cast<CDebugStreamDisplay::ReadRecord*>(
      VOP_alloc("CDebugStreamDisplay", static_cast<int32_t>(sizeof(CDebugStreamDisplay::ReadRecord)), 0x400));
  // OnRead copes with a null record: the event is still logged, only without progress.
  if (record == nullptr) return nullptr;
  *record = CDebugStreamDisplay::ReadRecord{};
  record->next = ms_mapFileRead;
  ms_mapFileRead = record;
  return record;
}

void OnRead(const FSEventRead& read, char* line) {
  const uint32_t key = ZQ::CRC32::CalcString(read.path);
  CDebugStreamDisplay::ReadRecord* record = OpenRecordOf(read.handle);
  if (record == nullptr) {
    record = NewRecord(key);
    if (record != nullptr) {
      record->key = key;
      CopyPath(record->path, read.path);
      record->handle = read.handle;
      record->fileSize = ORVOFileSystem::File_Size(read.handle, 100);
      record->tick = TIMER_gettick();
    }
  } else {
    // Uses the offset alone, without the count: offset 512 in a 2048-byte file gives 0.25. The
    // first read of a handle takes the branch above and leaves progress at 0. A size of 0 or less
    // is kept out of the division.
    record->progress = record->fileSize > 0 ? static_cast<float>(read.offset) / record->fileSize : 0.0f;
    record->tick = TIMER_gettick();
  }
  CopyPath(ms_szLastReadFile, read.path);
  std::snprintf(line, CDebugStreamDisplay::kLineLength, "> Read: \"%s\" | %8d | %8d ",
                read.path ? read.path : "", read.offset, read.count);
}

}  // namespace

void CDebugStreamDisplay::FS_eventhandler(int32_t event, const void* data, int32_t) {
  char line[kLineLength];
  // An empty line means nothing to report: unknown events, and a read, write or low-level start
  // without data, leave it so and AddLine is skipped.
  line[0] = '\0';
  Lock();
  switch (event) {
    case FS_EVENT_OPEN: {
      const auto* open = static_cast<const FSEventOpen*>(data);
      std::snprintf(line, sizeof line, "> Open: \"%s\"...", open && open->path ? open->path : "");
      break;
    }
    case FS_EVENT_CLOSE: {
      const auto* close = static_cast<const FSEventClose*>(data);
      ReadRecord* found = nullptr;
      // A null close record ends the loop at once and gives the not-found message, as does a file
      // closed without having been read.
      for (auto* record = ms_mapFileRead; record != nullptr && close != nullptr; record = record->next) {
        if (record->handle == close->handle && !record->closed) {
          found = record;
          break;
        }
      }
      if (found != nullptr) {
        found->progress = 1.0f;
        // The old handle value stays in the record, so this flag is what keeps a later file with
        // the same handle value from matching it.
        found->closed = 1;
        std::snprintf(line, sizeof line, "> Closed %s...", found->path);
      } else {
        std::snprintf(line, sizeof line, "> Closed but no handle found in map...");
      }
      break;
    }
    case FS_EVENT_READ:
      if (data != nullptr) OnRead(*static_cast<const FSEventRead*>(data), line);
      break;
    case FS_EVENT_WRITE: {
      const auto* write = static_cast<const FSEventWrite*>(data);
      if (write != nullptr) {
        std::snprintf(line, sizeof line,
                      "> Write: \"%s\" Handle: %0x08x. Ofs: %8d. Bytes: %5d. Addr: 0x%08x...",
                      write->path ? write->path : "", write->handle, write->offset, write->count,
                      write->address);
      }
      break;
    }
    case FS_EVENT_LOWREAD_START: {
      const auto* low = static_cast<const FSEventLowLevelRead*>(data);
      g_lowLevelReadStart = TIMER_gettick();
      if (low != nullptr) {
        std::snprintf(line, sizeof line,
                      "Low-level CD read start. \"%s\" Start sector: %d.  Num sectors: %d",
                      low->name ? low->name : "", low->startSector, low->sectorCount);
      }
      break;
    }
    case FS_EVENT_LOWREAD_END: {
      const uint32_t now = TIMER_gettick();
      // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
      // gives 32.
      std::snprintf(line, sizeof line, "%08d Low-level CD read complete.  Ticks = %d",
                    static_cast<int>(now), static_cast<int>(now - g_lowLevelReadStart));
      g_lowLevelReadStart = 0;
      break;
    }
    default:
      break;
  }
  if (line[0] != '\0') AddLine(line);
  Unlock();
}

int CDebugStreamDisplay::LineCount() {
  Lock();
  const int count = g_lineCount;
  Unlock();
  return count;
}

const char* CDebugStreamDisplay::Line(int index) {
  return index >= 0 && index < g_lineCount ? ms_vecFileRead[index] : nullptr;
}

const CDebugStreamDisplay::ReadRecord* CDebugStreamDisplay::FindRead(const char* path) {
  Lock();
  const ReadRecord* record = FindRecord(ZQ::CRC32::CalcString(path));
  Unlock();
  return record;
}

// Empty until the first read event, then overwritten by each later one.
const char* CDebugStreamDisplay::LastReadFile() { return ms_szLastReadFile; }
