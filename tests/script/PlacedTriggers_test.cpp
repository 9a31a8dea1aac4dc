// The level's placed script objects read from its property data: each record becomes a
// trigger of the table (script class, name, matrix and properties of every kind),
// registered classes get a script object from their
// callback and lose it again, property classes go to their creation callbacks, script
// events and group messages reach the objects' state machines, and a tracked node's
// entering and leaving their volumes reaches them too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSUtil.h"
#include "game/Services.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/NavPoints.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ProximityTracker.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"
#include "tools/writers/PlacedTriggerWriter.h"
#include "tools/writers/PropertyDataWriter.h"

namespace {

using kestrel::tools::PropertyRecordSource;

// A state machine that logs the events it hears; filed under its object's groups.
class Machine : public IEventReceiver {
 public:
  explicit Machine(BSObject* object) : m_object(object) {}
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    if (const BSScriptEvent* script = event.AsBSScriptEvent()) senders.push_back(script->GetSender());
    return true;
  }
  BSObject* GetBSObject() const override { return m_object; }
  std::vector<uint32_t> heard;
  std::vector<BSObject*> senders;  // of the script events heard

 private:
  BSObject* m_object;
};

std::vector<Machine*> g_machines;
int g_destroyed = 0;

void Lamp(BSObject* object, bool create) {
  if (create) {
    auto* machine = new Machine(object);
    object->AddStateMachine(machine);
    EventReceivers::Add(*machine);
    g_machines.push_back(machine);
    return;
  }
  auto* machine = static_cast<Machine*>(object->GetStateMachine(0));
  object->RemoveStateMachine(machine);
  EventReceivers::Remove(*machine);
  std::erase(g_machines, machine);
  delete machine;
  ++g_destroyed;
}

class PlacedTriggersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    g_machines.clear();
    g_destroyed = 0;
  }
  void TearDown() override { PlacedTriggers::Shutdown(); }

  static PropertyRecordSource Object(const std::string& name, const std::string& scriptClass,
                                     const std::vector<std::string>& words) {
    PropertyRecordSource record;
    std::string error;
    EXPECT_TRUE(kestrel::tools::MakePlacedObjectRecord(name, scriptClass, words, record, error)) << error;
    return record;
  }
  // The records as the level's property data.
  void Parse(const std::vector<PropertyRecordSource>& records) {
    m_objects.Unload();
    for (const PropertyRecordSource& record : records) m_objects.Add(record);
    ASSERT_TRUE(m_objects.Load()) << m_objects.Error();
  }

  testsupport::PlacedObjectsData m_objects;

  BSObjectClassInfo lamp{ZQ::CRC32::CalcString("Lamp"), &Lamp, 0};
};

TEST_F(PlacedTriggersTest, ARecordBecomesATriggerWithItsClassNameMatrixAndProperties) {
  Parse({Object("Lamp1", "Lamp",
                {"4", "18", "2", "90", "Count=int:-3", "Range=float:2.5", "Kind=id:Red", "File=text:a/b/Lamp.lmp",
                 "0xAC016BC1=list:7,0x10,Blue"})});
  PlacedTriggers::CreateScriptObjects();
  ASSERT_EQ(PlacedTriggers::GetNumTriggers(), 1);
  TriggerObject* trigger = GetTrigger(0);
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(GetTriggerIndex(trigger), 0);
  EXPECT_EQ(GetTrigger(1), nullptr);
  EXPECT_STREQ(trigger->GetName(), "Lamp1");
  EXPECT_STREQ(trigger->GetScript(), "Lamp");
  CMatrix matrix;
  trigger->GetMatrix(matrix);
  EXPECT_FLOAT_EQ(matrix.GetPos().y, 18.0f);
  CMatrix turned;
  turned.BuildRotZ(1.5707963f);
  EXPECT_NEAR(matrix.GetFront().x, turned.GetFront().x, 1e-5f);
  const FlexProp& property = trigger->GetProperty();
  EXPECT_EQ(property.GetInt(ZQ::CRC32::CalcString("Count")), -3);
  EXPECT_FLOAT_EQ(property.GetFloat(ZQ::CRC32::CalcString("Range")), 2.5f);
  EXPECT_EQ(property.GetEnum(ZQ::CRC32::CalcString("Kind")), ZQ::CRC32::CalcString("Red"));
  EXPECT_STREQ(property.GetString(ZQ::CRC32::CalcString("File")), "a/b/Lamp.lmp");
  EXPECT_EQ(propertydata::GetBaseNameCRC(property.GetString(ZQ::CRC32::CalcString("File"))), ZQ::CRC32::CalcString("Lamp"));
  const FlexPropList& groups = property.GetList(BSObject::kBroadcastGroupsField);
  ASSERT_EQ(groups.GetCount(), 3u);
  EXPECT_EQ(groups.Get(1), 0x10u);
  EXPECT_EQ(groups.Get(2), ZQ::CRC32::CalcString("Blue"));
  EXPECT_EQ(property.GetList(0x1234).GetCount(), 0u);
}

