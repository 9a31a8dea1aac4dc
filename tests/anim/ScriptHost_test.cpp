// The script host: state choices, expressions compiled once through their records,
// undefined globals read from the character, a client's default evaluations, refused
// precompiled chunks, failed compiles, a fresh state per level, and the queries.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/LUA.h"
#include "anim/ScriptCharacter.h"
#include "anim/ScriptQueries.h"
#include "anim/StateFileRecords.h"
#include "tests/anim/AnimFixture.h"
#include "tests/support/ConsoleImage.h"

namespace {

using anim_test::Character;

// Stands in for a soldier in the soldier queries. A test sets clip between expressions, while the
// rig flags stay fixed, so visibility answers differ only by the query's argument.
class Soldier : public ORVO::Anim::Pose::ScriptCharacter {
 public:
  bool IsScriptSoldier() const override { return true; }
  int GetSlot0WeaponClip() const override { return clip; }
  uint32_t GetRigFlags() const override { return 0x1800u; }
  int clip = 0;
};

// An avatar body moving in a direction, and a part of the player; each records the
// scripted deaths it is asked to start.
class Avatar : public ORVO::Anim::Pose::ScriptCharacter {
 public:
  // Copies the struct on every call, so a test can change a field of avatar and the next
  // expression reads the new value.
  bool GetScriptAvatar(ORVO::Anim::Pose::ScriptAvatar& out) const override {
    out = avatar;
    return true;
  }
  // Keeps a std::string copy, so the class name can be checked after the script that passed it has
  // ended.
  void StartScriptDeath(const char* className) override { deaths.push_back(className); }
  ORVO::Anim::Pose::ScriptAvatar avatar;
  std::vector<std::string> deaths;
};

class PlayerPart : public ORVO::Anim::Pose::ScriptCharacter {
 public:
  bool GetScriptPlayer(ORVO::Anim::Pose::ScriptPlayer& out) override {
    out = player;
    return true;
  }
  ORVO::Anim::Pose::ScriptPlayer player;
};

class Scripted : public Character {
 public:
  // Matches the name exactly. Every name but "Speed" reads as 0, so a misspelt or undefined global
  // in a script becomes a number here, not nil.
  float GetValue(const char* name) const override {
    ++reads;
    return std::strcmp(name, "Speed") == 0 ? speed : 0.0f;
  }
  // A set soldier wins over other; with neither set the result is null, the case of a client with
  // no script character. Neither pointer is owned, so the object must outlive the evaluations that
  // use it.
  ORVO::Anim::Pose::ScriptCharacter* GetScriptCharacter() override {
    return soldier != nullptr ? static_cast<ORVO::Anim::Pose::ScriptCharacter*>(soldier) : other;
  }
  // The expected results rest on this starting value, as in "Speed * 2" giving 6.
  float speed = 3.0f;
  mutable int reads = 0;
  Soldier* soldier = nullptr;
  ORVO::Anim::Pose::ScriptCharacter* other = nullptr;
};

// Gives each test a new Lua host and client, so no global, handle or character carries over from
// one test to the next. State runs a chunk for its choice and Expr runs an expression for its
// number.
class ScriptHost : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    LUAInit();
  }
  void TearDown() override { LUAShutdown(); }
  int State(const std::string& chunk) {
    testsupport::ConsoleImage text(std::vector<uint8_t>(chunk.begin(), chunk.end()));
    // The text has no terminator and goes away on return, so the size is passed with it.
    return LUAEvaluateState(&m_client, reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()),
                            "test");
  }
  // A script record whose chunk is the text.
  LuaScript& Script(const std::string& text) {
    // There is one text buffer and one record, so each call overwrites the last. A reference kept
    // from an earlier call then sees the new script.
    m_text.Assign(std::vector<uint8_t>(text.begin(), text.end()));
    // Drops the handle of the previous text; if it stayed, the old compiled function could run in
    // place of the new text.
    m_script = LuaScript{};
    m_script.chunk = reinterpret_cast<const char*>(m_text.data());
    m_script.chunkSize = static_cast<uint32_t>(text.size());
    return m_script;
  }
  // Resets the record each time, so the text is compiled on every call. Tests of handle reuse keep
  // the record and call LUAEvaluateExpr themselves.
  float Expr(const std::string& text) { return LUAEvaluateExpr(&m_client, Script(text), "test"); }

  Scripted m_client;
  testsupport::ConsoleImage m_text;
  LuaScript m_script{};
};

TEST_F(ScriptHost, StateChoicesTruncateAndAChunkWithoutOneChoosesZero) {
  EXPECT_EQ(State("SetStateChoice(2.9)"), 2);
  EXPECT_EQ(State("local a = 1"), 0);
  // Truncation goes toward zero: -1.5 gives -1, where rounding down would give -2.
  EXPECT_EQ(State("SetStateChoice(-1.5)"), -1);
}

