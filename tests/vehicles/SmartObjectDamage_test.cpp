// Smart-object damage: amounts not above the minimum (from the placed "SOBMinimumHits"
// property, whenever it comes) change nothing, the hit-point thresholds the health
// falls through send their events highest first (a 100 % threshold on the first
// damage), a lethal explosion waits for the spawner's delay once, collisions queue up
// to eight a frame, and the impact sequences of a part are dealt in a shuffled order;
// the opcodes of an instance's clips reach its family or its spawner's groups; a
// trigger's look-at property makes the instance a look-at target; billboards are kept
// under keys and the unmanned guns of '@' listed groups are handed the instance.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include "anim/Opcode.h"
#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "core/VOP.h"
#include "effects/CBillboardManager.h"
#include "effects/CBillboardTypeHandler.h"
#include "effects/CPSManager.h"
#include "game/CheckpointMgr.h"
#include "game/IEvent.h"
#include "game/Timer.h"
#include "objects/LookAtTargets.h"
#include "scene/CCollision.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/CSimNodeFactory.h"
#include "scene/DamageEvent.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/LevelStreamParse.h"
#include "tests/support/PlacedObjectsData.h"
#include "tests/support/PrintChannelOn.h"
#include "tools/writers/LevelStreamWriter.h"
#include "vehicles/SmartObjectAction.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectFields.h"
#include "vehicles/SmartObjectImpactOrder.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/SmartObjectRegistry.h"
#include "vehicles/SpawnSmartObject.h"
#include "vehicles/VehicleSteps.h"

