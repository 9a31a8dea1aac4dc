// The tutorial text and the camera shaker as a level places them: what they ask of the
// HUD, the camera, the remote, the blur and the sound, their state tables and the
// shaker's checkpoint.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/GameSoundEvents.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "effects/MotionBlur.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/presentation/AnimBankTrigger.h"
#include "script/presentation/CameraShaker.h"
#include "script/presentation/LookAtTrigger.h"
#include "script/presentation/MeshEmitter.h"
#include "script/presentation/PresentationTriggerClasses.h"
#include "script/services/ScriptSteps.h"
#include "tests/script/LogicTriggerFixture.h"

namespace presentation_triggers_test {
namespace {

using logic_trigger_test::LogicTriggerTest;

// The first player, standing on the x axis.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  // The x given here is the distance the shaker tests count on: AddPlayer(25.0f) puts the player
  // 25 units from a shaker placed without a position.
  explicit Avatar(float x) { SetPosition(CVector3(x, 0.0f, 0.0f)); }
  void* AsKind(const SceneNodeKind& kind) override {
    // Kinds are told apart by the address of their static object. The cast matters because this
    // class has two bases: the IAvatarContext part lies at another address than the SceneNode
    // part, so handing out a plain this as void* would give the caller a wrong pointer.
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  float GetHealth() const override { return 100.0f; }
};

// Logs the tutorial requests the script classes make of the HUD.
struct TutorialLog {
  // Static because the HUD steps are plain function pointers with no place for an object. The
  // values therefore outlive a test, and SetUp has to clear them.
  static inline int allowed = 0;
  static inline std::vector<std::array<uint32_t, 3>> shown;
  static void Allow() { ++allowed; }
  static void Show(uint32_t first, uint32_t second, uint32_t sprite) { shown.push_back({first, second, sprite}); }
};

// Replaces two entries of the global script step table with the log above and gives the test a
// scene with cameras and players of its own. The blur, the steps and the scene are process-wide,
// so both SetUp and TearDown put them in a known state.
class PresentationTriggersTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    InitPresentationTriggerClasses();
    CDestructorQueue::InitClass();
    CScene::g_scene.Reset();
    // The whole table is copied before two entries are overwritten, so TearDown can restore it in
    // one assignment, including steps that other suites rely on.
    savedSteps_ = kestrel::script::g_steps;
    kestrel::script::g_steps.allowTutorialTexts = &TutorialLog::Allow;
    kestrel::script::g_steps.showTutorialText = &TutorialLog::Show;
    TutorialLog::allowed = 0;
    TutorialLog::shown.clear();
    // A blur left running by an earlier test would make IsBlurring true before anything has been
    // fired here.
    MotionBlur::StopFrameBlur();
  }
  void TearDown() override {
    MotionBlur::StopFrameBlur();
    kestrel::script::g_steps = savedSteps_;
    LogicTriggerTest::TearDown();
    // Runs before gtest destroys the fixture and, with it, players_ and cameras_. The scene was
    // handed raw pointers to both, so it must let go of them first.
    CScene::g_scene.Reset();
  }
  // Camera 0 of the scene.
  CCamera& AddCamera() {
    // Held through a unique_ptr so the camera's address stays the same when the vector grows; the
    // scene and the returned reference both depend on it.
    cameras_.push_back(std::make_unique<CCamera>());
    EXPECT_TRUE(CScene::g_scene.AddCamera(cameras_.back().get()));
    return *cameras_.back();
  }
  // The first player; the scene forgets it before it is destroyed.
  void AddPlayer(float x) {
    players_.push_back(std::make_unique<Avatar>(x));
    EXPECT_TRUE(CScene::g_scene.AddAvatar(players_.back().get()));
  }

  kestrel::script::Steps savedSteps_;
  std::vector<std::unique_ptr<Avatar>> players_;
  std::vector<std::unique_ptr<CCamera>> cameras_;
};

// ---------------------------------------------------------------- tutorial text

