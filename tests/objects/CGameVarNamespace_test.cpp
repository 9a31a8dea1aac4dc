// Game variables: integer and float values by id in namespaces, a type kept as first
// written, the 64-variable store refusing more, and the module's reset.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/GlobalAI.h"
#include "core/CRC32.h"
#include "objects/CGameVarNamespace.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"

namespace {

class GameVarTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CGameVarNamespace::InitModule()); }
  void TearDown() override { CGameVarNamespace::ShutdownModule(); }
};

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

TEST_F(GameVarTest, ValuesOfEachTypeKeepTheTypeFirstWritten) {
  CGameVarNamespace* global = CGameVarNamespace::GetGlobalNamespace();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(CGameVarNamespace::FindNamespace(ZQ::CRC32::CalcString("<global>")), global);
  struct Case {
    bool isFloat;
    int32_t intValue;
    float floatValue;
    uint32_t id;
    int32_t type;
    uint32_t bits;
  } cases[] = {
      {false, -5, 0.0f, 0x100, CGameVar::kInt, static_cast<uint32_t>(-5)},
      {true, 0, 2.5f, 0x200, CGameVar::kFloat, FloatBits(2.5f)},
      {false, 1, 0.0f, 0x300, CGameVar::kInt, 1u},                        // a boolean is an integer
      {true, 0, 1.5f, 0x100, CGameVar::kInt, FloatBits(1.5f)},            // SetFloat on an integer
      {false, 7, 0.0f, 0x200, CGameVar::kFloat, 7u},                      // SetInt on a float
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.isFloat ? global->SetFloat(c.floatValue, c.id) : global->SetInt(c.intValue, c.id));
    const CGameVar* variable = global->Find(c.id);
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->type, c.type) << std::hex << c.id;
    EXPECT_EQ(variable->value, c.bits) << std::hex << c.id;
  }
  EXPECT_FLOAT_EQ(global->Find(0x100)->GetFloat(), 1.5f);
  EXPECT_EQ(global->Find(0x999), nullptr);
  EXPECT_EQ(CGameVarNamespace::GetNumFreeVariables(), CGameVarNamespace::kNumVariables - 3);

  // Namespaces share the store but not their ids; a second of one name is refused.
  CGameVarNamespace squad;
  ASSERT_TRUE(squad.Init("squad"));
  EXPECT_TRUE(squad.SetInt(3, 0x100));
  EXPECT_EQ(squad.Find(0x100)->GetInt(), 3);
  EXPECT_EQ(global->Find(0x100)->type, CGameVar::kInt);
  CGameVarNamespace twin;
  EXPECT_FALSE(twin.Init("squad"));
  EXPECT_FALSE(twin.Init("<global>"));
}

TEST_F(GameVarTest, TheSixtyFifthVariableIsRefusedUntilTheModuleResets) {
  CGameVarNamespace* global = CGameVarNamespace::GetGlobalNamespace();
  for (uint32_t id = 1; id <= CGameVarNamespace::kNumVariables; ++id) EXPECT_TRUE(global->SetInt(1, id));
  EXPECT_FALSE(global->SetInt(1, 1000));
  EXPECT_FALSE(global->SetFloat(1.0f, 1000));
  EXPECT_TRUE(global->SetInt(9, 64));  // an existing id still takes values
  EXPECT_EQ(global->Find(1000), nullptr);

  // The AI's reset empties the store; the global namespace stays but is not listed.
  AI::GlobalAI::Reset();
  EXPECT_EQ(CGameVarNamespace::GetNumFreeVariables(), CGameVarNamespace::kNumVariables);
  EXPECT_EQ(global->Find(1), nullptr);
  EXPECT_EQ(CGameVarNamespace::GetGlobalNamespace(), global);
  EXPECT_EQ(CGameVarNamespace::FindNamespace(global->GetId()), nullptr);
  EXPECT_TRUE(global->SetInt(2, 1000));
  EXPECT_EQ(CGameVarNamespace::GetNumFreeVariables(), CGameVarNamespace::kNumVariables - 1);
}

// A level variable record of a class, handed to the callback registered under the
// class name as the trigger system does; what it printed.
constexpr uint32_t kNameField = 0xca6cd6f0u, kValueField = 0x9915028du;

std::string CreateVariable(const char* className, TriggerObject& trigger) {
  PropertyCreationCallbackObject::Callback callback =
      PropertyCreationCallbackObject::Find(ZQ::CRC32::CalcString(className));
  EXPECT_NE(callback, nullptr) << className;
  if (callback == nullptr) return "";
  testing::internal::CaptureStdout();
  callback(&trigger);
  return testing::internal::GetCapturedStdout();
}

