// The rig records of a level: definitions with their aliases, placed rigs of the level
// collection registered with the path finder as bridges, collections made from
// templates, dynamic rigs, queries with their two-entry cache, and the path finder's
// last path over a rig that is freed before it.

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "ai/nav/BridgeSearchNode.h"
#include "ai/nav/CAreaPathNode.h"
#include "ai/rigs/CDefaultPathfinderStrategy.h"
#include "ai/rigs/IRigCollection.h"
#include "ai/rigs/RigDefinition.h"
#include "ai/rigs/RigFields.h"
#include "ai/rigs/RigQuery.h"
#include "scene/CDestructorQueue.h"
#include "tests/ai/RigFixture.h"

namespace {

using namespace AI::RuntimeRig;
using namespace navtest;
using kestrel::tools::LevelStreamId;

const std::vector<std::string> kCoverLevel = {
    "rigdefinition Cover type=Cover radius=2 protocols=cover,path,@0x12345678 package0=CoverAnims",
    "rigentry Cover 0,-1,0 animation=CROUCH pose=51",
    "rigexit Cover -1,0,0 pose=51",
    "rigexit Cover 1,0,0 pose=51",
    "rig CoverA Cover 10 10 0 0 right=CoverB visibility=right,high-centre",
    "rig CoverB Cover 12 10 0 0 left=CoverA visibility=left",
    "rig CoverFar Cover 35 35 0 90",
    "rigdefinition Bench type=Bench radius=1 protocols=path",
    "rigentry Bench 0,1,0",
    "rig Bench1 Bench 11 13 0 0",
};

class RigRecords : public RigFixture {};

TEST_F(RigRecords, PlacedRigsLoadWithTheirDefinitionsAndJoinThePathFinderAsBridges) {
  ASSERT_TRUE(Import(Floor()));
  LoadRigs(kCoverLevel);
  RigInstancePrivate* a = LoadedRig("CoverA");
  RigInstancePrivate* b = LoadedRig("CoverB");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetType(), LevelStreamId("Cover"));
  // Found by their names (a soldier's rig point), and nothing under a name not placed.
  EXPECT_EQ(Rigs().GetLevelRig(LevelStreamId("CoverA")), a);
  EXPECT_EQ(Rigs().GetLevelRig(LevelStreamId("Cover")), nullptr);
  EXPECT_FLOAT_EQ(a->GetRadius(), 2.0f);
  EXPECT_EQ(a->GetAnimPackage(0), LevelStreamId("CoverAnims"));
  // The unknown protocol is reported and the rest of the list read.
  const uint32_t expected = RigFlags::kRegistered | RigFlags::kStatic | Protocols::kCoverPoint | Protocols::kPath |
                            Visability::kRight | Visability::kHighCentre;
  EXPECT_EQ(a->GetFlags(), expected);
  EXPECT_EQ(a->GetNeighbor(IRigInstance::kRightNeighbor), b);
  EXPECT_EQ(b->GetNeighbor(IRigInstance::kLeftNeighbor), a);
  EXPECT_EQ(a->GetNeighbor(IRigInstance::kLeftNeighbor), nullptr);
  // Registered in the area under it (newest first).
  const AI::Pathfinding::CAreaPathNode* sw = Area(0);
  int rigsInSouthWest = 0;
  for (auto* object = AI::Pathfinding::CAreaPathNode::GetFirstObjectInAreaPathNode(sw); object != nullptr;
       object = object->PNO_GetNext())
    ++rigsInSouthWest;
  EXPECT_EQ(rigsInSouthWest, 3);  // CoverA, CoverB, Bench1
  EXPECT_EQ(AI::Pathfinding::CAreaPathNode::GetFirstObjectInAreaPathNode(Area(3)), LoadedRig("CoverFar"));
  // Aliases in world space: a rig turned 90 degrees faces -x.
  RigAliasQuery exits;
  LoadedRig("CoverFar")->GetExits(exits);
  ASSERT_EQ(exits.count, 2u);
  EXPECT_NEAR(exits.aliases[0].position.x, 35.0f, 1e-5f);
  EXPECT_NEAR(exits.aliases[0].position.y, 34.0f, 1e-5f);
  EXPECT_NEAR(LoadedRig("CoverFar")->GetOrientation(), 1.5707964f, 1e-5f);
  EXPECT_EQ(Rigs().GetAssociatedAnimationPackage(LevelStreamId("Cover"), AnimPackageType::kEntryExit),
            LevelStreamId("CoverAnims"));
  EXPECT_EQ(Rigs().GetAssociatedAnimationPackage(LevelStreamId("Nothing"), AnimPackageType::kEntryExit), 0u);
  // The level's end takes them out of the path finder.
  RigManager::Shutdown();
  EXPECT_EQ(AI::Pathfinding::CAreaPathNode::GetFirstObjectInAreaPathNode(sw), nullptr);
}

