// The script host: state choices, expressions compiled once through their records,
// undefined globals read from the character, refused precompiled chunks, failed
// compiles, a fresh state per level, and the queries.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "anim/LUA.h"
#include "anim/LuaScript.h"
#include "anim/ScriptCharacter.h"
#include "anim/ScriptQueries.h"
#include "tests/anim/AnimFixture.h"
#include "tests/support/ConsoleImage.h"

namespace {

using anim_test::Character;

class Soldier : public ORVO::Anim::Pose::ScriptCharacter {
 public:
  bool IsScriptSoldier() const override { return true; }
  int GetSlot0WeaponClip() const override { return clip; }
  uint32_t GetRigFlags() const override { return 0x1800u; }
  int clip = 0;
};

class Scripted : public Character {
 public:
  float GetValue(const char* name) const override {
    ++reads;
    return std::strcmp(name, "Speed") == 0 ? speed : 0.0f;
  }
  ORVO::Anim::Pose::ScriptCharacter* GetScriptCharacter() override { return soldier; }
  float speed = 3.0f;
  mutable int reads = 0;
  Soldier* soldier = nullptr;
};

class ScriptHost : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    LUAInit();
  }
  void TearDown() override { LUAShutdown(); }
  int State(const std::string& chunk) {
    testsupport::ConsoleImage text(std::vector<uint8_t>(chunk.begin(), chunk.end()));
    return LUAEvaluateState(&m_client, reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()),
                            "test");
  }
  // A script record whose chunk is the text.
  LuaScript& Script(const std::string& text) {
    m_text.Assign(std::vector<uint8_t>(text.begin(), text.end()));
    m_script = LuaScript{};
    m_script.chunk = reinterpret_cast<const char*>(m_text.data());
    m_script.chunkSize = static_cast<uint32_t>(text.size());
    return m_script;
  }
  float Expr(const std::string& text) { return LUAEvaluateExpr(&m_client, Script(text), "test"); }

  Scripted m_client;
  testsupport::ConsoleImage m_text;
  LuaScript m_script{};
};

TEST_F(ScriptHost, StateChoicesTruncateAndAChunkWithoutOneChoosesZero) {
  EXPECT_EQ(State("SetStateChoice(2.9)"), 2);
  EXPECT_EQ(State("local a = 1"), 0);
  EXPECT_EQ(State("SetStateChoice(-1.5)"), -1);
}

TEST_F(ScriptHost, AWrongArgumentRaisesAndTheChunkChoosesWhatItChoseBefore) {
  EXPECT_EQ(State("SetStateChoice('a')"), 0);
  EXPECT_EQ(State("SetStateChoice(3) SetStateChoice()"), 3);
}

TEST_F(ScriptHost, UndefinedGlobalsAreTheCharactersNamedValues) {
  EXPECT_FLOAT_EQ(Expr("Speed * 2"), 6.0f);
  EXPECT_FLOAT_EQ(Expr("math.max(Speed, 5)"), 5.0f);
}

TEST_F(ScriptHost, AnExpressionCompilesOnceAndTheRecordKeepsItsHandle) {
  LuaScript& script = Script("Speed + 1");
  EXPECT_FLOAT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 4.0f);
  const uint32_t handle = script.reference;
  EXPECT_NE(handle, 0u);
  // The compiled function runs, not the (changed) text.
  std::memcpy(m_text.data(), "Speed + 2", 9);
  m_client.speed = 10.0f;
  EXPECT_FLOAT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 11.0f);
  EXPECT_EQ(script.reference, handle);
}

TEST_F(ScriptHost, AnExpressionThatDoesNotCompileIsZeroForGood) {
  LuaScript& script = Script("Speed +");
  EXPECT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 0.0f);
  EXPECT_NE(script.reference, 0u);
  EXPECT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 0.0f);
  // A failed compile does not leave an earlier expression to be called instead.
  EXPECT_FLOAT_EQ(Expr("Speed"), 3.0f);
  EXPECT_EQ(Expr("Speed +"), 0.0f);
}

TEST_F(ScriptHost, PrecompiledChunksAreRefused) {
  EXPECT_EQ(Expr(std::string("\x1BLua") + "Q"), 0.0f);
  EXPECT_EQ(State(std::string("\x1BLua") + "Q"), 0);
}

TEST_F(ScriptHost, ARuntimeErrorGivesZeroAndLeavesTheStackAsItWas) {
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Expr("nosuchtable.field"), 0.0f);
  EXPECT_FLOAT_EQ(Expr("Speed"), 3.0f);
}

TEST_F(ScriptHost, EachLevelStartsAFreshStateAndOldHandlesCompileAgain) {
  LuaScript& script = Script("Speed * 3");
  EXPECT_FLOAT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 9.0f);
  const uint32_t handle = script.reference;
  EXPECT_EQ(State("leftover = 5"), 0);
  LUAInit();
  EXPECT_NE(LUAGetState(), nullptr);
  EXPECT_FLOAT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 9.0f);
  EXPECT_NE(script.reference, handle);
  // Globals of the last level are gone: the name reads the character's value.
  EXPECT_EQ(Expr("leftover"), 0.0f);
}

TEST_F(ScriptHost, FiftyFourQueriesAreRegistered) { EXPECT_EQ(ScriptQueryCount(), 54); }

TEST_F(ScriptHost, GetAmmoCountsTwoForMoreThanOneCartridge) {
  Soldier soldier;
  m_client.soldier = &soldier;
  const struct {
    int clip;
    float expected;
  } cases[] = {{5, 2.0f}, {1, 1.0f}, {0, 0.0f}};
  for (const auto& c : cases) {
    soldier.clip = c.clip;
    EXPECT_FLOAT_EQ(Expr("GetAmmo()"), c.expected) << c.clip;
  }
}

TEST_F(ScriptHost, QueriesOfAnotherKindOfCharacterGiveZero) {
  EXPECT_EQ(Expr("GetAmmo()"), 0.0f);
  EXPECT_EQ(Expr("GetPlayerSpeed()"), 0.0f);
}

TEST_F(ScriptHost, TextQueriesCheckTheirArgument) {
  Soldier soldier;
  m_client.soldier = &soldier;
  EXPECT_FLOAT_EQ(Expr("GetRigHasFullVisibility('LEFT')"), 1.0f);
  EXPECT_FLOAT_EQ(Expr("GetRigHasFullVisibility('left')"), 1.0f);
  EXPECT_EQ(Expr("GetRigHasFullVisibility('right')"), 0.0f);
  EXPECT_EQ(Expr("GetRigHasFullVisibility()"), 0.0f);
  EXPECT_FLOAT_EQ(Expr("GetStateVariable('Speed')"), 3.0f);
  EXPECT_EQ(State("NPCDescribeBlock(1, 2) SetStateChoice(4)"), 0);
  EXPECT_EQ(State("NPCDescribeBlock('block') SetStateChoice(4)"), 4);
}

}  // namespace
