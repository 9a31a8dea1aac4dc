// The context-sensitive action trigger (its prompt given to the players inside while
// enabled, its messages sent on use or on "Activate", a one-shot one going deaf), the
// slow-motion trigger (its scale, its own end and a second trigger taking over), the
// HUD swap and the command-icon script.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "objects/CSAEntry.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/CSATrigger.h"
#include "script/presentation/CommandIconScript.h"
#include "script/presentation/HudSwap.h"
#include "script/services/ScriptSteps.h"
#include "script/services/SlowMotion.h"
#include "script/presentation/SlowQor.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"

namespace prompt_and_switch_scripts_test {
namespace {

using testsupport::FloatField;
using testsupport::IntField;
using testsupport::ListField;
using testsupport::TextField;

// Messages, groups and HUD objects are known by the CRC of their names, so the expected ids are
// computed from the same text the records use.
uint32_t Crc(const char* text) { return ZQ::CRC32::CalcString(text); }

// A local player of a controller index that keeps the prompts it is offered.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  // The script object is how a trigger finds the player: events name it as their sender, and the
  // trigger has to match it with an avatar in the scene.
  Avatar(int index, BSObject* script) : m_index(index), m_script(script) {}
  void* AsKind(const SceneNodeKind& kind) override {
    // Compared by address, then cast to the interface part, which lies at another offset of this
    // object than the SceneNode part.
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  int GetPlayerIndex() const override { return m_index; }
  BSObject* GetScriptObject() const override { return m_script; }
  bool AddCSA(const CSAEntry& entry) override {
    // An entry with the same id is replaced, so offering a prompt twice leaves one in the list and
    // the size checks count distinct prompts.
    RemoveCSA(entry.id);
    prompts.push_back(entry);
    return true;
  }
  bool RemoveCSA(int32_t id) override {
    for (size_t i = 0; i < prompts.size(); ++i) {
      if (prompts[i].id == id) {
        prompts.erase(prompts.begin() + static_cast<long>(i));
        return true;
      }
    }
    // An unknown id is no error; the result merely says that nothing was removed.
    return false;
  }
  std::vector<CSAEntry> prompts;

 private:
  int m_index;
  BSObject* m_script;
};

// A receiver of a group that logs the ids it hears.
class GroupListener : public IEventReceiver {
 public:
  // Registered for as long as it lives. The receiver list refers to this very object, so the
  // destructor has to take it out again.
  explicit GroupListener(uint32_t group) : m_group(group) { EventReceivers::Add(*this); }
  ~GroupListener() override { EventReceivers::Remove(*this); }
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    // Returning false leaves the event unhandled; the listener observes and does not claim it.
    return false;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return m_group; }
  std::vector<uint32_t> heard;

 private:
  uint32_t m_group;
};

// Placed script objects of one class made from their records, destroyed with the test.
class SwitchScripts : public testing::Test {
 protected:
  using LifeManager = void (*)(BSObject*, bool);