namespace smart_object_damage_test {

namespace Field = SmartObjectField;
using kestrel::tools::LevelStreamId;
using kestrel::tools::LevelStreamResource;
using kestrel::tools::LevelStreamText;
using kestrel::tools::LevelStreamWords;

constexpr uint32_t kIntKind = 1;
constexpr uint32_t kIdKind = 2;

LevelStreamResource Record(const char* name, const char* type) {
  LevelStreamResource resource;
  resource.id = LevelStreamId(name);
  resource.type = LevelStreamId(type);
  return resource;
}
void Int(LevelStreamResource& record, uint32_t field, int32_t value) {
  record.fields.push_back(LevelStreamWords(field, kIntKind, {static_cast<uint32_t>(value)}));
}
void Id(LevelStreamResource& record, uint32_t field, const char* name) {
  record.fields.push_back(LevelStreamWords(field, kIdKind, {LevelStreamId(name)}));
}

// The field of the placed "SOBMinimumHits" property that holds the barrel's minimum
// damage.
constexpr uint32_t kBarrelMinimumHitsField = 0x5A5A5A5A;
const std::string kMinimumHits = "MinHits SOBMinimumHits 0 0 0 0 0x5A5A5A5A=int:5";

constexpr uint32_t kLeverMessage = 0x12345678;

// "Barrel": 100 hit points, minimum damage 5 (from the "SOBMinimumHits" property),
// thresholds 100 %, 50 % and 25 % whose events lead Whole to Dented, Dented to Cracked
// and Cracked to Broken; a collision leads Whole to Knocked. Thresholds fired out of
// order leave the barrel short of Broken.
std::vector<LevelStreamResource> BarrelRecords() {
  std::vector<LevelStreamResource> records;
  for (const auto& [name, percentage] : {std::pair{"Hit100", 100}, std::pair{"Hit50", 50}, std::pair{"Hit25", 25}}) {
    LevelStreamResource threshold = Record(name, "SOBHitPointThresholdType");
    Int(threshold, Field::Threshold::kPercentage, percentage);
    threshold.fields.push_back(LevelStreamText(Field::Threshold::kEvent, name));
    records.push_back(threshold);
  }
  const char* chain[][3] = {{"Whole", "Hit100", "Dented"},
                            {"Dented", "Hit50", "Cracked"},
                            {"Cracked", "Hit25", "Broken"},
                            {"Whole", "Collided", "Knocked"}};
  for (const auto& [from, event, to] : chain) {
    const std::string name = std::string(from) + "_" + event;
    LevelStreamResource transition = Record(name.c_str(), "SOBStateTransitionType");
    Id(transition, Field::Transition::kTarget, to);
    transition.fields.push_back(LevelStreamText(Field::Transition::kEvent, event));
    records.push_back(transition);
  }
  for (const char* name : {"Whole", "Dented", "Cracked", "Broken", "Knocked"}) {
    LevelStreamResource state = Record(name, "SOBStateType");
    for (const auto& [from, event, to] : chain) {
      if (std::strcmp(from, name) == 0) Id(state, Field::State::kTransition, (std::string(from) + "_" + event).c_str());
    }
    records.push_back(state);
  }
  LevelStreamResource barrel = Record("Barrel", "SmartObjectType");
  barrel.fields.push_back(LevelStreamText(Field::Definition::kName, "Barrel"));
  for (const char* name : {"Whole", "Dented", "Cracked", "Broken", "Knocked"})
    Id(barrel, Field::Definition::kState, name);
  for (const char* name : {"Hit100", "Hit50", "Hit25"}) Id(barrel, Field::Definition::kThreshold, name);
  Int(barrel, Field::Definition::kMaxHitPoints, 100);
  Int(barrel, Field::Definition::kContactListener, 1);
  barrel.fields.push_back(LevelStreamWords(Field::Definition::kMinimumHits, kIdKind, {kBarrelMinimumHitsField}));
  records.push_back(barrel);
  return records;
}

class SmartObjectDamageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CheckpointMgr::DestroyForTests();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    SmartObject::Manager::InitClass();
    SpawnSmartObject::InitClass();
    ESM::Timer::Init();
    Factory()->OnAssetsLoaded();
    ParseBarrel();
    // The property, placed after the definitions were read, gives them their minimum.
    objects_.AddLine(kMinimumHits);
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
  }
  void ParseBarrel() {
    kestrel::tools::LevelStreamDescription description;
    description.resources = BarrelRecords();
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
    SmartObject::Manager::Init();
    barrel_ = SmartObject::Manager::GetDefinitionHandler()->GetDefinition(LevelStreamId("Barrel"));
    ASSERT_NE(barrel_, nullptr);
  }
  void TearDown() override {
    ESM::Timer::Shutdown();
    PlacedTriggers::Shutdown();
    Factory()->OnShutdown();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    SmartObject::Manager::Shutdown();
  }
  static ISimNodeConstructor* Factory() { return CSimNodeFactory::FindConstructor(SmartObject::Factory::kTypeId); }

  // A barrel placed by no spawner.
  SmartObject::Instance* NewBarrel() {
    auto* barrel = static_cast<SmartObject::Instance*>(Factory()->CreateSimNode(LevelStreamId("Barrel")));
    if (barrel != nullptr) barrel->Initialize(LevelStreamId("Barrel"), nullptr, -1);
    return barrel;
  }
  // A barrel made by a start-active spawner with the placed fields, among the other
  // placed objects.
  SmartObject::Instance* SpawnedBarrel(const std::string& fields, const std::vector<std::string>& others = {}) {
    objects_.Unload();
    objects_.AddLine(kMinimumHits);
    for (const std::string& line : others) objects_.AddLine(line);
    objects_.AddLine("Spawner SmartObject 5 6 0 0 0x6E167DD5=text:Barrel 0x3543808E=int:1 " + fields);
    EXPECT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
    TriggerEveryScriptedTrigger(ScriptEvent::kLevelStart);
    std::vector<SmartObject::Instance*>* list = SmartObject::Manager::GetInstancesPtr();
    return list != nullptr && list->size() == 1 ? list->front() : nullptr;
  }
  std::string StateOf(const SmartObject::Instance& barrel) const {
    for (const char* name : {"Whole", "Dented", "Cracked", "Broken", "Knocked"}) {
      if (barrel.GetState() != nullptr && barrel.GetState()->id == LevelStreamId(name)) return name;
    }
    return "none";
  }
  static DamageEvent Explosion(float amount) {
    DamageEvent event;
    event.InitializeAsExplosionDamage(nullptr, nullptr, amount, CVector3(0.0f, 0.0f, 0.0f));
    return event;
  }

  SmartObject::Definition* barrel_ = nullptr;
  testsupport::PlacedObjectsData objects_;
};

TEST_F(SmartObjectDamageTest, DamageFallsThroughTheThresholdsHighestFirst) {
  struct Case {
    std::vector<float> hits;
    const char* state;
    float hitPoints;
  } cases[] = {
      {{5.0f}, "Whole", 100.0f},                  // not above the minimum damage
      {{5.5f}, "Dented", 94.5f},                  // the 100 % threshold on the first damage
      {{10.0f, 10.0f}, "Dented", 80.0f},          // only at full health
      {{40.0f, 20.0f}, "Cracked", 40.0f},         // 100 %, then 60 to 40 through 50 %
      {{40.0f, 50.0f}, "Broken", 10.0f},          // 60 to 10: 50 %, then 25 %
      {{40.0f, 20.0f, 10.0f}, "Cracked", 30.0f},  // 40 to 30 crosses nothing
      {{100.0f, 10.0f}, "Broken", 0.0f},          // all three at once; nothing once at 0
  };
  for (const Case& c : cases) {
    SmartObject::Instance* barrel = NewBarrel();
    ASSERT_NE(barrel, nullptr);
    for (float hit : c.hits) barrel->TakeDamage(hit);
    EXPECT_EQ(StateOf(*barrel), c.state) << c.hits.size() << " hits, first " << c.hits[0];
    EXPECT_FLOAT_EQ(barrel->GetHitPoints(), c.hitPoints) << c.hits.size() << " hits, first " << c.hits[0];
    barrel->MarkForDestruction(0);
    CDestructorQueue::Reset();
  }
}