TEST_F(RigRecords, RecordsThatCannotBeFiledAreSkipped) {
  ASSERT_TRUE(Import(Floor()));
  // An alias of a definition that is not loaded, which the level writer refuses.
  kestrel::tools::LevelStreamResource stray;
  stray.id = LevelStreamId("Stray");
  stray.type = RigRecordType::kEntry;
  stray.fields.push_back(kestrel::tools::LevelStreamWords(RigAliasField::kDefinition, kestrel::tools::kLevelStreamIdKind,
                                                          {LevelStreamId("Nothing")}));
  LoadRigs({"rigdefinition Cover type=Cover entries=1 exits=0", "rigentry Cover 0,1,0", "rigentry Cover 0,2,0",
            "rig Lost Nothing 5 5 0 0", "rig Kept Cover 5 5 0 0", "rig Orphan Cover 6 6 0 0 collection=NoCollection"},
           {stray});
  EXPECT_NE(LoadedRig("Kept"), nullptr);
  EXPECT_EQ(LoadedRig("Lost"), nullptr);
  EXPECT_EQ(LoadedRig("Orphan"), nullptr);
  RigAliasQuery entries;
  LoadedRig("Kept")->GetEntries(entries);
  ASSERT_EQ(entries.count, 1u);  // the second entry found no room
  EXPECT_NEAR(entries.aliases[0].position.y, 6.0f, 1e-5f);
}

// A placed rig's or an alias's position or rotation that is no finite number is
// refused on the alert channel naming the record and the field; the record keeps what
// it had, so no rig or alias stands at a place that is no number.
TEST_F(RigRecords, PlacesAndRotationsThatAreNoFiniteNumberAreRefusedAndSaid) {
  ASSERT_TRUE(Import(Floor()));
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    uint32_t type;
    uint32_t field;
    std::vector<float> values;
    const char* record;
  } cases[] = {
      {RigRecordType::kInstance, RigInstanceField::kPosition, {nan, 10, 0}, "RuntimeRigInstanceType"},
      {RigRecordType::kInstance, RigInstanceField::kRotation, {0, 0, inf, -1}, "RuntimeRigInstanceType"},
      {RigRecordType::kEntry, RigAliasField::kPosition, {0, -inf, 0}, "RuntimeRigEntryDefinitionType"},
      {RigRecordType::kExit, RigAliasField::kRotation, {nan, 0, 0, -1}, "RuntimeRigExitDefinitionType"},
  };
  for (const Case& c : cases) {
    kestrel::tools::LevelStreamResource bad;
    bad.id = LevelStreamId("Bad");
    bad.type = c.type;
    const uint32_t definitionField =
        c.type == RigRecordType::kInstance ? RigInstanceField::kDefinition : RigAliasField::kDefinition;
    bad.fields.push_back(
        kestrel::tools::LevelStreamWords(definitionField, kestrel::tools::kLevelStreamIdKind, {LevelStreamId("Cover")}));
    bad.fields.push_back(kestrel::tools::LevelStreamFloats(c.field, c.values));
    testing::internal::CaptureStdout();
    LoadRigs({"rigdefinition Cover type=Cover entries=2 exits=2", "rig Kept Cover 5 5 0 0"}, {bad});
    const std::string printed = testing::internal::GetCapturedStdout();
    char expected[80];
    std::snprintf(expected, sizeof expected, "%s: field 0x%08X", c.record, c.field);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    for (int i = 0; i < Rigs().GetNumLoadedRigs(); ++i) {
      RigInstancePrivate* rig = Rigs().GetLoadedRig(i);
      CVector3 position;
      rig->GetPosition(position);
      CQuaternion rotation;
      rig->GetRotation(rotation);
      EXPECT_TRUE(std::isfinite(position.x + position.y + position.z)) << expected;
      EXPECT_TRUE(std::isfinite(rotation.x() + rotation.y() + rotation.z() + rotation.w())) << expected;
      RigAliasQuery entries, exits;
      rig->GetEntries(entries);
      rig->GetExits(exits);
      for (const RigAliasQuery* aliases : {&entries, &exits}) {
        for (uint32_t a = 0; a < aliases->count; ++a) {
          const CVector3& at = aliases->aliases[a].position;
          EXPECT_TRUE(std::isfinite(at.x + at.y + at.z)) << expected;
        }
      }
    }
    RigManager::Shutdown();
  }
}

