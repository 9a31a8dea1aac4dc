// The level's placed script objects read from its stream: each record becomes a trigger
// of the table (script class, name, matrix and properties of every kind), records that
// cannot be placed are refused, registered classes get a script object from their
// callback and lose it again, and script events and group messages reach the objects'
// state machines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "script/BSObject.h"
#include "script/BSObjectClassInfo.h"
#include "script/BSUtil.h"
#include "script/PlacedTriggers.h"
#include "script/TriggerObject.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PlacedTriggerWriter.h"

namespace {

using kestrel::tools::LevelStreamResource;

// A state machine that logs the events it hears; filed under its object's groups.
class Machine : public IEventReceiver {
 public:
  explicit Machine(BSObject* object) : m_object(object) {}
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    return true;
  }
  BSObject* GetBSObject() const override { return m_object; }
  std::vector<uint32_t> heard;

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

  static LevelStreamResource Object(const std::string& name, const std::string& scriptClass,
                                    const std::vector<std::string>& words) {
    LevelStreamResource resource;
    std::string error;
    EXPECT_TRUE(kestrel::tools::MakePlacedTriggerResource(name, scriptClass, words, resource, error)) << error;
    return resource;
  }
  static void Parse(const std::vector<LevelStreamResource>& resources) {
    kestrel::tools::LevelStreamDescription description;
    description.resources = resources;
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  }

  BSObjectClassInfo lamp{ZQ::CRC32::CalcString("Lamp"), &Lamp, 0};
};

TEST_F(PlacedTriggersTest, ARecordBecomesATriggerWithItsClassNameMatrixAndProperties) {
  LevelStreamResource noPosition = Object("NoPosition", "Lamp", {"0", "0", "0", "0"});
  noPosition.fields.erase(noPosition.fields.begin() + 2);  // script, name, position, heading
  Parse({Object("Lamp1", "Lamp",
                {"4", "18", "2", "90", "Count=int:-3", "Range=float:2.5", "Kind=id:Red", "File=text:a/b/Lamp.lmp",
                 "0xAC016BC1=list:7,0x10,Blue"}),
         noPosition});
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
  EXPECT_EQ(BSBaseNameCrc(property.GetString(ZQ::CRC32::CalcString("File"))), ZQ::CRC32::CalcString("Lamp"));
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
  BSSendMessageToGroup(6, 0x99, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(a->heard, (std::vector<uint32_t>{1}));
  EXPECT_EQ(b->heard, (std::vector<uint32_t>{1, 0x99}));
  // A message from A to both groups: A's own machine is left out.
  FlexPropList messages, targets;
  messages.count = 2, messages.values[0] = 0x31, messages.values[1] = 0x32;
  targets.count = 2, targets.values[0] = 5, targets.values[1] = 6;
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

TEST_F(PlacedTriggersTest, TheWriterRefusesWhatItCannotRead) {
  LevelStreamResource resource;
  std::string error;
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"1", "2", "3"},
                                             {"1", "2", "3", "4", "Count"},
                                             {"1", "2", "3", "4", "Count=int:many"},
                                             {"1", "2", "3", "4", "Count=byte:3"},
                                             {"1", "2", "3", "4", "Groups=list:1,,2"},
                                             {"1", "2", "3", "4", "Groups=list:1,2,3,4,5,6,7,8,9"}}) {
    EXPECT_FALSE(kestrel::tools::MakePlacedTriggerResource("X", "Lamp", words, resource, error)) << words.back();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