TEST_F(SmartObjectDamageTest, TheMinimumHitsPropertyGivesTheMinimumDamageBeforeOrAfterTheDefinitions) {
  EXPECT_EQ(barrel_->minimumDamage, 5);  // the property came after the definitions
  // Definitions read while the property exists take it at once.
  SmartObject::Manager::GetDefinitionHandler()->DeleteDefinitions();
  ParseBarrel();
  EXPECT_EQ(barrel_->minimumDamage, 5);
  // Without the property (a new level) the minimum stays 0.
  SmartObject::Manager::Shutdown();
  ParseBarrel();
  EXPECT_EQ(barrel_->minimumDamage, 0);
}

TEST_F(SmartObjectDamageTest, ADamageEventSentToTheInstanceIsTakenAtOnce) {
  SmartObject::Instance* barrel = NewBarrel();
  ASSERT_NE(barrel, nullptr);
  DamageEvent hit;
  hit.InitializeAsGenericDamage(nullptr, barrel, 10.0f);
  barrel->HandleEventOrMessage(hit);
  EXPECT_FLOAT_EQ(barrel->GetHitPoints(), 90.0f);
  DamageEvent blast = Explosion(200.0f);
  barrel->HandleDamage(blast);  // no spawner asks for a delay
  EXPECT_FLOAT_EQ(barrel->GetHitPoints(), -110.0f);
  EXPECT_EQ(StateOf(*barrel), "Broken");
}

TEST_F(SmartObjectDamageTest, ALethalExplosionWaitsForTheSpawnersDelayOnce) {
  SmartObject::Instance* barrel = SpawnedBarrel("0x56CDDB60=int:1 0x55FA7718=int:30");
  ASSERT_NE(barrel, nullptr);
  const DamageEvent small = Explosion(20.0f);
  barrel->HandleDamage(small);  // not lethal: taken at once
  EXPECT_FLOAT_EQ(barrel->GetHitPoints(), 80.0f);
  const DamageEvent lethal = Explosion(80.0f);
  barrel->HandleDamage(lethal);
  EXPECT_TRUE(barrel->IsDeathPending());
  EXPECT_FLOAT_EQ(barrel->GetHitPoints(), 80.0f);
  ESM::Timer::UpdateTimers(20.0f);
  barrel->HandleDamage(lethal);  // does not restart the delay
  ESM::Timer::UpdateTimers(9.0f);
  EXPECT_FLOAT_EQ(barrel->GetHitPoints(), 80.0f);
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_FALSE(barrel->IsDeathPending());
  EXPECT_FLOAT_EQ(barrel->GetHitPoints(), 0.0f);
  EXPECT_EQ(StateOf(*barrel), "Broken");
}

TEST_F(SmartObjectDamageTest, EightCollisionsWaitForThePostUpdateAndTheNinthIsDropped) {
  SmartObject::Instance* barrel = NewBarrel();
  ASSERT_NE(barrel, nullptr);
  // The collision event's name is not known: the transition is given its id.
  barrel->GetState()->transitions[1]->eventId = SmartObject::Instance::kCollisionEvent;
  CCollision collision;
  for (int i = 0; i < 9; ++i) barrel->QueueCollisionResponse(collision);
  EXPECT_EQ(barrel->GetQueuedCollisionCount(), SmartObject::Instance::kCollisionQueueSize);
  barrel->PostUpdate(1.0f);
  EXPECT_EQ(barrel->GetQueuedCollisionCount(), 0);
  EXPECT_EQ(StateOf(*barrel), "Knocked");
}

uint32_t g_draws[8] = {};
int g_drawn = 0;
uint32_t NextDraw() { return g_draws[g_drawn++ % 8]; }

