// Smart-object type records read from the level stream: the definition's states,
// thresholds, levels of detail and transitions resolved after the last definition,
// label fields turned into values, and records that are incomplete or beyond the
// announced count refused with a message.

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "core/VOP.h"
#include "tests/support/PrintChannelOn.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/SmartObjectWriter.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectFields.h"
#include "vehicles/SmartObjectManager.h"

namespace {

namespace RM = Vantor::ResourceManager;
namespace Field = SmartObjectField;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;
using kestrel::tools::LevelStreamText;
using kestrel::tools::LevelStreamWords;

constexpr uint32_t kIntKind = 1;
constexpr uint32_t kIdKind = 2;
constexpr uint32_t kListKind = 5;  // an array of ids

LevelStreamResource Record(const char* name, const char* type) {
  LevelStreamResource resource;
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId(type);
  return resource;
}
void Int(LevelStreamResource& record, uint32_t field, int32_t value) {
  record.fields.push_back(LevelStreamWords(field, kIntKind, {static_cast<uint32_t>(value)}));
}
void Ids(LevelStreamResource& record, uint32_t field, const std::vector<uint32_t>& ids) {
  record.fields.push_back(LevelStreamWords(field, kIdKind, ids));
}
void Id(LevelStreamResource& record, uint32_t field, const char* name) { Ids(record, field, {LevelStreamId(name)}); }

LevelStreamResource Threshold(const char* name, int32_t percentage) {
  LevelStreamResource record = Record(name, "SOBHitPointThresholdType");
  Int(record, Field::Threshold::kPercentage, percentage);
  record.fields.push_back(LevelStreamText(Field::Threshold::kEvent, name));
  return record;
}
LevelStreamResource Lod(const char* name, int32_t index) {
  LevelStreamResource record = Record(name, "SOBLODLevelType");
  Int(record, Field::LodLevel::kIndex, index);
  return record;
}

class SmartObjectDefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    SmartObject::Manager::InitClass();
    m_handler = SmartObject::Manager::GetDefinitionHandler();
    ASSERT_NE(m_handler, nullptr);
  }
  void TearDown() override { m_handler->DeleteDefinitions(); }

  // Parses the records; the messages printed meanwhile.
  static std::string Parse(const kestrel::tools::LevelStreamDescription& description, bool complete = true) {
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStream(description);
    testing::internal::CaptureStdout();
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    for (int calls = 0; calls < 1000 && !RM::IsComplete(stream) && !RM::IsFailed(stream); ++calls) RM::ReadStream(stream);
    if (complete) {
      EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
    }
    RM::Terminate(stream);
    return testing::internal::GetCapturedStdout();
  }

  SmartObject::DefinitionHandler* m_handler = nullptr;
};