TEST_F(PlacedTriggersTest, ObjectsOfRegisteredClassesHearEventsAndTheirGroupsMessages) {
  Parse({Object("A", "Lamp", {"0", "0", "0", "0", "0xAC016BC1=list:5"}),
         Object("B", "Lamp", {"1", "0", "0", "0", "0xAC016BC1=list:6"}),
         Object("C", "Unknown", {"2", "0", "0", "0"})});
  PlacedTriggers::CreateScriptObjects();
  ASSERT_EQ(g_machines.size(), 2u);
  EXPECT_EQ(GetTrigger(2)->GetBSObject(), nullptr);  // no such class
  Machine* a = g_machines[0];
  Machine* b = g_machines[1];
  TriggerEveryScriptedTrigger(1);
  EXPECT_EQ(a->heard, (std::vector<uint32_t>{1}));
  EXPECT_EQ(a->senders, (std::vector<BSObject*>{nullptr})) << "the start event has no sender";
  BSSendMessageToGroup(6, 0x99, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(a->heard, (std::vector<uint32_t>{1}));
  EXPECT_EQ(b->heard, (std::vector<uint32_t>{1, 0x99}));
  // A message from A to both groups: A's own machine is left out.
  const FixedFlexPropList messages{0x31, 0x32};
  const FixedFlexPropList targets{5, 6};
  BSSendMessagesToGroups(messages, targets, GetTrigger(0)->GetBSObject());
  EXPECT_EQ(a->heard, (std::vector<uint32_t>{1}));
  EXPECT_EQ(b->heard, (std::vector<uint32_t>{1, 0x99, 0x31, 0x32}));
  BSSendMessagesToGroups(messages, FlexPropList{}, nullptr);  // no groups: nothing
  EXPECT_EQ(b->heard.size(), 4u);
  // A restart makes the objects afresh.
  PlacedTriggers::CreateScriptObjects();
  EXPECT_EQ(g_destroyed, 2);
  EXPECT_EQ(g_machines.size(), 2u);
  PlacedTriggers::DestroyScriptObjects();
  EXPECT_EQ(g_destroyed, 4);
  EXPECT_EQ(GetTrigger(0)->GetBSObject(), nullptr);
}

// Objects of classes not built keep no script object; each such class is refused once
// a level, however many objects it has and however often the level restarts. A flag
// spawn point is a place the modes look up, with no script object, and not refused.
TEST_F(PlacedTriggersTest, ClassesNotBuiltAreRefusedOnceALevel) {
  Parse({Object("A", "NotBuiltYet", {"0", "0", "0", "0"}), Object("B", "NotBuiltYet", {"1", "0", "0", "0"}),
         Object("C", "AlsoNotBuilt", {"2", "0", "0", "0"}), Object("D", "Lamp", {"3", "0", "0", "0"}),
         Object("E", "FlagSpawn", {"4", "0", "0", "0"})});
  const int before = PlacedTriggers::GetNumRefusedScriptClasses();
  PlacedTriggers::CreateScriptObjects();
  PlacedTriggers::CreateScriptObjects();  // a restart
  EXPECT_EQ(PlacedTriggers::GetNumRefusedScriptClasses(), before + 2);
  EXPECT_EQ(GetTrigger(0)->GetBSObject(), nullptr);
  EXPECT_EQ(GetTrigger(2)->GetBSObject(), nullptr);
  EXPECT_NE(GetTrigger(3)->GetBSObject(), nullptr);
  EXPECT_TRUE(GetTrigger(4)->IsFlagSpawnPoint());
  EXPECT_EQ(GetTrigger(4)->GetBSObject(), nullptr);
  // The next level says them again.
  PlacedTriggers::Shutdown();
  Parse({Object("A", "NotBuiltYet", {"0", "0", "0", "0"})});
  PlacedTriggers::CreateScriptObjects();
  EXPECT_EQ(PlacedTriggers::GetNumRefusedScriptClasses(), before + 3);
}

// The level's property data as the level data record hands it over; a block of one
// record of class Lamp, whole or damaged.
std::vector<uint8_t> g_propertyBlock;

void* PropertyBlockAsset(uint32_t id, uint32_t* size) {
  *size = id == LevelPropertyDataField::kPropertyBlock ? static_cast<uint32_t>(g_propertyBlock.size()) : 0;
  return *size != 0 ? g_propertyBlock.data() : nullptr;
}

std::vector<uint8_t> OneLampBlock() {
  kestrel::tools::PropertyDataSource source;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParsePropertyDataSource("class Lamp\nobject A Lamp\n", source, error)) << error;
  std::vector<uint8_t> block;
  EXPECT_TRUE(kestrel::tools::WritePropertyBlock(source, block, error)) << error;
  return block;
}