TEST_F(SmartObjectDamageTest, APartsImpactSequencesAreDealtInAShuffledOrder) {
  // The draws 2, 0, 1 shuffle 0 1 2 into 1 0 2: 0<->2, 1<->0, 2<->1.
  const uint32_t draws[8] = {2, 0, 1, 0, 0, 0, 0, 0};
  std::memcpy(g_draws, draws, sizeof draws);
  struct Case {
    uint32_t count;
    std::vector<int> played;
  } cases[] = {
      {3, {0, 0, 0, 1, 0, 2}},  // entry 0 until the cursor first reaches the count, then dealt
      {1, {0, 0, 0}},
      {0, {-1, -1}},  // no sequences, or more than five: none plays
      {6, {-1}},
  };
  for (const Case& c : cases) {
    SmartObject::ImpactOrder order;
    g_drawn = 0;
    std::vector<int> played;
    for (size_t i = 0; i < c.played.size(); ++i) played.push_back(order.Next(c.count, &NextDraw));
    EXPECT_EQ(played, c.played) << c.count;
  }
}

// Statements: a keyword and up to 12 arguments split at spaces and commas, each
// action's argument range checked; an unknown keyword or an empty statement runs
// nothing.
TEST_F(SmartObjectDamageTest, ActionStatementsRunWhenTheirKeywordAndArgumentCountFit) {
  SmartObject::Instance* barrel = NewBarrel();
  ASSERT_NE(barrel, nullptr);
  struct Case {
    const char* statement;
    int result;
  } cases[] = {
      {"MarkAsDestroyed", 0},
      {"", -1},
      {"   ", -1},
      {"NoSuchAction 1", -1},
      {"markasdestroyed", -1},  // keywords are case-sensitive
      {"ResetHitpoints extra", -1},
      {"AttachMMG 1 2 3 4 5 6", -1},       // at least 7
      {"AttachMMG 1,2,3,4,5,6,7", 0},      // commas separate too
      {"AttachMMG 1 2 3 4 5 6 7 8 9 10 11", 0},
      {"AttachMMG 1 2 3 4 5 6 7 8 9 10 11 12 13", -1},  // twelve kept: more than 11
      {"MessageOnTimer 1", -1},
      {"SendMessages Open,Doors", 0},
      {"CreateExplosion", -1},        // the type is needed
      {"CreateExplosion 0 a b", -1},  // at most type and attach point
      {"EmitMesh", 0},                // nothing to throw: no pieces
      {"EmitMesh Piece,true,0,30,5,1,90,10", 0},
      {"EmitMesh Piece true 0 30 5 1 90 10 extra", -1},
      {"EmitMeshesInVolume Piece,true,0,30,5,1,90,10,1,1,1,Top", 0},
      {"EmitMeshesInVolume Piece true 0 30 5 1 90 10 1 1 1 Top extra", 0},  // twelve kept
      {"FadeOut 1", -1},
      {"FadeOut 1 @Events", 0},  // no spawner: no list, no fade
      {"FadeIn 1,2,3", -1},
      {"StartParticles Smoke", -1},        // the key is needed
      {"StartParticles Smoke,Plume", 0},   // no such effect: nothing started
      {"StartParticles Smoke,,Plume", 0},  // separators run together
      {"StopParticles", -1},
      {"StartSound 0 Hum", 0},
      {"StartSound 7 Hum Loud Twice", -1},
      {"StopSound Hum Now", -1},
      {"AttachTo", -1},
      {"AttachTo NoSuchNode Top", 0},
      {"DetachFromParent Anything", 0},
      {"DetachFromParent a b", -1},
      {"MaterialAnimation_Start", 0},
      {"MaterialAnimation_Stop now", -1},
      {"MaterialAnimation_AdvanceFrame", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, c.statement), c.result) << c.statement;
  }
  // A statement longer than the buffer is cut to its first 511 characters.
  const std::string longStatement = "AttachMMG 1 2 3 4 5 6 7" + std::string(600, ' ') + "8 9 10 11 12";
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, longStatement.c_str()), 0);
}

TEST_F(SmartObjectDamageTest, ATransitionsStatementsRunInOrderAfterItsTargetState) {
  SmartObject::Instance* barrel = NewBarrel();
  ASSERT_NE(barrel, nullptr);
  // Whole's 100 % threshold leads to Dented: the statements give the health back and
  // arm the message timer, whose event (half a second later) leads on to Cracked.
  SmartObject::State::Transition& dent = *barrel->GetState()->transitions[0];
  EXPECT_FALSE(dent.AddStatements("ResetHitpoints\nNoSuchAction\nMessageOnTimer 0.5 Hit50"));
  barrel->TakeDamage(10.0f);
  EXPECT_EQ(StateOf(*barrel), "Dented");
  EXPECT_FLOAT_EQ(barrel->GetHitPoints(), 100.0f);
  ESM::Timer::UpdateTimers(29.0f);
  EXPECT_EQ(StateOf(*barrel), "Dented");
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_EQ(StateOf(*barrel), "Cracked");
}

