// Light volumes: the loader's checks, the priority slots and cross-fades of an
// object's volume manager, and the lighting blended from nodes and triangles.

#include "render/CLightVolumeManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VOP.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/LightVolumeWriter.h"

namespace {

using kestrel::tools::LightVolumeNodeSource;
using kestrel::tools::LightVolumeSource;

// All coefficients of a node hold the same level, so one expected number is enough to check every
// coefficient of a blended result.
LightVolumeNodeSource Node(float x, float y, float level) {
  LightVolumeNodeSource node;
  node.x = x;
  node.y = y;
  for (float& c : node.coefficients) c = level;
  node.shadowColor[0] = uint8_t(level * 100);
  return node;
}

// A square of four nodes with levels 0, 1, 2, 3 at its corners, split into two
// triangles that each corner lists.
LightVolumeSource Square(uint32_t priority, float transition) {
  LightVolumeSource volume;
  volume.priority = priority;
  volume.transitionTime = transition;
  volume.nodes = {Node(0, 0, 0), Node(10, 0, 1), Node(0, 10, 2), Node(10, 10, 3)};
  // The triangles share the diagonal from (10, 0) to (0, 10). The four corner levels lie on one
  // plane, so a blend inside either triangle gives x / 10 + y / 5: 0.8 at (2, 3), 3 at (10, 10).
  for (LightVolumeNodeSource& node : volume.nodes) node.triangles = {{0, 1, 2}, {1, 3, 2}};
  return volume;
}

std::vector<uint8_t> File(const std::vector<LightVolumeSource>& volumes) {
  std::vector<uint8_t> file;
  std::string error;
  // EXPECT, not ASSERT: a fatal assertion needs a function returning void. After a failed write
  // the test goes on with whatever bytes were produced.
  EXPECT_TRUE(kestrel::tools::WriteLightVolumeFile(volumes, file, error)) << error;
  return file;
}

class LightVolumeTest : public testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
  // The loaded volumes are global, so they are freed after every test; otherwise one test's
  // volumes would still be there for the next.
  void TearDown() override { g_LightVolumes.Free(); }
  void Load(const std::vector<LightVolumeSource>& volumes) {
    const std::vector<uint8_t> file = File(volumes);
    // A failure here ends Load but not the test that called it.
    ASSERT_TRUE(g_LightVolumes.Load(file.data(), file.size(), "test.lvol"));
  }
};