// Whether each object, when its class's callback made it, was already its trigger's.
std::vector<bool> g_heldByTrigger;

bool Shy(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (message != BSOBJECT_CALLBACK_CREATE) return true;
  g_heldByTrigger.push_back(object->GetTrigger()->GetBSObject() == object);
  return false;  // refuses every object
}

bool Peek(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (message == BSOBJECT_CALLBACK_CREATE) g_heldByTrigger.push_back(object->GetTrigger()->GetBSObject() == object);
  return true;
}

// Placed objects are made like every script object: numbered, in the live list in table
// order, held by their trigger while their class's callback runs; an object its class
// refuses leaves the trigger without one; a restart makes them afresh with new numbers.
TEST_F(PlacedTriggersTest, PlacedObjectsAreNumberedInTheLiveListAndHeldByTheirTriggers) {
  const BSObjectClassInfo shy{ZQ::CRC32::CalcString("Shy"), &Shy, BSObject::kScriptObject};
  const BSObjectClassInfo peek{ZQ::CRC32::CalcString("Peek"), &Peek, BSObject::kScriptObject};
  g_heldByTrigger.clear();
  Parse({Object("A", "Peek", {"0", "0", "0", "0"}), Object("B", "Shy", {"1", "0", "0", "0"}),
         Object("C", "Peek", {"2", "0", "0", "0"})});
  const int before = BSUtilGetNumCreatedObjects();
  PlacedTriggers::CreateScriptObjects();
  EXPECT_EQ(g_heldByTrigger, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(GetTrigger(1)->GetBSObject(), nullptr);
  ASSERT_EQ(BSUtilGetNumCreatedObjects(), before + 2);
  BSObject* a = GetTrigger(0)->GetBSObject();
  BSObject* c = GetTrigger(2)->GetBSObject();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(a->GetUniqueId(), BSObject::kNoUniqueId);
  EXPECT_EQ(static_cast<int16_t>(c->GetUniqueId() - a->GetUniqueId()), 2);  // the refused one took a number
  EXPECT_EQ(a->GetNext(), c);
  const int16_t firstId = a->GetUniqueId();
  PlacedTriggers::CreateScriptObjects();  // a restart
  ASSERT_NE(GetTrigger(0)->GetBSObject(), nullptr);
  EXPECT_NE(GetTrigger(0)->GetBSObject()->GetUniqueId(), firstId);
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), before + 2);
  PlacedTriggers::DestroyScriptObjects();
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), before);
  EXPECT_EQ(GetTrigger(0)->GetBSObject(), nullptr);
}

