// Sequence actions made from their records: the waits (seconds kept in frames), the
// wait for a message, stop and jump, group messages (to listed groups in order, or to
// everybody without groups), the refused records, the fader's fades and flash, the
// HUD switch, slow motion and the camera shake, the black-out and the narrative
// texts handed to the HUD, a movie handed to the front end, and what the player
// actions do without a player.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/VOP.h"
#include "effects/CFader.h"
#include "effects/CScreenFilters.h"
#include "effects/MotionBlur.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "render/CCamera.h"
#include "render/CScreen.h"
#include "scene/IAvatarContext.h"
#include "script/services/ScriptSteps.h"
#include "scene/CScene.h"
#include "player/control/LookAtController.h"
#include "script/sequences/CScriptedGag.h"
#include "script/sequences/GagActionFields.h"
#include "script/sequences/GagFlowActions.h"
#include "script/sequences/GagPlayerActions.h"
#include "script/sequences/GagScreenActions.h"
#include "script/services/SlowMotion.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"

namespace sequence_actions_test {
namespace {

using namespace GagActionField;
using testsupport::FloatField;
using testsupport::IntField;
using testsupport::ListField;
using testsupport::TextField;

// Names reach the code under test as hashes, so a record that lists Crc("Door") and a listener
// built with Crc("Door") meet on the same group number.
uint32_t Crc(const char* text) { return ZQ::CRC32::CalcString(text); }

// An actor without a scene node that records what the actions ask of it.
class TestActor : public IGagActor {
 public:
  // Counts the request, then ends the sequence through the base class, so the actor's own state
  // follows as well as the count.
  void StopGag() override {
    ++stops;
    EndGag();
  }
  IEventReceiver* GetEventReceiver() override { return nullptr; }
  void GetPosition(CVector3& position) override { position = CVector3(0.0f, 0.0f, 0.0f); }
  void GetMatrix(CMatrix& m) override { m = CMatrix(true); }
  // The delay, in frames, is only logged. Nothing is scheduled, so a sequence that waits here
  // stays put until the test itself moves it on.
  void NextActionDelayed(float delay) override { delays.push_back(delay); }
  // Counts the resume and then hands over to the base class, which does the real step to the next
  // action.
  void NextAction() override {
    ++resumes;
    IGagActor::NextAction();
  }
  int stops = 0;
  int resumes = 0;
  std::vector<float> delays;
};

// A receiver in the given groups (none: it hears only group 0) that logs what it hears:
// the message id and the data's first word, when there is data.
class GroupListener : public IEventReceiver {
 public:
  // m_groups is filled before the body runs, so the listener already knows its groups when it is
  // added to the receivers. The destructor takes it out again, so no pointer to a dead listener
  // stays registered.
  explicit GroupListener(std::vector<uint32_t> groups) : m_groups(std::move(groups)) { EventReceivers::Add(*this); }
  ~GroupListener() override { EventReceivers::Remove(*this); }
  // Both logs grow by one entry per event, with 0 standing in when there is no data, so heard[i]
  // and words[i] describe the same event. A payload must hold at least four bytes, because its
  // start is read as a uint32_t.
  bool HandleEventOrMessage(IEvent& event) override {
    heard.push_back(event.GetUID());
    const BSMessageEvent* message = event.AsBSMessageEvent();
    const void* data = message != nullptr ? message->GetPayload() : nullptr;
    words.push_back(data != nullptr ? *static_cast<const uint32_t*>(data) : 0);
    return false;
  }
  // This count bounds the index passed to GetBroadcastGroup, which reads m_groups without a check
  // of its own.
  int GetNumBroadcastGroups() const override { return static_cast<int>(m_groups.size()); }
  uint32_t GetBroadcastGroup(int index) const override { return m_groups[static_cast<size_t>(index)]; }
  std::vector<uint32_t> heard;
  std::vector<uint32_t> words;

 private:
  std::vector<uint32_t> m_groups;
};

// Shared ground for the sequence tests. Make loads records and turns them into actions, Run starts
// one action and reports whether the sequence may go on, and the set-up and tear-down put the
// static state (action tables, fader, scene) back around each test.
class SequenceActions : public testing::Test {
 protected:
  // The action tables are set up here, before any test calls CreateGagAction. The fader and the
  // scene are static and outlive a test, so both are reset here and again in TearDown.
  void SetUp() override {
    VOP_startmemory();
    CScene::g_scene.Reset();
    CScriptedGag::InitGagActions();
    CFader::InitClass();  // the start-up's; once made, the fader stays
    CFader::Reset();
  }
  // Actions go before the records, because they read their lists in place in the record data.
  // Actions handed to the sequence map are not in actions_; they are left to ShutdownGagActions.
  void TearDown() override {
    actions_.clear();
    records_.reset();
    CScriptedGag::ShutdownGagActions();
    CFader::Reset();
    CScene::g_scene.Reset();
  }

