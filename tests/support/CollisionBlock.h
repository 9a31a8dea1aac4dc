#pragma once
// A character collision block for tests: one box per entry (full sizes, joint name),
// axes along the joint's own, centred on the joint, built by the tools' writer and
// checked as the level's blocks are.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "anim/CharacterCollisionData.h"
#include "core/CVector3.h"
#include "tools/writers/CharacterCollisionWriter.h"

namespace testsupport {

struct CollisionBlock {
  explicit CollisionBlock(const std::vector<std::pair<CVector3, const char*>>& boxes) {
    std::vector<kestrel::tools::CharacterCollisionBox> source(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      source[i].joint = boxes[i].second;
      for (int c = 0; c < 3; ++c) source[i].sizes[c] = boxes[i].first[c];
    }
    bytes = kestrel::tools::WriteCharacterCollisionBlock(source);
    EXPECT_NE(Data(), nullptr);
  }
  const ORVO::Character::CollisionData* Data() const {
    return ORVO::Character::CollisionData::Load(bytes.data(), static_cast<uint32_t>(bytes.size()), "test block");
  }
  std::vector<uint8_t> bytes;
};

}  // namespace testsupport