// Lights kept under a key: each instance has its own keys; a stop of a key not held
// (or the empty key: a field of no spawner) says so and changes nothing; a light that
// cannot be made is not kept.
TEST_F(SmartObjectDamageTest, AnimLightKeysBelongToTheirInstanceAndStopsOfUnheldKeysAreReported) {
  SmartObject::Instance* first = NewBarrel();
  SmartObject::Instance* second = NewBarrel();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  auto* light = reinterpret_cast<CAnimLight*>(first);  // stands for a light: never used as one
  SmartObject::Registry::AnimLight(7, *first) = light;
  EXPECT_TRUE(SmartObject::Registry::AnimLightExists(7, *first));
  EXPECT_FALSE(SmartObject::Registry::AnimLightExists(7, *second));
  EXPECT_EQ(SmartObject::Registry::GetAnimLightAndRemove(7, *second), nullptr);
  EXPECT_EQ(SmartObject::Registry::GetAnimLightAndRemove(7, *first), light);
  EXPECT_FALSE(SmartObject::Registry::AnimLightExists(7, *first));
  SmartObject::Registry::AnimLight(9, *second) = light;
  SmartObject::Registry::Reset();
  EXPECT_EQ(SmartObject::Registry::GetAnimLightCount(), 0u);

  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*first, "CreateAnimLight NoSuchLight,Glow"), 0);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*first, "DestroyAnimLight Glow"), 0);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*first, "DestroyAnimLight @NoSuchField"), 0);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*first, "CreateAnimLight NoSuchLight"), -1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(SmartObject::Registry::GetAnimLightCount(), 0u);
  size_t reports = 0;
  for (size_t at = printed.find("remove non-existent anim light"); at != std::string::npos;
       at = printed.find("remove non-existent anim light", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 2u) << printed;
}

// A clip's opcode: 0xCB26 sends the message of its argument (the low half first) to
// the instance's family, 0xCBB1 to 0xCBB4 post it to the groups of the spawner's
// "GeneratorGroup1" to "GeneratorGroup4" fields; other codes are not handled. The
// spawner lists its broadcast group under "GeneratorGroup3" only, so the barrel hears
// what 0xCB26 and 0xCBB3 send, and leaves Whole for Knocked on message 0x12345678 (the
// event its knock waits for in this test).
TEST_F(SmartObjectDamageTest, OpcodesSendTheirArgumentToTheFamilyOrTheSpawnersGeneratorGroups) {
  struct Case {
    uint16_t code;
    uint32_t argument;
    bool handled;
    const char* state;
  };
  using Handler = SmartObject::Instance::SO_OpcodeHandler;
  constexpr uint16_t kGeneratorGroup3 = Handler::kGeneratorGroup4 - 1;
  const Case cases[] = {
      {Handler::kSendToFamily, kLeverMessage, true, "Knocked"},
      {kGeneratorGroup3, kLeverMessage, true, "Knocked"},
      {kGeneratorGroup3, 0x56781234, true, "Whole"},
      {Handler::kGeneratorGroup1, kLeverMessage, true, "Whole"},
      {Handler::kGeneratorGroup4, kLeverMessage, true, "Whole"},
      {Handler::kGeneratorGroup4 + 1, kLeverMessage, false, "Whole"},
      {Handler::kSendToFamily - 1, kLeverMessage, false, "Whole"},
  };
  char groups[96];
  std::snprintf(groups, sizeof groups, "0xAC016BC1=list:Sparks 0x%08X=list:Sparks", NameCrc("GeneratorGroup3"));
  for (const Case& c : cases) {
    SmartObject::Instance* barrel = SpawnedBarrel(groups);
    ASSERT_NE(barrel, nullptr);
    // Whole's knock waits for message 0x12345678 here.
    ASSERT_EQ(barrel->GetState()->transitions.size(), 2u);
    barrel->GetState()->transitions[1]->eventId = kLeverMessage;
    ORVO::Character::Opcode opcode{};
    opcode.type = c.code;
    opcode.parameterLow = static_cast<uint16_t>(c.argument);
    opcode.parameterHigh = static_cast<uint16_t>(c.argument >> 16);
    EXPECT_EQ(barrel->GetOpcodeHandler().Execute(opcode), c.handled) << std::hex << c.code << " " << c.argument;
    EXPECT_EQ(StateOf(*barrel), c.state) << std::hex << c.code << " " << c.argument;
    barrel->MarkForDestruction(1);
    for (int frame = 0; frame < 2; ++frame) CDestructorQueue::Execute();
  }
}

