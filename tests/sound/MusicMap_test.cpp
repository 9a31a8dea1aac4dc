// The music map's checks: what the engine takes and what it refuses, by the reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "sound/MusicEngine.h"
#include "sound/MusicMap.h"
#include "tests/sound/MusicTestSupport.h"

namespace {

using music_test::BuildMap;

// The checks below lean on these numbers. The 7 on the map line comes back as the view's identity,
// and four tones of 500 make segment 0 2000 long. The nested actions of the second event give the
// check an if, else and end to follow.
const char* const kSmallMap = R"(
map 0 7
segment a 500 sine 220 330 440 330
section calm 1 sync=1
node calm1 a calm 4 1
branch calm1 0 127 calm1
event 0xD54876
action branch 0x1 calm1
event 0x123456 priority=2
action if 0x1 attr 1 gt value 10
action wait 0x1 100
action else 0x1
action wait 0x1 200
action end 0x1
)";

TEST(MusicMap, WrittenMapIsLocatedWithItsCounts) {
  std::vector<uint8_t> image = BuildMap(kSmallMap);
  Koru::MusicMapView view;
  std::string error;
  ASSERT_EQ(Koru::MusicMapCheck(image.data(), static_cast<uint32_t>(image.size()), &view, &error), 0) << error;
  // The source writes one node and the count is still 2. The written node sits at index 1, which
  // is why the lookup below asks for 1 and index 2 is the first one out of range.
  EXPECT_EQ(view.nodeCount, 2);
  EXPECT_EQ(view.eventCount, 2);
  EXPECT_EQ(view.identity, 7);
  EXPECT_EQ(view.SegmentCount(), 1);
  EXPECT_EQ(view.SegmentLength(0), 2000u);
  Koru::MapNode node;
  ASSERT_TRUE(view.Node(1, &node));
  EXPECT_EQ(node.kind, 1);
  EXPECT_EQ(node.sectionIndex, 0);
  EXPECT_EQ(node.beatsPerBar, 4);
  EXPECT_FALSE(view.Node(2, &node)) << "a node index equal to the count finds nothing";
  // FindEvent answers with a nonzero value for an event the map holds and 0 for one it lacks, so 0
  // must stay free to mean "not found".
  EXPECT_NE(view.FindEvent(0xD54876, false), 0u);
  EXPECT_EQ(view.FindEvent(0xD54877, false), 0u);
}

