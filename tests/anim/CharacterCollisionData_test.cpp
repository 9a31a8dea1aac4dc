// Character collision blocks from level data: a block is used only when its boxes and
// every joint name they refer to lie whole inside it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/CharacterCollisionData.h"
#include "core/BigEndian.h"
#include "tools/writers/CharacterCollisionWriter.h"

namespace {

using ORVO::Character::CollisionData;

// Fields not set here keep the box struct's own defaults. The two names differ in length, so a
// wrong offset for the second one shows up.
std::vector<uint8_t> TwoBoxes() {
  std::vector<kestrel::tools::CharacterCollisionBox> boxes(2);
  boxes[0].joint = "JO_pelvis";
  boxes[0].sizes[0] = 2.0f;
  boxes[0].position[2] = 1.5f;
  boxes[1].joint = "JO_head";
  return kestrel::tools::WriteCharacterCollisionBlock(boxes);
}

TEST(CharacterCollisionData, AWrittenBlockGivesItsBoxesAndJointNames) {
  const std::vector<uint8_t> bytes = TwoBoxes();
  const CollisionData* data = CollisionData::Load(bytes.data(), static_cast<uint32_t>(bytes.size()), "two boxes");
  // Stops the test here on a refused block, since the checks below go through the pointer.
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetNumBoxes(), 2);
  EXPECT_STREQ(data->GetJointName(0), "JO_pelvis");
  EXPECT_STREQ(data->GetJointName(1), "JO_head");
  EXPECT_FLOAT_EQ(data->GetBox(0).sizes[0], 2.0f);
  EXPECT_FLOAT_EQ(data->GetBox(0).position[2], 1.5f);
  // TwoBoxes never sets this axis, so the 1 comes from the defaults.
  EXPECT_FLOAT_EQ(data->GetBox(0).right[0], 1.0f);
}

TEST(CharacterCollisionData, BlocksWhoseBoxesOrNamesLeaveThemAreRefused) {
  const std::vector<uint8_t> good = TwoBoxes();
  // Names start after the 4-byte header and two 76-byte boxes, at 4 + 152 = 156.
  const uint32_t firstName = 4 + 2 * 76;
  // Overwrites one box's name offset, a big-endian word 68 bytes into the box and counted from the
  // start of the block.
  auto nameWord = [](std::vector<uint8_t>& bytes, int box, uint32_t offset) {
    kestrel::StoreBE32(&bytes[4 + 76 * box + 68], offset);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than its header", {0, 0}});
  // Keeps 80 bytes, the header and one box, while the count still says two.
  cases.push_back({"shorter than its boxes", std::vector<uint8_t>(good.begin(), good.begin() + 4 + 76)});
  // From here most cases damage a single field of a good copy, so nothing else can cause the
  // refusal.
  cases.push_back({"a count beyond the block", good});
  // Turns the big-endian count from 2 into 0x0902, or 2306 boxes.
  cases.back().bytes[2] = 9;
  cases.push_back({"a name offset past the end", good});
  nameWord(cases.back().bytes, 1, static_cast<uint32_t>(good.size()));
  cases.push_back({"a name offset inside the boxes", good});
  nameWord(cases.back().bytes, 0, 8);
  cases.push_back({"a console address as name", good});
  // Has its top bit set, so read as a signed number it would be negative and slip under an upper
  // limit.
  nameWord(cases.back().bytes, 0, 0x80001234u);
  // Cuts at 156 + 10 + 7 = 173 bytes: JO_pelvis with its terminator, then JO_head without one.
  cases.push_back({"an unterminated last name", std::vector<uint8_t>(good.begin(), good.begin() + firstName + 10 + 7)});
  for (const Case& c : cases) {
    EXPECT_EQ(CollisionData::Load(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.what), nullptr) << c.what;
  }
  // The size is not zero, so only the null pointer can be the reason.
  EXPECT_EQ(CollisionData::Load(nullptr, 100, "none"), nullptr);
}

// A box takes three sizes, then either no position or exactly three numbers. Comment lines count
// towards the reported line number.
TEST(CharacterCollisionData, HitBoxSourceErrorsNameTheirLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"box JO_head 1 1\n", "line 1: box needs JOINT SX SY SZ"},
      {"box JO_head 1 1 1\nbox JO_head 1 1 1 0 0\n", "line 2: a box position needs X Y Z"},
      {"box JO_head 1 1 1 x 0 0\n", "line 1: a box position needs X Y Z"},
      {"box JO_head 1 1 1 0 0 0 0\n", "line 1: a box position needs X Y Z"},
      {"# hit boxes\nsphere JO_head 1\n", "line 2: unknown directive sphere"},
  };
  for (const auto& c : cases) {
    std::vector<kestrel::tools::CharacterCollisionBox> boxes;
    std::string error;
    EXPECT_FALSE(kestrel::tools::ParseCharacterCollisionSource(c.text, boxes, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

}  // namespace
