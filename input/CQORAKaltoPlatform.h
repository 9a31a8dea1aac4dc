#pragma once
// The gesture library's platform adapter: memory from the game's heaps (32-byte
// aligned) and read-only disc files in a table of 16 open-file records. The gesture
// configuration is built in code, so no gesture file is opened in normal play.
// Main thread.

#include <cstdint>

#include "input/KaltoPlatform.h"
#include "platform/dvd/DVD.h"

class CQORAKaltoPlatform final : public ZQ::Kalto::IPlatform {
 public:
  static constexpr int kMaxFiles = 16;

  constexpr CQORAKaltoPlatform() = default;

  void PlatformAssert(bool condition, const char* message) override;
  void* Alloc(uint32_t count) override;
  void Free(void* block) override;
  // Read mode only; the record's index, or -1 (reported) when the mode is another,
  // every record is in use or the file cannot be opened.
  int32_t fopen(const char* name, OpenMode mode) override;
  int32_t fsize(int32_t handle) override;
  // Reads from the file's start into a 32-byte aligned buffer a multiple of 32 bytes;
  // returns the bytes read (0 for a refused request).
  int32_t fread(int32_t handle, void* buffer, uint32_t count) override;
  int32_t fclose(int32_t handle) override;
  int32_t fwrite(int32_t handle, const void* buffer, uint32_t count) override;

 private:
  struct OpenFile {
    bool used = false;
    DVDFileInfo info{};
  };
  // The record of a handle, or null (reported) for one outside 0 to 15 or not open.
  OpenFile* FileOf(int32_t handle);

  OpenFile m_files[kMaxFiles];
};