TEST_F(SmartObjectDefinitionTest, ADefinitionsRecordsAreResolvedAndTheirLabelsBecomeValues) {
  kestrel::tools::LevelStreamDescription description;
  for (const auto& [name, percentage] : {std::pair{"Hit75", 75}, std::pair{"Hit25", 25}, std::pair{"Hit50", 50}}) {
    description.resources.push_back(Threshold(name, percentage));
  }
  LevelStreamResource open = Record("Open", "SOBStateTransitionType");
  Id(open, Field::Transition::kTarget, "Broken");
  open.fields.push_back(LevelStreamText(Field::Transition::kEvent, "Smash"));
  for (const char* action : {"FadeOut 1 @none", "DestroySelf", "Explode now", "MarkAsDestroyed"}) {
    open.fields.push_back(LevelStreamText(Field::Transition::kAction, action));
  }
  description.resources.push_back(open);
  description.resources.push_back(Lod("Near", 0));
  description.resources.push_back(Lod("Far", 2));

  LevelStreamResource whole = Record("Whole", "SOBStateType");
  Int(whole, Field::State::kInitial, 1);
  Id(whole, Field::State::kTransition, "Open");
  Id(whole, Field::State::kLodLevel, "Near");
  Id(whole, Field::State::kLodLevel, "Far");
  Ids(whole, Field::State::kDensity, {0x12345678});             // not a density label
  whole.fields.push_back(LevelStreamWords(Field::State::kCollisionGroups, kListKind, {0x9FB57F53, 0x3A5D68A8}));  // mask 0x44
  Ids(whole, Field::State::kTeam, {Field::kTeamLabels[1]});
  Ids(whole, Field::State::kMeshType, {Field::kMeshTypeLabels2[2]});
  Int(whole, Field::State::kFlagFields[0][0], 1);  // a rigid body,
  Int(whole, Field::State::kFlagFields[1][0], 1);  // physics-driven
  LevelStreamResource broken = Record("Broken", "SOBStateType");
  Int(broken, Field::State::kInitial, 1);
  broken.fields.push_back(LevelStreamWords(Field::State::kCollisionGroups, kListKind, {}));
  description.resources.push_back(whole);
  description.resources.push_back(broken);

  LevelStreamResource crate = Record("Crate", "SmartObjectType");
  crate.fields.push_back(LevelStreamText(Field::Definition::kName, "Crate"));
  for (const char* state : {"Whole", "Broken"}) Id(crate, Field::Definition::kState, state);
  for (const char* threshold : {"Hit75", "Hit25", "Hit50"}) Id(crate, Field::Definition::kThreshold, threshold);
  Int(crate, Field::Definition::kMaxHitPoints, 50);
  description.resources.push_back(crate);
  const PrintChannelOn developerLines(PRINT_CHANNEL_SYSTEM);  // the counts are noted there
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  const std::string messages = Parse(description);
  EXPECT_NE(messages.find("Total counts for SOB data:\nSOBs:1\nLODLevels:2\nStates:2\nStateTransitions:1\n"),
            std::string::npos)
      << messages;
  // A statement no keyword fits is refused as it is read, naming its record.
  char refused[96];
  std::snprintf(refused, sizeof(refused), "transition %08X: \"Explode now\": unknown keyword", LevelStreamId("Open"));
  EXPECT_NE(messages.find(refused), std::string::npos) << messages;

  const SmartObject::Definition* definition = m_handler->GetDefinition(LevelStreamId("Crate"));
  ASSERT_NE(definition, nullptr);
  EXPECT_EQ(definition->name, "Crate");
  EXPECT_EQ(definition->maxHitPoints, 50u);
  ASSERT_EQ(definition->GetNumberOfStates(), 2);
  const SmartObject::State* first = definition->GetState(0);
  const SmartObject::State* second = definition->GetState(1);
  EXPECT_EQ(definition->initialState, second);  // the later of two initial states
  ASSERT_EQ(definition->thresholds.size(), 3u);
  EXPECT_EQ(definition->thresholds[0]->percentage, 25u);
  EXPECT_EQ(definition->thresholds[1]->percentage, 50u);
  EXPECT_EQ(definition->thresholds[2]->percentage, 75u);
  ASSERT_EQ(first->transitions.size(), 1u);
  EXPECT_EQ(first->transitions[0]->targetState, second);
  // Parsed once: the three that fit, in order.
  const std::vector<SmartObject::Statement>& statements = first->transitions[0]->statements;
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_EQ(statements[0].GetAction(), SmartObject::Action::Find(ZQ::CRC32::CalcString("FadeOut")));
  EXPECT_STREQ(statements[0].GetArgument(1), "@none");
  EXPECT_EQ(statements[2].GetAction(), SmartObject::Action::Find(ZQ::CRC32::CalcString("MarkAsDestroyed")));
  ASSERT_EQ(first->lodLevels.size(), 1u);  // levels 0 and 2: the gap drops level 2
  EXPECT_EQ(first->lodLevels[0]->id, LevelStreamId("Near"));
  EXPECT_FLOAT_EQ(first->properties.density, 2700.0f);
  EXPECT_FLOAT_EQ(second->properties.density, 1.0f);
  EXPECT_EQ(first->properties.collisionId, 24);
  EXPECT_EQ(second->properties.collisionId, 255);
  EXPECT_EQ(first->properties.team, 2);
  EXPECT_EQ(first->meshType, 3);
  EXPECT_TRUE(first->properties.IsControlledByHavok());
  EXPECT_FALSE(second->properties.IsControlledByHavok());
}