TEST_F(LightVolumeTest, DamagedFilesAreRefusedWithTheFileName) {
  const std::vector<uint8_t> good = File({Square(1, 1.0f)});
  // The word at 8 holds the offset of the volume's node array. The cases that damage a node's
  // fields are placed from it, so they follow the writer's layout.
  const uint32_t nodes = kestrel::LoadLE32(good.data() + 8);
  struct Case {
    const char* what;
    size_t at;  // 32-bit word to overwrite; SIZE_MAX: cut the file to `value` bytes
    uint32_t value;
  };
  // Nodes are 160 bytes apart, with a child offset at 144. A valid child is the start of a record
  // in the same array: nodes + 4 falls inside one and 8 lies before the array. "root outside" asks
  // for index 4 where the last node is 3. The list offset 0xFFFFFFF0 is 16 below 2^32, so adding a
  // list's size in 32 bits would wrap round to a small number.
  const Case cases[] = {
      {"signature", 0, 0},
      {"volume count", 4, 1000},
      {"node array", 8, uint32_t(good.size())},
      {"root outside", 12, 4u << 16 | 4},
      {"no nodes", 12, 0},
      {"negative transition time", 20, 0xBF800000u},  // -1.0
      {"triangle list", nodes + 132, 0xFFFFFFF0u},
      {"triangle count", nodes + 136, 100000},
      {"child inside a node", nodes + 144, nodes + 4},
      {"child of another array", nodes + 144, 8},
      {"cycle", nodes + 144, nodes + 160},  // node 0's child points back at the root, node 1
      {"truncated", SIZE_MAX, uint32_t(good.size() - 1)},
  };
  for (const Case& c : cases) {
    // Starting from a fresh copy keeps the damage to one word a case, so a refusal can be put down
    // to that word.
    std::vector<uint8_t> file = good;
    size_t size = file.size();
    if (c.at == SIZE_MAX) size = c.value;
    else kestrel::StoreLE32(file.data() + c.at, c.value);
    // The loader reports a refusal on stdout. A capture has to be read back before the next one
    // starts, so each pass of the loop pairs the two calls.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(g_LightVolumes.Load(file.data(), size, "bad.lvol")) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("bad.lvol"), std::string::npos) << c.what;
    EXPECT_EQ(g_LightVolumes.GetCount(), 0u) << c.what;
  }
  // A triangle index outside the node array.
  LightVolumeSource bad = Square(1, 1.0f);
  // The nodes are 0 to 3, so 9 points past them. The writer accepts it, which leaves the refusal
  // to the loader.
  bad.nodes[2].triangles.push_back({0, 1, 9});
  const std::vector<uint8_t> file = File({bad});
  testing::internal::CaptureStdout();
  EXPECT_FALSE(g_LightVolumes.Load(file.data(), file.size(), "bad.lvol"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("triangle index"), std::string::npos);
}

// Records inside a larger block (as the level's property data carries them) load as
// the file's do; records that run past the block are refused with its name.
TEST_F(LightVolumeTest, VolumeRecordsInsideABlockLoadAsTheFilesDo) {
  constexpr uint32_t kRecords = 40;
  // Filler ahead of the records makes their offset nonzero; a loader that ignored kRecords would
  // read 0xEE bytes as a volume.
  std::vector<uint8_t> block(kRecords, 0xEE);
  std::string error;
  ASSERT_TRUE(kestrel::tools::AppendLightVolumeRecords({Square(3, 0.25f), Square(7, 1.0f)}, block, kRecords, error))
      << error;
  ASSERT_TRUE(g_LightVolumes.LoadRecords(block.data(), block.size(), kRecords, 2, "block"));
  ASSERT_EQ(g_LightVolumes.GetCount(), 2u);
  const BPDIrradianceVolume* second = g_LightVolumes.GetVolume(1);
  EXPECT_EQ(second->priority, 7u);
  EXPECT_EQ(second->nodeCount, 4);
  EXPECT_FLOAT_EQ(second->nodes[3].coefficients[0], 3.0f);
  EXPECT_EQ(second->nodes[3].triangleCount, 2u);
  // A count of zero is a successful load, and it replaces the two volumes loaded before with none.
  EXPECT_TRUE(g_LightVolumes.LoadRecords(block.data(), block.size(), kRecords, 0, "block"));
  EXPECT_EQ(g_LightVolumes.GetCount(), 0u);
  testing::internal::CaptureStdout();
  // Eight bytes are left from this offset, too few for one volume record.
  EXPECT_FALSE(g_LightVolumes.LoadRecords(block.data(), block.size(), uint32_t(block.size()) - 8, 1, "the block"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("the block"), std::string::npos);
  EXPECT_EQ(g_LightVolumes.GetCount(), 0u);
}

TEST_F(LightVolumeTest, VolumesAreSlottedByPriorityNewestFirstAmongEquals) {
  Load({Square(5, 1.0f), Square(9, 1.0f), Square(5, 1.0f)});
  CLightVolumeManager manager;
  manager.AddVolume(0u);
  manager.AddVolume(1u);
  manager.AddVolume(2u);
  manager.AddVolume(1u);   // already in
  manager.AddVolume(77u);  // no such volume
  // Volume 1 leads with priority 9. Volumes 0 and 2 tie at 5, and 2 goes ahead because it was
  // added later. The empty slot 3 shows that the repeated and the unknown index took no place.
  EXPECT_EQ(manager.GetSlot(0), g_LightVolumes.GetVolume(1));
  EXPECT_EQ(manager.GetSlot(1), g_LightVolumes.GetVolume(2));
  EXPECT_EQ(manager.GetSlot(2), g_LightVolumes.GetVolume(0));
  EXPECT_EQ(manager.GetSlot(3), nullptr);
  manager.RemoveVolume(2u);
  manager.RemoveVolume(2u);  // never entered again: nothing
  // Removing volume 2 from slot 1 moves volume 0 up from slot 2, leaving no gap.
  EXPECT_EQ(manager.GetSlot(1), g_LightVolumes.GetVolume(0));
}

TEST_F(LightVolumeTest, TransitionRestartsWithTheComplementaryFraction) {
  // Priorities rise with the index, so each added volume takes the first slot and starts a new
  // transition.
  Load({Square(1, 1.0f), Square(2, 1.0f), Square(3, 2.0f)});
  CLightVolumeManager manager;
  manager.AddVolume(0u);
  EXPECT_EQ(manager.GetTransitionSource(), nullptr);  // the first volume fades from nothing
  manager.AddVolume(1u);
  EXPECT_EQ(manager.GetTransitionSource(), g_LightVolumes.GetVolume(0));
  EXPECT_FLOAT_EQ(manager.GetTransitionRemaining(), 1.0f);
  // Update counts in frames of about 1/60 s, so seconds are divided by the length of one frame.
  manager.Update(0.7f / 0.01668335124850273f);  // 0.7 s
  EXPECT_NEAR(manager.GetTransitionRemaining(), 0.3f, 1e-5);
  manager.AddVolume(2u);
  // The 1 s fade was 0.7 done when the 2 s one replaced it. The new one starts with that fraction
  // still to go: 0.7 * 2 = 1.4 s.
  EXPECT_NEAR(manager.GetTransitionRemaining(), 1.4f, 1e-5);
  EXPECT_FLOAT_EQ(manager.GetTransitionTotal(), 2.0f);
  // Two seconds is more than the 1.4 s left, so the transition ends and its source is cleared.
  manager.Update(2.0f / 0.01668335124850273f);
  EXPECT_EQ(manager.GetTransitionSource(), nullptr);
}

TEST_F(LightVolumeTest, LightingBlendsTheTriangleOrItsNearestPoint) {
  // These two volumes have two nodes and no triangles, so their lighting is blended along the
  // segment between the nodes.
  LightVolumeSource pair;
  pair.nodes = {Node(0, 0, 0), Node(10, 0, 1)};
  LightVolumeSource coincident;
  coincident.nodes = {Node(5, 5, 2), Node(5, 5, 4)};
  Load({Square(1, 1.0f), pair, coincident});
  struct Case {
    const char* what;
    unsigned int volume;
    float x, y;
    float level;
  };
  // From (15, 5) the nearest point is (10, 5), halfway along the edge from level 1 to level 3,
  // giving 2. At (2.5, 7) the position projects onto the segment at a quarter of its length,
  // giving 0.25. Nodes on one spot make a segment of zero length, where a projection would divide
  // by zero.
  const Case cases[] = {
      {"inside the first triangle", 0, 2, 3, 0 * 0.5f + 1 * 0.2f + 2 * 0.3f},
      {"on a corner", 0, 10, 10, 3},
      {"outside: the nearest point of the nearest triangle", 0, 15, 5, 1 * 0.5f + 3 * 0.5f},
      {"two nodes, between", 1, 2.5f, 7, 0.25f},
      {"two nodes, clamped beyond the second", 1, 30, 0, 1},
      {"two nodes, clamped before the first", 1, -30, 0, 0},
      {"two nodes on one spot: the first", 2, 9, 9, 2},
  };
  for (const Case& c : cases) {
    // A new manager for each case has no earlier volume to fade from, so the full level is
    // expected without any Update.
    CLightVolumeManager manager;
    manager.AddVolume(c.volume);
    const float* coefficients = manager.GetVolume(CVector3{c.x, c.y, 0}, false);
    for (int i = 0; i < 27; ++i) ASSERT_NEAR(coefficients[i], c.level, 1e-5) << c.what << " coefficient " << i;
  }
  // With no volume added, the coefficients are exactly those of the default node.
  CLightVolumeManager none;
  const float* defaults = none.GetVolume(CVector3{1, 2, 3}, false);
  for (int i = 0; i < 27; ++i) EXPECT_EQ(defaults[i], g_DefaultIrradianceNode.coefficients[i]);
}

TEST_F(LightVolumeTest, RememberedResultAnswersNearTheRememberedPosition) {
  Load({Square(1, 1.0f)});
  CLightVolumeManager manager;
  manager.AddVolume(0u);
  // The value is copied out of the returned array, so later calls cannot change what it is
  // compared with.
  const float first = manager.GetVolume(CVector3{0.2f, 0.2f, 0}, true)[0];
  // Worked out afresh, (0.4, 0.4) would give 0.12 against 0.06 at (0.2, 0.2); equality shows that
  // the remembered result was returned.
  EXPECT_EQ(manager.GetVolume(CVector3{0.4f, 0.4f, 0}, true)[0], first);  // within √0.5 of (0, 0)
  EXPECT_NE(manager.GetVolume(CVector3{5, 4, 0}, true)[0], first);
}

TEST_F(LightVolumeTest, CrossFadeBlendsTheOldAndNewVolumes) {
  LightVolumeSource low = Square(1, 1.0f);
  LightVolumeSource high = Square(2, 1.0f);
  // Raising the second volume's levels to 10 to 13 keeps the two ranges apart, so the blend shows
  // how much each volume gives.
  for (LightVolumeNodeSource& node : high.nodes)
    for (float& c : node.coefficients) c += 10.0f;
  Load({low, high});
  CLightVolumeManager manager;
  manager.AddVolume(0u);
  manager.AddVolume(1u);
  manager.Update(0.25f / 0.01668335124850273f);  // a quarter of the way
  const float level = manager.GetVolume(CVector3{10, 10, 0}, false)[0];
  // At the corner (10, 10) the volumes hold 13 and 3, so a quarter of the fade gives 3.25 + 2.25 =
  // 5.5.
  EXPECT_NEAR(level, 0.25f * 13.0f + 0.75f * 3.0f, 1e-4);
}

}  // namespace
