#pragma once
// Storage for at most N records, appended in order and looked up by their first word,
// the id (the member `key` or `id` the accessor returns). Appending past N is refused.

#include <cstdint>

template <class Record, int32_t N, uint32_t Record::*IdMember>
class FixedIdContainer {
 public:
  static constexpr int32_t kCapacity = N;

  // False, nothing stored, when the container is full.
  bool Append(const Record& record) {
    if (m_count >= N) return false;
    m_records[m_count++] = record;
    return true;
  }
  // The first record with the id; null when there is none.
  const Record* Find(uint32_t id) const {
    for (int32_t i = 0; i < m_count; ++i)
      if (m_records[i].*IdMember == id) return &m_records[i];
    return nullptr;
  }
  Record* Find(uint32_t id) {
    return const_cast<Record*>(static_cast<const FixedIdContainer&>(*this).Find(id));
  }
  int32_t GetCount() const { return m_count; }
  const Record& operator[](int32_t index) const { return m_records[index]; }
  void Clear() { m_count = 0; }

 private:
  Record m_records[N];
  int32_t m_count = 0;
};