// A level whose property data is refused plays on without script objects, over a
// restart too, and is counted; the next level with whole data has them again.
TEST_F(PlacedTriggersTest, ALevelWhosePropertyDataIsRefusedPlaysWithoutScriptObjects) {
  auto& services = kestrel::game::g_services;
  const auto savedAsset = services.levelDataAsset;
  services.levelDataAsset = &PropertyBlockAsset;
  const int before = GetNumLevelsWithoutPropertyData();
  g_propertyBlock = OneLampBlock();
  g_propertyBlock.resize(60);  // cut inside its header
  LoadPropertyAndPBSPData(false);
  EXPECT_TRUE(IsLevelPropertyDataRefused());
  const int objects = BSUtilGetNumCreatedObjects();
  PlacedTriggers::CreateScriptObjects();
  EXPECT_EQ(PlacedTriggers::GetNumTriggers(), 0);
  LoadPropertyAndPBSPData(true);  // a restart
  PlacedTriggers::CreateScriptObjects();
  EXPECT_EQ(PlacedTriggers::GetNumTriggers(), 0);
  EXPECT_EQ(BSUtilGetNumCreatedObjects(), objects);
  EXPECT_EQ(GetNumLevelsWithoutPropertyData(), before + 1);
  FreePropertyMemory();
  g_propertyBlock = OneLampBlock();
  LoadPropertyAndPBSPData(false);
  EXPECT_FALSE(IsLevelPropertyDataRefused());
  PlacedTriggers::CreateScriptObjects();
  EXPECT_NE(GetTrigger(0)->GetBSObject(), nullptr);
  EXPECT_EQ(GetNumLevelsWithoutPropertyData(), before + 1);
  PlacedTriggers::DestroyScriptObjects();
  FreePropertyMemory();
  services.levelDataAsset = savedAsset;
}

// The table is the level's property records in index order: each trigger takes its
// record's name, class and placement, and every field of the class chain (a parent's
// too) as a property: words, a text and a list.
TEST_F(PlacedTriggersTest, TheTableIsBuiltFromThePropertyRecordsInIndexOrder) {
  auto& services = kestrel::game::g_services;
  const auto savedAsset = services.levelDataAsset;
  services.levelDataAsset = &PropertyBlockAsset;
  kestrel::tools::PropertyDataSource source;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParsePropertyDataSource(
                  "class Base\nfield Range float\nfield 0xAC016BC1 list\n"
                  "class Lamp Base\nfield Count int\nfield File file\nfield Range float\n"
                  "object Gate Lamp\nat 4 18 2 90\nset Count -3\nset Range 2.5\nset File a/b/Lamp.lmp\n"
                  "set 0xAC016BC1 7 0x10 Blue\n"
                  "object Plain Base\nat 1 2 3\n",
                  source, error))
      << error;
  ASSERT_TRUE(kestrel::tools::WritePropertyBlock(source, g_propertyBlock, error)) << error;
  LoadPropertyAndPBSPData(false);
  ASSERT_FALSE(IsLevelPropertyDataRefused());
  for (bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "at level start");
    if (restart) LoadPropertyAndPBSPData(true);
    PlacedTriggers::CreateScriptObjects();
    ASSERT_EQ(PlacedTriggers::GetNumTriggers(), 2);
    const TriggerObject* gate = GetTrigger(0);
    EXPECT_STREQ(gate->GetName(), "Gate");
    EXPECT_STREQ(gate->GetScript(), "Lamp");
    EXPECT_NE(gate->GetBSObject(), nullptr);
    CMatrix matrix;
    gate->GetMatrix(matrix);
    EXPECT_FLOAT_EQ(matrix.GetPos().y, 18.0f);
    CMatrix turned;
    turned.BuildRotZ(1.5707963f);
    EXPECT_NEAR(matrix.GetFront().x, turned.GetFront().x, 1e-5f);
    const FlexProp& property = gate->GetProperty();
    EXPECT_EQ(property.GetInt(ZQ::CRC32::CalcString("Count")), -3);
    EXPECT_FLOAT_EQ(property.GetFloat(ZQ::CRC32::CalcString("Range")), 2.5f);
    EXPECT_STREQ(property.GetString(ZQ::CRC32::CalcString("File")), "a/b/Lamp.lmp");
    // As a CRC, a file name is its base name's and a word itself.
    EXPECT_EQ(gate->GetEnum(ZQ::CRC32::CalcString("File")), ZQ::CRC32::CalcString("Lamp"));
    EXPECT_EQ(gate->GetCRC(ZQ::CRC32::CalcString("Count")), static_cast<uint32_t>(-3));
    const FlexPropList& groups = property.GetList(BSObject::kBroadcastGroupsField);
    ASSERT_EQ(groups.GetCount(), 3u);
    EXPECT_EQ(groups.Get(0), 7u);
    EXPECT_EQ(groups.Get(1), 0x10u);
    EXPECT_EQ(groups.Get(2), ZQ::CRC32::CalcString("Blue"));
    const TriggerObject* plain = GetTrigger(1);
    EXPECT_STREQ(plain->GetName(), "Plain");
    EXPECT_STREQ(plain->GetScript(), "Base");
    EXPECT_EQ(plain->GetBSObject(), nullptr);  // no such script class
    EXPECT_TRUE(plain->HasField(ZQ::CRC32::CalcString("Range")));
    EXPECT_FALSE(plain->HasField(ZQ::CRC32::CalcString("Count")));
    EXPECT_EQ(plain->GetList(BSObject::kBroadcastGroupsField).GetCount(), 0u);
    EXPECT_EQ(GetTrigger(2), nullptr);
  }
  PlacedTriggers::Shutdown();
  FreePropertyMemory();
  services.levelDataAsset = savedAsset;
}