  // One record to load: the hash of className picks the creator in the table, and fields become
  // the record's contents.
  struct Source {
    const char* className;
    std::vector<testsupport::RecordField> fields;
  };
  // The actions the creation table makes from records of the classes and fields (null
  // for a record refused), all loaded as one level's property data: the actions read
  // their lists in place. They live until the test ends.
  std::vector<CScriptedGagAction*> Make(const std::vector<Source>& sources) {
    std::vector<testsupport::RecordTrigger> records;
    for (const Source& source : sources) records.push_back({source.className, "Record", source.fields});
    // The old records are released before the new ones are built; assigning alone would construct
    // the new set while the old one was still loaded. Actions from an earlier Make stay in
    // actions_ but lose the data behind their lists, so run them before calling Make again.
    records_.reset();
    records_ = std::make_unique<testsupport::RecordTriggers>(records);
    EXPECT_TRUE(records_->IsMade()) << records_->Error();
    std::vector<CScriptedGagAction*> made;
    for (size_t i = 0; i < sources.size() && records_->IsMade(); ++i) {
      // Records were pushed in the order of sources, so index i names the same entry in both.
      made.push_back(CScriptedGagAction::CreateGagAction(Crc(sources[i].className), (*records_)[i]));
      // A refused record adds a null pointer here, which is harmless: unique_ptr does not call its
      // deleter on null.
      actions_.emplace_back(made.back());
    }
    // Pads with null when the records failed to load, so callers can index the result by source
    // position whatever happened.
    made.resize(sources.size(), nullptr);
    return made;
  }
  // Taking element 0 is valid even after a failed load, because the list version pads its result
  // to one entry per source.
  CScriptedGagAction* Make(const char* className, std::vector<testsupport::RecordField> fields) {
    return Make({{className, std::move(fields)}})[0];
  }
  // Runs the action once; true when it let the sequence go on.
  static bool Run(CScriptedGagAction& action, IGagActor& actor) {
    // Starts as true, so an action that never touches the flag counts as letting the sequence go
    // on.
    bool carryOn = true;
    action.StartAction(actor, carryOn);
    return carryOn;
  }

