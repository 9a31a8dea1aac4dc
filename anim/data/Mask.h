#pragma once
// A set of joints of one skeleton: which joints a skeleton partition animates, and the
// joint mask in effect while a partition's task is evaluated (clips, blends and static
// poses touch only its joints). Joint i is bit i mod 32 of word i / 32; a mask covers
// joints 0 to 63 (joints from 64 on are never in a mask: only unmasked work, which
// covers every joint, reaches them).
//
// The mask also keeps a range [first, end) of its joints so walks skip the empty ends
// (first = end: empty). The range is not always the tightest (operator|= does not
// rescan). A walk visits nothing for an empty mask, else the joint at first, then
// every later joint below end whose bit is set. Copies are independent masks.

#include <cstdint>

namespace ORVO::Character {
class SkeletonData;
}

namespace ORVO::Anim::Pose {

class Mask {
 public:
  static constexpr int kMaxJoints = 64;

  // Binds the mask to skeleton data (joint names, ids and count) and clears it.
  void Bind(const ORVO::Character::SkeletonData* data);
  const ORVO::Character::SkeletonData* GetData() const { return m_data; }

  // All the skeleton's joints (up to 64), or none.
  void SetAll(bool on);
  // Adds a joint; false, changing nothing, for a negative index or one from 64 on.
  bool Add(int joint);
  // Adds the joint of that name or id; names and ids the skeleton lacks add nothing.
  bool Add(const char* name);
  bool AddByCrc(uint32_t id);
  // The complement of the other mask's joints among the skeleton's.
  void SetAsInverseOf(const Mask& other);
  Mask& operator&=(const Mask& other);
  Mask& operator|=(const Mask& other);
  // The joints of the other mask that this one lacks.
  Mask MissingMask(const Mask* other) const;
  // Sets the range to the set bits between low and high (inclusive): end one past the
  // highest, first the lowest; both 0 when none is set or high < low.
  void UpdateIterator(int low, int high);
  bool Empty() const { return m_first == m_end; }
  bool Contains(int joint) const {
    return joint >= 0 && joint < kMaxJoints && (m_bits[joint >> 5] >> (joint & 31) & 1u) != 0;
  }
  int First() const { return m_first; }
  int End() const { return m_end; }

  // Calls visit(joint) for each joint of the walk.
  template <typename Visit>
  void ForEach(Visit&& visit) const {
    if (m_first == m_end) return;
    visit(m_first);
    for (int joint = m_first + 1; joint < m_end; ++joint) {
      if (Contains(joint)) visit(joint);
    }
  }

 private:
  uint32_t m_bits[2] = {0, 0};
  int32_t m_first = 0;
  int32_t m_end = 0;
  const ORVO::Character::SkeletonData* m_data = nullptr;
};

}  // namespace ORVO::Anim::Pose
