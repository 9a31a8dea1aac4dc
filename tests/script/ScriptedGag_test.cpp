// Scripted sequences: the sequence map built from "Action" records, the run loop
// (actions that block or go on, gaps in the indices, an ended sequence run again), a
// duplicate index, a missing sequence, the restart that empties the map, the actor's
// registry of animated lights (made, found and destroyed by handle, removed when the
// light goes elsewhere, killed all at once), the sequence trigger's state table and
// the effects package's start, delay and switching off.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "game/Timer.h"
#include "render/CAnimLight.h"
#include "render/CAnimLightManager.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "script/sequences/CScriptedGag.h"
#include "script/sequences/EffectsPackage.h"
#include "script/sequences/GagTrigger.h"
#include "script/sequences/GagWorldActions.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"

namespace scripted_gag_test {
namespace {

// What the test actions did, in order: "run:<tag>" and "gone:<tag>".
std::vector<std::string> g_log;

// An action that logs its runs and its destruction, and blocks when told to.
class LoggingAction : public CScriptedGagAction {
 public:
  LoggingAction(std::string tag, bool blocks) : m_tag(std::move(tag)), m_blocks(blocks) {}
  ~LoggingAction() override { g_log.push_back("gone:" + m_tag); }
  void StartGagAction(IGagActor&, bool& carryOn) override {
    g_log.push_back("run:" + m_tag);
    if (m_blocks) carryOn = false;
  }

 private:
  std::string m_tag;
  bool m_blocks;
};

// An actor at a fixed place, without a scene node, counting its completions.
class TestActor : public IGagActor {
 public:
  void StopGag() override { EndGag(); }
  void GagComplete() override { ++completions; }
  IEventReceiver* GetEventReceiver() override { return nullptr; }
  void GetPosition(CVector3& position) override { position = matrix.GetPos(); }
  void GetMatrix(CMatrix& m) override { m = matrix; }
  void NextActionDelayed(float delay) override { delays.push_back(delay); }

  CMatrix matrix{true};
  int completions = 0;
  std::vector<float> delays;
};

void Add(const char* gag, int index, const char* tag, bool blocks = false) {
  CScriptedGag::RegisterGagAction(new LoggingAction(tag, blocks), gag, index);
}

std::vector<std::string> Runs() {
  std::vector<std::string> runs;
  for (const std::string& entry : g_log)
    if (entry.rfind("run:", 0) == 0) runs.push_back(entry.substr(4));
  return runs;
}

// An "Action" record of a class, for the property creation callback.
testsupport::RecordTrigger ActionRecord(const char* scriptClass, const char* gag, int index) {
  return {scriptClass,
          "",
          {testsupport::TextField(ZQ::CRC32::CalcString("GagName"), gag),
           testsupport::IntField(ZQ::CRC32::CalcString("ActionIndex"), index)}};
}

class ScriptedGag : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    g_log.clear();
    CScriptedGag::InitGagActions();
    CAnimLightManager::Init(8);
    CAnimLightDef lamp(CAnimLightDef::kConstant, kLamp, 10.0f, 150.0f, 200.0f, CAnimLightDef::kLinear, 1.0f, 1.0f,
                       0.0f, 2, kWarm, kWarm, kWarm, kWarm, kWarm, kWarm, kWarm, kWarm, kWarm, kWarm);
    CAnimLightManager::GetSingleton().AddDef(kLamp, lamp);
  }
  void TearDown() override {
    CScriptedGag::ShutdownGagActions();
    CAnimLightManager::Shutdown();
    CScene::g_scene.Reset();
    g_log.clear();
  }

  static constexpr uint32_t kLamp = 0x1A3B;
  static constexpr CColor4f kWarm{255.0f, 220.0f, 160.0f, 0.0f};
  uint32_t Id(const char* name) const { return ZQ::CRC32::CalcString(name); }
};

TEST_F(ScriptedGag, ASequenceThatNeverBlocksRunsToItsEndAndCompletesInTheStartCall) {
  Add("Intro", 1, "b");
  Add("Intro", 0, "a");
  Add("Intro", 2, "c");
  TestActor actor;
  actor.StartGag("Intro", 0);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(actor.GetActionIndex(), -1);
  EXPECT_EQ(actor.GetCurrentGag(), CScriptedGag::FindGag(Id("Intro")));
  EXPECT_EQ(actor.completions, 1);
}