// Each case damages a good image one way; the check names what is wrong.
TEST(MusicMap, DamagedMapsAreRefusedNamingTheFault) {
  const std::vector<uint8_t> good = BuildMap(kSmallMap);
  Koru::MusicMapView view;
  std::string error;
  {
    std::vector<uint8_t> image = good;
    // The good image has to pass before anything is changed, otherwise the refusals below could
    // come from the source and not from the damage.
    ASSERT_EQ(Koru::MusicMapCheck(image.data(), static_cast<uint32_t>(image.size()), &view, &error), 0);
    image[Koru::kMapSubVersion] = 2;
    EXPECT_EQ(Koru::MusicMapCheck(image.data(), static_cast<uint32_t>(image.size()), &view, &error), 0)
        << "sub-version 2 reads as 1";
  }
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
    // Only a fragment of the message is matched, so the wording around it may change but the named
    // part may not.
    const char* says;
  };
  // Each damage touches one field or the length. Section offsets are four bytes each, so adding 8
  // reaches the third entry, which the message calls section 2.
  const Case cases[] = {
      {"cut short", [](std::vector<uint8_t>& m) { m.resize(40); }, "header"},
      {"magic", [](std::vector<uint8_t>& m) { m[0] = 'X'; }, "magic"},
      {"version", [](std::vector<uint8_t>& m) { m[Koru::kMapVersion] = 4; }, "version"},
      {"project 4", [](std::vector<uint8_t>& m) { m[Koru::kMapProjectNumber] = 4; }, "project"},
      {"node count past its bytes",
       [](std::vector<uint8_t>& m) { kestrel::StoreBE16(m.data() + Koru::kMapNodeCount, 0xFFFF); }, "node"},
      {"section offset past the end",
       [](std::vector<uint8_t>& m) { kestrel::StoreBE32(m.data() + Koru::kMapSectionOffsets + 8, 0x7FFFFFFF); },
       "section 2"},
      {"segment table end past the end",
       [](std::vector<uint8_t>& m) {
         // The end is taken from the image's own size, so it stays 8 bytes too far even when the
         // small map grows or shrinks.
         kestrel::StoreBE32(m.data() + Koru::kMapSegmentTableEnd, static_cast<uint32_t>(m.size()) + 8);
       },
       "segment table"},
      {"event count past its bytes", [](std::vector<uint8_t>& m) { m[Koru::kMapEventCount] = 200; }, "event"},
      {"track count above 24", [](std::vector<uint8_t>& m) { m[Koru::kMapTrackCount] = 25; }, "tracks"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one damage from hiding behind an earlier one.
    std::vector<uint8_t> image = good;
    c.damage(image);
    // Without the clear, a message left by the previous case could satisfy the search below.
    error.clear();
    EXPECT_EQ(Koru::MusicMapCheck(image.data(), static_cast<uint32_t>(image.size()), &view, &error), -1) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

// Action programs that would run outside themselves are refused at load.
TEST(MusicMap, ActionProgramsMustNest) {
  struct Case {
    const char* actions;
    bool good;
  };
  // The refused programs close or divide a block that was never opened, put an else inside a
  // while, or leave an if open at the end of the event.
  const Case cases[] = {
      {"action while 0x1 value 1 eq value 1\naction wait 0x1 10\naction end 0x1\n", true},
      {"action end 0x1\n", false},
      {"action else 0x1\n", false},
      {"action while 0x1 value 1 eq value 1\naction else 0x1\naction end 0x1\n", false},
      {"action if 0x1 value 1 eq value 1\n", false},
      {"action raw 0x1 0x00020800 0\n", false},  // flow kind 4 is end: nothing to end
  };
  for (const Case& c : cases) {
    // The source ends with an event line, so the appended text becomes the actions of event 5.
    std::vector<uint8_t> image = BuildMap(std::string("map 0 1\nsegment a 500 sine 220\nsection s 0\n"
                                                      "node n a s 1 1\nevent 5\n") + c.actions);
    Koru::MusicMapView view;
    std::string error;
    // The result is compared with the expected verdict, so one loop covers accepted and refused
    // programs alike.
    EXPECT_EQ(Koru::MusicMapCheck(image.data(), static_cast<uint32_t>(image.size()), &view, &error) == 0, c.good)
        << c.actions << error;
  }
  // An action count past the file's bytes.
  std::vector<uint8_t> image = BuildMap("map 0 1\nevent 5\naction wait 0x1 10\n");
  Koru::MusicMapView view;
  std::string error;
  ASSERT_EQ(Koru::MusicMapCheck(image.data(), static_cast<uint32_t>(image.size()), &view, &error), 0);
  const uint32_t at = view.EventOffset(0);
  // The event has a single action. Raising this byte of its record to 255 makes the check look for
  // actions beyond the last byte of the image.
  image[at + 15] = 0xFF;
  EXPECT_EQ(Koru::MusicMapCheck(image.data(), static_cast<uint32_t>(image.size()), &view, &error), -1);
  EXPECT_NE(error.find("actions pass the end"), std::string::npos) << error;
}

TEST(MusicMap, SubBankFileNamesDropTheTrackFilesExtension) {
  // Four characters go by count, not by looking for a dot: 11 - 4 leaves 7, while the two letters
  // of "ab" leave nothing before the number.
  EXPECT_EQ(Koru::SubBankFileName("abcdefg.xyz", 3), "abcdefg3.mus") << "11 characters keep their first 7";
  EXPECT_EQ(Koru::SubBankFileName("ab", 12), "12.mus") << "a name shorter than its extension keeps nothing";
}

}  // namespace
