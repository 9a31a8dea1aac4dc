/*
 * Hashes names and stores hash-to-address entries in one vector, chained per bucket by index, so
 * the vector may grow without breaking a chain.
 */
#include "gfxlib/ZQGLLoaderInitMap.h"

namespace ORVO {

ZQGLLoaderInitMap* g_pZQGLInitMap = nullptr;

namespace {

// Right shifts are arithmetic: the hash is a signed 32-bit value on the console.
uint32_t ShiftRightArithmetic(uint32_t h, int bits) {
  return static_cast<uint32_t>(static_cast<int32_t>(h) >> bits);
}

uint32_t Mix(uint32_t h, std::string_view text) {
  for (char c : text) {
    // Bytes from 0x80 up are sign-extended: 0xE0 adds -32, which is 0xFFFFFFE0.
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    h += h << 10;
    h ^= ShiftRightArithmetic(h, 6);
  }
  return h;
}

}  // namespace

uint32_t ZQGLLoaderHash(std::string_view prefix, std::string_view name) {
  // The second Mix starts from the first one's result, and the closing steps run once, so only the
  // joined bytes matter.
  uint32_t h = Mix(Mix(0, prefix), name);
  h += h << 3;
  h ^= ShiftRightArithmetic(h, 11);
  h += h << 15;
  return h;
}

ZQGLLoaderInitMap::ZQGLLoaderInitMap() {
  mEntries.reserve(kBucketCount);
  mFirst.fill(-1);
  mLast.fill(-1);
}

void ZQGLLoaderInitMap::Add(uint32_t key, void* address) {
  const uint32_t bucket = key % kBucketCount;
  const auto index = static_cast<int32_t>(mEntries.size());
  mEntries.push_back({key, address, -1});
  // Appending at the tail keeps insertion order, which makes the first of two equal keys win in
  // Find. Keys 0x0003 and 0x1003 share bucket 3.
  if (mLast[bucket] >= 0) mEntries[mLast[bucket]].next = index;
  else mFirst[bucket] = index;
  mLast[bucket] = index;
}

void* ZQGLLoaderInitMap::Find(uint32_t key, bool& found) const {
  for (int32_t i = mFirst[key % kBucketCount]; i >= 0; i = mEntries[i].next) {
    if (mEntries[i].key == key) {
      found = true;
      return mEntries[i].address;
    }
  }
  found = false;
  return nullptr;
}

}  // namespace ORVO