// The index counts the actions run from the start: a gap is passed over in the one
// pass, and the index then no longer names the running action.
TEST_F(ScriptedGag, BlockingAndResumingFollowTheCountOfActionsRun) {
  struct Case {
    const char* name;
    std::vector<int> indices;
    int blocking;  // the index of the blocking action; -1 none
    int start;
    std::vector<std::string> firstPass;
    int indexAfterFirstPass;
    std::vector<std::string> afterResume;
    int indexAfterResume;
  };
  const Case cases[] = {
      {"last blocks", {0, 1, 2}, 2, 0, {"0", "1", "2"}, 2, {"0", "1", "2"}, -1},
      {"gap, 5 blocks", {0, 1, 5}, 5, 0, {"0", "1", "5"}, 2, {"0", "1", "5"}, -1},
      {"middle blocks", {0, 1, 2}, 1, 0, {"0", "1"}, 1, {"0", "1", "2"}, -1},
      {"start above every index", {0, 1}, -1, 7, {}, -1, {"0", "1"}, -1},
      {"start in a gap", {0, 1, 5}, -1, 3, {}, -1, {"0", "1", "5"}, -1},
  };
  for (const Case& c : cases) {
    CScriptedGag::UnregisterAllGagActions();
    g_log.clear();
    for (int index : c.indices) Add("Seq", index, std::to_string(index).c_str(), index == c.blocking);
    TestActor actor;
    actor.StartGag("Seq", c.start);
    EXPECT_EQ(Runs(), c.firstPass) << c.name;
    EXPECT_EQ(actor.GetActionIndex(), c.indexAfterFirstPass) << c.name;
    EXPECT_EQ(actor.completions, c.indexAfterFirstPass == -1 ? 1 : 0) << c.name;
    // Resuming a blocked sequence goes on from the next index; resuming an ended one
    // (index -1) runs it again from index 0, up to its blocking action.
    actor.NextAction();
    std::vector<std::string> expected = c.afterResume;
    if (c.indexAfterFirstPass == -1 && c.blocking >= 0) expected.resize(c.firstPass.size());
    EXPECT_EQ(Runs(), expected) << c.name;
    if (c.indexAfterFirstPass != -1) {
      EXPECT_EQ(actor.GetActionIndex(), c.indexAfterResume) << c.name;
      EXPECT_EQ(actor.completions, 1) << c.name;
    }
  }
}

TEST_F(ScriptedGag, TheActionRegisteredLastAtAnIndexIsTheOneThatRunsAndTheFirstIsDestroyed) {
  Add("Twice", 0, "first");
  Add("Twice", 0, "second");
  EXPECT_EQ(g_log, (std::vector<std::string>{"gone:first"}));
  TestActor actor;
  actor.StartGag("Twice", 0);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"second"}));
  ASSERT_NE(CScriptedGag::FindGag(Id("Twice")), nullptr);
  EXPECT_EQ(CScriptedGag::FindGag(Id("Twice"))->GetNumActions(), 1);
}

TEST_F(ScriptedGag, AMissingSequenceStartsNothingAndLeavesTheActorAsItWas) {
  Add("Known", 0, "a");
  TestActor actor;
  EXPECT_FALSE(CScriptedGag::IsValidGag(Id("Unknown")));
  actor.StartGag("Unknown", 0);
  actor.StartGag(static_cast<int>(Id("Unknown")), 0);
  CScriptedGag::StartGag(actor, "Unknown", 0);
  actor.NextAction();
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(actor.GetCurrentGag(), nullptr);
  EXPECT_EQ(actor.GetActionIndex(), 0);
  // Without a map (before the level load, after its end) nothing is valid or filed.
  CScriptedGag::ShutdownGagActions();
  EXPECT_EQ(g_log, (std::vector<std::string>{"gone:a"}));
  EXPECT_FALSE(CScriptedGag::IsValidGag(Id("Known")));
  Add("Known", 0, "late");
  EXPECT_EQ(g_log.back(), "gone:late");
  EXPECT_EQ(CScriptedGag::GetNumGags(), 0);
}