TEST_F(PresentationTriggersTest, TutorialShowsOnceOnTheEventItWaitsFor) {
  // With WaitForMessage left out the object waits for a player's entry; with 1 it waits for the
  // Activate message instead.
  Place({"Entry TutorialTextObject Title=int:11 Text=int:12 Sprite=int:13",
         "Message TutorialTextObject Title=int:21 Text=int:22 Sprite=int:23 WaitForMessage=int:1"});
  // Each of the two placed objects has asked for tutorial texts once by the end of Place, before
  // any event is fired at them.
  EXPECT_EQ(TutorialLog::allowed, 2);
  // Each ignores the other's event.
  Fire(0, ScriptMessage::kActivate);
  Fire(1, ScriptEvent::kPlayerEnter);
  EXPECT_TRUE(TutorialLog::shown.empty());
  EXPECT_EQ(State(0), "ActiveState");
  Fire(0, ScriptEvent::kPlayerEnter);
  Fire(1, ScriptMessage::kActivate);
  // The second round of events must add nothing to the log: each object became inactive when its
  // text was shown, so two entries are expected after four matching events.
  Fire(0, ScriptEvent::kPlayerEnter);
  Fire(1, ScriptMessage::kActivate);
  const std::vector<std::array<uint32_t, 3>> expected = {{11, 12, 13}, {21, 22, 23}};
  EXPECT_EQ(TutorialLog::shown, expected);
  EXPECT_EQ(State(0), "InactiveState");
  EXPECT_EQ(State(1), "InactiveState");
}

TEST_F(PresentationTriggersTest, TutorialCancelledOrWithoutTitleIsSpent) {
  // Both ways of cancelling are expected to leave the same state, InactiveState; the permanent one
  // has no Deaf state of its own here, unlike in the shaker.
  for (uint32_t cancel : {ScriptMessage::kDeactivate, ScriptMessage::kDisablePermanently}) {
    Place({"Cancelled TutorialTextObject Title=int:11", "NoTitle TutorialTextObject Text=int:5"});
    // The log is shared by both passes of the loop, so without this the second pass would find the
    // first pass's entry for NoTitle.
    TutorialLog::shown.clear();
    Fire(0, cancel);
    Fire(0, ScriptEvent::kPlayerEnter);
    EXPECT_TRUE(TutorialLog::shown.empty());
    EXPECT_EQ(State(0), "InactiveState");
    // A title of 0 is passed on (the HUD shows nothing) and spends the object.
    Fire(1, ScriptEvent::kPlayerEnter);
    ASSERT_EQ(TutorialLog::shown.size(), 1u);
    EXPECT_EQ(TutorialLog::shown[0][0], 0u);
    EXPECT_EQ(State(1), "InactiveState");
  }
}

// ---------------------------------------------------------------- camera shaker

TEST_F(PresentationTriggersTest, ShakerWeakensByFullDistanceSteps) {
  // The full steps are the whole part of distance / step. At 25 with a step of 10 there are 2, so
  // the effect is 5 - 2 = 3 and the magnitude 2 / (1 + 2). At 80 there are 8: the effect stops at
  // 0 instead of going negative, and the magnitude is 2 / 9. Exactly 10 already counts as one
  // step. The 1e30 row has more steps than an int can hold and must still come out as 0 and 0.
  const struct {
    float distance;
    int effect;
    float magnitude;
  } cases[] = {
      {25.0f, 3, 2.0f / 3.0f}, {4.0f, 5, 2.0f}, {80.0f, 0, 2.0f / 9.0f}, {10.0f, 4, 1.0f}, {1e30f, 0, 0.0f},
  };
  for (const auto& c : cases) {
    const CameraShaker::Strength strength = CameraShaker::Weaken(5, 2.0f, 10.0f, c.distance);
    EXPECT_EQ(strength.effect, c.effect) << c.distance;
    EXPECT_NEAR(strength.magnitude, c.magnitude, 1e-6f) << c.distance;
  }
}

