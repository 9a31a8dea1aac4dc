// The player's action prompts: adding, replacing, removing, and the pick rule by
// priority, facing, cone and the centre of view.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "player/Player/CSAList.h"

namespace {

constexpr float kPromptPi = 3.14159265f;

// Facing comes before type here, with the icon derived from the type. The default cone angle of 0
// sets no limit by side: entries north of the origin are still picked from the south, although
// their direction is north.
CSAEntry Entry(int32_t id, uint32_t priority, const CVector3& position, bool facing = false, int32_t type = 2,
               float coneAngle = 0.0f, const CVector3& direction = CVector3(0.0f, 1.0f, 0.0f)) {
  return CSAEntry(id, priority, "Use", CSAEntry::CSAGetIconCRC(type), true, facing, type, position, direction, coneAngle,
                  nullptr);
}

const CVector3 kOrigin(0.0f, 0.0f, 0.0f);
const CVector3 kNorth(0.0f, 1.0f, 0.0f);

// A point 10 away from the origin, degrees from north.
CVector3 At(float degrees) {
  // Sine goes to x and cosine to y, so At(0) is (0, 10, 0), At(90) is (10, 0, 0) and At(180) is
  // (0, -10, 0).
  const float radians = degrees * kPromptPi / 180.0f;
  return {10.0f * std::sin(radians), 10.0f * std::cos(radians), 0.0f};
}

TEST(Prompts, LowerPriorityWinsThenTheOneNearerTheCentreOfView) {
  CSAList list;
  ASSERT_TRUE(list.AddEntry(Entry(1, 5, At(20.0f))));
  ASSERT_TRUE(list.AddEntry(Entry(2, 5, At(5.0f))));
  EXPECT_EQ(list.FindHighestPriorityEntry(kOrigin, kNorth)->id, 2);
  // Priority 4 at 50 degrees beats priority 5 at 5 degrees: the angle only settles ties.
  ASSERT_TRUE(list.AddEntry(Entry(3, 4, At(50.0f))));
  EXPECT_EQ(list.FindHighestPriorityEntry(kOrigin, kNorth)->id, 3);
  CSAList weak;
  // Alone in the list and straight ahead, priority 11 is still not picked, so there is a cutoff on
  // priority itself.
  weak.AddEntry(Entry(4, 11, At(0.0f)));
  EXPECT_EQ(weak.FindHighestPriorityEntry(kOrigin, kNorth), nullptr);
}

TEST(Prompts, AFacingEntryWinsAtSixtyDegreesAndNotAtSixtyOne) {
  // (1, 1, sqrt 2) lies at exactly 60 degrees from north: d = 0.5.
  CSAList list;
  list.AddEntry(Entry(1, 5, CVector3(1.0f, 1.0f, 1.4142135f), true));
  EXPECT_NE(list.FindHighestPriorityEntry(kOrigin, kNorth), nullptr);
  CSAList beyond;
  // At 61 degrees d is about 0.485, just under the 0.5 limit.
  beyond.AddEntry(Entry(1, 5, At(61.0f), true));
  EXPECT_EQ(beyond.FindHighestPriorityEntry(kOrigin, kNorth), nullptr);
}

TEST(Prompts, AConeIsEnteredOnlyFromItsSide) {
  // A 90-degree cone pointing north from the origin; the player looks back at it.
  CSAList list;
  // The angle is the full width, 45 degrees to each side of north: 40 is inside and 50 outside. At
  // 180 the player looks straight at the prompt, so only the cone can refuse him.
  list.AddEntry(Entry(1, 5, kOrigin, false, 2, kPromptPi / 2.0f, kNorth));
  const CVector3 south(0.0f, -1.0f, 0.0f);
  EXPECT_NE(list.FindHighestPriorityEntry(At(40.0f), south), nullptr);
  EXPECT_EQ(list.FindHighestPriorityEntry(At(50.0f), south), nullptr);
  EXPECT_EQ(list.FindHighestPriorityEntry(At(180.0f), kNorth), nullptr);
}

TEST(Prompts, AddReplaceRemoveAndClear) {
  CSAList list;
  // Id 0 is refused.
  EXPECT_FALSE(list.AddEntry(Entry(0, 5, kOrigin)));
  list.AddEntry(Entry(7, 5, kOrigin));
  list.AddEntry(Entry(7, 3, kOrigin));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.FindEntry(7)->priority, 3u);
  EXPECT_FALSE(list.RemoveEntry(8));
  EXPECT_EQ(list.GetCount(), 1);
  // Ids 10 to 24 are fifteen entries, which with id 7 fill the list to sixteen.
  for (int id = 10; id < 25; ++id) EXPECT_TRUE(list.AddEntry(Entry(id, 5, kOrigin)));
  EXPECT_FALSE(list.AddEntry(Entry(99, 5, kOrigin))) << "sixteen at most";
  list.ClearAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.FindEntry(7), nullptr);
}

TEST(Prompts, DirtyEntriesNotAddedAgainAreRemoved) {
  CSAList list;
  for (int id = 1; id <= 3; ++id) list.AddEntry(Entry(id, 5, kOrigin, false, 2));
  list.AddEntry(Entry(4, 5, kOrigin, false, 3));
  // Only type 2 is marked, so entry 4 stays. Adding id 2 again clears its mark, and the removal
  // takes 1 and 3.
  list.DirtyAllEntries(2);
  list.AddEntry(Entry(2, 5, kOrigin, false, 2));
  list.RemoveDirtyEntries(2);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_NE(list.FindEntry(2), nullptr);
  EXPECT_NE(list.FindEntry(4), nullptr);
  EXPECT_EQ(list.FindEntry(1), nullptr);
}

TEST(Prompts, LongTextsAreCut) {
  char text[200];
  for (char& c : text) c = 'x';
  text[199] = '\0';
  const CSAEntry entry(1, 5, text, 0, true, false, 2, kOrigin, kNorth, 0.0f, nullptr);
  // Of 199 characters 127 are kept, and the text must still end in a null for this string to
  // measure it.
  EXPECT_EQ(std::string(entry.text).size(), 127u);
  EXPECT_EQ(CSAEntry::CSAGetIconCRC(7), 0xca01d58bu);
  EXPECT_EQ(CSAEntry::CSAGetIconCRC(20), 0u);
}

}  // namespace
