#pragma once
// The narrow file interface of game code over the file system: existence tests,
// blocking open, close and size, whole-file load and unload, asynchronous open and
// close, and archive mounting. Static functions only; it holds no state.

#include <cstdint>

#include "core/FileSystem.h"

class ORVOFileSystem {
 public:
  // Open flags passed through are masked to these bits; 0x01 asks for reading.
  static constexpr int32_t kOpenFlagMask = 0x27;

  // False for a null or empty path; else whether the file is on the disc or in a
  // mounted archive.
  static bool File_Exists(const char* path);
  // The handle, or null.
  static HANDLE_def* File_Open(const char* path, int32_t flags, int32_t priority);
  static bool File_Close(HANDLE_def* handle, int32_t priority);
  static int32_t File_Size(HANDLE_def* handle, int32_t priority);
  // The whole file in a new buffer (VOP_alloc, label the path, flags | 0x480), or
  // null for a missing or empty file or a failed allocation or read; *size gets the
  // file's size when size is not null (0 when it cannot be opened).
  static void* File_Load(const char* path, int32_t* size, uint32_t flags);
  // Releases a buffer from File_Load; null is ignored.
  static void File_Unload(void* buffer);
  // Posting forms: operation ids (0 when no operation record is free).
  static uint32_t FileAsync_Open(const char* path, int32_t flags, int32_t priority, void* user);
  static uint32_t FileAsync_Close(HANDLE_def* handle, int32_t priority, void* user);
  static intptr_t FileAsyncCompleteOperation(uint32_t id);
  static bool FILESYS_addbigsync(const char* path, uint32_t memoryFlags, int32_t priority,
                                 HANDLE_def** handle);
  static bool FILESYS_delbigsync(HANDLE_def* handle, int32_t priority);
};