TEST(RigAlias, AnAliasTakesTheDirectionOfItsPlaceRoundTheRig) {
  const struct {
    CVector3 at;
    uint32_t flag;
  } cases[] = {{{0.3f, 0.3f, 0}, Visability::kMiddleCentre}, {{-2, 1, 0}, Visability::kLeft},
               {{0, -2, 0}, Visability::kBack},             {{2, 1, 0}, Visability::kRight},
               {{1, 2, 0}, Visability::kHighCentre},         {{0.5f, 0, 0}, Visability::kRight}};
  for (const auto& c : cases) EXPECT_EQ(AliasDefinition::CalculateAliasDefinitionFlags(c.at), c.flag) << c.at.x << "," << c.at.y;
}

TEST_F(RigRecords, AQueryFindsRigsByPathCostAndTheCacheAnswersTheSameQueryOnce) {
  ASSERT_TRUE(Import(Floor()));
  LoadRigs(kCoverLevel);
  RigQuery query;
  query.position = CVector3(10, 8, 0);
  query.searchRadius = 6.0f;
  query.maxPathCost = 10.0f;
  query.rigType = RigQuery::kAnyType;
  query.cacheUse = RigQuery::kMayUseCache;
  Rigs().RunQuery(query);
  ASSERT_EQ(query.resultCount, 3u);  // both covers and the bench; CoverFar is too far
  uint32_t cursor = 0;
  EXPECT_EQ(query.GetRigOfType(&cursor, LevelStreamId("Bench"), false, 0, false), LoadedRig("Bench1"));
  // Wrapping from the stop index looks at every result once.
  cursor = 1;
  EXPECT_EQ(query.GetRigOfType(&cursor, LevelStreamId("Chair"), true, 1, true), nullptr);
  EXPECT_EQ(cursor, 1u);
  // The same question comes from the cache, a second one is stored, a third is not.
  RigQuery again;
  again.position = CVector3(10, 8, 0);
  again.searchRadius = 6.0f;
  again.maxPathCost = 10.0f;
  again.cacheUse = RigQuery::kMayUseCache;
  Rigs().RunQuery(again);
  EXPECT_NE(again.resultRigs, again.rigs);
  EXPECT_EQ(again.resultCount, 3u);
  RigQuery second = again;
  second.position = CVector3(30, 30, 0);
  second.PointAtOwnArrays();
  Rigs().RunQuery(second);
  RigQuery third = second;
  third.position = CVector3(31, 30, 0);
  third.PointAtOwnArrays();
  Rigs().RunQuery(third);
  RigQuery thirdAgain = third;
  thirdAgain.PointAtOwnArrays();
  Rigs().RunQuery(thirdAgain);
  EXPECT_EQ(thirdAgain.resultRigs, thirdAgain.rigs);  // searched afresh: not cached
  Rigs().ClearQueryCache();
  RigQuery cleared = again;
  cleared.PointAtOwnArrays();
  Rigs().RunQuery(cleared);
  EXPECT_EQ(cleared.resultRigs, cleared.rigs);
  // A query of one type finds only that type.
  RigQuery covers;
  covers.position = CVector3(10, 8, 0);
  covers.searchRadius = 6.0f;
  covers.maxPathCost = 10.0f;
  covers.rigType = LevelStreamId("Cover");
  Rigs().RunQuery(covers);
  EXPECT_EQ(covers.resultCount, 2u);
}

