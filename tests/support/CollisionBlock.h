#pragma once
// A character collision image for tests: one box per entry (full sizes, joint name),
// axes along the joint's own, centred on the joint, built by the tools' writer into
// console memory and loaded as the level's images are. The holder's end forgets every
// loaded collision image.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/CVector3.h"
#include "tests/support/ConsoleImage.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "world/CharacterCollisionData.h"

namespace testsupport {

struct CollisionBlock {
  explicit CollisionBlock(const std::vector<std::pair<CVector3, const char*>>& boxes) {
    std::vector<kestrel::tools::CharacterCollisionBox> source(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      source[i].joint = boxes[i].second;
      for (int c = 0; c < 3; ++c) source[i].sizes[c] = boxes[i].first[c];
    }
    image.Assign(kestrel::tools::WriteCharacterCollisionBlock(source));
    data = ORVO::Character::CollisionData::Load(image.data(), image.size(), "test block");
    EXPECT_NE(data, nullptr);
  }
  ~CollisionBlock() { ORVO::Character::CollisionData::UnloadAll(); }
  const ORVO::Character::CollisionData* Data() const { return data; }
  ConsoleImage image;
  const ORVO::Character::CollisionData* data = nullptr;
};

}  // namespace testsupport
