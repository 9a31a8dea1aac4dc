// Character collision-volume images from level data: restored once however often they
// are loaded, their joint names found in place, bad images refused whole.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/BigEndian.h"
#include "tests/support/ConsoleImage.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "world/CharacterCollisionData.h"

namespace {

using ORVO::Character::CollisionData;
using testsupport::ConsoleImage;

// Two boxes with only a few fields set, so the tests can tell the set values from the writer's
// defaults. The joint names differ in length (nine and seven letters), which the byte positions in
// the refusal cases rely on.
std::vector<uint8_t> TwoBoxes() {
  std::vector<kestrel::tools::CharacterCollisionBox> boxes(2);
  boxes[0].joint = "JO_pelvis";
  boxes[0].sizes[0] = 2.0f;
  boxes[0].position[2] = 1.5f;
  boxes[1].joint = "JO_head";
  return kestrel::tools::WriteCharacterCollisionBlock(boxes);
}

class CharacterCollisionData : public ::testing::Test {
 protected:
  // The loaded set outlives a test. Without this, an image that a later test places at the same
  // address would count as already restored.
  void TearDown() override { CollisionData::UnloadAll(); }
};

TEST_F(CharacterCollisionData, AWrittenImageGivesItsBoxesAndJointNames) {
  const ConsoleImage image(TwoBoxes());
  const CollisionData* data = CollisionData::Load(image.data(), image.size(), "two boxes");
  ASSERT_NE(data, nullptr);
  // The result is the image itself, not a copy, so the image must stay alive as long as the data
  // is used.
  EXPECT_EQ(static_cast<const void*>(data), image.data());
  ASSERT_EQ(data->GetNumBoxes(), 2);
  EXPECT_STREQ(data->GetJointName(0), "JO_pelvis");
  EXPECT_STREQ(data->GetJointName(1), "JO_head");
  EXPECT_FLOAT_EQ(data->GetBox(0).sizes[0], 2.0f);
  EXPECT_FLOAT_EQ(data->GetBox(0).position[2], 1.5f);
  // TwoBoxes never sets an orientation; the 1 comes from the default.
  EXPECT_FLOAT_EQ(data->GetBox(0).right[0], 1.0f);
}

TEST_F(CharacterCollisionData, AnImageIsRestoredOnceUntilTheLoadedSetIsForgotten) {
  ConsoleImage image(TwoBoxes());
  const CollisionData* first = CollisionData::Load(image.data(), image.size(), "first");
  ASSERT_NE(first, nullptr);
  // A second load must not restore the (already restored) names again.
  EXPECT_EQ(CollisionData::Load(image.data(), image.size(), "again"), first);
  EXPECT_STREQ(first->GetJointName(1), "JO_head");
  // A fresh image at the same address after UnloadAll is restored again.
  CollisionData::UnloadAll();
  const std::vector<uint8_t> fresh = TwoBoxes();
  // Both images come from TwoBoxes, so the sizes match and the copy fills the buffer exactly. It
  // puts unrestored names back at an address that was loaded before.
  std::memcpy(image.data(), fresh.data(), fresh.size());
  const CollisionData* second = CollisionData::Load(image.data(), image.size(), "fresh");
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetJointName(0), "JO_pelvis");
}

TEST_F(CharacterCollisionData, ImagesWhoseRecordsOrNamesLeaveThemAreRefused) {
  const std::vector<uint8_t> good = TwoBoxes();
  // The names follow a 4-byte header and two 76-byte boxes: 4 + 152 = 156.
  const uint32_t firstName = 4 + 2 * 76;
  // Overwrites the big-endian name offset, 68 bytes into a box; for box 1 that is byte 4 + 76 + 68
  // = 148.
  auto nameWord = [](std::vector<uint8_t>& bytes, int box, uint32_t offset) {
    kestrel::StoreBE32(&bytes[4 + 76 * box + 68], offset);
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than its header", {0, 0}});
  cases.push_back({"shorter than its boxes", std::vector<uint8_t>(good.begin(), good.begin() + 4 + 76)});
  cases.push_back({"a count beyond the image", good});
  // The count's low byte stays 2, so the header now claims 9 * 256 + 2 = 2306 boxes.
  cases.back().bytes[2] = 9;
  cases.push_back({"a name offset past the end", good});
  // The image's size is the first offset outside it, so this checks the exact limit.
  nameWord(cases.back().bytes, 1, static_cast<uint32_t>(good.size()));
  cases.push_back({"a console address as name", good});
  nameWord(cases.back().bytes, 0, 0x80001234u);
  cases.push_back({"a name longer than its text", good});
  // The word after box 0's name offset now claims 12 letters, but JO_pelvis has nine.
  kestrel::StoreBE32(&cases.back().bytes[4 + 72], 12);
  // The first name takes 12 bytes with its padding; the cut keeps the seven letters of JO_head and
  // drops the terminating zero.
  cases.push_back({"an unterminated last name", std::vector<uint8_t>(good.begin(), good.begin() + firstName + 12 + 7)});
  for (const Case& c : cases) {
    const ConsoleImage image(c.bytes);
    EXPECT_EQ(CollisionData::Load(image.data(), image.size(), c.what), nullptr) << c.what;
    // Keeps the cases independent, since the next image may land at the same address.
    CollisionData::UnloadAll();
  }
  EXPECT_EQ(CollisionData::Load(nullptr, 100, "none"), nullptr);
}

TEST_F(CharacterCollisionData, HitBoxSourceErrorsNameTheirLine) {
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