TEST_F(RigRecords, ACollectionsRigsAreCopiesWhoseNeighboursAreTheCopies) {
  ASSERT_TRUE(Import(Floor()));
  LoadRigs({"rigdefinition Seat type=Seat radius=1", "rigcollection Bench radius=3 count=2",
            "rigtemplate SeatL Seat Bench -1 0 0 0 right=SeatR", "rigtemplate SeatR Seat Bench 1 0 0 0 left=SeatL"});
  EXPECT_EQ(Rigs().CreateCollection(LevelStreamId("NoBench")), nullptr);
  IRigCollection* bench = Rigs().CreateCollection(LevelStreamId("Bench"));
  ASSERT_NE(bench, nullptr);
  IRigInstance* first = bench->GetFirstRig();
  ASSERT_NE(first, nullptr);
  IRigInstance* second = bench->GetNextRig(first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(bench->GetNextRig(second), nullptr);
  // The template lists its rigs in reverse load order and each copy goes to the front:
  // the left seat's copy comes first, its neighbour the right seat's copy.
  EXPECT_EQ(first->GetTemplate(), LoadedRig("SeatL"));
  EXPECT_EQ(first->GetNeighbor(IRigInstance::kRightNeighbor), second);
  EXPECT_EQ(second->GetNeighbor(IRigInstance::kLeftNeighbor), first);
  EXPECT_EQ(first->GetNeighbor(IRigInstance::kLeftNeighbor), nullptr);
  EXPECT_TRUE((first->GetFlags() & RigFlags::kDynamic) != 0);
  EXPECT_TRUE((first->GetFlags() & RigFlags::kTemplate) == 0);
  // Placing the collection places each rig from its template.
  CMatrix place(true);
  place.BuildRotZ(1.5707964f);
  place.SetPos(CVector3(10, 10, 0));
  bench->SetLocalToWorld(place);
  CVector3 seat;
  first->GetPosition(seat);
  EXPECT_NEAR(seat.x, 10.0f, 1e-4f);
  EXPECT_NEAR(seat.y, 9.0f, 1e-4f);
  Rigs().DestroyCollection(bench);
  RigManager::Reset();
  CDestructorQueue::Reset();
}

TEST_F(RigRecords, ADynamicRigIsMadeOfAKnownDefinitionAndItsEndFreesItsHolder) {
  ASSERT_TRUE(Import(Floor()));
  LoadRigs(kCoverLevel);
  EXPECT_EQ(Rigs().CreateRig(LevelStreamId("Unknown")), nullptr);
  IRigInstance* rig = Rigs().CreateRig(LevelStreamId("Bench"));
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(rig->GetFlags(), RigFlags::kDynamic | Protocols::kPath);
  rig->SetPosition(CVector3(25, 5, 0));
  rig->SetFlags(RigFlags::kRegistered);
  EXPECT_EQ(AI::Pathfinding::CAreaPathNode::GetFirstObjectInAreaPathNode(Area(1)), rig);
  Rigs().DestroyRig(rig);
  EXPECT_EQ(AI::Pathfinding::CAreaPathNode::GetFirstObjectInAreaPathNode(Area(1)), nullptr);
  // A restart takes every rig made at run time.
  Rigs().CreateRig(LevelStreamId("Bench"));
  Rigs().CreateCollection(RigManager::kLevelCollection);
  RigManager::Reset();
  CDestructorQueue::Reset();
  EXPECT_NE(LoadedRig("CoverA"), nullptr);
}


// Two floors with no edge between them and a ladder rig from the lower one's north
// end up onto the upper one: the only way across is the rig, a bridge of the path.
const std::vector<std::string> kLadderLevel = {
    "rigdefinition Ladder type=Ladder radius=1 protocols=path",
    "rigentry Ladder 0,-1,0",
    "rigexit Ladder 0,12,0",
};

AreaNetworkSource TwoFloors() {
  AreaNetworkSource source;
  source.areas = {Rect("Lower", 0, 0, 20, 20), Rect("Upper", 0, 30, 20, 50)};
  return source;
}

// A path from the lower floor to the upper one; the rig it crosses, null when it
// crosses none.
const IRigInstance* PathAcross(AI::Pathfinding::PathfinderManager& manager) {
  AI::Pathfinding::CDefaultPathfinderStrategy strategy({10, 5, 0}, {10, 45, 0}, 500.0f, nullptr);
  EXPECT_EQ(manager.ExecuteStrategy(nullptr, strategy, 1), 1);
  for (AI::Pathfinding::SearchNode* node = manager.GetFirstPathNode(); node != nullptr;
       node = static_cast<AI::Pathfinding::SearchNode*>(node->GetNextElement())) {
    if (AI::Pathfinding::BridgeSearchNode* bridge = node->AsBridge()) return bridge->GetRig();
  }
  return nullptr;
}

using AI::Pathfinding::SearchNodePools;

// The path finder keeps the last path until the next search; a rig that path crosses
// may be freed first: at level end the rigs go before the path finder's own clean-up,
// and in play a rig made at run time may be destroyed. Its bridge node then no longer
// calls it: the kept path is dropped with every node back in its pool.
TEST_F(RigRecords, AKeptPathOutlivesTheRigItCrossesAtLevelEnd) {
  ASSERT_TRUE(Import(TwoFloors()));
  std::vector<std::string> lines = kLadderLevel;
  lines.push_back("rig LadderA Ladder 10 19 0 0");
  LoadRigs(lines);
  ASSERT_EQ(PathAcross(Manager()), LoadedRig("LadderA"));
  RigManager::Shutdown();
  Manager().Shutdown();
  EXPECT_EQ(SearchNodePools::GetStatistics().areaNodesInUse, 0);
  EXPECT_EQ(SearchNodePools::GetStatistics().bridgeNodesInUse, 0);
}

TEST_F(RigRecords, AKeptPathOutlivesTheRigItCrossesWhenARigMadeInPlayIsDestroyed) {
  ASSERT_TRUE(Import(TwoFloors()));
  LoadRigs(kLadderLevel);
  IRigInstance* rig = Rigs().CreateRig(LevelStreamId("Ladder"));
  ASSERT_NE(rig, nullptr);
  rig->SetPosition(CVector3(10, 19, 0));
  rig->SetFlags(RigFlags::kRegistered);
  ASSERT_EQ(PathAcross(Manager()), rig);
  Rigs().DestroyRig(rig);
  // The next search starts by dropping the kept path; with the rig gone there is no
  // way up, and the partial path stays on the lower floor.
  AI::Pathfinding::CDefaultPathfinderStrategy strategy({10, 5, 0}, {10, 45, 0}, 500.0f, nullptr);
  EXPECT_EQ(Manager().ExecuteStrategy(nullptr, strategy, 1), 1);
  for (AI::Pathfinding::SearchNode* node = Manager().GetFirstPathNode(); node != nullptr;
       node = static_cast<AI::Pathfinding::SearchNode*>(node->GetNextElement())) {
    EXPECT_EQ(node->AsBridge(), nullptr);
    EXPECT_EQ(node->GetEntryAreaNode(), Area(0));
  }
  Manager().CleanupAStarPath();
  EXPECT_EQ(SearchNodePools::GetStatistics().bridgeNodesInUse, 0);
}

}  // namespace
