#pragma once
// The streaming indexes that the XML data layer fills for later subsystems: the
// world's compartment streaming index (CompStreamData) and the animation bank
// manager's bank name index (AnimStream::BankFileNames). Their owners keep the
// records, point the readers at them (Xml::CompStreamDataHandler and
// Xml::AnimStreamDataHandler, core/XmlGameDataHandlers.h) and parse the index
// document; the lists live in arena memory owned by the record until Release.
//
// Main thread only. Host-side records: no file or image holds them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::core {

// A bounded list of 32-bit values in arena memory (allocation id "VOP_TL").
template <typename T>
class IndexList {
 public:
  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  bool OwnsMemory() const { return ownsMemory_; }
  // The entry at index; index must be below Count().
  const T &At(int32_t index) const { return data_[index]; }
  const T *Data() const { return data_; }
  // Replaces the entry at index; an index outside the list changes nothing.
  void Set(int32_t index, const T &value) {
    if (index >= 0 && index < count_) data_[index] = value;
  }

  // Frees the owned memory and makes room for `capacity` entries (16-byte
  // aligned, flags 0x400). False, with an empty list, when capacity is
  // negative, too large or the memory cannot be had (VOP_allocalign reports
  // that).
  bool Create(int32_t capacity);
  // Appends when there is room; false when the list is full.
  bool Append(const T &value);
  // Frees the owned memory; the list is empty with no room.
  void Release();

 private:
  T *data_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  bool ownsMemory_ = false;
};

}  // namespace kestrel::core

// The world's compartment streaming index.
struct CompStreamData {
  static constexpr int32_t kGlobalIdCapacity = 20;

  // The two floats of the index's first element, as the world reads them.
  float origin[2] = {0.0f, 0.0f};
  float cellSize = 0.0f;
  int32_t numX = 0;                                          // cells along X
  int32_t numY = 0;                                          // cells along Y
  float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;  // bounding box
  // Pairs of case-insensitive name CRCs: entry i of list 0 goes with entry i of
  // list 1.
  kestrel::core::IndexList<uint32_t> globalIds[2];  // room for kGlobalIdCapacity each
  kestrel::core::IndexList<uint32_t> cellIds[2];    // room for the document's cell count
  // The names the document gave those CRCs (each once), for messages.
  std::vector<std::pair<uint32_t, std::string>> names;

  // Frees the four lists and forgets the names.
  void Release();
  // The name the document gave the CRC, or null.
  const char* NameOf(uint32_t crc) const;
};

namespace AnimStream {

// The animation bank name index.
struct BankFileNames {
  static constexpr int32_t kCapacity = 20;
  struct Entry {
    int32_t bank;      // the number in the file name ("anim12.bnk": 12)
    uint32_t nameCrc;  // case-insensitive CRC-32 of the whole file name
  };
  static_assert(sizeof(Entry) == 8);

  kestrel::core::IndexList<Entry> banks;  // room for kCapacity once a document is read

  void Release() { banks.Release(); }
};

}  // namespace AnimStream
