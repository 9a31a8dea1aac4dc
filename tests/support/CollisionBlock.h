#pragma once
// A character collision block for tests: one box per entry (full sizes, joint name),
// axes along the joint's own, centred on the joint.

#include <cstring>
#include <utility>
#include <vector>

#include "anim/CharacterCollisionData.h"
#include "core/CVector3.h"

namespace testsupport {

struct CollisionBlock {
  explicit CollisionBlock(const std::vector<std::pair<CVector3, const char*>>& boxes) : bytes(4 + 76 * boxes.size()) {
    bytes[2] = static_cast<uint8_t>(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      ORVO::Character::CollisionBox box;
      for (int c = 0; c < 3; ++c) {
        box.sizes[c] = boxes[i].first[c];
        box.right[c] = c == 0 ? 1.0f : 0.0f;
        box.front[c] = c == 1 ? 1.0f : 0.0f;
        box.up[c] = c == 2 ? 1.0f : 0.0f;
        box.position[c] = 0.0f;
      }
      box.jointName = boxes[i].second;
      std::memcpy(&bytes[4 + 76 * i], &box, sizeof(box));
    }
  }
  const ORVO::Character::CollisionData* Data() const {
    return reinterpret_cast<const ORVO::Character::CollisionData*>(bytes.data());
  }
  std::vector<uint8_t> bytes;
};

}  // namespace testsupport
