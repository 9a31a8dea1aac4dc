#pragma once
// The array a level-stream record handler fills with the records of its type. The
// type entries of one stream each announce a count before the stream's first record,
// and the counts add up (one type may be listed in several entries); the first
// announcement after a record was handed out starts a new stream, whose records
// replace the earlier ones. Records are handed out in stream order, never past the
// announced total, and live in console memory. Main thread only.

#include <cstdint>
#include <new>

#include "core/Print.h"
#include "core/VOP.h"

template <class T>
class RecordArray {
 public:
  // Totals beyond this are taken as corrupt.
  static constexpr int32_t kMaxRecords = 0x4000;

  // `typeName` names the type in messages; it must outlive the array.
  explicit constexpr RecordArray(const char* typeName) : m_typeName(typeName) {}
  ~RecordArray() { Free(); }
  RecordArray(const RecordArray&) = delete;
  RecordArray& operator=(const RecordArray&) = delete;

  // One type entry's count. True when it started a new stream (the earlier records
  // are gone). A count that would take the total past kMaxRecords, or that finds no
  // memory, is refused with a message; the entries before it stay.
  bool Announce(int32_t count) {
    const bool newStream = m_count > 0;
    if (newStream) Free();
    if (count <= 0) return newStream;
    const int64_t total = int64_t{m_capacity} + count;
    if (total > kMaxRecords) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "%s: the level stream announces %lld records, more than %d; the %d of this type entry are not "
                   "read\n",
                   m_typeName, static_cast<long long>(total), kMaxRecords, count);
      return newStream;
    }
    void* block = VOP_alloc(m_typeName, static_cast<int32_t>(total * static_cast<int64_t>(sizeof(T))), 0x400);
    if (block == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "%s: no memory for %lld records; the %d of this type entry are not read\n",
                   m_typeName, static_cast<long long>(total), count);
      return newStream;
    }
    // Announcements come before any record is handed out (m_count is 0 here), so the
    // larger array replaces the old one empty.
    Free();
    m_records = static_cast<T*>(block);
    for (int64_t i = 0; i < total; ++i) new (&m_records[i]) T();
    m_capacity = static_cast<int32_t>(total);
    return newStream;
  }

  // The next record (as constructed), or null, reported with the resource id, when
  // every announced record was handed out.
  T* Add(uint32_t resource) {
    if (m_count >= m_capacity) {
      PRINT_string(PRINT_CHANNEL_ALERT, "%s: record 0x%08X is beyond the %d the level stream announced; skipped\n",
                   m_typeName, resource, m_capacity);
      return nullptr;
    }
    return &m_records[m_count++];
  }

  // Destroys every record and frees the array: capacity 0.
  void Free() {
    if (m_records != nullptr) {
      for (int32_t i = 0; i < m_capacity; ++i) m_records[i].~T();
      VOP_free(m_records);
    }
    m_records = nullptr;
    m_capacity = 0;
    m_count = 0;
  }

  int32_t GetCapacity() const { return m_capacity; }
  // Records handed out so far.
  int32_t GetCount() const { return m_count; }
  // A handed-out record by stream order; null outside 0 .. count - 1.
  T* Get(int32_t index) const { return index >= 0 && index < m_count ? &m_records[index] : nullptr; }

 private:
  const char* m_typeName;
  T* m_records = nullptr;
  int32_t m_capacity = 0;
  int32_t m_count = 0;
};