  // Actions come from CreateGagAction and have to be given back through its counterpart, not
  // through a plain delete.
  struct Destroy {
    void operator()(CScriptedGagAction* action) const { CScriptedGagAction::DestroyGagAction(action); }
  };
  // Declared ahead of actions_, so that member destruction, which runs in reverse order, also
  // drops the actions before the records they read.
  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::vector<std::unique_ptr<CScriptedGagAction, Destroy>> actions_;
};

// Seconds become frames at 59.94 per second: 2 s gives 119.88. A delay that is zero, negative or
// absent neither blocks the sequence nor asks the actor for a delay.
TEST_F(SequenceActions, WaitsKeepTheirSecondsInFramesAndBlockOnlyForAPositiveDelay) {
  // blocks means that Run returns false; frames is compared only for those cases.
  struct Case {
    const char* className;
    std::vector<testsupport::RecordField> fields;
    bool blocks;
    float frames;
  };
  // The random wait gets equal shortest and longest delays, which leaves one possible outcome, 1 s
  // or 59.94 frames, and makes the result exact enough to check.
  const Case cases[] = {
      {"Action_Wait", {FloatField(kDelay, 2.0f)}, true, 119.88f},
      {"Action_Wait", {FloatField(kDelay, 0.0f)}, false, 0.0f},
      {"Action_Wait", {FloatField(kDelay, -1.0f)}, false, 0.0f},
      {"Action_Wait", {}, false, 0.0f},
      {"Action_RandomWait", {FloatField(kShortestDelay, 1.0f), FloatField(kLongestDelay, 1.0f)}, true, 59.94f},
      {"Action_RandomWait", {}, false, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + " with " + std::to_string(c.fields.size()) + " fields");
    CScriptedGagAction* action = Make(c.className, c.fields);
    ASSERT_NE(action, nullptr);
    TestActor actor;
    EXPECT_EQ(Run(*action, actor), !c.blocks);
    if (c.blocks) {
      ASSERT_EQ(actor.delays.size(), 1u);
      EXPECT_NEAR(actor.delays[0], c.frames, 1e-3f);
    } else {
      EXPECT_TRUE(actor.delays.empty());
    }
  }
}

// Two waits run on one actor, for ids 7 and 9 in the same group. The second takes the place of the
// first, so 7 does nothing and 9 resumes the actor once.
TEST_F(SequenceActions, AWaitForAMessageResumesOnlyOnItsIdAndAReplacedWaitForgetsTheOldOne) {
  // An ordinary listener in the same group as the waits. Its log is not checked; it is there so
  // that the waiter is not the group's only receiver.
  GroupListener bystander({Crc("Door")});
  const std::vector<CScriptedGagAction*> waits =
      Make({{"Action_WaitForMessage", {ListField(kGroups, {Crc("Door")}), IntField(kWaitedFor, 7)}},
            {"Action_WaitForMessage", {ListField(kGroups, {Crc("Door")}), IntField(kWaitedFor, 9)}}});
  ASSERT_NE(waits[0], nullptr);
  ASSERT_NE(waits[1], nullptr);
  TestActor actor;
  EXPECT_FALSE(Run(*waits[0], actor));
  // Run on the same actor while the first wait is still pending, which is what makes it a
  // replacement.
  EXPECT_FALSE(Run(*waits[1], actor));
  const propertydata::FixedFlexPropList door{Crc("Door")};
  // Id 7 fits only the replaced wait, so the actor must not resume and the current waiter must
  // still be in place.
  SendGagMessage(7, door, nullptr);
  EXPECT_EQ(actor.resumes, 0);
  EXPECT_NE(actor.GetMessageWaiter(), nullptr);
  SendGagMessage(9, door, nullptr);
  EXPECT_EQ(actor.resumes, 1);
  EXPECT_EQ(actor.GetMessageWaiter(), nullptr);
  // The waiter was dropped when it resumed the actor, so a repeat of the same message leaves the
  // count at 1.
  SendGagMessage(9, door, nullptr);
  EXPECT_EQ(actor.resumes, 1);
}

// A return blocks and stops the sequence once. A goto also blocks the caller, because the actor
// has by then moved to the named sequence. The wait registered under "Other" is kept out of
// actions_, which would otherwise destroy it a second time.
TEST_F(SequenceActions, ReturnStopsAndGotoRunsTheNamedSequenceFromItsStart) {
  const std::vector<CScriptedGagAction*> made = Make({{"Action_Return", {}},
                                                      {"Action_Wait", {FloatField(kDelay, 1.0f)}},
                                                      {"Action_GotoScriptedGag", {TextField(kSequenceName, "Other")}}});
  ASSERT_NE(made[0], nullptr);
  TestActor actor;
  EXPECT_FALSE(Run(*made[0], actor));
  EXPECT_EQ(actor.stops, 1);
  // "Other": a wait of one second at index 0, which the sequence map owns.
  CScriptedGag::RegisterGagAction(CScriptedGagAction::CreateGagAction(Crc("Action_Wait"), (*records_)[1]), "Other", 0);
  // The jump is reached by two keys of the table.
  for (uint32_t key : {ActionGotoScriptedGag::kClassKey, ActionGotoScriptedGag::kSecondClassKey}) {
    SCOPED_TRACE(key);
    // Emptied for each key, so the single delay expected below comes from this jump and not from
    // the one before.
    actor.delays.clear();
    // Made directly from the key rather than through Make, so this local pointer owns the jump and
    // destroys it at the end of each pass.
    std::unique_ptr<CScriptedGagAction, Destroy> jump(CScriptedGagAction::CreateGagAction(key, (*records_)[2]));
    ASSERT_NE(jump, nullptr);
    EXPECT_FALSE(Run(*jump, actor));
    EXPECT_EQ(actor.GetCurrentGag(), CScriptedGag::FindGag(Crc("Other")));
    // One logged delay shows that the jump did more than select the sequence: its first action,
    // the wait at index 0, was started too.
    EXPECT_EQ(actor.delays.size(), 1u);
  }
}

// Three messages to two groups: each group's listener hears 5, 6, 7 in that order, and the
// listener without groups hears none of them. Without a group list, message 8 reaches all three
// listeners, those with groups included.
TEST_F(SequenceActions, MessagesGoToTheListedGroupsInOrderOrToEverybodyWithoutGroups) {
  GroupListener north({Crc("North")});
  GroupListener south({Crc("South")});
  GroupListener everybody({});
  const std::vector<CScriptedGagAction*> made =
      Make({{"Action_Message", {ListField(kGroups, {Crc("North"), Crc("South")}), ListField(kMessages, {5, 6, 7})}},
            {"Action_Message", {ListField(kMessages, {8})}},
            {"Action_StartScriptedGag", {TextField(kSequenceName, "Finale"), ListField(kGroups, {Crc("North")})}}});
  CScriptedGagAction* listed = made[0];
  ASSERT_NE(listed, nullptr);
  TestActor actor;
  EXPECT_TRUE(Run(*listed, actor));
  EXPECT_EQ(north.heard, (std::vector<uint32_t>{5, 6, 7}));
  EXPECT_EQ(south.heard, (std::vector<uint32_t>{5, 6, 7}));
  EXPECT_TRUE(everybody.heard.empty());

  CScriptedGagAction* unlisted = made[1];
  EXPECT_TRUE(Run(*unlisted, actor));
  EXPECT_EQ(everybody.heard, (std::vector<uint32_t>{8}));
  // Having a group of its own does not shut a listener out of a message sent without groups.
  EXPECT_EQ(north.heard.back(), 8u);

  // Starting a sequence on others is itself a group message: a fixed id, with the hash of the
  // sequence's name as the first word of its data.
  CScriptedGagAction* start = made[2];
  EXPECT_TRUE(Run(*start, actor));
  EXPECT_EQ(north.heard.back(), ScriptMessage::kStartScriptedGag);
  EXPECT_EQ(north.words.back(), Crc("Finale"));
  // South's last message is still the 8 from before, since only North was listed.
  EXPECT_NE(south.heard.back(), ScriptMessage::kStartScriptedGag);
}

// Unlike a plain message action, this one does not fall back to everybody when its group is
// missing. The listener without groups would hear such a broadcast, so its empty log proves that
// nothing was sent.
TEST_F(SequenceActions, ASupplyDropWithoutAGroupSendsNothing) {
  GroupListener everybody({});
  CScriptedGagAction* drop = Make("Action_RequestSupplyDrop", {FloatField(kX, 1.0f)});
  ASSERT_NE(drop, nullptr);
  TestActor actor;
  EXPECT_TRUE(Run(*drop, actor));
  EXPECT_TRUE(everybody.heard.empty());
}

// Values are tried on both sides of each limit: squad behaviour 3 passes and 4 fails, fade kinds 0
// and 1 pass and 2 fails, rumble kind 13 passes while 14 and -1 fail. A refusal shows as a null
// action when it is made, not later when it is run.
TEST_F(SequenceActions, RecordsWithValuesOutsideTheirRangeAreRefused) {
  struct Case {
    const char* className;
    std::vector<testsupport::RecordField> fields;
    bool made;
  };
  const Case cases[] = {
      {"Action_ChangeGPSBehavior", {IntField(kSquadBehavior, 3)}, true},
      {"Action_ChangeGPSBehavior", {IntField(kSquadBehavior, 4)}, false},
      {"Action_Fade", {IntField(kKind, 1)}, true},
      {"Action_Fade", {IntField(kKind, 0)}, true},
      {"Action_Fade", {IntField(kKind, 2)}, false},
      {"Action_ControllerRumble", {IntField(kKind, 13)}, true},
      {"Action_ControllerRumble", {IntField(kKind, 14)}, false},
      {"Action_ControllerRumble", {IntField(kKind, -1)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(Make(c.className, c.fields) != nullptr, c.made);
  }
}

// Kind 0 covers the screen and kind 1 uncovers it. The covering fade climbs to the record's alpha
// and stays there; the uncovering one starts at full alpha and ends at 0.
TEST_F(SequenceActions, AFadeCoversTheScreenOverItsFramesWithItsColour) {
  CScriptedGagAction* out = Make("Action_Fade", {IntField(kKind, 0), IntField(kRed, 10), IntField(kGreen, 20),
                                                 IntField(kBlue, 30), IntField(kAlpha, 200), FloatField(kDuration, 2.0f)});
  ASSERT_NE(out, nullptr);
  TestActor actor;
  // Compared as a difference, so fades counted earlier do not matter.
  const int fadesBefore = CFader::GetNumFades();
  EXPECT_TRUE(Run(*out, actor));
  EXPECT_EQ(CFader::GetNumFades(), fadesBefore + 1);
  const CFader::FadeRequest& fade = CFader::GetLastFade();
  EXPECT_FALSE(fade.fadeIn);
  EXPECT_NEAR(fade.time, 119.88f, 1e-3f);
  EXPECT_EQ(fade.color.r, 10);
  EXPECT_EQ(fade.color.b, 30);
  // Alpha over the fade: 0, half way 100, then 200 to the end.
  struct Step {
    float dt;
    uint8_t alpha;
  };
  // Updates are in frames and the fade lasts 119.88 of them. After 59.94 the alpha is 200 * 0.5 =
  // 100, after another 59.94 it is 200, and 30 more frames past the end leave it unchanged.
  const Step steps[] = {{0.0f, 0}, {59.94f, 100}, {59.94f, 200}, {30.0f, 200}};
  for (const Step& step : steps) {
    CFader::Update(step.dt);
    EXPECT_EQ(CFader::GetCover().a, step.alpha);
  }
  CScriptedGagAction* in = Make("Action_Fade", {IntField(kKind, 1), IntField(kAlpha, 255), FloatField(kDuration, 1.0f)});
  EXPECT_TRUE(Run(*in, actor));
  // Checked before any update: the cover is already at 255 when the fade in begins, so the picture
  // does not show through for a moment first.
  EXPECT_EQ(CFader::GetCover().a, 255);
  CFader::Update(59.94f);
  EXPECT_EQ(CFader::GetCover().a, 0);
}

// The record sets no alpha; it comes from the action's constant. The two ramps are stored in
// order, in first and out second: 0.5 s gives 29.97 frames and 1 s gives 59.94.
TEST_F(SequenceActions, AFlashHasHalfAlphaAndItsRampsInFrames) {
  CScriptedGagAction* flash = Make("Action_ScreenFlash", {IntField(kRed, 255), FloatField(kRampIn, 0.5f),
                                                          FloatField(kRampOut, 1.0f)});
  ASSERT_NE(flash, nullptr);
  TestActor actor;
  EXPECT_TRUE(Run(*flash, actor));
  const CFader::FlashRequest& request = CFader::GetLastFlash();
  EXPECT_EQ(request.color.r, 255);
  EXPECT_EQ(request.color.a, ActionScreenFlash::kFlashAlpha);
  EXPECT_NEAR(request.times[0], 29.97f, 1e-3f);
  EXPECT_NEAR(request.times[1], 59.94f, 1e-3f);
  EXPECT_TRUE(request.fullScreen);
}

// Global because the replacement service is a lambda without captures, which can only write to
// something it reaches by name.
std::vector<bool> g_hudDrawn;

TEST_F(SequenceActions, TheHudSwitchAndSlowMotionReachTheirServices) {
  kestrel::game::Services& services = kestrel::game::g_services;
  // The services are shared by the whole program, so the original hook is kept and put back as
  // soon as both switches have run.
  const auto savedHud = services.hudSetDrawEnabled;
  g_hudDrawn.clear();
  services.hudSetDrawEnabled = [](bool drawn) { g_hudDrawn.push_back(drawn); };
  TestActor actor;
  for (bool enable : {false, true}) {
    CScriptedGagAction* hud = Make("Action_SetHudDrawEnable", {IntField(kHudEnable, enable ? 1 : 0)});
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(Run(*hud, actor));
  }
  services.hudSetDrawEnabled = savedHud;
  EXPECT_EQ(g_hudDrawn, (std::vector<bool>{false, true}));

  // The slow-motion action's records name their class by its key alone.
  Make("SlowMotionRecord", {FloatField(kTimeScale, 0.25f), FloatField(kRampIn, 1.0f), FloatField(kHold, 2.0f),
                            FloatField(kRampOut, 0.5f)});
  // The Make call above serves only to load the record, and its result is ignored. The action is
  // then made by class key from record 0.
  CScriptedGagAction* slow = CScriptedGagAction::CreateGagAction(ActionSlowQOR::kClassKey, (*records_)[0]);
  ASSERT_NE(slow, nullptr);
  // Not created by Make, so it has to be handed over by hand to be destroyed with the others.
  actions_.emplace_back(slow);
  EXPECT_TRUE(Run(*slow, actor));
  // The three times are turned into frames (1 s, 2 s and 0.5 s), while the time scale is passed on
  // as it stands.
  EXPECT_NEAR(g_slowQorRampIn, 59.94f, 1e-3f);
  EXPECT_NEAR(g_slowQorHold, 119.88f, 1e-3f);
  EXPECT_NEAR(g_slowQorRampOut, 29.97f, 1e-3f);
  EXPECT_FLOAT_EQ(g_slowQorScalar, 0.25f);
  EXPECT_EQ(g_pSlowQorBSObject, nullptr);
  // Slow motion lives in globals that outlast the test, so it is ended here.
  SlowQOR_Stop();
}

// The black-and-white action turns the picture grey (on) or back to colour over its
// seconds: grey at once from colour, colour at once from grey, then the turn runs.
TEST_F(SequenceActions, TheBlackAndWhiteActionStartsTheTurnToGreyOrBack) {
  struct Case {
    int on;
    int32_t level;  // at the start of the turn
    bool active;    // once the turn is over
  };
  // The order matters: the second turn starts from the grey that the first one left behind, which
  // is why its starting level is kGrey and not 0.
  const Case cases[] = {{1, 0, true}, {0, CBlackAndWhiteFilter::kGrey, false}};
  TestActor actor;
  CBlackAndWhiteFilter& filter = *CBlackAndWhiteFilter::GetSingleton();
  for (const Case& c : cases) {
    CScriptedGagAction* grey = Make("Action_BlackAndWhiteFilter", {IntField(kGreyOn, c.on), FloatField(kGreyTime, 1.0f)});
    ASSERT_NE(grey, nullptr);
    EXPECT_TRUE(Run(*grey, actor));
    EXPECT_TRUE(CBlackAndWhiteFilter::m_bActive) << c.on;
    EXPECT_EQ(filter.GetLevel(), c.level) << c.on;
    // The turn lasts 1 s, or 59.94 frames. Sixty-one single-frame updates are sure to take it past
    // its end.
    for (int tick = 0; tick < 61; ++tick) filter.Update(1.0f);
    // The filter stays active while the picture is grey and switches itself off once the colour is
    // back.
    EXPECT_EQ(CBlackAndWhiteFilter::m_bActive, c.active) << c.on;
  }
  // The filter's state is static, so it is shut down before other tests run.
  CBlackAndWhiteFilter::Shutdown();
}

TEST_F(SequenceActions, TheCameraShakeRunsItsSecondsInFramesOnTheFirstCamera) {
  CCamera camera;
  ASSERT_TRUE(CScene::g_scene.AddCamera(&camera));
  CScriptedGagAction* shake = Make("Action_CameraShake", {FloatField(kShakeRate, 4.0f), FloatField(kMagnitude, 0.5f),
                                                          FloatField(kDuration, 2.0f)});
  ASSERT_NE(shake, nullptr);
  TestActor actor;
  EXPECT_TRUE(Run(*shake, actor));
  EXPECT_FLOAT_EQ(camera.GetShaker().GetMagnitude(), 0.5f);
  // The camera is a local and is gone before TearDown runs, so the scene has to let go of it here.
  CScene::g_scene.Reset();
}

// With two groups listed the action picks no target: the controller reports that it is done, its
// target is null, and the sequence goes on despite the wait name and hold time in the record.
TEST_F(SequenceActions, ALookAtWithTwoGroupsNeitherLooksNorWaits) {
  using CinematicTools::LookAtController;
  // Has to come before m_pLookAtController is used below.
  LookAtController::InitClass();
  CScriptedGagAction* look =
      Make("Action_LookAtTarget", {TextField(kLookAt, "Look"), TextField(kLookAtWait, "Wait"),
                                   ListField(kGroups, {Crc("Gate"), Crc("Tower")}), FloatField(kLookAtHoldSeconds, 1.0f)});
  ASSERT_NE(look, nullptr);
  TestActor actor;
  EXPECT_TRUE(Run(*look, actor));
  EXPECT_TRUE(LookAtController::m_pLookAtController->IsDone());
  EXPECT_EQ(LookAtController::m_pLookAtController->GetCurrentTarget(), nullptr);
  // The controller is reached through a static pointer and outlives the test, so it is restarted.
  LookAtController::Restart();
}

// What the narrative actions hand to the HUD's steps.
struct BlackOutCall {
  // Times in frames. The calls are stored by brace initialisation, so the member order here must
  // match the order the step passes them in.
  float fadeIn, hold, fadeOut;
  int32_t width, height;
};
std::vector<BlackOutCall> g_blackOuts;
std::vector<kestrel::script::NarrativeTextRequest> g_texts;
// Own copies of the texts, so the checks made after a run do not depend on the storage behind
// request.text.
std::vector<std::string> g_textsShown;
// One entry for each call of the layer switch, with the value it was given.
std::vector<bool> g_narrativeSwitches;

// The first local player, dying or not.
class DyingPlayer : public SceneNode, public IAvatarContext {
 public:
  // Kinds are compared by address. The cast to IAvatarContext is needed because the class has two
  // bases: the result leaves as void*, so it must already point at the right one.
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  // Only compared with null by the actions.
  Player* AsPlayer() override { return reinterpret_cast<Player*>(&identity); }
  const Player* AsPlayer() const override { return reinterpret_cast<const Player*>(&identity); }
  bool IsDying() const override { return dying; }
  bool dying = true;
  // Exists only to lend AsPlayer a non-null address.
  int identity = 0;
};

class NarrativeActions : public SequenceActions {
 protected:
  void SetUp() override {
    SequenceActions::SetUp();
    // The whole table is copied, so TearDown can undo all three replacements with one assignment.
    saved_ = kestrel::script::g_steps;
    g_blackOuts.clear();
    g_texts.clear();
    g_textsShown.clear();
    g_narrativeSwitches.clear();
    kestrel::script::Steps& steps = kestrel::script::g_steps;
    steps.startBlackOut = [](float in, float hold, float out, int32_t width, int32_t height) {
      g_blackOuts.push_back({in, hold, out, width, height});
    };
    steps.showNarrativeText = [](const kestrel::script::NarrativeTextRequest& request) {
      g_texts.push_back(request);
      g_textsShown.emplace_back(request.text);
    };
    steps.setNarrativeHudEnabled = [](bool on) { g_narrativeSwitches.push_back(on); };
  }
  void TearDown() override {
    kestrel::script::g_steps = saved_;
    SequenceActions::TearDown();
  }
  // The action the class key makes of one record with the fields.
  CScriptedGagAction* MakeKeyed(uint32_t classKey, std::vector<testsupport::RecordField> fields) {
    // Loads the record and ignores Make's own result. Each call replaces record 0, so only the
    // latest keyed action has its record loaded.
    Make("NarrativeRecord", std::move(fields));
    CScriptedGagAction* action = CScriptedGagAction::CreateGagAction(classKey, (*records_)[0]);
    actions_.emplace_back(action);
    return action;
  }
  kestrel::script::Steps saved_;
};

// Times arrive in frames: 0.5 s is 29.97, 2 s is 119.88 and 1 s is 59.94. The size is the screen's
// divided by its scale and cut to whole numbers, so it is in unscaled units.
TEST_F(NarrativeActions, TheBlackOutHandsItsFramesAndTheWholeScreenToTheHud) {
  CScriptedGagAction* blackOut = MakeKeyed(
      ActionBlackOut::kClassKey, {FloatField(kFadeIn, 0.5f), FloatField(kHold, 2.0f), FloatField(kFadeOut, 1.0f)});
  ASSERT_NE(blackOut, nullptr);
  TestActor actor;
  EXPECT_TRUE(Run(*blackOut, actor));
  ASSERT_EQ(g_blackOuts.size(), 1u);
  EXPECT_NEAR(g_blackOuts[0].fadeIn, 29.97f, 1e-3f);
  EXPECT_NEAR(g_blackOuts[0].hold, 119.88f, 1e-3f);
  EXPECT_NEAR(g_blackOuts[0].fadeOut, 59.94f, 1e-3f);
  EXPECT_EQ(g_blackOuts[0].width, static_cast<int32_t>(CScreen::m_sWidth / CScreen::m_sWidthScale));
  EXPECT_EQ(g_blackOuts[0].height, static_cast<int32_t>(CScreen::m_sHeight / CScreen::m_sHeightScale));
}

// A text counts as rich when it holds a bracketed mark such as [>A] or [$B] and has no line break.
// Its id is the hash of the text as the record writes it.
TEST_F(NarrativeActions, AFadeTextShowsItsTextWhereAndHowItsRecordSays) {
  struct Case {
    const char* text;
    const char* shown;
    bool rich;
  };
  const Case cases[] = {
      {"Normandy, dawn", "Normandy, dawn", false},
      {"$NoSuchLocalisedText", "$NoSuchLocalisedText", false},  // no localised text: as written
      {"Press [>A] to jump", "Press [>A] to jump", true},
      {"Press [$B]", "Press [$B]", true},
      {"Press [>A]\nto jump", "Press [>A]\nto jump", false},  // a line break: plain text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both logs start empty for each case, so the size of 2 below counts this case's two runs
    // only.
    g_texts.clear();
    g_textsShown.clear();
    CScriptedGagAction* text = MakeKeyed(
        ActionFadeText::kClassKey,
        {TextField(kText, c.text), FloatField(kTextX, 100.0f), FloatField(kTextY, 40.0f), IntField(kTextRed, 255),
         IntField(kTextAlpha, 128), IntField(kFontSize, 18), FloatField(kFadeIn, 1.0f), FloatField(kHold, 0.5f),
         FloatField(kFadeOut, 2.0f)});
    ASSERT_NE(text, nullptr);
    TestActor actor;
    EXPECT_TRUE(Run(*text, actor));
    // The second run guards the stored position: if the first had scaled it in place, this one
    // would scale it again and the text would move.
    EXPECT_TRUE(Run(*text, actor));
    ASSERT_EQ(g_texts.size(), 2u);
    EXPECT_EQ(g_textsShown[0], c.shown);
    EXPECT_EQ(g_texts[0].rich, c.rich);
    EXPECT_EQ(g_texts[0].id, Crc(c.text));
    // Record positions are in unscaled units and are multiplied by the screen scale on each axis.
    EXPECT_EQ(g_texts[0].x, 100.0f * CScreen::m_sWidthScale);
    EXPECT_EQ(g_texts[0].y, 40.0f * CScreen::m_sHeightScale);
    EXPECT_EQ(g_texts[1].x, g_texts[0].x) << "a second run places the text where the first did";
    EXPECT_EQ(g_texts[1].y, g_texts[0].y);
    EXPECT_EQ(g_texts[0].colour.r, 255);
    EXPECT_EQ(g_texts[0].colour.a, 128);
    EXPECT_EQ(g_texts[0].fontSize, 18);
    EXPECT_NEAR(g_texts[0].fadeIn, 59.94f, 1e-3f);
    EXPECT_NEAR(g_texts[0].hold, 29.97f, 1e-3f);
    EXPECT_NEAR(g_texts[0].fadeOut, 119.88f, 1e-3f);
  }
}

// On one axis a later flag replaces an earlier one instead of joining it: horizontal flags 0 and 2
// give 0x10, not 0x70. The two axes are then combined, so horizontal 1 (0x08) with vertical 1
// (0x01) gives 0x09.
TEST_F(NarrativeActions, AFadeTextsAlignmentTakesTheLastFlagSetOnEachAxis) {
  struct Case {
    std::vector<int> horizontal;  // which of the three bools are set
    std::vector<int> vertical;
    uint32_t alignment;
  };
  const Case cases[] = {
      {{}, {}, 0x00},     {{0}, {}, 0x60},     {{1}, {}, 0x08},     {{0, 2}, {}, 0x10},
      {{}, {0}, 0x04},    {{}, {1, 2}, 0x02},  {{1}, {1}, 0x09},    {{0, 1, 2}, {0}, 0x14},
  };
  for (const Case& c : cases) {
    std::vector<testsupport::RecordField> fields{TextField(kText, "line")};
    for (int index : c.horizontal) fields.push_back(IntField(kAlignHorizontal[index], 1));
    for (int index : c.vertical) fields.push_back(IntField(kAlignVertical[index], 1));
    Make("AlignmentRecord", fields);
    // The alignment is worked out straight from the record's property, so no action needs to be
    // made.
    EXPECT_EQ(ActionFadeText::AlignmentOf((*records_)[0].GetProperty()), c.alignment) << c.alignment;
  }
}

// The player's state is looked at on each run, not when the action is made: the same action shows
// nothing and sends one "off" while the player is dying, then shows its text once he is not.
TEST_F(NarrativeActions, AFadeTextWhileThePlayerIsDyingShowsNothingAndSwitchesTheLayerOff) {
  DyingPlayer player;
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&player));
  CScriptedGagAction* text = MakeKeyed(ActionFadeText::kClassKey, {TextField(kText, "Too late")});
  ASSERT_NE(text, nullptr);
  TestActor actor;
  EXPECT_TRUE(Run(*text, actor));
  EXPECT_TRUE(g_texts.empty());
  EXPECT_EQ(g_narrativeSwitches, std::vector<bool>{false});
  player.dying = false;
  EXPECT_TRUE(Run(*text, actor));
  EXPECT_EQ(g_texts.size(), 1u);
  // The player is a local, so the scene must drop it before it goes out of scope.
  CScene::g_scene.Reset();
}

// The movies the play-movie step was asked for: name and whether it may be skipped.
std::vector<std::pair<std::string, bool>> g_moviesPlayed;

TEST_F(SequenceActions, AMovieActionPlaysItsMovieThroughTheFrontEndAndTheSequenceGoesOn) {
  // The plain fixture does not restore the script steps, so this test keeps its own copy and puts
  // it back at the end.
  const kestrel::script::Steps saved = kestrel::script::g_steps;
  kestrel::script::g_steps.playMovie = [](const char* name, bool skippable) {
    g_moviesPlayed.emplace_back(name, skippable);
  };
  struct Case {
    std::vector<testsupport::RecordField> fields;
    std::vector<std::pair<std::string, bool>> played;
  };
  // Names are passed on exactly as written, with or without an extension. A record without a movie
  // is still made into an action, but running it plays nothing.
  const Case cases[] = {
      {{TextField(kMovie, "cutscene"), IntField(kSkippable, 1)}, {{"cutscene", true}}},
      {{TextField(kMovie, "ending.vp6")}, {{"ending.vp6", false}}},  // no field: not skippable
      {{IntField(kSkippable, 1)}, {}},                                // no movie: nothing
  };
  for (const Case& c : cases) {
    g_moviesPlayed.clear();
    CScriptedGagAction* movie = Make("Action_PlayMovie", c.fields);
    ASSERT_NE(movie, nullptr);
    TestActor actor;
    EXPECT_TRUE(Run(*movie, actor));
    EXPECT_EQ(g_moviesPlayed, c.played);
  }
  // With no step installed the action has to skip the call and still let the sequence go on.
  kestrel::script::g_steps.playMovie = nullptr;
  CScriptedGagAction* movie = Make("Action_PlayMovie", {TextField(kMovie, "cutscene")});
  ASSERT_NE(movie, nullptr);
  TestActor actor;
  EXPECT_TRUE(Run(*movie, actor)) << "without a front end the sequence goes on";
  kestrel::script::g_steps = saved;
}

// Each action is made from a record without fields, so none of them may be refused for a missing
// value, and each must cope with finding no player when it runs.
TEST_F(SequenceActions, PlayerActionsWithoutAPlayerDoNothingAndLetTheSequenceGoOn) {
  const char* const classes[] = {"Action_LockPlayer", "Action_AttachPlayer", "Action_DetachPlayer",
                                 "Action_KillPlayer", "Action_PlayerInvincible", "Action_PlayerShellShock",
                                 "Action_TeleportToLocation", "Action_StaticCamera", "Action_ControllerRumble",
                                 "Action_PlayerOpenChute", "Action_PlayerICS", "Action_PlayerAirDrop"};
  // Leaves the scene without avatars, the condition that all the runs below depend on.
  CScene::g_scene.Reset();
  for (const char* className : classes) {
    SCOPED_TRACE(className);
    CScriptedGagAction* action = Make(className, {});
    ASSERT_NE(action, nullptr);
    TestActor actor;
    EXPECT_TRUE(Run(*action, actor));
  }
}

}  // namespace
}  // namespace sequence_actions_test