TEST_F(SmartObjectDefinitionTest, IncompleteDefinitionsAndRecordsBeyondTheAnnouncedCountAreRefused) {
  struct Case {
    const char* what;
    const char* message;
  };
  kestrel::tools::LevelStreamDescription description;
  // Three states announced, four in the stream (the stream's total takes the fourth
  // from an empty custom-property entry).
  description.types = {{LevelStreamId("SOBLODLevelType"), std::nullopt},
                       {LevelStreamId("SOBStateType"), 3},
                       {LevelStreamId("SOBCustomPropertyType"), 1},
                       {LevelStreamId("SmartObjectType"), std::nullopt}};
  description.resources.push_back(Lod("Odd", 3));
  LevelStreamResource good = Record("Good", "SOBStateType");
  LevelStreamResource oddLod = Record("OddLod", "SOBStateType");
  Id(oddLod, Field::State::kLodLevel, "Odd");
  LevelStreamResource extra = Record("Extra", "SOBStateType");  // a third state of two announced
  description.resources.insert(description.resources.end(), {good, oddLod, extra});
  LevelStreamResource bodiless = Record("Bodiless", "SOBStateType");
  Int(bodiless, Field::State::kFlagFields[1][0], 1);
  description.resources.insert(description.resources.begin() + 1, bodiless);
  const auto definition = [&](const char* name, const char* state) {
    LevelStreamResource record = Record(name, "SmartObjectType");
    Id(record, Field::Definition::kState, state);
    description.resources.push_back(record);
  };
  definition("Fine", "Good");
  definition("MissingState", "NoSuchState");
  definition("BadLod", "OddLod");
  definition("ExtraState", "Extra");
  definition("NoBody", "Bodiless");
  const std::string messages = Parse(description);

  EXPECT_NE(m_handler->GetDefinition(LevelStreamId("Fine")), nullptr);
  for (const Case& c : {Case{"MissingState", "lists state"}, Case{"BadLod", "has an index outside 0 to 2"},
                        Case{"ExtraState", "state record"}, Case{"NoBody", "physics-driven but has no rigid body"}}) {
    EXPECT_EQ(m_handler->GetDefinition(LevelStreamId(c.what)), nullptr) << c.what;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.what << ": " << messages;
  }
  EXPECT_NE(messages.find("beyond the 3 the level stream announced"), std::string::npos) << messages;
  EXPECT_NE(messages.find("is refused"), std::string::npos) << messages;
  EXPECT_EQ(m_handler->GetDefinition(LevelStreamId("NoSuchType")), nullptr);
}

TEST_F(SmartObjectDefinitionTest, AnOversizedCountKeepsNoRecords) {
  kestrel::tools::LevelStreamDescription description;
  description.types = {{LevelStreamId("SOBStateType"), SmartObject::StateHandler::kMaxRecords + 1},
                       {LevelStreamId("SmartObjectType"), 1}};
  description.resources.push_back(Record("Good", "SOBStateType"));
  LevelStreamResource crate = Record("Crate", "SmartObjectType");
  Id(crate, Field::Definition::kState, "Good");
  description.resources.push_back(crate);
  // Bytes enough for every announced record's header, so the stream's own check lets
  // the counts through to the handler.
  LevelStreamResource filler = Record("Filler", "UnhandledType");
  filler.fields.push_back(kestrel::tools::LevelStreamBulk(std::vector<uint8_t>(90000, 0)));
  description.resources.push_back(filler);
  const std::string messages = Parse(description, false);
  EXPECT_NE(messages.find("announces 4097 state records, more than the 4096 a level holds"), std::string::npos)
      << messages;
  m_handler->FinishLoading();
  EXPECT_EQ(m_handler->m_states.GetCount(), 0);
  EXPECT_EQ(m_handler->GetDefinition(LevelStreamId("Crate")), nullptr);
}

// The level writer's type with a recorded motion: its initial state plays the motion
// (the end mode the line gives) and the motion's end event leads to a rest state that
// draws the same mesh and plays nothing.
TEST_F(SmartObjectDefinitionTest, TheWritersTypeWithAMotionEndsInAStateWithoutIt) {
  kestrel::tools::SmartObjectSource source;
  source.name = "Door";
  source.mesh = "Slab";
  source.motion = "Swing";
  source.endMode = 2;
  kestrel::tools::LevelStreamDescription description;
  description.resources = kestrel::tools::MakeSmartObjectResources(source);
  Parse(description);
  const SmartObject::Definition* door = m_handler->GetDefinition(LevelStreamId("Door"));
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(door->GetNumberOfStates(), 2);
  const SmartObject::State* moving = door->GetState(0);
  const SmartObject::State* rest = door->GetState(1);
  EXPECT_EQ(door->initialState, moving);
  EXPECT_EQ(moving->properties.motionId, LevelStreamId("Swing"));
  EXPECT_EQ(moving->properties.motionEndMode, 2);
  EXPECT_NE(moving->properties.endEvent, 0u);
  ASSERT_EQ(moving->transitions.size(), 1u);
  EXPECT_EQ(moving->transitions[0]->eventId, moving->properties.endEvent);
  EXPECT_EQ(moving->transitions[0]->targetState, rest);
  EXPECT_EQ(rest->properties.motionId, 0u);
  EXPECT_EQ(rest->staticMeshId, moving->staticMeshId);
  EXPECT_EQ(rest->meshType, 1);
}