// A record runs the first registered class of its class chain, its own class first, so
// a class the level derives from a registered one runs the registered one; a record
// whose script field holds a text runs that script, its class becoming the child
// script; a chain without a registered class is refused, and an empty script makes
// nothing.
TEST_F(PlacedTriggersTest, ARecordRunsItsScriptFieldOrTheFirstRegisteredClassOfItsChain) {
  auto& services = kestrel::game::g_services;
  const auto savedAsset = services.levelDataAsset;
  services.levelDataAsset = &PropertyBlockAsset;
  kestrel::tools::PropertyDataSource source;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParsePropertyDataSource(
                  "class Lamp\nclass GateLamp Lamp\nclass FancyLamp GateLamp\n"
                  "class Props\nfield 0x58F42855 text\nclass Orphan Missing\n"
                  "object A FancyLamp\nobject B Props\nset 0x58F42855 Lamp\nobject C Orphan\nobject D Props\n",
                  source, error))
      << error;
  ASSERT_TRUE(kestrel::tools::WritePropertyBlock(source, g_propertyBlock, error)) << error;
  LoadPropertyAndPBSPData(false);
  const int refused = PlacedTriggers::GetNumRefusedScriptClasses();
  PlacedTriggers::CreateScriptObjects();
  const struct {
    const char* script;
    const char* className;
    const char* childScript;
    bool made;
  } expected[] = {{"FancyLamp", "FancyLamp", "", true},
                  {"Lamp", "Props", "Props", true},
                  {"Orphan", "Orphan", "", false},
                  {"", "Props", "Props", false}};
  ASSERT_EQ(PlacedTriggers::GetNumTriggers(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TriggerObject* trigger = GetTrigger(i);
    EXPECT_STREQ(trigger->GetScript(), expected[i].script);
    EXPECT_STREQ(trigger->GetTheClassName(), expected[i].className);
    EXPECT_STREQ(trigger->GetChildScript(), expected[i].childScript);
    ASSERT_EQ(trigger->GetBSObject() != nullptr, expected[i].made);
    if (expected[i].made) {
      EXPECT_EQ(trigger->GetBSObject()->GetClassId(), ZQ::CRC32::CalcString("Lamp"));
    }
  }
  // The script field read as a CRC: its text's, and 0 where it holds no text.
  EXPECT_EQ(GetTrigger(1)->GetEnum(PlacedTriggerField::kScript), ZQ::CRC32::CalcString("Lamp"));
  EXPECT_EQ(GetTrigger(3)->GetEnum(PlacedTriggerField::kScript), 0u);
  EXPECT_EQ(g_machines.size(), 2u);
  EXPECT_EQ(PlacedTriggers::GetNumRefusedScriptClasses(), refused + 1);  // Orphan alone
  PlacedTriggers::Shutdown();
  FreePropertyMemory();
  services.levelDataAsset = savedAsset;
}