TEST_F(ScriptHost, AWrongArgumentRaisesAndTheChunkChoosesWhatItChoseBefore) {
  EXPECT_EQ(State("SetStateChoice('a')"), 0);
  // The choice is recorded as SetStateChoice runs, so the 3 survives the error raised by the
  // second call.
  EXPECT_EQ(State("SetStateChoice(3) SetStateChoice()"), 3);
}

TEST_F(ScriptHost, UndefinedGlobalsAreTheCharactersNamedValues) {
  EXPECT_FLOAT_EQ(Expr("Speed * 2"), 6.0f);
  EXPECT_FLOAT_EQ(Expr("math.max(Speed, 5)"), 5.0f);
}

// A client that leaves its evaluations to the choreographer's client runs them in the
// host for itself: its named values answer the undefined globals.
TEST_F(ScriptHost, AClientsDefaultEvaluationsRunInTheHostForThatClient) {
  const std::string chunk = "SetStateChoice(Speed)";
  testsupport::ConsoleImage text(std::vector<uint8_t>(chunk.begin(), chunk.end()));
  ORVO::Anim::Pose::ChoreographerClient& client = m_client;
  // The qualified name bypasses virtual dispatch, so the base class's own version runs even where
  // a derived client overrides it.
  EXPECT_EQ(client.ChoreographerClient::EvaluateScript(reinterpret_cast<const char*>(text.data()),
                                                       static_cast<unsigned int>(text.size()), "test"),
            3);
  EXPECT_FLOAT_EQ(client.ChoreographerClient::EvaluateExpr(Script("Speed * 2"), "test"), 6.0f);
}

TEST_F(ScriptHost, AnExpressionCompilesOnceAndTheRecordKeepsItsHandle) {
  LuaScript& script = Script("Speed + 1");
  EXPECT_FLOAT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 4.0f);
  const uint32_t handle = script.reference;
  EXPECT_NE(handle, 0u);
  // The compiled function runs, not the (changed) text.
  std::memcpy(m_text.data(), "Speed + 2", 9);
  // Tells the two texts apart: the compiled "Speed + 1" gives 11, the altered text would give 12.
  // It also shows that Speed is read at each run, not fixed at compile time.
  m_client.speed = 10.0f;
  EXPECT_FLOAT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 11.0f);
  EXPECT_EQ(script.reference, handle);
}

TEST_F(ScriptHost, AnExpressionThatDoesNotCompileIsZeroForGood) {
  LuaScript& script = Script("Speed +");
  EXPECT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 0.0f);
  // A failed compile also leaves a nonzero handle, which marks the record as already tried.
  EXPECT_NE(script.reference, 0u);
  EXPECT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 0.0f);
  // A failed compile does not leave an earlier expression to be called instead.
  EXPECT_FLOAT_EQ(Expr("Speed"), 3.0f);
  EXPECT_EQ(Expr("Speed +"), 0.0f);
}

TEST_F(ScriptHost, PrecompiledChunksAreRefused) {
  // Lua's precompiled chunks begin with the escape byte and "Lua", which source text does not.
  EXPECT_EQ(Expr(std::string("\x1BLua") + "Q"), 0.0f);
  EXPECT_EQ(State(std::string("\x1BLua") + "Q"), 0);
}

TEST_F(ScriptHost, ARuntimeErrorGivesZeroAndLeavesTheStackAsItWas) {
  // The unknown name reads as 0 from the client, and indexing a number raises the error. A hundred
  // rounds let a stack slot left behind by each failure add up.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Expr("nosuchtable.field"), 0.0f);
  EXPECT_FLOAT_EQ(Expr("Speed"), 3.0f);
}

TEST_F(ScriptHost, EachLevelStartsAFreshStateAndOldHandlesCompileAgain) {
  LuaScript& script = Script("Speed * 3");
  EXPECT_FLOAT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 9.0f);
  const uint32_t handle = script.reference;
  EXPECT_EQ(State("leftover = 5"), 0);
  // Starts the host again without a shutdown, while the record still holds a handle from the old
  // state.
  LUAInit();
  EXPECT_NE(LUAGetState(), nullptr);
  EXPECT_FLOAT_EQ(LUAEvaluateExpr(&m_client, script, "test"), 9.0f);
  EXPECT_NE(script.reference, handle);
  // Globals of the last level are gone: the name reads the character's value.
  EXPECT_EQ(Expr("leftover"), 0.0f);
}

// Adding or removing a registered query means changing this number too.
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
  // No character is set here, so the client returns null. A raised error also evaluates to 0, so
  // the result alone does not tell the two apart.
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
  // The refused arguments end the chunk before SetStateChoice runs, hence 0 and not 4.
  EXPECT_EQ(State("NPCDescribeBlock(1, 2) SetStateChoice(4)"), 0);
  EXPECT_EQ(State("NPCDescribeBlock('block') SetStateChoice(4)"), 4);
}