// With a starting event the writer's type stands still in its initial state until the
// event leads it to the state that plays the motion, whose end leads to the rest state.
TEST_F(SmartObjectDefinitionTest, TheWritersTypeWithAStartingEventStandsStillUntilTheEventSetsItMoving) {
  kestrel::tools::SmartObjectSource source;
  source.name = "Door";
  source.mesh = "Slab";
  source.motion = "Swing";
  source.motionEvent = "Push";
  kestrel::tools::LevelStreamDescription description;
  description.resources = kestrel::tools::MakeSmartObjectResources(source);
  Parse(description);
  const SmartObject::Definition* door = m_handler->GetDefinition(LevelStreamId("Door"));
  ASSERT_NE(door, nullptr);
  ASSERT_EQ(door->GetNumberOfStates(), 3);
  const SmartObject::State* shut = door->GetState(0);
  const SmartObject::State* moving = door->GetState(1);
  const SmartObject::State* rest = door->GetState(2);
  EXPECT_EQ(door->initialState, shut);
  EXPECT_EQ(shut->properties.motionId, 0u);
  ASSERT_EQ(shut->transitions.size(), 1u);
  EXPECT_EQ(shut->transitions[0]->eventId, ZQ::CRC32::CalcString("Push"));
  EXPECT_EQ(shut->transitions[0]->targetState, moving);
  EXPECT_EQ(moving->properties.motionId, LevelStreamId("Swing"));
  EXPECT_EQ(moving->properties.motionEndMode, 0);
  ASSERT_EQ(moving->transitions.size(), 1u);
  EXPECT_EQ(moving->transitions[0]->eventId, moving->properties.endEvent);
  EXPECT_EQ(moving->transitions[0]->targetState, rest);
  EXPECT_EQ(rest->properties.motionId, 0u);
  EXPECT_TRUE(rest->transitions.empty());
  for (const SmartObject::State* state : {shut, moving, rest}) EXPECT_EQ(state->staticMeshId, shut->staticMeshId);
}

// The level writer's breakable type: each stage is a state entered from the one
// before when the health falls to the stage's percentage; every state of a solid type
// has a key-framed body in every collision group, with the friction step given (a
// quarter a step); a targetable type's initial state, and only it, is a target of the
// AI on the Axis side; an irradiance type's initial state, and only it, is lit by the
// light volumes it stands in.
TEST_F(SmartObjectDefinitionTest, TheWritersBreakableTypeReachesEachStageByItsThreshold) {
  kestrel::tools::SmartObjectSource source;
  source.name = "Barrel";
  source.mesh = "Whole";
  source.solid = true;
  source.targetable = true;
  source.irradiance = true;
  source.friction = 1;
  source.hitPoints = 100;
  source.stages = {{"Burning", 50, "", {}}, {"Wreck", 0, "", {}}};
  kestrel::tools::LevelStreamDescription description;
  description.resources = kestrel::tools::MakeSmartObjectResources(source);
  Parse(description);
  const SmartObject::Definition* barrel = m_handler->GetDefinition(LevelStreamId("Barrel"));
  ASSERT_NE(barrel, nullptr);
  EXPECT_EQ(barrel->maxHitPoints, 100u);
  ASSERT_EQ(barrel->GetNumberOfStates(), 3);
  EXPECT_EQ(barrel->initialState, barrel->GetState(0));
  ASSERT_EQ(barrel->thresholds.size(), 2u);
  EXPECT_EQ(barrel->thresholds[0]->percentage, 0u);
  EXPECT_EQ(barrel->thresholds[1]->percentage, 50u);
  for (int index = 0; index < 3; ++index) {
    const SmartObject::State* state = barrel->GetState(index);
    EXPECT_EQ(state->properties.flags & SmartObject::Properties::kHasBody, SmartObject::Properties::kHasBody);
    EXPECT_FALSE(state->properties.IsControlledByHavok());
    EXPECT_EQ(state->properties.collisionId, 0) << index;  // every group
    EXPECT_FLOAT_EQ(state->properties.friction, 0.25f) << index;
    const bool targetable = (state->properties.flags & SmartObject::Properties::kTargetable) != 0;
    EXPECT_EQ(targetable, index == 0) << index;
    const bool lit = (state->properties.flags & SmartObject::Properties::kIrradiance) != 0;
    EXPECT_EQ(lit, index == 0) << index;
    EXPECT_EQ(state->properties.team, index == 0 ? 2 : 0) << index;
    if (index == 2) {
      EXPECT_TRUE(state->transitions.empty());
      continue;
    }
    ASSERT_EQ(state->transitions.size(), 1u) << index;
    EXPECT_EQ(state->transitions[0]->targetState, barrel->GetState(index + 1)) << index;
    // The stage's threshold sends the event its transition waits for.
    EXPECT_EQ(state->transitions[0]->eventId, barrel->thresholds[1 - index]->eventId) << index;
  }
}

