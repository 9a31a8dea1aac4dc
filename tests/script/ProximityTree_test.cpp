// Proximity trackers over a level's proximity tree: a tracker is located in a leaf,
// tested against the volumes its leaf lists and told of each volume it entered or left,
// in entry order within a leaf and in trigger order across leaves; a trigger listed in
// both leaves of a crossing sends nothing; the last leaf is kept while the tracker stays
// in its box; a node that will not fire keeps its masks; a damaged tree (a cycle) and
// leaves of more than 64 entries are handled.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/PropBSPProximityTree.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ProximityTracker.h"
#include "scriptobjects/ProximityTree.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"
#include "tools/writers/PropertyDataWriter.h"

namespace proximity_tree_test {

// Every (trigger index, event) the volumes' script objects heard, in order.
std::vector<std::pair<int, uint32_t>> g_heard;

class Volume : public IEventReceiver {
 public:
  explicit Volume(BSObject* object) : m_object(object) {}
  bool HandleEventOrMessage(IEvent& event) override {
    g_heard.emplace_back(GetTriggerIndex(m_object->GetTrigger()), event.GetUID());
    return true;
  }
  BSObject* GetBSObject() const override { return m_object; }

 private:
  BSObject* m_object;
};

bool VolumeClass(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (message == BSOBJECT_CALLBACK_CREATE) {
    object->AddStateMachine(new Volume(object));
  } else if (message == BSOBJECT_CALLBACK_DESTROY) {
    IEventReceiver* machine = object->GetStateMachine(0);
    object->RemoveStateMachine(machine);
    delete machine;
  }
  return true;
}

// A tree of plain arrays: node i is a leaf when its entries are given.
class TestTree : public IProximityTree {
 public:
  struct Node {
    int axis = 0;
    float split = 0.0f;
    int32_t children[2] = {kNoNode, kNoNode};
    bool leaf = false;
    float minX = 0.0f, maxX = 0.0f;  // a leaf's box along x (unbounded across)
    std::vector<uint16_t> entries;
  };
  std::vector<Node> nodes;

  int32_t GetRoot() const override { return nodes.empty() ? kNoNode : 0; }
  bool IsLeaf(int32_t node) const override { return nodes[node].leaf; }
  int GetAxis(int32_t node) const override { return nodes[node].axis; }
  float GetSplit(int32_t node) const override { return nodes[node].split; }
  int32_t GetChild(int32_t node, int which) const override { return nodes[node].children[which]; }
  bool LeafContains(int32_t leaf, const CVector3& p) const override {
    return p.x >= nodes[leaf].minX && p.x <= nodes[leaf].maxX;
  }
  uint32_t GetNumEntries(int32_t leaf) const override { return static_cast<uint32_t>(nodes[leaf].entries.size()); }
  uint16_t GetEntry(int32_t leaf, uint32_t index) const override { return nodes[leaf].entries[index]; }
};

// A node that may refuse to fire triggers.
class Walker : public SceneNode {
 public:
  bool DontFirePropTriggers() const override { return quiet; }
  bool quiet = false;
};

class ProximityTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    g_heard.clear();
    // Three spheres along x: trigger 0 at -5 (radius 2), 1 at 0 (radius 3), 2 at 5 (radius 2).
    Place({{"West", -5.0f, 2.0f}, {"Middle", 0.0f, 3.0f}, {"East", 5.0f, 2.0f}});
    // Split at x = 0: the west leaf lists 0 and 1, the east leaf 1 and 2.
    tree_.nodes.resize(3);
    tree_.nodes[0].children[0] = 1;
    tree_.nodes[0].children[1] = 2;
    tree_.nodes[1] = Leaf(-100.0f, 0.0f, {0, 1});
    tree_.nodes[2] = Leaf(0.0f, 100.0f, {1, 2});
    SetProximityTree(&tree_);
    walker_.SetPosition(CVector3(-50.0f, 0.0f, 0.0f));
    tracker_.Set(&walker_, ProximityTracker::kPlayer);
    RegisterProximityTracker(&tracker_);
  }
  void TearDown() override {
    ResetProximityManagement();
    SetProximityTree(nullptr);
    PlacedTriggers::Shutdown();
  }

  struct Sphere {
    std::string name;
    float x, radius;
  };
  // The spheres as the level's property data, with the proximity tree its writer
  // builds or the one the tree source gives (tools/writers/PropertyDataWriter.h).
  void Place(const std::vector<Sphere>& spheres, const std::string& treeSource = "") {
    objects_.Unload();
    for (const Sphere& s : spheres) {
      objects_.Add(s.name, "TestVolume",
                   {std::to_string(s.x), "0", "0", "0", "VolumeShape=int:0",
                    "VolumeRadius=float:" + std::to_string(s.radius)});
    }
    kestrel::tools::PropertyDataSource written;
    std::string error;
    ASSERT_TRUE(kestrel::tools::ParsePropertyDataSource(treeSource, written, error)) << error;
    objects_.Source().tree = written.tree;
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
  }
  static TestTree::Node Leaf(float minX, float maxX, std::vector<uint16_t> entries) {
    TestTree::Node node;
    node.leaf = true;
    node.minX = minX;
    node.maxX = maxX;
    node.entries = std::move(entries);
    return node;
  }
  void WalkTo(float x) {
    walker_.SetPosition(CVector3(x, 0.0f, 0.0f));
    UpdateProximityTriggerStatus();
  }

  BSObjectClassInfo volumeClass_{ZQ::CRC32::CalcString("TestVolume"), &VolumeClass, BSObject::kScriptObject};
  testsupport::PlacedObjectsData objects_;
  TestTree tree_;
  Walker walker_;
  ProximityTracker tracker_;
};

