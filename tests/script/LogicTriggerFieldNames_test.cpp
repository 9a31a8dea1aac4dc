// A level source names the fields of the logic objects and level-flow triggers by their
// class's own names; the same name in another class is an ordinary hashed name.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/CRC32.h"
#include "script/triggers/LogicTriggerFields.h"
#include "tools/writers/PlacedTriggerWriter.h"

namespace logic_trigger_field_names_test {
namespace {

std::string Hex(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

TEST(LogicTriggerFieldNames, EachClassNamesItsOwnFieldsAndOtherClassesHashTheName) {
  const struct {
    const char* scriptClass;
    const char* word;
    uint32_t id;
  } cases[] = {
      {"Counter", "TargetCount=int:3", LogicTriggerField::kCounterTarget},
      {"Counter", "ReachedGroups=list:Doors", LogicTriggerField::kCounterReachedGroups},
      {"BasicTimer", "Repeat=int:2", LogicTriggerField::kTimerRepeatCount},
      {"BasicTimer", "Seconds=float:2.5", LogicTriggerField::kTimerSeconds},
      {"Dispatcher", "Listen=list:Go", LogicTriggerField::kDispatcherListen},
      {"CheckpointTrigger", "StartEnabled=int:1", LogicTriggerField::kCheckpointStartEnabled},
      {"Counter", "StartActive=int:1", LogicTriggerField::kStartEnabled},
      {"SwitchLevelTrigger", "Level=id:2_1", LogicTriggerField::kSwitchLevelId},
      {"EndLevelTrigger", "StartInactive=int:1", LogicTriggerField::kEndLevelStartInactive},
      {"TutorialTextObject", "WaitForMessage=int:1", LogicTriggerField::kTutorialWaitsForActivate},
      {"CameraShaker", "DistanceStep=float:10", LogicTriggerField::kShakeDistanceStep},
      {"MeshEmitter", "BoxUp=float:1", LogicTriggerField::kEmitterBoxUp},
      {"AnimationActionTrigger", "PlayCount=int:5", LogicTriggerField::kAnimPlayCount},
      {"AnimBankTrigger", "Bank=int:3", LogicTriggerField::kAnimBankId},
      {"LookAtTarget", "Group=list:Posts", PlacedTriggerField::kGroups},
      {"BasicTimer", "Listen=list:Go", ZQ::CRC32::CalcString("Listen")},
      {"Lamp", "Seconds=float:1", ZQ::CRC32::CalcString("Seconds")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scriptClass) + " " + c.word);
    kestrel::tools::PropertyRecordSource record;
    std::string error;
    ASSERT_TRUE(kestrel::tools::MakePlacedObjectRecord("X", c.scriptClass, {"0", "0", "0", "0", c.word}, record, error))
        << error;
    ASSERT_EQ(record.values.size(), 1u);
    EXPECT_EQ(record.values[0].field, Hex(c.id));
  }
}

// A class the reader knows by its key alone is written under a name whose CRC-32 is the
// key, starting with the prefix written before the key ("Class" without one); other
// names are kept as written.
TEST(LogicTriggerFieldNames, AClassGivenByKeyIsNamedSoThatItsCrcIsTheKey) {
  const struct {
    const char* scriptClass;
    const char* prefix;
    uint32_t id;
  } cases[] = {
      {"0x2F157A14", "Class", 0x2F157A14},
      {"Action_0x7D8FEF0E", "Action_", 0x7D8FEF0E},
      {"Counter", "Counter", ZQ::CRC32::CalcString("Counter")},
      {"Lamp0xZZ", "Lamp0xZZ", ZQ::CRC32::CalcString("Lamp0xZZ")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scriptClass);
    kestrel::tools::PropertyRecordSource record;
    std::string error;
    ASSERT_TRUE(kestrel::tools::MakePlacedObjectRecord("X", c.scriptClass, {"0", "0", "0", "0"}, record, error))
        << error;
    EXPECT_EQ(record.className.rfind(c.prefix, 0), 0u) << record.className;
    EXPECT_EQ(ZQ::CRC32::CalcString(record.className.c_str()), c.id) << record.className;
  }
}

}  // namespace
}  // namespace logic_trigger_field_names_test