// The level writer's stages entered by an event: no threshold, the transition waits
// for the event's name and carries the stage's statements, in order, one a line; a
// type with a custom collision gives every state's body that definition's shapes.
TEST_F(SmartObjectDefinitionTest, TheWritersEventStageWaitsForItsEventAndCarriesItsStatements) {
  kestrel::tools::SmartObjectSource source;
  source.name = "Gate";
  source.mesh = "Shut";
  source.solid = true;
  source.collision = "GateShapes";
  source.stages = {{"Shut", 0, "Unlock", {"MessageOnTimer 0.5,Open", "DestroySelf"}}, {"Open", 0, "Open", {}}};
  kestrel::tools::LevelStreamDescription description;
  description.resources = kestrel::tools::MakeSmartObjectResources(source);
  Parse(description);
  const SmartObject::Definition* gate = m_handler->GetDefinition(LevelStreamId("Gate"));
  ASSERT_NE(gate, nullptr);
  ASSERT_EQ(gate->GetNumberOfStates(), 3);
  for (int index = 0; index < 3; ++index) {
    EXPECT_EQ(gate->GetState(index)->properties.shape, 3) << index;  // custom
    EXPECT_EQ(gate->GetState(index)->properties.collisionShapeId, LevelStreamId("GateShapes")) << index;
  }
  EXPECT_TRUE(gate->thresholds.empty());
  const SmartObject::State* shut = gate->GetState(0);
  ASSERT_EQ(shut->transitions.size(), 1u);
  EXPECT_EQ(shut->transitions[0]->eventId, ZQ::CRC32::CalcString("Unlock"));
  EXPECT_EQ(shut->transitions[0]->targetState, gate->GetState(1));
  const std::vector<SmartObject::Statement>& statements = shut->transitions[0]->statements;
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0].GetAction(), SmartObject::Action::Find(ZQ::CRC32::CalcString("MessageOnTimer")));
  EXPECT_STREQ(statements[0].GetArgument(1), "Open");
  EXPECT_EQ(statements[1].GetAction(), SmartObject::Action::Find(ZQ::CRC32::CalcString("DestroySelf")));
  const SmartObject::State* unlocked = gate->GetState(1);
  ASSERT_EQ(unlocked->transitions.size(), 1u);
  EXPECT_EQ(unlocked->transitions[0]->eventId, ZQ::CRC32::CalcString("Open"));
  EXPECT_TRUE(unlocked->transitions[0]->statements.empty());
}