// The save event goes, in table order, to the script objects that have state machines:
// not to a trigger without a script object, nor to an object whose machines are gone;
// it carries no data and no sender.
TEST_F(PlacedTriggersTest, TheSaveEventReachesEveryScriptObjectWithStateMachinesInTableOrder) {
  Parse({Object("A", "Lamp", {"0", "0", "0", "0"}), Object("B", "Unknown", {"1", "0", "0", "0"}),
         Object("C", "Lamp", {"2", "0", "0", "0"}), Object("D", "Lamp", {"3", "0", "0", "0"})});
  PlacedTriggers::CreateScriptObjects();
  ASSERT_EQ(g_machines.size(), 3u);
  std::vector<std::string> order;
  class Recorder : public IEventReceiver {
   public:
    Recorder(BSObject* object, std::vector<std::string>& order) : m_object(object), m_order(order) {}
    bool HandleEventOrMessage(IEvent& event) override {
      const BSScriptEvent* script = event.AsBSScriptEvent();
      EXPECT_NE(script, nullptr);
      if (script != nullptr) {
        EXPECT_EQ(script->GetPayload(), nullptr);
        EXPECT_EQ(script->GetSender(), nullptr);
      }
      m_order.push_back(m_object->GetTrigger()->GetName());
      return true;
    }
    BSObject* GetBSObject() const override { return m_object; }

   private:
    BSObject* m_object;
    std::vector<std::string>& m_order;
  };
  // Recorders on A and D, added D's first: the table's order counts.
  BSObject* d = GetTrigger(3)->GetBSObject();
  Recorder recorderA(GetTrigger(0)->GetBSObject(), order), recorderD(d, order);
  d->AddStateMachine(&recorderD);
  GetTrigger(0)->GetBSObject()->AddStateMachine(&recorderA);
  // C loses its machine.
  BSObject* c = GetTrigger(2)->GetBSObject();
  Machine* machineC = static_cast<Machine*>(c->GetStateMachine(0));
  c->RemoveStateMachine(machineC);
  TriggerObject::Save();
  EXPECT_EQ(order, (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(g_machines[0]->heard, (std::vector<uint32_t>{uint32_t(TriggerObject::kSaveEvent)}));
  EXPECT_TRUE(machineC->heard.empty());
  EXPECT_EQ(g_machines[2]->heard, (std::vector<uint32_t>{uint32_t(TriggerObject::kSaveEvent)}));
  GetTrigger(0)->GetBSObject()->RemoveStateMachine(&recorderA);
  d->RemoveStateMachine(&recorderD);
  c->AddStateMachine(machineC);
  PlacedTriggers::DestroyScriptObjects();
}

std::vector<std::string> g_tuned;

void Tuning(TriggerObject* trigger) { g_tuned.push_back(trigger->GetName()); }

TEST_F(PlacedTriggersTest, APropertyClassGoesToItsCallbackByTheNameBeforeAnUnderscore) {
  PropertyCreationCallbackObject callback("Tuning", &Tuning);
  g_tuned.clear();
  Parse({Object("T1", "Tuning", {"0", "0", "0", "0", "Speed=float:2"}),
         Object("T2", "Tuning_Second", {"0", "0", "0", "0"}), Object("L", "Lamp", {"0", "0", "0", "0"}),
         Object("S", "Player", {"0", "0", "0", "0"}), Object("U", "Tunings", {"0", "0", "0", "0"})});
  PlacedTriggers::CreateScriptObjects();
  EXPECT_EQ(g_tuned, (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(GetTrigger(0)->GetBSObject(), nullptr);
  EXPECT_EQ(GetTrigger(1)->GetBSObject(), nullptr);
  EXPECT_NE(GetTrigger(2)->GetBSObject(), nullptr);
  EXPECT_TRUE(GetTrigger(3)->IsPlayerSpawnPoint());
  EXPECT_FALSE(GetTrigger(2)->IsPlayerSpawnPoint());
  EXPECT_EQ(GetTrigger(3)->GetBSObject(), nullptr);
  EXPECT_EQ(GetTrigger(4)->GetBSObject(), nullptr);  // "Tunings" is no prefix of "Tuning"
  // No name, an underscore first, a prefix too long for any class: no callback.
  const std::string longName(100, 'T');
  for (const char* name : {"", "_Tuning", longName.c_str()}) {
    EXPECT_FALSE(PropertyCreationCallbackObject::CallPropertyCreateCallback(name, GetTrigger(0))) << name;
  }
  EXPECT_EQ(g_tuned.size(), 2u);
  // A second registration under the name does not displace the first.
  PropertyCreationCallbackObject second("Tuning", [](TriggerObject*) { g_tuned.push_back("second"); });
  EXPECT_EQ(PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString("Tuning")), &Tuning);
  EXPECT_TRUE(PropertyCreationCallbackObject::CallPropertyCreateCallback("Tuning_Third", GetTrigger(0)));
  EXPECT_EQ(g_tuned.back(), "T1");
}

// Every entry of the table is marked as the table's; a nav point is filed under its
// number (the later of two with one number kept, 0 for none) and gets no script
// object; the table's end forgets them.
TEST_F(PlacedTriggersTest, NavPointsAreFiledByNumberUntilTheTableGoes) {
  Parse({Object("N1", "NavPoint", {"0", "0", "0", "0", "0x11D3633A=int:3"}),
         Object("N2", "NavPoint", {"1", "0", "0", "0", "0x11D3633A=int:3"}),
         Object("N3", "NavPoint_Side", {"2", "0", "0", "0"}), Object("L", "Lamp", {"3", "0", "0", "0"})});
  PlacedTriggers::CreateScriptObjects();
  ASSERT_EQ(PlacedTriggers::GetNumTriggers(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetTrigger(i)->GetFlags(), TriggerObject::kInTableFlag) << i;
  EXPECT_EQ(NavPoints::GetNumNavPoints(), 2);
  EXPECT_EQ(NavPoints::FindNavPoint(3), GetTrigger(1));
  EXPECT_EQ(NavPoints::FindNavPoint(0), GetTrigger(2));
  EXPECT_EQ(NavPoints::FindNavPoint(1), nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetTrigger(i)->GetBSObject(), nullptr) << i;
  EXPECT_NE(GetTrigger(3)->GetBSObject(), nullptr);
  PlacedTriggers::CreateScriptObjects();  // a restart files them again
  EXPECT_EQ(NavPoints::GetNumNavPoints(), 2);
  PlacedTriggers::Shutdown();
  EXPECT_EQ(NavPoints::GetNumNavPoints(), 0);
  EXPECT_EQ(NavPoints::FindNavPoint(3), nullptr);
}

TEST_F(PlacedTriggersTest, APointIsInsideAVolumeUpToItsBounds) {
  Parse({Object("Sphere", "Lamp", {"0", "0", "0", "0", "VolumeShape=int:0", "VolumeRadius=float:2"}),
         Object("Cylinder", "Lamp",
                {"10", "0", "1", "0", "VolumeShape=int:1", "VolumeRadius=float:1", "VolumeBottom=float:-1",
                 "VolumeTop=float:2"}),
         Object("Box", "Lamp",
                {"20", "0", "0", "90", "VolumeShape=int:2", "VolumeHalfRight=float:1", "VolumeHalfFront=float:-3",
                 "VolumeHalfUp=float:1"}),
         Object("Point", "Lamp", {"30", "0", "0", "0"})});
  PlacedTriggers::CreateScriptObjects();
  struct Case {
    int trigger;
    CVector3 point;
    bool inside;
  };
  for (const Case& c : {Case{0, {2, 0, 0}, true}, Case{0, {1.5f, 1.5f, 0}, false},
                        Case{1, {10, 0, 3}, true},  // on the cylinder's top plane
                        Case{1, {10, 0, 3.01f}, false}, Case{1, {10, 0, 0}, true}, Case{1, {10, 0, -0.01f}, false},
                        Case{1, {10, 1, 1}, true}, Case{1, {10, 1.01f, 1}, false},
                        // The box turned a quarter: its front (3 either way) runs along -x.
                        Case{2, {23, 0.9f, 1}, true}, Case{2, {17, -1, -1}, true}, Case{2, {21.5f, 1.1f, 0}, false},
                        Case{3, {30, 0, 0}, true}, Case{3, {30.01f, 0, 0}, false}}) {
    EXPECT_EQ(IsPointInTrigger(*GetTrigger(c.trigger), c.point), c.inside)
        << c.trigger << " " << c.point.x << "," << c.point.y << "," << c.point.z;
  }
}

TEST_F(PlacedTriggersTest, ATrackedPlayerEntersAndLeavesTheVolumesOfScriptObjects) {
  Parse({Object("Near", "Lamp", {"0", "0", "0", "0", "VolumeShape=int:0", "VolumeRadius=float:2"}),
         Object("Far", "Lamp", {"3", "0", "0", "0", "VolumeShape=int:0", "VolumeRadius=float:2"})});
  PlacedTriggers::CreateScriptObjects();
  ASSERT_EQ(g_machines.size(), 2u);
  SceneNode node;
  node.SetPosition(CVector3(-5.0f, 0.0f, 0.0f));
  ProximityTracker tracker;
  tracker.Set(&node, ProximityTracker::kPlayer);
  RegisterProximityTracker(&tracker);
  struct Step {
    float x;
    std::vector<uint32_t> near, far;  // what each has heard by then
  };
  for (const Step& step : {Step{-5.0f, {}, {}}, Step{-1.0f, {80}, {}}, Step{1.5f, {80}, {80}},
                           Step{1.7f, {80}, {80}},  // moved 0.2: not tested
                           Step{2.5f, {80, 81}, {80}}, Step{9.0f, {80, 81}, {80, 81}}}) {
    node.SetPosition(CVector3(step.x, 0.0f, 0.0f));
    UpdateProximityTriggerStatus();
    EXPECT_EQ(g_machines[0]->heard, step.near) << step.x;
    EXPECT_EQ(g_machines[1]->heard, step.far) << step.x;
  }
  // Another kind of tracker sends its own pair.
  tracker.Set(&node, ProximityTracker::kNpc);
  node.SetPosition(CVector3(0.0f, 0.0f, 0.0f));
  UpdateProximityTriggerStatus();
  EXPECT_EQ(g_machines[0]->heard, (std::vector<uint32_t>{80, 81, 78}));
  EXPECT_EQ(ProximityTracker::LeaveEvent(ProximityTracker::kObject), 99);
  ResetProximityManagement();
}

// A record's name is its Name text field; a property on that field renames it, and a
// named text is the record's name followed by letters that give it the CRC-32 asked for.
TEST_F(PlacedTriggersTest, TheNameFieldIsTheRecordsNameAndCanBeMadeForACrc) {
  Parse({Object("Flash", "Lamp", {"0", "0", "0", "0", "Name=named:0x15486397"}),
         Object("Plain", "Lamp", {"0", "0", "0", "0"}), Object("Old", "Lamp", {"0", "0", "0", "0", "Name=text:New"})});
  PlacedTriggers::CreateScriptObjects();
  ASSERT_EQ(PlacedTriggers::GetNumTriggers(), 3);
  const char* flash = GetTrigger(0)->GetName();
  EXPECT_EQ(std::string(flash).rfind("Flash_", 0), 0u) << flash;
  EXPECT_EQ(ZQ::CRC32::CalcString(flash), 0x15486397u);
  EXPECT_STREQ(GetTrigger(0)->GetProperty().GetString(ZQ::CRC32::CalcString("Name")), flash);
  EXPECT_STREQ(GetTrigger(1)->GetProperty().GetString(ZQ::CRC32::CalcString("Name")), "Plain");
  EXPECT_STREQ(GetTrigger(2)->GetName(), "New");
  PropertyRecordSource record;
  std::string error;
  EXPECT_FALSE(kestrel::tools::MakePlacedObjectRecord("X", "Lamp", {"0", "0", "0", "0", "Name=named:many"}, record,
                                                      error));
  EXPECT_FALSE(error.empty());
}

TEST_F(PlacedTriggersTest, TheWriterRefusesWhatItCannotRead) {
  PropertyRecordSource record;
  std::string error;
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"1", "2", "3"},
                                             {"1", "2", "3", "4", "Count"},
                                             {"1", "2", "3", "4", "Count=int:many"},
                                             {"1", "2", "3", "4", "Count=byte:3"},
                                             {"1", "2", "3", "4", "Groups=list:1,,2"},
                                             {"1", "2", "3", "4", "Groups=list:1,2,3,4,5,6,7,8,9"}}) {
    EXPECT_FALSE(kestrel::tools::MakePlacedObjectRecord("X", "Lamp", words, record, error)) << words.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