// The records' callback files each action with its sequence; a class the creation
// table lacks keeps its place empty, and the pass goes over it. A restart empties the
// map and the records fill it again.
TEST_F(ScriptedGag, ActionRecordsBuildTheSequencesAndARestartBuildsThemAgain) {
  testsupport::RecordTrigger lightRecord = ActionRecord("Action_CreateAnimLight", "Lamps", 0);
  lightRecord.fields.push_back(testsupport::TextField(GagWorldActionField::kAnimLight, "Lamp"));
  testsupport::RecordTriggers records({lightRecord, ActionRecord("Action_Unknown", "Lamps", 1)});
  ASSERT_TRUE(records.IsMade()) << records.Error();
  TriggerObject& light = records[0];
  TriggerObject& unknown = records[1];
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(PropertyCreationCallbackObject::CallPropertyCreateCallback(light.GetScript(), &light));
    EXPECT_TRUE(PropertyCreationCallbackObject::CallPropertyCreateCallback(unknown.GetScript(), &unknown));
    CScriptedGag* gag = CScriptedGag::FindGag(Id("Lamps"));
    ASSERT_NE(gag, nullptr);
    ASSERT_EQ(gag->GetNumActions(), 2);
    EXPECT_NE(dynamic_cast<ActionCreateAnimLight*>(gag->GetActionAt(0)), nullptr);
    EXPECT_EQ(gag->GetActionAt(1), nullptr);
    Add("Lamps", 2, "after");
    TestActor actor;
    actor.StartGag("Lamps", 0);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"after"}));
    EXPECT_EQ(actor.GetActionIndex(), -1);
    actor.KillAllRegistered();
    CScriptedGag::UnregisterAllGagActions();
    EXPECT_FALSE(CScriptedGag::IsValidGag(Id("Lamps")));
    EXPECT_EQ(g_log.back(), "gone:after");
    g_log.clear();
  }
}

TEST_F(ScriptedGag, ALightIsMadeAtTheActorRegisteredByHandleAndDestroyedByHandle) {
  CAnimLightManager& lights = CAnimLightManager::GetSingleton();
  const uint32_t lamp = Id("Lamp");
  CScriptedGag::RegisterGagAction(new ActionCreateAnimLight(kLamp, 0, lamp), "On", 0);
  CScriptedGag::RegisterGagAction(new ActionDestroyAnimLight(lamp), "Off", 0);
  CScriptedGag::RegisterGagAction(new ActionDestroyAnimLight(Id("Other")), "OffOther", 0);
  CScriptedGag::RegisterGagAction(new ActionCreateAnimLight(0xDEAD, 0, lamp), "OnUnknown", 0);
  TestActor actor;
  actor.matrix.SetPos(CVector3(3.0f, 4.0f, 1.0f));

  actor.StartGag("On", 0);
  ASSERT_EQ(lights.GetLightCount(), 1);
  CAnimLight* light = lights.GetLight(0);
  EXPECT_EQ(light->GetPosition().x, 3.0f);
  EXPECT_EQ(light->GetPosition().y, 4.0f);
  ASSERT_EQ(actor.GetNumRegistered(), 1);
  EXPECT_EQ(actor.FindRegistered(RegistryInstance::kAnimLight, lamp)->GetAnimLight(), light);
  // Ended with a light registered: not complete until it goes.
  EXPECT_EQ(actor.GetActionIndex(), -1);
  EXPECT_EQ(actor.completions, 0);

  // A definition the level lacks makes no light and registers nothing.
  actor.StartGag("OnUnknown", 0);
  EXPECT_EQ(lights.GetLightCount(), 1);
  EXPECT_EQ(actor.GetNumRegistered(), 1);

  // Another handle finds nothing: the light stays.
  actor.StartGag("OffOther", 0);
  EXPECT_EQ(actor.GetNumRegistered(), 1);

  actor.StartGag("Off", 0);
  EXPECT_EQ(actor.GetNumRegistered(), 0);
  CDestructorQueue::Reset();
  EXPECT_EQ(lights.GetLightCount(), 0);
  // A second destroy by the same handle finds nothing.
  actor.StartGag("Off", 0);
  EXPECT_EQ(actor.GetNumRegistered(), 0);
}

