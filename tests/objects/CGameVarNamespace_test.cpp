// Game variables: integer and float values by id in namespaces, a type kept as first
// written, the 64-variable store refusing more, and the module's reset.

#include <gtest/gtest.h>

#include <cstring>

#include "ai/GlobalAI.h"
#include "core/CRC32.h"
#include "objects/CGameVarNamespace.h"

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

TEST(GameVarModule, TheAIStartAndEndBringTheModuleUpAndDown) {
  AI::GlobalAI::Startup();
  EXPECT_TRUE(CGameVarNamespace::IsModuleInitialized());
  ASSERT_NE(CGameVarNamespace::GetGlobalNamespace(), nullptr);
  AI::GlobalAI::Shutdown();
  EXPECT_FALSE(CGameVarNamespace::IsModuleInitialized());
  EXPECT_EQ(CGameVarNamespace::GetGlobalNamespace(), nullptr);
}

}  // namespace
