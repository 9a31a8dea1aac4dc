/*
 * Serves the gesture library's memory and file requests from the game heap and the disc. A file
 * handle is an index into a fixed table of records: opening claims the first free one, and size,
 * read and close calls look it up through one shared check that reports a bad handle. Failures are
 * printed and returned as -1 or 0, so callers must check results. Writing is refused, and asserts
 * do nothing.
 */
#include "input/CQORAKaltoPlatform.h"

#include <cstdint>

#include "core/DiscServices.h"
#include "core/Print.h"
#include "core/VOP.h"

void CQORAKaltoPlatform::PlatformAssert(bool, const char*) {}

void* CQORAKaltoPlatform::Alloc(uint32_t count) {
  return VOP_allocalign("CQORAKaltoPlatform.cpp:Alloc", static_cast<int32_t>(count), 32, 0x180);
}

void CQORAKaltoPlatform::Free(void* block) { VOP_free(block); }

CQORAKaltoPlatform::OpenFile* CQORAKaltoPlatform::FileOf(int32_t handle) {
  if (handle < 0 || handle >= kMaxFiles || !m_files[handle].used) {
    SysPrintMsg("invalid handle\n");
    return nullptr;
  }
  return &m_files[handle];
}

int32_t CQORAKaltoPlatform::fopen(const char* name, OpenMode mode) {
  if (mode != kOpenRead) {
    SysPrintMsg("ReadWrite not supported in this platform\n");
    return -1;
  }
  for (int32_t handle = 0; handle < kMaxFiles; ++handle) {
    OpenFile& file = m_files[handle];
    if (file.used) continue;
    // The record is marked used only after the open succeeds, so a failed open leaves it free.
    if (name == nullptr || !DVDOpen(name, &file.info)) {
      SysPrintMsg("Failed to open file for read\n");
      return -1;
    }
    file.used = true;
    return handle;
  }
  SysPrintMsg("Too many files open for read\n");
  return -1;
}

int32_t CQORAKaltoPlatform::fsize(int32_t handle) {
  const OpenFile* file = FileOf(handle);
  return file != nullptr ? static_cast<int32_t>(file->info.length) : 0;
}

int32_t CQORAKaltoPlatform::fread(int32_t handle, void* buffer, uint32_t count) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return 0;
  if ((reinterpret_cast<uintptr_t>(buffer) & 31) != 0) {
    SysPrintMsg("data should be 32 byte aligned\n");
    return 0;
  }
  if ((count & 31) != 0) {
    SysPrintMsg("size should be a multiple of 32\n");
    return 0;
  }
  // The offset is fixed at 0, so a second read returns the same bytes again; negative results
  // become 0.
  const int32_t read = DiscServices::DVDSafeRead(&file->info, buffer, static_cast<int32_t>(count), 0);
  return read > 0 ? read : 0;
}

int32_t CQORAKaltoPlatform::fclose(int32_t handle) {
  OpenFile* file = FileOf(handle);
  if (file == nullptr) return 0;
  // A failed close is only reported; the record is freed all the same.
  if (!DVDClose(&file->info)) SysPrintMsg("could not close handle\n");
  *file = OpenFile{};
  return 1;
}

int32_t CQORAKaltoPlatform::fwrite(int32_t, const void*, uint32_t) { return 0; }