TEST_F(ScriptedGag, ALightDestroyedElsewhereLeavesTheRegistryAndCompletesTheEndedSequence) {
  CAnimLightManager& lights = CAnimLightManager::GetSingleton();
  CScriptedGag::RegisterGagAction(new ActionCreateAnimLight(kLamp, 0, Id("A")), "Two", 0);
  CScriptedGag::RegisterGagAction(new ActionCreateAnimLight(kLamp, 0, Id("B")), "Two", 1);
  TestActor actor;
  actor.StartGag("Two", 0);
  ASSERT_EQ(actor.GetNumRegistered(), 2);
  lights.DestroyAnimLight(*lights.GetLight(0));
  CDestructorQueue::Reset();
  EXPECT_EQ(actor.GetNumRegistered(), 1);
  EXPECT_EQ(actor.FindRegistered(RegistryInstance::kAnimLight, Id("A")), nullptr);
  EXPECT_EQ(actor.completions, 0);
  lights.DestroyAnimLight(*lights.GetLight(0));
  CDestructorQueue::Reset();
  EXPECT_EQ(actor.GetNumRegistered(), 0);
  EXPECT_EQ(actor.completions, 1);
}

TEST_F(ScriptedGag, KillingTheRegistryDestroysItsLightsWithoutCompletingOrResuming) {
  CAnimLightManager& lights = CAnimLightManager::GetSingleton();
  CScriptedGag::RegisterGagAction(new ActionCreateAnimLight(kLamp, 0, Id("A")), "Lit", 0);
  Add("Lit", 1, "wait", true);
  Add("Lit", 2, "after");
  TestActor actor;
  actor.StartGag("Lit", 0);
  ASSERT_EQ(lights.GetLightCount(), 1);
  actor.KillAllRegistered();
  EXPECT_EQ(actor.GetNumRegistered(), 0);
  CDestructorQueue::Reset();
  EXPECT_EQ(lights.GetLightCount(), 0);
  EXPECT_EQ(actor.completions, 0);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"wait"}));
  // EndGag leaves a registered light alive.
  actor.StartGag("Lit", 0);
  actor.EndGag();
  EXPECT_EQ(actor.GetNumRegistered(), 1);
  CDestructorQueue::Reset();
  EXPECT_EQ(lights.GetLightCount(), 1);
}

// A waiter resumes whatever sequence its actor runs when its message comes, once; any
// other message leaves it waiting.
TEST_F(ScriptedGag, AWaitedMessageResumesTheSequenceTheActorThenRuns) {
  constexpr uint32_t kGo = 0x60;
  Add("First", 0, "wait", true);
  Add("First", 1, "first-after");
  Add("Second", 0, "second-wait", true);
  Add("Second", 1, "second-after");
  TestActor actor;
  actor.StartGag("First", 0);
  auto* waiter = new MessageWaiter(nullptr, actor, kGo);
  actor.SetMessageWaiter(waiter);
  EXPECT_EQ(waiter->GetNumBroadcastGroups(), 0);
  // A new sequence keeps the waiter.
  actor.StartGag("Second", 0);
  EXPECT_EQ(actor.GetMessageWaiter(), waiter);
  BSScriptEvent other(kGo + 1, nullptr, nullptr);
  EXPECT_FALSE(waiter->HandleEventOrMessage(other));
  EXPECT_EQ(Runs(), (std::vector<std::string>{"wait", "second-wait"}));
  BSScriptEvent go(kGo, nullptr, nullptr);
  EXPECT_TRUE(waiter->HandleEventOrMessage(go));
  EXPECT_EQ(actor.GetMessageWaiter(), nullptr);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"wait", "second-wait", "second-after"}));
  EXPECT_EQ(actor.completions, 1);
}