// The placing trigger's look-at property makes the instance a look-at target: it
// answers with the spawner's script object, the instance's place and its used flag;
// the instance takes it out of the holder's hands when it goes. Without the property
// there is none.
TEST_F(SmartObjectDamageTest, ATriggersLookAtPropertyMakesTheInstanceALookAtTarget) {
  struct Holder : CinematicTools::ILookAtTargetHolder {
    void Remove(CinematicTools::ILookAtTarget& target) override { removed.push_back(&target); }
    std::vector<CinematicTools::ILookAtTarget*> removed;
  } holder;
  CinematicTools::ILookAtTargetHolder* const saved = CinematicTools::ILookAtTargetHolder::s_holder;
  CinematicTools::ILookAtTargetHolder::s_holder = &holder;
  for (const bool lookAt : {false, true}) {
    SmartObject::Instance* barrel = SpawnedBarrel(lookAt ? "0x2E477EDF=int:1" : "");
    ASSERT_NE(barrel, nullptr);
    CinematicTools::ILookAtTarget* target = barrel->GetLookAtTarget();
    EXPECT_EQ(target != nullptr, lookAt);
    if (target != nullptr) {
      EXPECT_TRUE(target->IsValid());
      EXPECT_NE(target->GetBSObject(), nullptr);
      EXPECT_EQ(target->GetBSObject(), barrel->GetSpawner()->GetBSObject());
      CVector3 position;
      target->GetPosition(position);
      EXPECT_FLOAT_EQ(position.x, 5.0f);
      EXPECT_FLOAT_EQ(position.y, 6.0f);
      EXPECT_FALSE(barrel->IsLookAtTargetUsed());
      target->SetLookAtTargetUsed();
      EXPECT_TRUE(barrel->IsLookAtTargetUsed());
    }
    barrel->MarkForDestruction(1);
    for (int frame = 0; frame < 2; ++frame) CDestructorQueue::Execute();
    EXPECT_EQ(holder.removed.size(), lookAt ? 1u : 0u);
    if (lookAt && !holder.removed.empty()) {
      EXPECT_EQ(holder.removed[0], target);
    }
  }
  CinematicTools::ILookAtTargetHolder::s_holder = saved;
}

// Sounds kept under a key: a second start with a held key plays nothing, a stop of a
// key not held says so; alias 0 plays nothing; an empty key plays without keeping.
TEST_F(SmartObjectDamageTest, SoundKeysStartOnceAndStopOnce) {
  SmartObject::Instance* barrel = NewBarrel();
  ASSERT_NE(barrel, nullptr);
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  const int sentBefore = SoundAliasEvent::GetNumSent();
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StartSound 0 Hum"), 0);
  EXPECT_EQ(SoundAliasEvent::GetNumSent(), sentBefore);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StartSound 7 Hum"), 0);
  EXPECT_EQ(SoundAliasEvent::GetNumSent(), sentBefore + 1);
  EXPECT_EQ(SoundAliasEvent::GetLastAlias(), 7u);
  EXPECT_EQ(SoundAliasEvent::GetLastSceneNode(), barrel);
  EXPECT_TRUE(SmartObject::Registry::SoundExists(ZQ::CRC32::CalcString("Hum"), *barrel));
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StartSound 8 Hum"), 0);
  EXPECT_EQ(SoundAliasEvent::GetNumSent(), sentBefore + 1);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StopSound Hum"), 0);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StopSound Hum"), 0);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StartSound 9 @NoSuchField"), 0);
  EXPECT_EQ(SoundAliasEvent::GetNumSent(), sentBefore + 2);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(SmartObject::Registry::GetSoundCount(), 0u);
  EXPECT_NE(printed.find("Attempting to add duplicate sound!"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Attempting to remove non-existent sound!"), std::string::npos) << printed;
}

// An object attaches to the nodes of a name, never to itself; detached, it hangs from
// the root again. An instance that goes drops its keys.
TEST_F(SmartObjectDamageTest, AttachToFindsOtherNodesOfTheNameAndDetachLetsGo) {
  SmartObject::Instance* first = NewBarrel();
  SmartObject::Instance* second = NewBarrel();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  CScene::g_scene.Add(*first, nullptr);
  CScene::g_scene.Add(*second, nullptr);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*first, "AttachTo barrel"), 0);  // the name ignoring case
  EXPECT_EQ(first->GetParent(), second);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*second, "AttachTo Barrel"), 0);  // only itself's family
  EXPECT_EQ(second->GetParent(), &CScene::g_scene.GetRoot());
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*first, "DetachFromParent"), 0);
  EXPECT_EQ(first->GetParent(), &CScene::g_scene.GetRoot());

  SmartObject::Registry::Sound(3, *first) = 0;
  first->MarkForDestruction(1);
  EXPECT_EQ(SmartObject::Registry::GetSoundCount(), 0u);
}

