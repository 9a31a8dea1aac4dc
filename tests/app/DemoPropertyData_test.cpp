// The demo level's property data as the program loads the level: the level start
// reads its placed objects' records and their proximity tree from the level's own
// blocks, among them the basic trigger north of the start, whose record names the
// message it sends on the player's entering and the group that answers it; a restart
// reads the same records again from the same blocks. Every placed object of the trigger
// table is the property record of its index, as the proximity tree's leaves name them.

#include <gtest/gtest.h>

#include <cstring>

#include "core/CRC32.h"
#include "game/flow/GameLoop.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/PropBSPTree.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/ProgramStartUp.h"

namespace demo_property_data_test {
namespace {

using propertydata::FlexProp;
using propertydata::FlexPropDatabase;
using propertydata::PropBSPTree;

int32_t Id(const char* name) { return static_cast<int32_t>(ZQ::CRC32::CalcString(name)); }

TEST(DemoPropertyData, TheLevelStartReadsThePlacedObjectsAndTheirProximityTree) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  const int refusedBefore = GetNumLevelsWithoutPropertyData();
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(FlexPropDatabase::IsLoaded()) << "run " << run;
    EXPECT_TRUE(PropBSPTree::HasTree());
    const FlexProp gate = FlexPropDatabase::FindProperty(ZQ::CRC32::CalcString("GateTrigger"));
    ASSERT_TRUE(gate.IsValid());
    EXPECT_STREQ(gate.GetTheClassName(), "BasicTrigger");
    EXPECT_TRUE(gate.GetBool(static_cast<int32_t>(0x3543808E)));
    EXPECT_TRUE(gate.GetList(Id("OnPlayerEnter")).Contains(ZQ::CRC32::CalcString("Activate")));
    EXPECT_TRUE(gate.GetList(Id("Group")).Contains(ZQ::CRC32::CalcString("GateLamps")));
    CVector3 position;
    gate.GetPosition(position);
    EXPECT_EQ(position.y, 1.5f);
    // The player's walk north from the start passes the gate's leaf of the tree.
    const PropertyDataFormat::PropBSPLeaf* leaf = PropBSPTree::FindLeaf(0.0f, 1.5f, 0.0f);
    ASSERT_NE(leaf, nullptr);
    bool named = false;
    const propertydata::PropBSPLeafView view = PropBSPTree::View(*leaf);
    for (uint32_t i = 0; i < view.GetNumTriggers(); ++i) {
      FlexProp entry;
      ASSERT_TRUE(FlexPropDatabase::GetPropertyByIndex(static_cast<int>(view.GetTriggerIndex(i)), entry));
      named = named || std::strcmp(entry.GetName(), "GateTrigger") == 0;
    }
    EXPECT_TRUE(named);
    const FlexProp answer = FlexPropDatabase::FindProperty(ZQ::CRC32::CalcString("GateLamp"));
    EXPECT_TRUE(answer.GetList(Id("Group")).Contains(ZQ::CRC32::CalcString("GateLamps")));
    ASSERT_EQ(PlacedTriggers::GetNumTriggers(), FlexPropDatabase::GetNumProperties());
    for (int i = 0; i < FlexPropDatabase::GetNumProperties(); ++i) {
      FlexProp record;
      ASSERT_TRUE(FlexPropDatabase::GetPropertyByIndex(i, record));
      EXPECT_STREQ(GetTrigger(i)->GetName(), record.GetName()) << "trigger " << i;
    }
    if (run == 0) Gameloop_RestartLevel();
  }
  EXPECT_EQ(GetNumLevelsWithoutPropertyData(), refusedBefore);
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
}  // namespace demo_property_data_test
