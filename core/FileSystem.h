#pragma once
// The asynchronous file system: a fixed table of file handles, a fixed table of
// operation records, a queue of pending operations ordered by priority, and one
// disc-reading thread (`ReadFileThread`) on which reads finish.
//
// Every posting function (open, read, close, size, exists, addbig, delbig) reserves
// an operation record, queues it and returns its id at once; 0 means no record was
// free (a valid id is never 0). The caller polls the id (`FILESYS_opstatus`), waits
// on it (`FILESYS_waitop`) or attaches a completion callback, then collects the
// result with `FILESYS_completeop`, which frees the record. Only one operation
// executes at a time; a lower priority value is served first, ties in posting order,
// and nothing with a priority above the ceiling (255 normally) starts.
//
// Status words: 0 pending or executing, 1 done, -1 cancelled, -2 failed, -3 invalid
// id (returned by the queries, never stored).
//
// Paths: "hd:" (also "hd:\" and "hd:/") names the development host device, which is
// off unless --hd names a folder, and confined to that folder; every other path is
// looked up on the disc. "archive|member" names a member of a mounted archive whose
// path is "archive" exactly; "|member" searches every mounted archive, the most
// recently mounted first. A plain path that is not on the device is also looked up
// in the mounted archives when the mode has bit 0 set and not bit 0x80.
//
// Completion callbacks of reads run on the disc-reading thread; those of the other
// kinds run on the thread that started the operation, often inside another
// operation's callback. Callbacks may post further operations.

#include <cstdint>

struct HANDLE_def;  // an open file: a disc file, a host file or an archive member

// Completion callback: (operation id, final status, user data of the posting call).
using FILEOPCALLBACK = void (*)(uint32_t id, int32_t status, void* user);
// The file system's memory: (label, size in bytes, memory flags) -> block or null.
using FILEMALLOC = void* (*)(const char* label, int32_t size, uint32_t flags);
using FILEMFREE = int (*)(void* block);
// A function run by FILESYS_atomic: (priority, argument) -> result.
using FILEATOMICFUNC = int32_t (*)(int32_t priority, void* argument);

// The option block. `size` holds the size of the caller's block in bytes.
struct FILESYSOPTS {
  int32_t size;
  FILEMALLOC malloc;
  FILEMFREE mfree;
  void* readThreadStack;         // the disc-reading thread's stack block
  int32_t readThreadStackSize;   // its size in bytes (8192)
};

// Open modes.
enum : int32_t {
  FILESYS_MODE_READ = 0x01,        // read; also allows the archive fallback
  FILESYS_MODE_NOARCHIVE = 0x80,   // never look into the mounted archives
};

// Operation kinds (bits 8-15 of an id).
enum : int32_t {
  FILESYS_OP_FREE = 0,
  FILESYS_OP_RESERVED = 1,
  FILESYS_OP_OPEN = 2,
  FILESYS_OP_CLOSE = 3,
  FILESYS_OP_READ = 4,
  FILESYS_OP_SIZE = 6,
  FILESYS_OP_EXISTS = 8,
  FILESYS_OP_ADDBIG = 9,
  FILESYS_OP_DELBIG = 10,
};

// Status words.
enum : int32_t {
  FILESYS_STATUS_PENDING = 0,
  FILESYS_STATUS_DONE = 1,
  FILESYS_STATUS_CANCELLED = -1,
  FILESYS_STATUS_FAILED = -2,
  FILESYS_STATUS_INVALID = -3,
};

inline constexpr int32_t kFileDefaultHandles = 24;
inline constexpr int32_t kFileDefaultOperations = 10;
inline constexpr int32_t kFileMaxPriority = 255;  // the ceiling after initialisation
inline constexpr int32_t kFileNameLength = 255;   // paths of this length or more fail

// Initialisation, once: returns 1, or 0 when already initialised (or the memory
// could not be had). A count of 0 takes the default (24 handles, 10 operations).
// The second argument is accepted and not used.
int32_t FILESYS_init(int32_t handles, int32_t ignored, int32_t operations);
// The same in caller memory of FILESYS_overhead bytes.
int32_t FILESYS_initadr(int32_t handles, int32_t ignored, int32_t operations, void* memory);
int32_t FILESYS_overhead(int32_t handles, int32_t ignored, int32_t operations);
void FILESYS_setmemcallbacks(FILEMALLOC allocate, FILEMFREE release);
// Copies the option block into the caller's block, whose `size` says how much of it
// to fill; returns 1.
int32_t FILESYS_getopts(FILESYSOPTS* block);

// Posting. Each returns an operation id, or 0 when no operation record is free.
uint32_t FILESYS_open(const char* path, int32_t mode, int32_t priority, void* user);
uint32_t FILESYS_exists(const char* path, int32_t priority, void* user);
uint32_t FILESYS_close(HANDLE_def* handle, int32_t priority, void* user);
// The length is clipped to the file; a read at or beyond the end finishes at once.
uint32_t FILESYS_read(HANDLE_def* handle, int32_t offset, void* buffer, int32_t length,
                      int32_t priority, void* user);
uint32_t FILESYS_size(HANDLE_def* handle, int32_t priority, void* user);
// Mounts an archive: its header is read and kept while it is mounted.
uint32_t FILESYS_addbig(const char* path, uint32_t memoryFlags, int32_t priority, void* user);
uint32_t FILESYS_delbig(HANDLE_def* handle, int32_t priority, void* user);

// Queries and control.
int32_t FILESYS_opstatus(uint32_t id);
// Waits until the operation has finished (its completion callback included) and
// returns its status; -3 for an invalid id. The main thread keeps running the
// synchronous tasks meanwhile.
int32_t FILESYS_waitop(uint32_t id);
// The result of a finished operation, and frees its record: an open or a mount gives
// the handle (as an integer), a read the clipped length, a size query the size, an
// existence test 1 when found, a close or unmount 1. A failed or cancelled operation
// gives 0, an unfinished one gives 0 and is left alone.
intptr_t FILESYS_completeop(uint32_t id);
// Typed form of FILESYS_completeop for an open or a mount.
HANDLE_def* FILESYS_completeopenop(uint32_t id);
// Attaches a completion callback; an operation that has finished already gets it
// called at once. 0 for an invalid id, else 1.
int32_t FILESYS_callbackop(uint32_t id, FILEOPCALLBACK callback);
int32_t FILESYS_priorityop(uint32_t id, int32_t priority);
void FILESYS_cancelop(uint32_t id);
// Runs function(priority, argument) with the ceiling lowered to the priority, so that
// only operations of that priority or better start meanwhile; returns its result.
int32_t FILESYS_atomic(FILEATOMICFUNC function, int32_t ignored, int32_t priority,
                       void* argument);

// Host additions.
// Points the "hd:" device at a folder (null or empty: off). Start-up takes --hd.
void FILESYS_sethostdevicefolder(const char* folder);
// The path an open was given, for diagnostics; null for a null handle.
const char* FILESYS_handlename(const HANDLE_def* handle);
bool FILESYS_isinitialised();