using Heard = std::vector<std::pair<int, uint32_t>>;
constexpr uint32_t kIn = ScriptEvent::kPlayerEnter;
constexpr uint32_t kOut = ScriptEvent::kPlayerLeave;

TEST_F(ProximityTreeTest, ATrackerCrossingLeavesHearsEachVolumeEnteredAndLeftOnce) {
  struct Step {
    float x;
    int32_t leaf;
    Heard heard;  // what this step sends
  };
  const Step steps[] = {
      {-50.0f, 1, {}},
      {-5.0f, 1, {{0, kIn}}},
      {-2.5f, 1, {{1, kIn}, {0, kOut}}},  // one leaf: the entered first, then the left
      {1.0f, 2, {}},                      // into the east leaf, still inside trigger 1
      {4.0f, 2, {{2, kIn}, {1, kOut}}},
      // Back across: 0 is only in the new leaf, 2 only in the old one; trigger order.
      {-6.0f, 1, {{0, kIn}, {2, kOut}}},
  };
  for (const Step& step : steps) {
    g_heard.clear();
    WalkTo(step.x);
    EXPECT_EQ(tracker_.GetProximityData().currentLeaf, step.leaf) << step.x;
    EXPECT_EQ(g_heard, step.heard) << step.x;
  }
}

TEST_F(ProximityTreeTest, AMoveOfLessThanThreeTenthsSendsNothingEvenAcrossABorder) {
  WalkTo(-7.2f);  // outside trigger 0 (its border is at -7)
  g_heard.clear();
  WalkTo(-6.91f);  // 0.29 further: inside, but not tested
  EXPECT_TRUE(g_heard.empty());
  WalkTo(-6.85f);  // 0.35 since the last test
  EXPECT_EQ(g_heard, (Heard{{0, kIn}}));
}

TEST_F(ProximityTreeTest, ANodeThatWillNotFireKeepsItsMasksUntilItWillAgain) {
  WalkTo(-5.0f);
  walker_.quiet = true;
  g_heard.clear();
  WalkTo(-20.0f);
  EXPECT_TRUE(g_heard.empty());
  EXPECT_EQ(tracker_.GetInsideMask(), 1u);
  walker_.quiet = false;
  WalkTo(-21.0f);
  EXPECT_EQ(g_heard, (Heard{{0, kOut}}));
}

TEST_F(ProximityTreeTest, ACycleInTheTreeFindsNoLeafAndLeavesEveryVolume) {
  WalkTo(-5.0f);
  tree_.nodes[0].children[0] = 0;  // the root is its own child
  tree_.nodes[1].maxX = -10.0f;    // the last leaf no longer holds the position
  g_heard.clear();
  WalkTo(-4.0f);
  EXPECT_EQ(tracker_.GetProximityData().currentLeaf, ProximityData::kNoLeaf);
  EXPECT_EQ(g_heard, (Heard{{0, kOut}}));
}