TEST_F(PresentationTriggersTest, ShakeReachesCameraRemoteBlurAndSound) {
  CCamera& camera = AddCamera();
  // At 25 units with a DistanceStep of 10 the shake loses two full steps, which is where the 2/3
  // expected of both camera and blur comes from.
  AddPlayer(25.0f);
  Place({"Blast CameraShaker RumbleEffect=int:5 Magnitude=float:2 WeakenWithDistance=int:1 DistanceStep=float:10 "
         "Seconds=int:2 Rate=float:3 AlsoBlur=int:1 BlurRampIn=float:10 BlurRampOut=float:-5 FirstSound=int:77 "
         "SecondSound=int:88"});
  // The count of sent sounds runs on across tests, so the test compares the difference and not the
  // total.
  const int soundsBefore = SoundAliasEvent::GetNumSent();
  Fire(0, ScriptEvent::kPlayerEnter);
  EXPECT_NEAR(camera.GetShaker().GetMagnitude(), 2.0f / 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(camera.GetShaker().GetRemainingTime(), 2.0f * kTicksPerSecond);  // 119.88 frames
  ASSERT_TRUE(MotionBlur::IsBlurring());
  EXPECT_NEAR(MotionBlur::GetFrameBlur().amount, 2.0f / 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(MotionBlur::GetFrameBlur().rampIn, 10.0f);
  // The placed ramp-out of -5 is raised to 0, while the positive ramp-in is passed on as it
  // stands.
  EXPECT_FLOAT_EQ(MotionBlur::GetFrameBlur().rampOut, 0.0f);
  // The blur gets its duration in seconds, whereas the camera shaker above holds the same 2
  // seconds as ticks.
  EXPECT_FLOAT_EQ(MotionBlur::GetFrameBlur().duration, 2.0f);
  EXPECT_EQ(SoundAliasEvent::GetNumSent() - soundsBefore, 2);
  // The last alias being 88 shows the order: FirstSound goes out before SecondSound.
  EXPECT_EQ(SoundAliasEvent::GetLastAlias(), 88u);
  EXPECT_EQ(State(0), "Enabled");
}

TEST_F(PresentationTriggersTest, ShakerWithoutPositiveStepOrPlayerShakesUnweakened) {
  // The blur takes the shake's magnitude. The writer refuses
  // a NaN: the word's bits stand for one a damaged file holds; it reads as 0.
  Place({"Flat CameraShaker Magnitude=float:2 WeakenWithDistance=int:1 DistanceStep=float:0 AlsoBlur=int:1",
         "Near CameraShaker Magnitude=float:2 WeakenWithDistance=int:1 DistanceStep=float:10 AlsoBlur=int:1"});
  // The old blur is stopped first, so the amount returned belongs to this activation and not to
  // the previous call.
  const auto blurOf = [](int shaker) {
    MotionBlur::StopFrameBlur();
    Fire(shaker, ScriptMessage::kActivate);
    return MotionBlur::GetFrameBlur().amount;
  };
  // No player: no distance to weaken by.
  EXPECT_FLOAT_EQ(blurOf(1), 2.0f);
  AddPlayer(80.0f);
  // Same object as before, now with a player at 80: eight full steps of 10, so 2 / (1 + 8). The
  // distance is thus taken at each activation and not once when the object is made.
  EXPECT_FLOAT_EQ(blurOf(1), 2.0f / 9.0f);
  // A step of 0 allows no division into steps, so the magnitude stays at 2 although the player is
  // 80 units away.
  EXPECT_FLOAT_EQ(blurOf(0), 2.0f);
  // 0x7FC00000 is the bit pattern of a quiet NaN. Writing it as an int carries the bits into the
  // record unchanged.
  Place({"Nan CameraShaker 0x6B433A31=int:0x7FC00000 AlsoBlur=int:1"});
  EXPECT_FLOAT_EQ(blurOf(0), 0.0f);
}

TEST_F(PresentationTriggersTest, ShakerStateTable) {
  Place({"Again CameraShaker AlsoBlur=int:1 Seconds=int:1", "Once CameraShaker OneShot=int:1 AlsoBlur=int:1 Seconds=int:1"});
  struct Step {
    int object;
    uint32_t event;
    bool blurs;
    const char* state;
  };
  // The rows are one sequence, not independent cases: each starts from the state the earlier rows
  // left its object in. Object 0 is disabled, ignores two triggers, is enabled and then shakes on
  // both. Object 1 is one-shot and goes deaf on its first shake, after which even Enable has no
  // effect. The order must be kept when rows are added.
  const Step steps[] = {
      {0, ScriptMessage::kDisable, false, "Disabled"}, {0, ScriptEvent::kPlayerEnter, false, "Disabled"},
      {0, ScriptMessage::kActivate, false, "Disabled"}, {0, ScriptMessage::kEnable, false, "Enabled"},
      {0, ScriptEvent::kPlayerEnter, true, "Enabled"}, {0, ScriptMessage::kActivate, true, "Enabled"},
      {1, ScriptEvent::kPlayerEnter, true, "Deaf"},    {1, ScriptMessage::kEnable, false, "Deaf"},
      {1, ScriptMessage::kActivate, false, "Deaf"},    {0, ScriptMessage::kDisablePermanently, false, "Deaf"},
      {0, ScriptMessage::kActivate, false, "Deaf"},
  };
  for (const Step& step : steps) {
    // Needed before each row, because a blur started by the row above would still be running and
    // hide a shake that failed to happen.
    MotionBlur::StopFrameBlur();
    Fire(step.object, step.event);
    EXPECT_EQ(MotionBlur::IsBlurring(), step.blurs) << step.object << " " << std::hex << step.event;
    EXPECT_EQ(State(step.object), step.state) << step.object << " " << std::hex << step.event;
  }
}

TEST_F(PresentationTriggersTest, ShakerStateSurvivesARestart) {
  // One object for each state to be saved: Disabled, Deaf and the Enabled it starts in, so a
  // restore that gave one state to all three would be noticed.
  Place({"Off CameraShaker", "Spent CameraShaker OneShot=int:1", "On CameraShaker"});
  Fire(0, ScriptMessage::kDisable);
  Fire(1, ScriptMessage::kActivate);
  Checkpoints().StoreCheckpoint();
  // Builds the script objects afresh, as a restart does. The assertion after it proves that the
  // spent shaker really forgot its state, so the Deaf found later can come from the checkpoint
  // alone.
  MakeScriptObjects();
  ASSERT_EQ(State(1), "Enabled");
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Disabled");
  EXPECT_EQ(State(1), "Deaf");
  EXPECT_EQ(State(2), "Enabled");
}

// ---------------------------------------------------------------- look-at target

TEST_F(PresentationTriggersTest, LookAtTargetIsOfferedAtLevelStartWhileActive) {
  using CinematicTools::LookAtController;
  LookAtController::InitClass();
  // Taken after InitClass, which has to have set up the controller the pointer leads to.
  LookAtController& controller = *LookAtController::m_pLookAtController;
  Place({"Tower LookAtTarget Group=list:0x70", "Gate LookAtTarget Group=list:0x71", "Well LookAtTarget Group=list:0x72"});
  EXPECT_EQ(State(0), "Active");  // the level start made it active
  Fire(1, ScriptMessage::kDeactivate);
  // A second level start must not bring the deactivated Gate back: the controller then lists the
  // first and third objects, in the order they were placed.
  Message(ScriptMessage::kLevelStart, 0);
  ASSERT_EQ(controller.GetNumTargets(), 2);
  EXPECT_EQ(controller.GetTarget(0), LookAtTrigger::Of(Object(0))->GetTarget());
  EXPECT_EQ(controller.GetTarget(1), LookAtTrigger::Of(Object(2))->GetTarget());
  // Deactivated: withdrawn; off for good: withdrawn and deaf.
  Fire(0, ScriptMessage::kDeactivate);
  Fire(2, ScriptMessage::kDisablePermanently);
  EXPECT_EQ(controller.GetNumTargets(), 0);
  Fire(2, ScriptMessage::kActivate);
  EXPECT_EQ(State(2), "Deaf");
  // The controller is shared by the whole process and hands out pointers to targets that belong to
  // the placed objects. It is restarted before TearDown removes those objects.
  LookAtController::Restart();
}

TEST_F(PresentationTriggersTest, LookAtStateAndUseSurviveARestart) {
  using CinematicTools::LookAtController;
  LookAtController::InitClass();
  LookAtController& controller = *LookAtController::m_pLookAtController;
  Place({"Off LookAtTarget Group=list:0x70", "Seen LookAtTarget Group=list:0x71", "Fresh LookAtTarget Group=list:0x72"});
  Fire(0, ScriptMessage::kDeactivate);
  Message(ScriptMessage::kLevelStart, 0);
  // Marks the target directly, standing in for a player who has looked at it; no event of the
  // trigger is involved.
  LookAtTrigger::Of(Object(1))->GetTarget()->SetLookAtTargetUsed();
  Checkpoints().StoreCheckpoint();
  // Done before the objects are rebuilt, so the targets counted at the end come from the new
  // objects and not from the first level start.
  LookAtController::Restart();
  MakeScriptObjects();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  // Sent after the restore on purpose. The offer depends on the state and the used flag, and both
  // have their saved values only now.
  Message(ScriptMessage::kLevelStart, 0);
  EXPECT_EQ(State(0), "Inactive");
  EXPECT_EQ(State(1), "Active");
  EXPECT_TRUE(LookAtTrigger::Of(Object(1))->IsUsed());
  // Only the fresh one is offered: the other is inactive, the seen one was looked at.
  ASSERT_EQ(controller.GetNumTargets(), 1);
  EXPECT_EQ(controller.GetTarget(0), LookAtTrigger::Of(Object(2))->GetTarget());
  LookAtController::Restart();
}

// ---------------------------------------------------------------- animation bank

TEST_F(PresentationTriggersTest, AnimBankTriggerStatesAndCheckpoint) {
  using AnimationBank::AnimBankTrigger;
  // Without StartActive the trigger begins Disabled, with 1 it begins Enabled. The second has a
  // bank number of its own so the last check can tell that it was read again after the rebuild.
  Place({"Placed AnimBankTrigger Bank=int:3", "Live AnimBankTrigger Bank=int:4 StartActive=int:1"});
  EXPECT_EQ(State(0), "Disabled");
  EXPECT_EQ(State(1), "Enabled");
  EXPECT_EQ(AnimBankTrigger::Of(Object(0))->GetBankId(), 3);
  // Without a bank manager an entry asks for nothing and changes nothing.
  Fire(1, ScriptEvent::kPlayerEnter);
  EXPECT_EQ(State(1), "Enabled");
  // Both objects are moved away from their starting states before the checkpoint; otherwise a
  // restore that did nothing would pass.
  Fire(0, ScriptMessage::kEnable);
  Fire(1, ScriptMessage::kDisablePermanently);
  // Has no effect, since the trigger has just gone deaf; the Deaf expected after the restore
  // depends on this.
  Fire(1, ScriptMessage::kEnable);
  Checkpoints().StoreCheckpoint();
  MakeScriptObjects();
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Enabled");
  EXPECT_EQ(State(1), "Deaf");
  EXPECT_EQ(AnimBankTrigger::Of(Object(1))->GetBankId(), 4);
}

// ---------------------------------------------------------------- mesh emitter

TEST_F(PresentationTriggersTest, EmitterLaunchesWithinItsConeAndSpeed) {
  // A fixed seed makes the random launches the same on each run, so a failure can be repeated.
  MathFunSRandom(7);
  const CVector3 front(0.0f, 1.0f, 0.0f);
  const CVector3 up(0.0f, 0.0f, 1.0f);
  // The cone is measured from the front to its edge, not from edge to edge: at 30 degrees the dot
  // product may fall to cos 30 = 0.866, and at 90 the whole half space ahead is allowed. A cone of
  // 0 leaves the front itself.
  const struct {
    float cone;
    float minDot;  // cosine of the cone
  } cases[] = {{0.0f, 1.0f}, {30.0f, 0.8660254f}, {90.0f, 0.0f}};
  for (const auto& c : cases) {
    for (int i = 0; i < 200; ++i) {
      // The last two arguments are the speed and how far it may vary either way: 10 with 2 gives
      // the 8 to 12 checked below.
      const CVector3 impulse = MeshEmitter::LaunchImpulse(front, up, c.cone, 10.0f, 2.0f);
      const float speed = impulse.Length();
      EXPECT_GE(speed, 8.0f) << c.cone;
      EXPECT_LE(speed, 12.0f) << c.cone;
      // Divided by the speed because the impulse is not a unit vector; the small allowance covers
      // rounding, which matters most for the cone of 0.
      EXPECT_GE(impulse.Dot(front) / speed, c.minDot - 1e-5f) << c.cone;
    }
  }
}

TEST_F(PresentationTriggersTest, EmitPointsStayInTheBoxWhateverTheSignOfItsExtents) {
  MathFunSRandom(11);
  // Extents reach from the centre to a face, so x runs from -1 to 1 for an extent of 1. The
  // negated box must give the same bounds.
  for (const CVector3& extents : {CVector3(1.0f, 2.0f, 3.0f), CVector3(-1.0f, -2.0f, -3.0f)}) {
    for (int i = 0; i < 100; ++i) {
      const CVector3 point = MeshEmitter::ChooseEmitPoint(MeshEmitter::kBoxVolume, extents);
      EXPECT_LE(std::fabs(point.x), 1.0f);
      EXPECT_LE(std::fabs(point.y), 2.0f);
      EXPECT_LE(std::fabs(point.z), 3.0f);
    }
  }
  // Any other volume emits from the placed position.
  const CVector3 point = MeshEmitter::ChooseEmitPoint(0, CVector3(5.0f, 5.0f, 5.0f));
  // The point is an offset from the emitter, so zero length means its own position; the extents of
  // 5 are ignored.
  EXPECT_EQ(point.LengthSquared(), 0.0f);
}

TEST_F(PresentationTriggersTest, EmitterWithoutADefinitionThrowsNothing) {
  Place({"Crates MeshEmitter Object=text:NoSuchCrate Count=int:3 Speed=float:10"});
  EXPECT_EQ(State(0), "InActive");
  // Emit is called directly, before activation, and returns the number of objects thrown: 0
  // despite a Count of 3, because no definition has that name.
  EXPECT_EQ(MeshEmitter::Of(Object(0))->Emit(), 0);
  Fire(0, ScriptMessage::kActivate);
  // The missing definition does not hold up the state machine, which still switches on and off.
  EXPECT_EQ(State(0), "Active");
  Fire(0, ScriptMessage::kDeactivate);
  EXPECT_EQ(State(0), "InActive");
}

}  // namespace
}  // namespace presentation_triggers_test