// A burst of no objects emits nothing and goes on; a burst whose objects cannot be had
// (a type without a definition) ends early and resumes the sequence a tenth of a frame
// later.
TEST_F(ScriptedGag, AnEmptyBurstGoesOnAndABurstWithoutObjectsResumesALittleLater) {
  ActionEmitMesh::Settings none;
  none.objectType = Id("NoSuchType");
  none.count = 0;
  ActionEmitMesh::Settings unknown = none;
  unknown.count = 3;
  CScriptedGag::RegisterGagAction(new ActionEmitMesh(none), "Burst", 0);
  Add("Burst", 1, "after-empty");
  CScriptedGag::RegisterGagAction(new ActionEmitMesh(unknown), "Burst", 2);
  Add("Burst", 3, "after-unknown");
  TestActor actor;
  actor.StartGag("Burst", 0);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"after-empty"}));
  EXPECT_EQ(actor.GetActionIndex(), 2);
  EXPECT_EQ(actor.delays, (std::vector<float>{ActionEmitMesh::kPoolExhaustedDelay}));
  EXPECT_EQ(actor.GetNumRegistered(), 0);
}

// The explosion stands at the actor with the record's radius and damage each time.
TEST_F(ScriptedGag, AnExplosionGoesOffAtTheActorWithItsRecordsRadiusAndDamage) {
  testsupport::RecordTriggers records({{"Action_Explosion",
                                        "",
                                        {testsupport::FloatField(GagWorldActionField::kBlastRadius, 4.0f),
                                         testsupport::FloatField(GagWorldActionField::kDamage, 50.0f)}}});
  ASSERT_TRUE(records.IsMade()) << records.Error();
  auto* action =
      static_cast<ActionExplosion*>(CScriptedGagAction::CreateGagAction(ActionExplosion::kClassKey, records[0]));
  ASSERT_NE(action, nullptr);
  CScriptedGag::RegisterGagAction(action, "Boom", 0);
  TestActor actor;
  actor.matrix.SetPos(CVector3(7.0f, -2.0f, 1.0f));
  actor.StartGag("Boom", 0);
  EXPECT_EQ(action->GetExplosion().m_blastRadius, 4.0f);
  EXPECT_EQ(action->GetExplosion().m_damage, 50.0f);
  EXPECT_EQ(action->GetExplosion().m_position.x, 7.0f);
  EXPECT_EQ(action->GetExplosion().m_position.y, -2.0f);
  EXPECT_EQ(actor.GetActionIndex(), -1);
}

// ---- The sequence trigger -------------------------------------------------------------------

class SequenceTrigger : public ScriptedGag {
 protected:
  void SetUp() override {
    ScriptedGag::SetUp();
    source_ = {"GagTrigger", "", {testsupport::TextField(Gag::GagTrigger::kSequenceField, "Run")}};
  }
  void TearDown() override {
    if (object_ != nullptr) {
      Gag::GagTrigger::CreateGagTrigger(object_, false);
      delete object_;
    }
    ScriptedGag::TearDown();
  }
  // The trigger of the record as given so far, and its sequence trigger.
  Gag::GagTrigger& Make() {
    records_ = std::make_unique<testsupport::RecordTriggers>(std::vector{source_});
    EXPECT_TRUE(records_->IsMade()) << records_->Error();
    object_ = new BSObject(&(*records_)[0], Gag::GagTrigger::kClassId);
    Gag::GagTrigger::CreateGagTrigger(object_, true);
    return *Gag::GagTrigger::Of(object_);
  }
  static void Send(Gag::GagTrigger& trigger, uint32_t id) {
    BSScriptEvent event(id, nullptr, nullptr);
    trigger.HandleEventOrMessage(event);
  }
  void Set(const testsupport::RecordField& field) { source_.fields.push_back(field); }
  testsupport::RecordTrigger source_;
  std::unique_ptr<testsupport::RecordTriggers> records_;
  BSObject* object_ = nullptr;
};

TEST_F(SequenceTrigger, ARepeatableTriggerRestartsItsSequenceOnEveryMatchingEvent) {
  Add("Run", 0, "a");
  Add("Run", 1, "wait", true);
  Set(testsupport::IntField(Gag::GagTrigger::kActionField, Gag::GagTrigger::kPlayerEnters));
  Gag::GagTrigger& trigger = Make();
  EXPECT_STREQ(trigger.GetStateName(), "Active");
  Send(trigger, Gag::GagTrigger::kNpcEnterEvent);
  EXPECT_TRUE(Runs().empty());
  Send(trigger, ScriptEvent::kPlayerEnter);
  Send(trigger, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"a", "wait", "a", "wait"}));
  EXPECT_STREQ(trigger.GetStateName(), "Active");
  // "Deactivate" stops the sequence and leaves the trigger active.
  Send(trigger, ScriptMessage::kDeactivate);
  EXPECT_EQ(trigger.GetCurrentGag(), nullptr);
  EXPECT_STREQ(trigger.GetStateName(), "Active");
}