TEST_F(ProximityTreeTest, OnlyTheFirst64EntriesOfALeafCanBeInside) {
  std::vector<uint16_t> entries;
  for (uint16_t i = 0; i < 70; ++i) entries.push_back(static_cast<uint16_t>(IProximityTree::kAlwaysInside | (100 + i)));
  tree_.nodes[1].entries = entries;
  WalkTo(-5.0f);
  EXPECT_EQ(tracker_.GetInsideMask(), ~uint64_t{0});
  EXPECT_TRUE(g_heard.empty());  // entries naming no trigger send nothing
}

TEST_F(ProximityTreeTest, WithoutATreeTheWholeTableIsOneLeaf) {
  SetProximityTree(nullptr);
  WalkTo(0.0f);
  EXPECT_EQ(g_heard, (Heard{{1, kIn}}));
  g_heard.clear();
  WalkTo(5.0f);
  EXPECT_EQ(g_heard, (Heard{{2, kIn}, {1, kOut}}));
}

// A level of 70 volumes along x (trigger i at 10 i, radius 2) whose written tree splits
// them at x = 595: the level start installs the tree, so a tracker reaches the volumes
// past the first 64 triggers; the level end takes it away again.
TEST_F(ProximityTreeTest, TheLevelsWrittenTreeLetsATrackerReachTriggersPastTheFirst64) {
  constexpr int kVolumes = 70;
  PlacedTriggers::Shutdown();
  std::vector<Sphere> spheres;
  std::string low = "node x 595\nleaf -10 595 -10 10 -10 10";
  std::string high = "leaf 595 700 -10 10 -10 10";
  for (int i = 0; i < kVolumes; ++i) {
    const std::string name = "V" + std::to_string(i);
    spheres.push_back({name, 10.0f * static_cast<float>(i), 2.0f});
    (i < 60 ? low : high) += " " + name;
  }
  Place(spheres, low + "\n" + high + "\n");
  EXPECT_FALSE(IsLevelPropertyDataRefused());
  EXPECT_EQ(&GetProximityTree(), &propertydata::GetPropBSPProximityTree());
  WalkTo(660.0f);
  EXPECT_EQ(g_heard, (Heard{{66, kIn}}));
  g_heard.clear();
  WalkTo(590.0f);  // back across the split: 66 left, 59 entered
  EXPECT_EQ(g_heard, (Heard{{59, kIn}, {66, kOut}}));
  LoadPropertyAndPBSPData(true);  // a restart keeps the tree
  EXPECT_EQ(&GetProximityTree(), &propertydata::GetPropBSPProximityTree());

  FreePropertyMemory();
  EXPECT_NE(&GetProximityTree(), &propertydata::GetPropBSPProximityTree());
}

// A level of 200 volumes along x (trigger i at 10 i, radius 2) and no tree of its own:
// the writer splits until no leaf lists more than 64, so the last volume is heard too;
// volumes piled on one spot that no split separates are refused.
TEST_F(ProximityTreeTest, TheWrittenTreeSplitsUntilNoLeafListsMoreThan64) {
  constexpr int kVolumes = 200;
  PlacedTriggers::Shutdown();
  std::vector<Sphere> spheres;
  for (int i = 0; i < kVolumes; ++i) spheres.push_back({"V" + std::to_string(i), 10.0f * static_cast<float>(i), 2.0f});
  Place(spheres);
  ASSERT_FALSE(IsLevelPropertyDataRefused());
  for (float x = 0.0f; x < 2000.0f; x += 50.0f) {
    const PropertyDataFormat::PropBSPLeaf* leaf = propertydata::PropBSPTree::FindLeaf(x, 0.0f, 0.0f);
    ASSERT_NE(leaf, nullptr) << x;
    EXPECT_LE(static_cast<uint32_t>(leaf->numTriggers), 64u) << x;
  }
  WalkTo(1990.0f);
  EXPECT_EQ(g_heard, (Heard{{199, kIn}}));
  FreePropertyMemory();

  kestrel::tools::PropertyDataSource piled = objects_.Source();
  piled.tree.clear();
  for (size_t i = 0; i < piled.records.size(); ++i) {
    for (int axis = 0; axis < 3; ++axis) piled.records[i].placement[9 + axis] = 0.0f;
  }
  std::string error;
  EXPECT_FALSE(kestrel::tools::BuildProximityTree(piled, error));
  EXPECT_NE(error.find("no leaf of at most 64"), std::string::npos) << error;
}

}  // namespace proximity_tree_test