TEST_F(GameVarTest, LevelVariableRecordsSetGlobalVariablesByTheirNames) {
  struct Case {
    const char* className;
    const char* name;
    bool hasValue;
    int32_t intValue;
    float floatValue;
    int32_t type;
    uint32_t bits;
  };
  const Case cases[] = {
      {"IntVariable", "Lives", true, -3, 0.0f, CGameVar::kInt, static_cast<uint32_t>(-3)},
      {"IntVariable", "NoValue", false, 0, 0.0f, CGameVar::kInt, 0u},
      {"FloatVariable", "Speed", true, 0, 2.5f, CGameVar::kFloat, FloatBits(2.5f)},
      {"FloatVariable", "NoSpeed", false, 0, 0.0f, CGameVar::kFloat, FloatBits(0.0f)},
      {"BoolVariable", "DoorOpen", true, 7, 0.0f, CGameVar::kInt, 1u},  // any non-zero word is true
      {"BoolVariable", "Closed", true, 0, 0.0f, CGameVar::kInt, 0u},
      {"BoolVariable", "Unset", false, 0, 0.0f, CGameVar::kInt, 0u},
  };
  CGameVarNamespace* global = CGameVarNamespace::GetGlobalNamespace();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::RecordTrigger source{"", "", {testsupport::TextField(kNameField, c.name)}};
    if (c.hasValue) {
      source.fields.push_back(c.type == CGameVar::kFloat ? testsupport::FloatField(kValueField, c.floatValue)
                                                         : testsupport::IntField(kValueField, c.intValue));
    }
    testsupport::RecordTriggers trigger({source});
    ASSERT_TRUE(trigger.IsMade()) << trigger.Error();
    CreateVariable(c.className, trigger[0]);
    const CGameVar* variable = global->Find(ZQ::CRC32::CalcString(c.name));
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->type, c.type);
    EXPECT_EQ(variable->value, c.bits);
  }

  // A later record of the same name replaces the value.
  testsupport::RecordTriggers again(
      {{"", "", {testsupport::TextField(kNameField, "Lives"), testsupport::IntField(kValueField, 9)}}});
  ASSERT_TRUE(again.IsMade()) << again.Error();
  CreateVariable("IntVariable", again[0]);
  EXPECT_EQ(global->Find(ZQ::CRC32::CalcString("Lives"))->GetInt(), 9);
}

TEST_F(GameVarTest, LevelVariableRecordsThatCannotBeStoredSaySo) {
  const int freeBefore = CGameVarNamespace::GetNumFreeVariables();
  // Without a name there is no id to store under (id 0 marks a free variable).
  {
    testsupport::RecordTriggers nameless({{"", "Var01", {testsupport::IntField(kValueField, 4)}},
                                          {"", "Var02", {testsupport::TextField(kNameField, nullptr)}}});
    ASSERT_TRUE(nameless.IsMade()) << nameless.Error();
    EXPECT_NE(CreateVariable("IntVariable", nameless[0]).find("Var01"), std::string::npos);
    EXPECT_NE(CreateVariable("BoolVariable", nameless[1]).find("no variable name"), std::string::npos);
  }
  EXPECT_EQ(CGameVarNamespace::GetNumFreeVariables(), freeBefore);

  // With the store full, a new name is refused aloud.
  CGameVarNamespace* global = CGameVarNamespace::GetGlobalNamespace();
  for (uint32_t id = 1; CGameVarNamespace::GetNumFreeVariables() > 0; ++id) ASSERT_TRUE(global->SetInt(0, id));
  testsupport::RecordTriggers lateRecord({{"", "", {testsupport::TextField(kNameField, "Late")}}});
  ASSERT_TRUE(lateRecord.IsMade()) << lateRecord.Error();
  TriggerObject& late = lateRecord[0];
  EXPECT_NE(CreateVariable("FloatVariable", late).find("no free game variable"), std::string::npos);
  EXPECT_EQ(global->Find(ZQ::CRC32::CalcString("Late")), nullptr);

  // With the module down nothing is stored.
  CGameVarNamespace::ShutdownModule();
  EXPECT_NE(CreateVariable("IntVariable", late).find("no game variables"), std::string::npos);
}

TEST(GameVarModule, TheAIStartAndEndBringTheModuleUpAndDown) {
  AI::GlobalAI::Startup();
  EXPECT_TRUE(CGameVarNamespace::IsModuleInitialized());
  ASSERT_NE(CGameVarNamespace::GetGlobalNamespace(), nullptr);
  AI::GlobalAI::Shutdown();
  EXPECT_FALSE(CGameVarNamespace::IsModuleInitialized());
  EXPECT_EQ(CGameVarNamespace::GetGlobalNamespace(), nullptr);
}

}  // namespace