TEST_F(SequenceTrigger, ARunOnceTriggerFiresOnceAndItsSequenceStillResumesInDone) {
  Add("Run", 0, "wait", true);
  Add("Run", 1, "b");
  Set(testsupport::IntField(Gag::GagTrigger::kActionField, Gag::GagTrigger::kPlayerEnters));
  Set(testsupport::IntField(Gag::GagTrigger::kRunOnceField, 1));
  Gag::GagTrigger& trigger = Make();
  Send(trigger, ScriptEvent::kPlayerEnter);
  EXPECT_STREQ(trigger.GetStateName(), "Done");
  Send(trigger, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"wait"}));
  // The wait timer's event resumes the sequence in Done.
  Send(trigger, ScriptMessage::kWaitTimerExpired);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"wait", "b"}));
}

TEST_F(SequenceTrigger, ADelayedNextActionWaitsOnTheTriggersTimerAndZeroGoesOnAtOnce) {
  ESM::Timer::Init();
  Add("Run", 0, "a");
  Add("Run", 1, "b");
  Set(testsupport::IntField(Gag::GagTrigger::kActionField, Gag::GagTrigger::kPlayerUses));
  Gag::GagTrigger& trigger = Make();
  Send(trigger, Gag::GagTrigger::kPlayerUseEvent);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"a", "b"}));
  // Resumed at index 0 of the ended sequence after 30 frames.
  trigger.NextActionDelayed(30.0f);
  EXPECT_TRUE(trigger.GetWaitTimer().IsArmed());
  ESM::Timer::UpdateTimers(6.0f);
  EXPECT_EQ(Runs().size(), 2u);
  for (int step = 0; step < 4; ++step) ESM::Timer::UpdateTimers(6.0f);
  EXPECT_EQ(Runs(), (std::vector<std::string>{"a", "b", "a", "b"}));
  trigger.NextActionDelayed(0.0f);
  EXPECT_EQ(Runs().size(), 6u);
  ESM::Timer::Shutdown();
}

TEST_F(SequenceTrigger, AWaitingTriggerIgnoresProximityUntilActivateStartsIt) {
  Add("Run", 0, "a");
  Set(testsupport::IntField(Gag::GagTrigger::kActionField, Gag::GagTrigger::kPlayerEnters));
  Set(testsupport::IntField(Gag::GagTrigger::kWaitField, 1));
  Gag::GagTrigger& trigger = Make();
  EXPECT_STREQ(trigger.GetStateName(), "Inactive");
  Send(trigger, ScriptEvent::kPlayerEnter);
  EXPECT_TRUE(Runs().empty());
  Send(trigger, ScriptMessage::kActivate);
  // The sequence ran to its end and completed: a repeatable waiting trigger goes back
  // to waiting.
  EXPECT_EQ(Runs(), (std::vector<std::string>{"a"}));
  EXPECT_STREQ(trigger.GetStateName(), "Inactive");
  Send(trigger, ScriptMessage::kDisablePermanently);
  EXPECT_STREQ(trigger.GetStateName(), "Complete");
}

// ---- The effects package -------------------------------------------------------------------

