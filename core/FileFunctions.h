#pragma once
// Three thin layers over the asynchronous file system:
// - blocking wrappers around single operations (`FILESYS_*sync`);
// - path functions that run a whole open-query-read-close sequence at priority 100
//   as one unit (`FILE_exists`, `FILE_size`, `FILE_loadsizez`, `FILE_loadbigheader`);
// - a whole-file asynchronous loader with its own small request table
//   (`ASYNCFILE_*`).
// The blocking calls wait with FILESYS_waitop, so on the main thread the synchronous
// tasks keep running. None of them may be called from a completion callback that
// runs on the disc-reading thread (it would wait for itself).

#include <cstdint>

#include "core/FileSystem.h"

inline constexpr int32_t sync_priority = 100;        // every FILE_ function's open
inline constexpr int32_t kSyncPieceBytes = 0x100000;  // reads are posted in 1 MiB pieces

// Blocking wrappers: each posts one operation, waits for it and collects it.
bool FILESYS_opensync(const char* path, int32_t mode, int32_t priority, HANDLE_def** handle);
// Bytes read (a failed piece ends the transfer early).
int32_t FILESYS_readsync(HANDLE_def* handle, int32_t offset, void* buffer, int32_t length,
                         int32_t priority);
bool FILESYS_closesync(HANDLE_def* handle, int32_t priority);
// The size, 0 on failure.
int32_t FILESYS_sizesync(HANDLE_def* handle, int32_t priority);
bool FILESYS_addbigsync(const char* path, uint32_t memoryFlags, int32_t priority,
                        HANDLE_def** handle);
bool FILESYS_delbigsync(HANDLE_def* handle, int32_t priority);
bool FILESYS_existssync(const char* path, int32_t priority);

// Path functions.
bool FILE_exists(const char* path);
// The size, 0 when the file cannot be opened.
int32_t FILE_size(const char* path);
// A new buffer holding the whole file, or null; *size gets the file's size (0 on
// failure) when size is not null. With 0x40 in the memory flags the buffer is
// rounded up to a multiple of 2048 bytes.
void* FILE_loadsizez(const char* path, int32_t* size, uint32_t memoryFlags);
// A new buffer holding the archive header of the file, or null.
void* FILE_loadbigheader(const char* path, uint32_t memoryFlags);

// Whole-file loader. Ids are at least 256; 0 means no request was free.
inline constexpr int32_t kAsyncFileMaxRequests = 256;
// Once: a table of `count` requests (at most 256). Returns 1, 0 when already made or
// out of memory.
int32_t ASYNCFILE_init(int32_t count, uint32_t memoryFlags);
// Loads the whole file into a new buffer (allocated with the memory flags).
uint32_t ASYNCFILE_load(const char* path, uint32_t memoryFlags);
// Loads up to `length` bytes of the file into the caller's buffer.
uint32_t ASYNCFILE_loadat(const char* path, void* buffer, int32_t length);
// 1 finished, 0 still loading, -1 for an invalid id.
int32_t ASYNCFILE_getstatus(uint32_t id);
// Waits for the load, hands over the buffer and its size and frees the request: 1,
// or -1 for an invalid or cancelled request (buffer null, size 0).
int32_t ASYNCFILE_release(uint32_t id, void** buffer, int32_t* size);
// 1 when the cancellation was accepted, -1 otherwise.
int32_t ASYNCFILE_cancel(uint32_t id);
