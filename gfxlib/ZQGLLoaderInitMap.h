#pragma once
// The name map a game-side loader builds while it links one model file: 32-bit name
// hashes to addresses, for the loader's address callback. Entries are compared by
// hash only, never by name, so two names with the same hash find the same entry.
// 4096 buckets chosen by the hash's low 12 bits; entries beyond 4096 are kept too.
//
// Main thread only; it lives for one construction.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ORVO {

// One-at-a-time hash of the bytes of `prefix` then `name`, each taken as a signed char.
uint32_t ZQGLLoaderHash(std::string_view prefix, std::string_view name = {});

class ZQGLLoaderInitMap {
 public:
  static constexpr int kBucketCount = 4096;

  ZQGLLoaderInitMap();

  void Add(uint32_t key, void* address);
  // The address of the first entry added with that key; found false and null if none.
  void* Find(uint32_t key, bool& found) const;
  int GetCount() const { return static_cast<int>(mEntries.size()); }

 private:
  struct Entry {
    uint32_t key;
    void* address;
    int32_t next;  // index of the bucket's next entry, -1 at the end
  };

  std::vector<Entry> mEntries;
  std::array<int32_t, kBucketCount> mFirst;
  std::array<int32_t, kBucketCount> mLast;
};

// The map of the construction under way, or null; the address callback reads it.
extern ZQGLLoaderInitMap* g_pZQGLInitMap;

}  // namespace ORVO
