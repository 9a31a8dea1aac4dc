/*
 * Maintains a joint set as two bit words plus the range that walks use. Bind comes first, because
 * lookups by name or id and the skeleton-wide operations depend on the bound data. Adding a joint
 * widens the range along with the bits, while intersecting, inverting and finding missing joints
 * change whole words and then have UpdateIterator rescan.
 */
#include "anim/data/Mask.h"

#include <algorithm>

#include "anim/data/SkeletonData.h"

namespace ORVO::Anim::Pose {

namespace {

int JointCount(const ORVO::Character::SkeletonData* data) { return data != nullptr ? data->GetNumJoints() : 0; }

}  // namespace

void Mask::Bind(const ORVO::Character::SkeletonData* data) {
  m_data = data;
  SetAll(false);
}

void Mask::SetAll(bool on) {
  m_first = 0;
  m_bits[0] = m_bits[1] = on ? 0xFFFFFFFFu : 0u;
  // The words are filled past the skeleton's joint count, so this end is what stops a walk: 20
  // joints give 20, and 70 give 64.
  m_end = on ? std::min(JointCount(m_data) & 0xFFFF, kMaxJoints) : 0;
}

bool Mask::Add(int joint) {
  if (joint < 0 || joint >= kMaxJoints) return false;
  m_bits[joint >> 5] |= 1u << (joint & 31);
  if (m_first == m_end) {
    m_first = joint;
    m_end = joint + 1;
  } else if (joint >= m_end) {
    m_end = joint + 1;
  } else if (joint < m_first) {
    m_first = joint;
  }
  return true;
}

bool Mask::Add(const char* name) { return Add(m_data != nullptr ? m_data->FindJoint(name) : -1); }

bool Mask::AddByCrc(uint32_t id) { return Add(m_data != nullptr ? m_data->FindJoint(id) : -1); }

void Mask::SetAsInverseOf(const Mask& other) {
  m_bits[0] = ~other.m_bits[0];
  m_bits[1] = ~other.m_bits[1];
  UpdateIterator(0, JointCount(m_data) - 1);
}

Mask& Mask::operator&=(const Mask& other) {
  m_bits[0] &= other.m_bits[0];
  m_bits[1] &= other.m_bits[1];
  m_end = std::min(m_end, other.m_end);
  m_first = std::max(m_first, other.m_first);
  // Disjoint ranges have crossed by now: [0, 4) and [10, 12) give first 10 and end 4, which the
  // rescan turns into 0, 0.
  UpdateIterator(m_first, m_end - 1);
  return *this;
}

Mask& Mask::operator|=(const Mask& other) {
  m_bits[0] |= other.m_bits[0];
  m_bits[1] |= other.m_bits[1];
  m_end = std::max(m_end, other.m_end);
  m_first = std::min(m_first, other.m_first);
  return *this;
}

Mask Mask::MissingMask(const Mask* other) const {
  Mask missing = *this;
  if (other == nullptr) {
    missing.SetAll(false);
    return missing;
  }
  // Exclusive or keeps joints held by just one mask, and the final and keeps the other's: 0110 and
  // 0011 give 0101, then 0001.
  missing.m_bits[0] ^= other->m_bits[0];
  missing.m_bits[1] ^= other->m_bits[1];
  missing.m_end = std::max(m_end, other->m_end);
  missing.m_first = std::min(m_first, other->m_first);
  missing.UpdateIterator(missing.m_first, missing.m_end - 1);
  missing &= *other;
  return missing;
}

void Mask::UpdateIterator(int low, int high) {
  low = std::max(low, 0);
  high = std::min(high, kMaxJoints - 1);
  if (high >= low) {
    for (int h = high; h >= low; --h) {
      if (!Contains(h)) continue;
      m_end = h + 1;
      // Joint h is set and not below low, so this search always ends.
      int first = low;
      while (!Contains(first)) ++first;
      m_first = first;
      return;
    }
  }
  m_first = m_end = 0;
}

}  // namespace ORVO::Anim::Pose
