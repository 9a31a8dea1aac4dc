/*
 * Checks a serialised skeleton image once, at loading, and then reads joints straight from it.
 * Load tests the header, the offset table and the parent indices before it creates an object, so
 * the accessors read without tests of their own and need a joint index in range. Loaded objects
 * form a list that Load searches and Reset frees; the image has to outlive them.
 */
#include "anim/SkeletonData.h"

#include "core/BigEndian.h"
#include "core/CRC32.h"
#include "core/Print.h"

namespace ORVO::Character {

SkeletonData* SkeletonData::s_loaded = nullptr;

namespace {

uint32_t ReadU32(const uint8_t* p) { return kestrel::LoadBE32(p); }

}  // namespace

const uint8_t* SkeletonData::JointRecord(int joint) const {
  // Joint 2's offset, for example, stands at byte 12 + 4 * 2 = 20.
  return m_image + ReadU32(m_image + kHeaderSize + 4 * static_cast<uint32_t>(joint));
}

uint32_t SkeletonData::GetJointId(int joint) const { return ReadU32(JointRecord(joint) + 72); }

int SkeletonData::GetParent(int joint) const { return static_cast<int32_t>(ReadU32(JointRecord(joint) + 76)); }

int SkeletonData::FindJoint(uint32_t id) const {
  for (int joint = 0; joint < m_numJoints; ++joint) {
    if (GetJointId(joint) == id) return joint;
  }
  return -1;
}

int SkeletonData::FindJoint(const char* name) const {
  if (name == nullptr || name[0] == '\0') return -1;
  return FindJoint(ZQ::CRC32::CalcString(name));
}

const SkeletonData* SkeletonData::Load(const void* image, uint32_t size, const char* name) {
  if (image == nullptr) return nullptr;
  for (SkeletonData* data = s_loaded; data != nullptr; data = data->m_next) {
    // Matched by address alone: size and name are not looked at for an image already loaded.
    if (data->m_image == image) return data;
  }
  const auto* bytes = static_cast<const uint8_t*>(image);
  if (size < kHeaderSize) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: skeleton image of %u bytes is shorter than its header\n", name, size);
    return nullptr;
  }
  const int count = kestrel::LoadBE16(bytes + 8);
  const uint32_t tableEnd = kHeaderSize + 4u * static_cast<uint32_t>(count);
  if (count < 1 || count > kMaxJoints || tableEnd > size) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: skeleton image of %u bytes cannot hold %d joints (1 to %d)\n", name, size,
                 count, kMaxJoints);
    return nullptr;
  }
  for (int joint = 0; joint < count; ++joint) {
    const uint32_t offset = ReadU32(bytes + kHeaderSize + 4 * joint);
    // offset > size is tested before the subtraction because the unsigned size - offset would
    // wrap. With one joint the table ends at 16, so a 104-byte image just holds its record: 104 -
    // 16 = 88.
    if (offset < tableEnd || offset > size || size - offset < kJointSize) {
      PRINT_string(PRINT_CHANNEL_ALERT, "%s: joint %d lies outside the skeleton image (offset %u)\n", name, joint,
                   offset);
      return nullptr;
    }
    const auto parent = static_cast<int32_t>(ReadU32(bytes + offset + 76));
    // Joint 0 therefore needs a negative parent, and a walk in joint order meets each parent
    // before its children.
    if (parent >= joint) {
      PRINT_string(PRINT_CHANNEL_ALERT, "%s: joint %d has parent %d, not an earlier joint\n", name, joint, parent);
      return nullptr;
    }
  }
  auto* data = new SkeletonData;
  if (data == nullptr) return nullptr;
  data->m_image = bytes;
  data->m_numJoints = count;
  for (int joint = 0; joint < count; ++joint) {
    const uint8_t* record = data->JointRecord(joint);
    CMatrix inverseBind;
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        inverseBind.m[row][column] = kestrel::LoadBEFloat(record + 16 * row + 4 * column);
      }
    }
    if (!data->m_bindMatrices[joint].Inverse(inverseBind)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "%s: joint %d has an inverse bind matrix that cannot be inverted\n", name,
                   joint);
      // Not in the list yet, so Reset would never free it.
      delete data;
      return nullptr;
    }
  }
  data->m_next = s_loaded;
  s_loaded = data;
  return data;
}

void SkeletonData::Reset() {
  while (s_loaded != nullptr) {
    SkeletonData* data = s_loaded;
    // Read before the delete, which frees the link.
    s_loaded = data->m_next;
    delete data;
  }
}

}  // namespace ORVO::Character