// Statements that send the object the event of the transition they belong to lead
// round in a circle; the chain stops at the nesting limit instead of overflowing.
TEST_F(SmartObjectDamageTest, AStatementThatRetakesItsOwnTransitionStopsAtTheNestingLimit) {
  SmartObject::Instance* barrel = SpawnedBarrel("0xAC016BC1=list:Barrels");
  ASSERT_NE(barrel, nullptr);
  ASSERT_EQ(barrel->GetState()->transitions.size(), 2u);
  SmartObject::State::Transition& knock = *barrel->GetState()->transitions[1];
  ASSERT_EQ(knock.eventId, ZQ::CRC32::CalcString("Collided"));
  knock.targetState = const_cast<SmartObject::State*>(barrel->GetState());  // Whole leads to Whole
  ASSERT_TRUE(knock.AddStatements("SendMessages Collided,Barrels"));
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  SimpleEvent collided(ZQ::CRC32::CalcString("Collided"));
  EXPECT_TRUE(barrel->HandleEventOrMessage(collided));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("nests 16 deep; not taken"), std::string::npos) << printed;
  EXPECT_EQ(StateOf(*barrel), "Whole");
}

// A player as the scene's first avatar, keeping the flags it is given.
class CarriedPlayer : public SceneNode, public IAvatarContext {
 public:
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  void Enable(uint32_t mask) override { flags |= mask; }
  void Disable(uint32_t mask) override { flags &= ~mask; }
  uint32_t flags = IAvatarContext::kAttachmentFlags;
};

// The object carries the first local player, frozen and locked, until it lets go; a
// detach from an object that does not carry the player says so.
TEST_F(SmartObjectDamageTest, AttachPlayerCarriesTheFirstLocalPlayerUntilDetachPlayer) {
  static CarriedPlayer player;  // the scene keeps its avatar slots past a reset
  player.flags = IAvatarContext::kAttachmentFlags;
  SmartObject::Instance* carrier = NewBarrel();
  SmartObject::Instance* other = NewBarrel();
  ASSERT_NE(carrier, nullptr);
  ASSERT_NE(other, nullptr);
  CScene::g_scene.Add(*carrier, nullptr);
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&player));
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*carrier, "AttachPlayer"), 0);
  EXPECT_EQ(player.GetParent(), carrier);
  EXPECT_EQ(player.flags, IAvatarContext::kPhysicsFrozenFlag | IAvatarContext::kLockedFlag);

  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*other, "DetachPlayer"), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("DetachPlayer: Player not attached to this SOB."), std::string::npos) << printed;
  EXPECT_EQ(player.GetParent(), carrier);

  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*carrier, "DetachPlayer"), 0);
  EXPECT_EQ(player.GetParent(), &CScene::g_scene.GetRoot());
  EXPECT_EQ(player.flags, IAvatarContext::kAttachmentFlags);
}

// The object plays scripted sequences: a name the level holds no sequence of starts
// nothing, and stopping cancels the step the sequence waits for, so it never resumes.
TEST_F(SmartObjectDamageTest, StopEffectsPackageCancelsTheWaitOfTheSequence) {
  SmartObject::Instance* barrel = NewBarrel();
  ASSERT_NE(barrel, nullptr);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StartActionScript NoSuchSequence"), 0);
  EXPECT_EQ(barrel->GetCurrentGag(), nullptr);
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StartEffectsPackage"), -1);
  barrel->NextActionDelayed(30.0f);
  EXPECT_TRUE(barrel->IsSequenceWaiting());
  EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, "StopEffectsPackage"), 0);
  EXPECT_FALSE(barrel->IsSequenceWaiting());
  EXPECT_EQ(barrel->GetActionIndex(), -1);
  ESM::Timer::UpdateTimers(40.0f);
  EXPECT_FALSE(barrel->IsSequenceWaiting());
}

}  // namespace smart_object_damage_test