class Package : public ScriptedGag {
 protected:
  void SetUp() override {
    ScriptedGag::SetUp();
    ESM::Timer::Init();
    source_ = {"EffectsPackage",
               "",
               {testsupport::TextField(Gag::EffectsPackage::kDefinitionField, "Lamps"),
                testsupport::IntField(Gag::EffectsPackage::kStartEnabledField, 1)}};
    source_.matrix.SetPos(CVector3(5.0f, 6.0f, 2.0f));
    CScriptedGag::RegisterGagAction(new ActionCreateAnimLight(kLamp, 0, Id("Lamp")), "Lamps", 0);
  }
  void TearDown() override {
    if (object_ != nullptr) {
      Gag::EffectsPackage::CreateEffectsPackage(object_, false);
      delete object_;
    }
    CDestructorQueue::Reset();
    ESM::Timer::Shutdown();
    ScriptedGag::TearDown();
  }
  // The trigger of the record as given so far, and its effects package.
  Gag::EffectsPackage& Make() {
    records_ = std::make_unique<testsupport::RecordTriggers>(std::vector{source_});
    EXPECT_TRUE(records_->IsMade()) << records_->Error();
    object_ = new BSObject(&(*records_)[0], Gag::EffectsPackage::kClassId);
    Gag::EffectsPackage::CreateEffectsPackage(object_, true);
    return *Gag::EffectsPackage::Of(object_);
  }
  static void Send(Gag::EffectsPackage& package, uint32_t id) {
    BSScriptEvent event(id, nullptr, nullptr);
    package.HandleEventOrMessage(event);
  }
  void Set(const testsupport::RecordField& field) { source_.fields.push_back(field); }
  testsupport::RecordTrigger source_;
  std::unique_ptr<testsupport::RecordTriggers> records_;
  BSObject* object_ = nullptr;
};

TEST_F(Package, AStartEnabledPackageLightsItsLampAtTheStartEventAndSwitchingItOffKillsIt) {
  CAnimLightManager& lights = CAnimLightManager::GetSingleton();
  Gag::EffectsPackage& package = Make();
  EXPECT_STREQ(package.GetStateName(), "Active");
  EXPECT_EQ(package.GetGagId(), Id("Lamps"));
  Send(package, ScriptEvent::kLevelStart);
  ASSERT_EQ(lights.GetLightCount(), 1);
  EXPECT_EQ(package.GetNumRegistered(), 1);
  // The light rides on the package, placed at its record's matrix.
  EXPECT_EQ(lights.GetLight(0)->GetParent(), &package);
  EXPECT_EQ(lights.GetLight(0)->GetPosition().x, 5.0f);
  EXPECT_EQ(lights.GetLight(0)->GetPosition().y, 6.0f);
  // Ended with its light still there: not complete, still active.
  EXPECT_EQ(package.GetActionIndex(), -1);
  EXPECT_STREQ(package.GetStateName(), "Active");
  Send(package, ScriptMessage::kDeactivate);
  EXPECT_STREQ(package.GetStateName(), "Inactive");
  EXPECT_EQ(package.GetNumRegistered(), 0);
  CDestructorQueue::Reset();
  EXPECT_EQ(lights.GetLightCount(), 0);
}

TEST_F(Package, AStartDelayOfTwoSecondsStartsThePackage119Point88FramesAfterTheStartEvent) {
  Set(testsupport::FloatField(Gag::EffectsPackage::kStartDelayField, 2.0f));
  Gag::EffectsPackage& package = Make();
  Send(package, ScriptEvent::kLevelStart);
  EXPECT_EQ(CAnimLightManager::GetSingleton().GetLightCount(), 0);
  ESM::Timer::UpdateTimers(119.0f);
  EXPECT_EQ(CAnimLightManager::GetSingleton().GetLightCount(), 0);
  ESM::Timer::UpdateTimers(1.0f);
  EXPECT_EQ(CAnimLightManager::GetSingleton().GetLightCount(), 1);
  EXPECT_TRUE(package.HasRun());
}

TEST_F(Package, APackageThatDoesNotStartEnabledWaitsForItsSwitch) {
  Set(testsupport::IntField(Gag::EffectsPackage::kStartEnabledField, 0));
  Gag::EffectsPackage& package = Make();
  EXPECT_STREQ(package.GetStateName(), "Inactive");
  Send(package, ScriptEvent::kLevelStart);
  EXPECT_EQ(CAnimLightManager::GetSingleton().GetLightCount(), 0);
  Send(package, Gag::EffectsPackage::kSwitchOnEvent);
  EXPECT_STREQ(package.GetStateName(), "Active");
  EXPECT_EQ(CAnimLightManager::GetSingleton().GetLightCount(), 1);
}

}  // namespace
}  // namespace scripted_gag_test
