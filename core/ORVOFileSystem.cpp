/*
 * Passes game code's file requests on to the FILESYS functions and builds a whole-file load from
 * the blocking ones. The blocking calls give their result directly; the posting ones give an id,
 * which FileAsyncCompleteOperation takes. Nothing is kept between calls, so the caller must hand
 * back each handle and loaded buffer.
 */
#include "core/ORVOFileSystem.h"

#include "core/FileFunctions.h"
#include "core/VOP.h"
#include "platform/os/OSReport.h"

namespace {

constexpr int32_t kLoadStepPriority = 100;   // open, size and close of File_Load
constexpr int32_t kLoadReadPriority = 0;     // its read overtakes everything queued
constexpr uint32_t kLoadMemoryFlags = 0x480; // class alignment; large blocks from the low end

}  // namespace

bool ORVOFileSystem::File_Exists(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  return FILE_exists(path);
}

HANDLE_def* ORVOFileSystem::File_Open(const char* path, int32_t flags, int32_t priority) {
  HANDLE_def* handle = nullptr;
  // The mask keeps bits 0, 1, 2 and 5, so flags of 0x41 go on as 0x01.
  if (!FILESYS_opensync(path, flags & kOpenFlagMask, priority, &handle)) return nullptr;
  return handle;
}

bool ORVOFileSystem::File_Close(HANDLE_def* handle, int32_t priority) {
  return FILESYS_closesync(handle, priority);
}

int32_t ORVOFileSystem::File_Size(HANDLE_def* handle, int32_t priority) {
  return FILESYS_sizesync(handle, priority);
}

void* ORVOFileSystem::File_Load(const char* path, int32_t* size, uint32_t flags) {
  HANDLE_def* handle = nullptr;
  if (!FILESYS_opensync(path, FILESYS_MODE_READ, kLoadStepPriority, &handle)) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  int32_t fileSize = FILESYS_sizesync(handle, kLoadStepPriority);
  void* buffer = nullptr;
  // An empty file skips the allocation and ends as null with size 0.
  if (fileSize > 0) {
    buffer = VOP_alloc(path, fileSize, flags | kLoadMemoryFlags);
    // A short read counts as failed: 60 bytes of 100 frees the buffer and reports size 0. A failed
    // allocation leaves fileSize alone, so callers must test the pointer, not the size.
    if (buffer != nullptr &&
        FILESYS_readsync(handle, 0, buffer, fileSize, kLoadReadPriority) != fileSize) {
      // A failed read is a failed load, never a buffer of whatever was there.
      OSReport("File_Load - reading %s failed.\n", path);
      VOP_free(buffer);
      buffer = nullptr;
      fileSize = 0;
    }
  }
  // Every path after a successful open passes here, so the handle is closed even when the load
  // failed.
  FILESYS_closesync(handle, kLoadStepPriority);
  if (size != nullptr) *size = fileSize;
  return buffer;
}

void ORVOFileSystem::File_Unload(void* buffer) {
  // VOP_free gives a small-pool block back to its pool and anything else to the heaps.
  if (buffer != nullptr) VOP_free(buffer);
}

uint32_t ORVOFileSystem::FileAsync_Open(const char* path, int32_t flags, int32_t priority,
                                        void* user) {
  return FILESYS_open(path, flags & kOpenFlagMask, priority, user);
}

uint32_t ORVOFileSystem::FileAsync_Close(HANDLE_def* handle, int32_t priority, void* user) {
  return FILESYS_close(handle, priority, user);
}

intptr_t ORVOFileSystem::FileAsyncCompleteOperation(uint32_t id) { return FILESYS_completeop(id); }

bool ORVOFileSystem::FILESYS_addbigsync(const char* path, uint32_t memoryFlags, int32_t priority,
                                        HANDLE_def** handle) {
  // Without the leading :: the name would find this member, which would call itself.
  return ::FILESYS_addbigsync(path, memoryFlags, priority, handle);
}

bool ORVOFileSystem::FILESYS_delbigsync(HANDLE_def* handle, int32_t priority) {
  return ::FILESYS_delbigsync(handle, priority);
}