  void SetUp() override {
    VOP_startmemory();
    CScene::g_scene.Reset();
  }
  void TearDown() override {
    for (BSObject* object : objects_) {
      // The life manager is called with false before the delete, the counterpart of the call with
      // true in Make, so the class can undo its own part while the object still exists.
      life_(object, false);
      delete object;
    }
    objects_.clear();
    // The records go after the objects, since each object was built with a pointer to its record.
    records_.reset();
    CScene::g_scene.Reset();
    // Slow motion is global state; stopped here so that the next test starts at normal speed.
    SlowQOR_Stop();
  }
  // The objects of the class for the records, in order.
  std::vector<BSObject*> Make(uint32_t classId, LifeManager life, const std::vector<testsupport::RecordTrigger>& sources) {
    // Meant to be called once between SetUp and TearDown: a second call would replace life_ and
    // records_ while the objects already made still need the old ones.
    life_ = life;
    records_ = std::make_unique<testsupport::RecordTriggers>(sources);
    EXPECT_TRUE(records_->IsMade()) << records_->Error();
    for (size_t i = 0; i < sources.size() && records_->IsMade(); ++i) {
      // The plain object knows its record and class id; the life manager called next turns it into
      // one of that class.
      BSObject* object = new BSObject(&(*records_)[i], classId);
      life(object, true);
      objects_.push_back(object);
    }
    return objects_;
  }
  static std::string State(BSObject* object) {
    const IEventReceiver* machine = object->GetStateMachine(0);
    return machine != nullptr ? machine->GetStateName() : "none";
  }
  static void Fire(BSObject* object, uint32_t id, BSObject* sender = nullptr) {
    // The sender is the player's script object for entry, exit and use, and stays null for
    // messages that come from no player.
    BSScriptEvent event(id, nullptr, sender);
    object->HandleEvent(event);
  }

  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::vector<BSObject*> objects_;
  LifeManager life_ = nullptr;
};

class ActionPrompt : public SwitchScripts {
 protected:
  BSObject* MakePrompt(bool startEnabled, bool oneShot) {
    testsupport::RecordTrigger record{
        "CSATrigger",
        "Hatch",
        {IntField(CSATrigger::kStartEnabledField, startEnabled ? 1 : 0), IntField(CSATrigger::kOneShotField, oneShot ? 1 : 0),
         IntField(CSATrigger::kTextIdField, 0x1234), TextField(CSATrigger::kFallbackTextField, "Open the hatch"),
         IntField(CSATrigger::kPromptTypeField, 3), ListField(CSATrigger::kMessagesField, {Crc("Open"), Crc("Alarm")}),
         ListField(CSATrigger::kGroupsField, {Crc("Hatch")})}};
    // Gives the prompt's position something other than the origin to be compared with.
    record.matrix.SetPos(CVector3(4.0f, 5.0f, 0.0f));
    BSObject* object = Make(CSATrigger::kClassId, &CSATrigger::CSATriggerCreateObject, {record})[0];
    // Added anew on each call, because SetUp has emptied the scene. The avatars themselves are
    // fixture members and outlive a TearDown and SetUp within one test.
    EXPECT_TRUE(CScene::g_scene.AddAvatar(&first_));
    EXPECT_TRUE(CScene::g_scene.AddAvatar(&second_));
    return object;
  }
  // These have no trigger and no class; they serve purely as identities to send events from. They
  // stand before the avatars, which keep their addresses.
  BSObject firstScript_{nullptr, 0};
  BSObject secondScript_{nullptr, 0};
  Avatar first_{0, &firstScript_};
  Avatar second_{1, &secondScript_};
};

TEST_F(ActionPrompt, PlayersInsideAnEnabledTriggerAreOfferedItsPromptEachByHisOwnIndex) {
  BSObject* hatch = MakePrompt(true, false);
  EXPECT_EQ(State(hatch), "Enabled");
  Fire(hatch, ScriptEvent::kPlayerEnter, &firstScript_);
  Fire(hatch, ScriptEvent::kPlayerEnter, &secondScript_);
  ASSERT_EQ(first_.prompts.size(), 1u);
  const CSAEntry& prompt = first_.prompts[0];
  // The id is derived from the trigger's object, which lets the trigger later take back its own
  // prompt and no other.
  EXPECT_EQ(prompt.id, CSAEntry::IdOf(*hatch));
  EXPECT_EQ(std::string(prompt.text), "Open the hatch");  // the string tables lack 0x1234
  EXPECT_EQ(prompt.type, 3);
  EXPECT_EQ(prompt.iconId, CSAEntry::CSAGetIconCRC(3));
  EXPECT_EQ(prompt.scriptObject, hatch);
  EXPECT_FLOAT_EQ(prompt.position.x, 4.0f);
  EXPECT_EQ(second_.prompts.size(), 1u);
  Fire(hatch, ScriptEvent::kPlayerLeave, &secondScript_);
  EXPECT_TRUE(second_.prompts.empty());
  // The second player's exit must leave the first one's prompt alone, as both prompts carry the
  // same id and differ just in their owner.
  EXPECT_EQ(first_.prompts.size(), 1u);
}

TEST_F(ActionPrompt, DisablingTakesThePromptAwayAndEnablingGivesItBackWithoutAMove) {
  BSObject* hatch = MakePrompt(false, false);
  EXPECT_EQ(State(hatch), "Disabled");
  // The entry is noted although the trigger is disabled. No further entry follows, so the later
  // Enable can give the prompt only if the trigger remembers who is inside.
  Fire(hatch, ScriptEvent::kPlayerEnter, &firstScript_);
  EXPECT_TRUE(first_.prompts.empty());
  const bool shown[] = {true, false, true};
  const uint32_t switches[] = {ScriptMessage::kEnable, ScriptMessage::kDisable, ScriptMessage::kEnable};
  for (int i = 0; i < 3; ++i) {
    Fire(hatch, switches[i]);
    EXPECT_EQ(first_.prompts.size(), shown[i] ? 1u : 0u) << "switch " << i;
  }
}

TEST_F(ActionPrompt, UsingThePromptSendsTheMessagesAndAOneShotTriggerGoesDeaf) {
  struct Case {
    bool oneShot;
    uint32_t use;  // the prompt used, or "Activate"
    const char* stateAfter;
    bool promptAfter;
  };
  // Use and Activate send the same messages but treat the prompt differently: a used prompt is
  // taken away even when the trigger stays enabled, while Activate leaves it in place. A one-shot
  // trigger goes deaf in both cases and then withdraws its prompt.
  const Case cases[] = {
      {false, ScriptEvent::kPromptUsed, "Enabled", false},
      {true, ScriptEvent::kPromptUsed, "Deaf", false},
      {false, ScriptMessage::kActivate, "Enabled", true},
      {true, ScriptMessage::kActivate, "Deaf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oneShot ? "one shot, " : "repeating, ") + std::to_string(c.use));
    GroupListener listener(Crc("Hatch"));
    // The avatar is not rebuilt between cases, so the prompt left by a repeating trigger would be
    // counted in the next one.
    first_.prompts.clear();
    BSObject* hatch = MakePrompt(true, c.oneShot);
    Fire(hatch, ScriptEvent::kPlayerEnter, &firstScript_);
    Fire(hatch, c.use, &firstScript_);
    // Exact equality checks three things at once: both messages reach the group, in the order of
    // the list, and each is sent once.
    EXPECT_EQ(listener.heard, (std::vector<uint32_t>{Crc("Open"), Crc("Alarm")}));
    EXPECT_EQ(State(hatch), c.stateAfter);
    EXPECT_EQ(first_.prompts.size(), c.promptAfter ? 1u : 0u);
    // Leaving and entering again offers a used prompt once more, as long as the trigger repeats. A
    // deaf one ignores both events, so its count stays 0.
    Fire(hatch, ScriptEvent::kPlayerLeave, &firstScript_);
    Fire(hatch, ScriptEvent::kPlayerEnter, &firstScript_);
    EXPECT_EQ(first_.prompts.size(), c.oneShot ? 0u : 1u);
    // Each case needs fresh objects, records and scene, and Make does not clear the previous ones
    // itself.
    TearDown();
    SetUp();
  }
}

TEST_F(SwitchScripts, ASlowMotionTriggerRunsItsScaleAndReturnsToInactiveWhenItEnds) {
  const std::vector<testsupport::RecordTrigger> sources = {
      {"SlowQor", "First", {FloatField(SlowQor::kScalePercentField, 10.0f), FloatField(SlowQor::kHoldField, 1.0f)}},
      {"SlowQor", "Second", {FloatField(SlowQor::kScalePercentField, 50.0f), FloatField(SlowQor::kHoldField, 1.0f)}}};
  const std::vector<BSObject*> slow = Make(SlowQor::kClassId, &SlowQor::SlowQorLifeManager, sources);
  Fire(slow[0], ScriptMessage::kActivate);
  EXPECT_EQ(State(slow[0]), "Active");
  // The field is a percentage: 10 becomes a scale of 0.1.
  EXPECT_FLOAT_EQ(g_slowQorScalar, 0.1f);
  // The hold of 1 second is kept as 59.94 ticks.
  EXPECT_NEAR(g_slowQorTimer, 59.94f, 1e-3f);
  EXPECT_EQ(g_pSlowQorBSObject, slow[0]);
  float dt = 1.0f;
  // The frame time is passed by reference and scaled in place: 1.0 goes in and 0.1 comes out.
  SlowQOR_Update(dt);
  EXPECT_FLOAT_EQ(dt, 0.1f);
  // The second takes the slow motion over: the first hears it end, and its stop ends
  // what the second set up; the second returns to Inactive at the next update.
  Fire(slow[1], ScriptMessage::kActivate);
  EXPECT_EQ(State(slow[0]), "Inactive");
  EXPECT_EQ(State(slow[1]), "Active");
  dt = 1.0f;
  SlowQOR_Update(dt);
  EXPECT_FLOAT_EQ(dt, 1.0f);
  EXPECT_EQ(State(slow[1]), "Inactive");
  // Activated again, it runs out by itself.
  Fire(slow[0], ScriptMessage::kActivate);
  // The limit also tells how the hold is counted. At a tick per update, 59.94 ticks fit well
  // within 100; counted in slowed time of 0.1 they would need about 600 and the state check would
  // fail. It also keeps a trigger that never ends from hanging the test.
  for (int frame = 0; frame < 100 && State(slow[0]) == "Active"; ++frame) {
    dt = 1.0f;
    SlowQOR_Update(dt);
  }
  EXPECT_EQ(State(slow[0]), "Inactive");
  EXPECT_FLOAT_EQ(g_slowQorCrntScalar, 1.0f);
}

// At namespace level because the step is a plain function pointer: a lambda can be converted to
// one only if it captures nothing.
std::vector<std::pair<uint32_t, bool>> g_visibility;

TEST_F(SwitchScripts, AHudSwapShowsThenHidesSoOneObjectNamedTwiceEndsHidden) {
  auto& steps = kestrel::script::g_steps;
  const auto saved = steps.setHudObjectVisible;
  g_visibility.clear();
  steps.setHudObjectVisible = [](uint32_t id, bool visible) { g_visibility.emplace_back(id, visible); };
  const std::vector<BSObject*> swaps =
      Make(HudSwap::kClassId, &HudSwap::HudSwapLifeManager,
           {{"HudSwap", "Same", {TextField(HudSwap::kShowField, "Map"), TextField(HudSwap::kHideField, "Map")}}});
  Fire(swaps[0], ScriptMessage::kActivate);
  Fire(swaps[0], ScriptMessage::kActivate);  // Active ignores it
  // Put back before the comparisons, so the global table is whole again whatever they find.
  steps.setHudObjectVisible = saved;
  // Two entries for two activations: the second was ignored. Hiding comes last, so an object named
  // in both fields ends up hidden.
  const std::vector<std::pair<uint32_t, bool>> expected = {{Crc("Map"), true}, {Crc("Map"), false}};
  EXPECT_EQ(g_visibility, expected);
  EXPECT_EQ(State(swaps[0]), "Active");
  Fire(swaps[0], ScriptMessage::kDeactivate);
  // State names are compared as text, and this class spells it with a capital A, unlike the
  // slow-motion trigger's "Inactive".
  EXPECT_EQ(State(swaps[0]), "InActive");
}

TEST_F(SwitchScripts, ACommandIconFollowsItsEventsWithoutAnEffect) {
  const std::vector<BSObject*> icons =
      Make(CommandIconScript::kClassId, &CommandIconScript::CommandIconLifeManager, {{"CommandIcon", "Icon", {}}});
  EXPECT_EQ(State(icons[0]), "Inactive");
  Fire(icons[0], ScriptMessage::kActivate);
  // Activate before the level start changes nothing; the script first has to hear the level start.
  EXPECT_EQ(State(icons[0]), "Inactive");
  // Level start makes it Active, and from then on neither Activate nor Deactivate moves it out of
  // that state.
  for (uint32_t id : {ScriptEvent::kLevelStart, ScriptMessage::kActivate, ScriptMessage::kDeactivate}) {
    Fire(icons[0], id);
    EXPECT_EQ(State(icons[0]), "Active");
  }
}

}  // namespace
}  // namespace prompt_and_switch_scripts_test
