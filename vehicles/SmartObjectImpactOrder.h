#pragma once
// The order in which the impact sequences of a body part are played: one
// shuffled list shared by every smart object. Once a part's count of sequences
// has been used up, the list is dealt again (0 to 4, its first count entries
// shuffled) and starts over; until then each hit takes the next entry. A part
// counts 1 to 5 sequences; any other count plays none and leaves the order as
// it was. Main thread only.

#include <cstdint>

namespace SmartObject {

class ImpactOrder {
 public:
  static constexpr uint32_t kMaxSequences = 5;
  using RandomWord = uint32_t (*)();

  // The position of the sequence to play among a part's `count`; -1 for a count
  // outside 1 to kMaxSequences.
  int Next(uint32_t count, RandomWord random) {
    if (count == 0 || count > kMaxSequences) return -1;
    if (m_cursor >= count) {
      for (uint32_t i = 0; i < kMaxSequences; ++i) m_order[i] = i;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t j = random() % count;
        const uint32_t swapped = m_order[i];
        m_order[i] = m_order[j];
        m_order[j] = swapped;
      }
      m_cursor = 1;
      return static_cast<int>(m_order[0]);
    }
    return static_cast<int>(m_order[m_cursor++]);
  }

 private:
  // Both start at zero: until the cursor first reaches a part's count, every
  // hit takes entry 0.
  uint32_t m_order[kMaxSequences] = {};
  uint32_t m_cursor = 0;
};

}  // namespace SmartObject