// The level writer's levels of detail: the initial state lists a level record per
// level (0 drawing the type's mesh), static meshes for a static type, skinned ones
// posed by the skeleton for a skinned type (mesh type 3), and with an animation too
// (mesh type 2) the state names its substate; the definition carries the distances
// and the hysteresis.
TEST_F(SmartObjectDefinitionTest, TheWritersLevelsOfDetailReachTheStateStaticOrSkinned) {
  struct Case {
    const char* skeleton;
    const char* animation;
    int meshType;
  } cases[] = {{"", "", 1}, {"Bones", "", 3}, {"Bones", "Swing", 2}};
  for (const Case& c : cases) {
    kestrel::tools::SmartObjectSource source;
    source.name = "Sign";
    source.mesh = "Near";
    source.levels = {{2, "Far"}, {1, "Mid"}};
    source.lodDistances = {30.0f, 60.0f};
    source.lodHysteresis = 5.0f;
    source.skeleton = c.skeleton;
    source.animation = c.animation;
    kestrel::tools::LevelStreamDescription description;
    description.resources = kestrel::tools::MakeSmartObjectResources(source);
    Parse(description);
    const SmartObject::Definition* sign = m_handler->GetDefinition(LevelStreamId("Sign"));
    ASSERT_NE(sign, nullptr) << c.meshType;
    EXPECT_FLOAT_EQ(sign->lod1Distance, 30.0f);
    EXPECT_FLOAT_EQ(sign->lod2Distance, 60.0f);
    EXPECT_FLOAT_EQ(sign->lodHysteresis, 5.0f);
    EXPECT_EQ(sign->lodDistanceCount, 2);
    const SmartObject::State* state = sign->initialState;
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->meshType, c.meshType);
    EXPECT_EQ(state->skeletonId, c.meshType == 1 ? 0u : LevelStreamId("Bones"));
    EXPECT_EQ(state->animationName, c.animation);
    ASSERT_EQ(state->lodLevels.size(), 3u) << c.meshType;
    const char* meshes[] = {"Near", "Mid", "Far"};
    for (int index = 0; index < 3; ++index) {
      const SmartObject::State::LOD& lod = *state->lodLevels[static_cast<size_t>(index)];
      EXPECT_EQ(lod.lodIndex, index);
      EXPECT_EQ(c.meshType == 1 ? lod.staticMeshId : lod.skinnedMeshId, LevelStreamId(meshes[index])) << index;
      EXPECT_EQ(c.meshType == 1 ? lod.skinnedMeshId : lod.staticMeshId, 0u) << index;
    }
    m_handler->DeleteDefinitions();
  }
}

// A level index outside 0 to 2 that reaches the stream refuses the type, naming the
// state and the level record.
TEST_F(SmartObjectDefinitionTest, TheWritersLevelOutsideTheThreeRefusesTheType) {
  kestrel::tools::SmartObjectSource source;
  source.name = "Sign";
  source.mesh = "Near";
  source.levels = {{3, "Odd"}};
  kestrel::tools::LevelStreamDescription description;
  description.resources = kestrel::tools::MakeSmartObjectResources(source);
  const std::string messages = Parse(description);
  EXPECT_EQ(m_handler->GetDefinition(LevelStreamId("Sign")), nullptr);
  char expected[96];
  std::snprintf(expected, sizeof expected, "state %08X lists LOD level %08X, which has an index outside 0 to 2",
                LevelStreamId("Sign_State"), LevelStreamId("Sign_State_LOD3"));
  EXPECT_NE(messages.find(expected), std::string::npos) << messages;
}

// A "lod=K:MESH" word: K from 0 to 2 and a mesh.
TEST(SmartObjectWriterWords, ALevelWordNamesALevelFromZeroToTwoAndItsMesh) {
  struct Case {
    const char* word;
    bool parsed;
    int index;
  } cases[] = {{"lod=0:Near", true, 0}, {"lod=2:Far", true, 2}, {"lod=3:Far", false, 0},
               {"lod=-1:Far", false, 0}, {"lod=1:", false, 0},   {"lod=x:Far", false, 0},
               {"lod1=Far", false, 0}};
  for (const Case& c : cases) {
    kestrel::tools::SmartObjectSource::Level level;
    EXPECT_EQ(kestrel::tools::ParseSmartObjectLevel(c.word, level), c.parsed) << c.word;
    if (c.parsed) {
      EXPECT_EQ(level.index, c.index) << c.word;
    }
  }
}

// A "do=K:KEYWORD:ARGUMENTS" word becomes the statement "KEYWORD ARGUMENTS".
TEST(SmartObjectWriterWords, AStatementWordNamesItsStageAndItsStatement) {
  struct Case {
    const char* word;
    bool parsed;
    size_t stage;
    const char* statement;
  } cases[] = {
      {"do=2:CreateExplosion:0,Top", true, 2, "CreateExplosion 0,Top"},
      {"do=1:DestroySelf", true, 1, "DestroySelf"},
      {"do=0:DestroySelf", false, 0, ""},
      {"do=x:DestroySelf", false, 0, ""},
      {"do=1:", false, 0, ""},
      {"on=1:DestroySelf", false, 0, ""},
  };
  for (const Case& c : cases) {
    size_t stage = 0;
    std::string statement;
    EXPECT_EQ(kestrel::tools::ParseSmartObjectStatement(c.word, stage, statement), c.parsed) << c.word;
    if (!c.parsed) continue;
    EXPECT_EQ(stage, c.stage) << c.word;
    EXPECT_EQ(statement, c.statement) << c.word;
  }
}

}  // namespace