namespace smart_object_damage_test {

// A billboard of the definition, hung on the instance, kept under its key once; a
// start under a held key and a stop of a key not held say so and change nothing; one
// under the empty key (a field of no spawner) stays unkept; an unknown definition makes
// none.
TEST_F(SmartObjectDamageTest, BillboardKeysStartOnceAndStopOnce) {
  CBillboardManager::InitClass();
  CBillboardManager::Init();
  CBillboardTypeHandler& handler = *CBillboardManager::GetHandler();
  const Vantor::ResourceManager::Id type("BillboardType");
  const uint32_t glow = propertydata::GetBaseNameCRC("Glow");
  ASSERT_TRUE(handler.BeginResource(type, static_cast<int>(glow)));
  handler.EndResource(type, static_cast<int>(glow));
  SmartObject::Instance* barrel = NewBarrel();
  ASSERT_NE(barrel, nullptr);
  CScene::g_scene.Add(*barrel, nullptr);
  CBillboardManager& billboards = *CBillboardManager::GetSingleton();
  const uint32_t lamp = ZQ::CRC32::CalcString("Lamp");

  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  const struct {
    const char* statement;
    int result;
    int billboards;  // in the level afterwards
    bool kept;       // under the key Lamp
  } steps[] = {
      {"CreateBillboard Glow", -1, 0, false},  // the key is needed
      {"CreateBillboard Glow,Lamp", 0, 1, true},
      {"CreateBillboard Glow,Lamp", 0, 1, true},  // a duplicate: none made
      {"CreateBillboard Glow,@NoSuchField", 0, 2, true},
      {"CreateBillboard NoSuchGlow,Other", 0, 2, true},
      {"DestroyBillboard Lamp", 0, 1, false},
      {"DestroyBillboard Lamp", 0, 1, false},  // not held
      {"DestroyBillboard Lamp Now", -1, 1, false},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, step.statement), step.result) << step.statement;
    EXPECT_EQ(billboards.GetCount(), step.billboards) << step.statement;
    EXPECT_EQ(SmartObject::Registry::BillboardExists(lamp, *barrel), step.kept) << step.statement;
  }
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Attempting to add duplicate billboard!"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Attempting to remove non-existent billboard!"), std::string::npos) << printed;

  // The kept billboard's system hung from the instance at its origin.
  ASSERT_TRUE(SmartObject::Action::ExecuteStatement(*barrel, "CreateBillboard Glow,Lamp") == 0);
  CBillboard* kept = SmartObject::Registry::Billboard(lamp, *barrel);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(kept->GetSceneNode(), nullptr);
  EXPECT_EQ(kept->GetSceneNode()->GetParent(), barrel);
  SmartObject::Registry::Reset();
  CBillboardManager::Shutdown();
  CDestructorQueue::Reset();
  CPSManager::Reset();
}

// Each script object of the groups in the spawner's list field is offered to the
// guns' step with the instance and the attach point; a literal list names no groups.
TEST_F(SmartObjectDamageTest, AttachProjectileGeneratorOffersTheListedGroupsObjects) {
  // Spawners that make nothing stand for the guns: script objects of the groups.
  SmartObject::Instance* barrel = SpawnedBarrel("Mounted=list:Guns,Cannons",
                                                {"GunA SmartObject 0 0 0 0 Group=list:Guns",
                                                 "GunB SmartObject 0 0 0 0 Group=list:Cannons",
                                                 "Bystander SmartObject 0 0 0 0 Group=list:Others"});
  ASSERT_NE(barrel, nullptr);
  static std::vector<std::tuple<std::string, SmartObject::Instance*, uint32_t>> s_offered;
  s_offered.clear();
  const auto saved = kestrel::vehicles::g_steps.attachProjectileGenerator;
  kestrel::vehicles::g_steps.attachProjectileGenerator = [](BSObject& object, SmartObject::Instance& owner,
                                                            uint32_t attachPoint) {
    const TriggerObject* trigger = object.GetTrigger();
    s_offered.emplace_back(trigger != nullptr ? trigger->GetName() : "", &owner, attachPoint);
  };
  const struct {
    const char* statement;
    int result;
    std::vector<std::string> offered;
    uint32_t attachPoint;
  } cases[] = {
      {"AttachProjectileGenerator @Mounted,Top", 0, {"GunA", "GunB"}, ZQ::CRC32::CalcString("Top")},
      {"AttachProjectileGenerator @Mounted", 0, {"GunA", "GunB"}, 0},
      {"AttachProjectileGenerator Guns,Top", 0, {}, 0},
      {"AttachProjectileGenerator @NoSuchField", 0, {}, 0},
      {"AttachProjectileGenerator", -1, {}, 0},
      {"AttachProjectileGenerator @Mounted Top Extra", -1, {}, 0},
  };
  for (const auto& c : cases) {
    s_offered.clear();
    EXPECT_EQ(SmartObject::Action::ExecuteStatement(*barrel, c.statement), c.result) << c.statement;
    std::vector<std::string> names;
    for (const auto& [name, owner, attachPoint] : s_offered) {
      names.push_back(name);
      EXPECT_EQ(owner, barrel) << c.statement;
      EXPECT_EQ(attachPoint, c.attachPoint) << c.statement;
    }
    EXPECT_EQ(names, c.offered) << c.statement;
  }
  kestrel::vehicles::g_steps.attachProjectileGenerator = saved;
}

}  // namespace smart_object_damage_test