TEST_F(ScriptHost, AvatarQueriesReadTheBodysMovementWeaponAndLastHit) {
  Avatar body;
  m_client.other = &body;
  constexpr float kPi = 3.14159265358979f;
  const struct {
    float direction;
    const char* query;
    float expected;
  } cases[] = {
      {0.0f, "GetMPAvatarBckBlend()", 1.0f},  // a half turn on is pi, not above it: clamped
      {kPi, "GetMPAvatarBckBlend()", 0.5f},   // 2 pi comes back to 0
      {0.0f, "GetMPAvatarFwdBlend()", 0.5f},
      {kPi / 2.0f, "GetMPAvatarFwdBlend()", 1.0f},
      {-kPi, "GetMPAvatarMoveGroupBlend()", 0.0f},
      {kPi, "GetMPAvatarStrafingDirection()", 1.0f},
      {-kPi / 2.0f, "GetMPAvatarStrafingDirection()", 0.25f},
  };
  // The forward values fit (d + pi/2) / pi, so 0 gives 0.5 and pi/2 gives 1. The strafing values
  // fit (d + pi) / (2 pi), so -pi/2 gives 0.25.
  for (const auto& c : cases) {
    body.avatar.moveDirection = c.direction;
    EXPECT_NEAR(Expr(c.query), c.expected, 1e-5f) << c.query << " " << c.direction;
  }
  // Units a frame, across the ground only, to units a second.
  body.avatar.velocity = CVector3(0.03f, 0.04f, 5.0f);
  // The ground speed is sqrt(0.03² + 0.04²) = 0.05 a frame, or 2.997 a second at 59.94 frames; the
  // 5.0 along z must not count.
  EXPECT_NEAR(Expr("GetMPAvatarSpeed()"), 0.05f * 59.94f, 1e-4f);
  body.avatar.hitDirection = 2;
  // The query answers one more than the stored direction: 2 reads as 3.
  EXPECT_FLOAT_EQ(Expr("GetMPAvatarHitDirection()"), 3.0f);
  const struct {
    uint32_t weapon;
    float expected;
  } weapons[] = {{0x902bb5deu, 2.0f}, {0x8f243751u, 2.0f}, {0x51ce3554u, 1.0f}, {0x12345678u, 0.0f}};
  for (const auto& w : weapons) {
    body.avatar.weaponClass = w.weapon;
    EXPECT_FLOAT_EQ(Expr("GetMPWeaponType()"), w.expected) << std::hex << w.weapon;
  }
  // A soldier's weapon query does not read an avatar's weapon.
  EXPECT_EQ(Expr("GetWeaponType()"), 0.0f);
}

TEST_F(ScriptHost, PlayerQueriesReadThePlayersBlendsForItsPartsOnly) {
  PlayerPart arms;
  // Each field gets a different value, so a query that reads the wrong one fails. All are exact in
  // binary.
  arms.player.movementSpeed = 0.25f;
  arms.player.headTurn = -0.5f;
  arms.player.hitReactionBlend = 0.75f;
  arms.player.mountedGunZ = 0.125f;
  m_client.other = &arms;
  EXPECT_FLOAT_EQ(Expr("GetPlayerSpeed()"), 0.25f);
  EXPECT_FLOAT_EQ(Expr("GetPlayerHeadTurn()"), -0.5f);
  EXPECT_FLOAT_EQ(Expr("GetPlayerHitReactionBlend()"), 0.75f);
  EXPECT_FLOAT_EQ(Expr("GetPlayerMMGControllerZ()"), 0.125f);
  EXPECT_EQ(Expr("GetPlayerMMGControllerX()"), 0.0f);
  Avatar body;
  // The same expression now meets an avatar, which supplies no player data, and falls back to 0.
  m_client.other = &body;
  EXPECT_EQ(Expr("GetPlayerSpeed()"), 0.0f);
}

TEST_F(ScriptHost, StartScriptDeathHandsTheClassToTheCharacterAndChecksItsArgument) {
  Avatar body;
  m_client.other = &body;
  EXPECT_EQ(State("StartScriptDeath('FallDeath') SetStateChoice(2)"), 2);
  EXPECT_EQ(State("StartScriptDeath() SetStateChoice(3)"), 0);
  EXPECT_EQ(State("StartScriptDeath({}) SetStateChoice(3)"), 0);
  // Only the first chunk reached the character: the missing argument and the table were refused
  // before StartScriptDeath was called on it.
  EXPECT_EQ(body.deaths, std::vector<std::string>{"FallDeath"});
}

}  // namespace
