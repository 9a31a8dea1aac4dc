// Avatar bodies: the movement ranges and their blends, turns in place and the names
// they play, upper-body events (melee once, fire waits for a reload, a hit
// interrupts), jumping playback, the death ragdoll's impulse and the aim pitch limit.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene/DamageEvent.h"
#include "anim/LUA.h"
#include "render/PoseMesh.h"
#include "core/CRC32.h"
#include "objects/CAvatarBody.h"
#include "player/Player/Player.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "tests/support/PartModel.h"
#include "tests/support/ScriptExpression.h"

// This file's names stay its own when test files are compiled together.
namespace avatar_body_test {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

class Avatar : public SceneNode, public IAvatarContext {
 public:
  void Destroy() override {}
  CVector3 GetWorldLinearVelocity() const override { return velocity; }
  SceneNode* GetAvatarNode() override { return this; }
  float GetHealth() const override { return health; }
  CVector3 velocity{0.0f, 0.0f, 0.0f};
  float health = 100.0f;
};

class Body : public CAvatarBody {
 public:
  Body() {
    for (const char* joint : {"character_root", "JO_pelvis", "JO_thoracic", "JO_object_R"}) {
      GetSkeleton()->AddJoint(joint, CMatrix{true});
    }
  }
  // The task a partition holds (held here, so a later task cannot take its place in
  // memory): a new request gives a new task.
  ORVO::Anim::Pose::TaskPointer TaskOf(int partition) {
    const auto* context = GetChoreographer().GetContextOfIndex(partition);
    return context != nullptr ? context->task : ORVO::Anim::Pose::TaskPointer();
  }
  std::string Lower() const { return m_lastStateName[0]; }
  std::string Upper() const { return m_lastStateName[1]; }
};

class AvatarBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    body.Init();
    body.m_pAvatarContext = &avatar;
    body.Respawn();
  }
  // One frame of movement in the direction (degrees, world) with the body's heading.
  void Move(float directionDegrees, float frames = 1.0f) {
    avatar.velocity = CVector3(std::cos(directionDegrees * kDegrees), std::sin(directionDegrees * kDegrees), 0.0f);
    body.UpdateAvatarAnimation(frames);
  }
  void MoveAtSelectionAngle(float angle) {
    avatar.velocity = CVector3(std::cos(-angle), std::sin(-angle), 0.0f);
    body.UpdateAvatarAnimation(1.0f);
  }

  Avatar avatar;
  Body body;
};

TEST_F(AvatarBodyTest, MovementPicksItsRangeKeepsItNearTheEdgeAndBlends) {
  MoveAtSelectionAngle(0.0f);
  EXPECT_EQ(body.m_animRangeIndex, 2);
  EXPECT_EQ(body.m_moveState, 1);
  EXPECT_EQ(body.m_fwdBckBlend, 0.0f);
  EXPECT_EQ(body.Lower(), "stand_mv");
  MoveAtSelectionAngle(1.59f);  // inside the keep range
  EXPECT_EQ(body.m_animRangeIndex, 2);
  MoveAtSelectionAngle(1.61f);
  EXPECT_EQ(body.m_animRangeIndex, 3);
  EXPECT_EQ(body.m_moveState, 2);
  EXPECT_FLOAT_EQ(body.m_fwdBckBlend, 0.1f);  // glides toward 1.0 at 0.1 a frame

  // From standing still the blend jumps to the new range's target.
  avatar.velocity = CVector3(0.0f, 0.0f, 0.0f);
  body.UpdateAvatarAnimation(1.0f);
  EXPECT_EQ(body.m_moveState, 0);
  EXPECT_EQ(body.m_fwdBckBlend, 0.0f);
  MoveAtSelectionAngle(3.0f);
  EXPECT_EQ(body.m_animRangeIndex, 3);
  EXPECT_EQ(body.m_fwdBckBlend, 1.0f);
  MoveAtSelectionAngle(-3.0f);  // straight back the other way round
  EXPECT_EQ(body.m_moveState, 2);
}

// The animation scripts read the body's movement: its speed across the ground a
// second and its direction relative to the body, as the avatar moves it.
TEST_F(AvatarBodyTest, TheScriptsReadTheBodysMovementAsTheAvatarMovesIt) {
  LUAInit();
  auto query = [&](const std::string& text) { return testsupport::EvaluateScriptExpression(body, text); };
  avatar.velocity = CVector3(0.03f, 0.04f, 0.5f);  // a frame's movement; the climb does not count
  body.UpdateAvatarAnimation(1.0f);
  EXPECT_NEAR(query("GetMPAvatarSpeed()"), 0.05f * 59.94f, 1e-4f);
  EXPECT_NEAR(query("GetMPAvatarStrafingDirection()"), 0.5f + body.m_relativeMoveAngle / (2.0f * 3.14159265f), 1e-5f);
  EXPECT_FLOAT_EQ(query("GetMPAvatarFwdBckBlend()"), body.m_fwdBckBlend);
  EXPECT_FLOAT_EQ(query("GetMPAvatarIdleMvBlend()"), body.m_idleMoveBlend);
  EXPECT_GT(body.m_idleMoveBlend, 0.0f);
  EXPECT_EQ(query("GetMPWeaponType()"), 0.0f);  // no weapon shown
  EXPECT_EQ(query("GetAmmo()"), 0.0f);          // a body is no soldier
  LUAShutdown();
}

TEST_F(AvatarBodyTest, TurnsInPlacePlayTheTurnOfTheirSize) {
  EXPECT_EQ(CAvatarBody::AngleDiffGtThreshold(0.0f, 20.0f * kDegrees), 0);
  EXPECT_EQ(CAvatarBody::AngleDiffGtThreshold(0.0f, -30.0f * kDegrees), 45);  // clockwise
  EXPECT_EQ(CAvatarBody::AngleDiffGtThreshold(-1.0f, 3.14159265358979f - 1.0f), 180);
  struct Case {
    float degrees;
    bool ironSights;
    const char* name;
  };
  const Case cases[] = {
      {30.0f, false, "stand_turn_left_45"},  {100.0f, false, "stand_turn_left_90"},
      {170.0f, false, "stand_turn_left_180"}, {-100.0f, false, "stand_turn_right_90"},
      {170.0f, true, "stand_turn_left_45_iron_sights"}, {-30.0f, true, "stand_turn_right_45_iron_sights"},
  };
  body.UpdateAvatarAnimation(1.0f);  // the first frame starts both partitions
  for (const Case& c : cases) {
    body.OnAnimationCycleEnd(&CAvatarBody::m_partitionLower);  // the previous turn ends
    body.m_heading = 0.0f;
    body.m_targetHeading = c.degrees * kDegrees;
    body.m_ironSights = c.ironSights ? 1 : 0;
    body.UpdateAvatarAnimation(1.0f);
    EXPECT_EQ(body.Lower(), c.name) << c.degrees;
    EXPECT_EQ(body.m_turning, 1);
    const auto* task = body.GetChoreographer().GetContext(&CAvatarBody::m_partitionLower);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->substateId, CAvatarBody::kFallbackState);  // no animation holds it
  }
}

// A living player standing still.
class LivePlayer : public Player {
 public:
  float GetHealth() const override { return 100.0f; }
};

TEST_F(AvatarBodyTest, APlayerOnAMountedGunBlendsTheGunAndKeepsItsHeading) {
  LivePlayer player;
  body.m_pAvatarContext = &player;
  body.UpdateAvatarAnimation(1.0f);  // the first frame starts both partitions
  const ORVO::Anim::Pose::CharacterState& state = body.GetChoreographer().GetCharacterState();
  struct Case {
    bool mounted;
    float x, z;           // the gun's controller values
    float blendX, blendY;  // the character state's blend afterwards
    int turning;
  };
  for (const Case& c : {Case{true, 0.2f, -0.1f, 0.1f, 0.2f, 0}, Case{true, 0.08f, 0.25f, -0.25f, 0.08f, 0},
                        Case{false, 0.5f, 0.5f, -0.25f, 0.08f, 1}}) {
    body.OnAnimationCycleEnd(&CAvatarBody::m_partitionLower);  // the previous turn ends
    body.m_turning = 0;
    body.m_heading = 0.0f;
    body.m_targetHeading = 100.0f * kDegrees;
    if (c.mounted) {
      player.Enable(IAvatarContext::kMountedGunFlag);
    } else {
      player.Disable(IAvatarContext::kMountedGunFlag);
    }
    player.SetMMGControllerValues(c.x, c.z);
    body.UpdateAvatarAnimation(1.0f);
    EXPECT_FLOAT_EQ(state.GetMMGBlendParamX(), c.blendX) << c.mounted;
    EXPECT_FLOAT_EQ(state.GetMMGBlendParamY(), c.blendY) << c.mounted;
    EXPECT_EQ(body.m_turning, c.turning) << c.mounted;  // only a free body turns toward its target
    EXPECT_EQ(body.m_heading, 0.0f);
  }
  body.m_pAvatarContext = &avatar;
}

TEST_F(AvatarBodyTest, UpperBodyEventsWaitInterruptOrRepeatOnlyAsAllowed) {
  const int upper = CAvatarBody::m_partitionUpper.GetIndex();
  body.TriggerEvent(CAvatarBody::EVENT_RELOAD);
  EXPECT_EQ(body.Upper(), "stand_reload");
  const ORVO::Anim::Pose::TaskPointer started = body.TaskOf(upper);
  body.TriggerEvent(CAvatarBody::EVENT_FIRE);  // waits for the reload's cycle end
  EXPECT_EQ(body.Upper(), "stand_reload");
  EXPECT_TRUE(body.TaskOf(upper) == started);
  body.OnAnimationCycleEnd(&CAvatarBody::m_partitionUpper);
  EXPECT_EQ(body.Upper(), "stand_fire");

  body.TriggerEvent(CAvatarBody::EVENT_RELOAD);  // a fire action is interruptible
  EXPECT_EQ(body.Upper(), "stand_reload");
  body.TriggerEvent(CAvatarBody::EVENT_HIT);  // a hit interrupts a reload
  EXPECT_EQ(body.Upper(), "stand_hit");

  body.TriggerEvent(CAvatarBody::EVENT_MELEE);
  const ORVO::Anim::Pose::TaskPointer afterMelee = body.TaskOf(upper);
  body.TriggerEvent(CAvatarBody::EVENT_MELEE);
  EXPECT_TRUE(body.TaskOf(upper) == afterMelee);
  EXPECT_EQ(body.Upper(), "stand_melee");
}

TEST_F(AvatarBodyTest, JumpingHalvesThePlaybackSpeed) {
  body.TriggerEvent(CAvatarBody::EVENT_FIRE);  // the upper body plays too
  body.m_jumping = 1;
  body.TriggerEvent(CAvatarBody::EVENT_JUMP_START);
  EXPECT_EQ(body.Lower(), "stand_jump");
  // Every partition runs at half speed but the lower one, whose new task starts at 1.
  const auto* upper = body.GetChoreographer().GetContext(&CAvatarBody::m_partitionUpper);
  const auto* lower = body.GetChoreographer().GetContext(&CAvatarBody::m_partitionLower);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(upper->playbackMultiplier, 0.5f);
  EXPECT_EQ(lower->playbackMultiplier, 1.0f);
  body.m_jumping = 0;
  body.TriggerEvent(CAvatarBody::EVENT_LANDING);
  EXPECT_EQ(upper->playbackMultiplier, 1.0f);
}

TEST_F(AvatarBodyTest, DeathTurnsTheBodyIntoARagdollThatFadesAtItsCycleEnd) {
  DamageEvent blast;
  blast.InitializeAsExplosionDamage(nullptr, &body, 80.0f, CVector3(1.0f, 2.0f, 3.0f));
  struct Case {
    int32_t stance;
    float strength;
  };
  for (const Case& c : {Case{CAvatarBody::STANCE_PRONE, 0.027f}, Case{CAvatarBody::STANCE_STAND, 0.09f}}) {
    const CAvatarBody::RagdollImpulse impulse = CAvatarBody::DeathRagdollImpulse(blast, c.stance, CVector3());
    EXPECT_FLOAT_EQ(impulse.strength, c.strength);
    EXPECT_TRUE(impulse.radial);
    EXPECT_EQ(impulse.secondStrength, 0.0f);
  }
  DamageEvent generic;
  generic.InitializeAsGenericDamage(nullptr, &body, 50.0f);
  EXPECT_EQ(CAvatarBody::DeathRagdollImpulse(generic, CAvatarBody::STANCE_STAND, CVector3()).strength, 0.0f);

  body.m_damageEvent = blast;
  body.TriggerEvent(CAvatarBody::EVENT_DEATH);
  EXPECT_EQ(body.m_ragdoll, 1);
  EXPECT_TRUE(body.GetChoreographer().IsRagdoll());
  EXPECT_EQ(body.GetCollisionId(), 19u);
  EXPECT_FLOAT_EQ(body.m_ragdollImpulse.strength, 0.09f);
  EXPECT_EQ(body.m_hidden, 0);
  body.OnAnimationCycleEnd(&CAvatarBody::m_partitionLower);
  EXPECT_EQ(body.m_hidden, 1);
  EXPECT_TRUE(body.GetFadeManager().WillFade());
}

TEST_F(AvatarBodyTest, AimPitchIsLimitedByStance) {
  body.m_position = CVector3(0.0f, 0.0f, 0.0f);
  struct Case {
    int32_t stance;
    float z;
    float tangent;
  };
  for (const Case& c : {Case{CAvatarBody::STANCE_STAND, 1000.0f, 0.839f}, Case{CAvatarBody::STANCE_PRONE, -1000.0f, 0.0f},
                        Case{CAvatarBody::STANCE_CROUCH, 0.1f, 0.1f}}) {
    body.m_stance = c.stance;
    body.SetAimTarget(CVector3(1.0f, 0.0f, c.z));
    CVector3 target;
    body.GetAimTarget(target);
    EXPECT_NEAR(target.z / target.x, c.tangent, 1e-5f) << c.stance;
    EXPECT_NEAR(target.Length(), 100.0f, 1e-3f) << c.stance;
  }
  body.m_stance = CAvatarBody::STANCE_STAND;
}

}  // namespace

namespace {

// Each frame a living body hands its aim point, in its own space, to its
// choreographer; a corpse aims at nothing.
TEST_F(AvatarBodyTest, TheAimPointReachesThePoseInTheBodysOwnSpaceWhileItAims) {
  struct Case {
    float heading;
    float localY;
  };
  for (const Case& c : {Case{0.0f, 100.0f}, Case{3.14159265358979f, -100.0f}}) {
    body.m_position = CVector3(10.0f, 0.0f, 0.0f);
    body.m_heading = body.m_targetHeading = c.heading;
    body.SetAimTarget(CVector3(10.0f, 50.0f, 0.0f));
    body.BeginUpdate(1.0f);
    const ORVO::Anim::Pose::Choreographer& pose = body.GetChoreographer();
    ASSERT_TRUE(pose.IsAiming()) << c.heading;
    EXPECT_NEAR(pose.GetAimPosition().x, 0.0f, 1e-3f) << c.heading;
    EXPECT_NEAR(pose.GetAimPosition().y, c.localY, 1e-3f) << c.heading;
    EXPECT_NEAR(pose.GetAimPosition().z, 0.0f, 1e-3f) << c.heading;
  }
  body.TriggerEvent(CAvatarBody::EVENT_DEATH);
  EXPECT_FALSE(body.GetChoreographer().IsAiming());
}

}  // namespace

namespace {

// A requested anchor holds the body only once it is also activated; a reset of the
// rig request lets the avatar move it again.
TEST_F(AvatarBodyTest, AnActiveAnchorHoldsTheBodyOnTheRig) {
  body.m_position = CVector3(0.0f, 0.0f, 0.0f);
  body.RequestAnchor(CVector3(3.0f, 4.0f, 0.5f), 1.0f, AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION, false);
  body.UpdateAnimation(1.0f);
  EXPECT_NEAR(body.m_position.x, 0.0f, 1e-6f);  // requested, not active

  body.ActivateAnchor();
  body.UpdateAnimation(1.0f);
  EXPECT_NEAR(body.m_position.x, 3.0f, 1e-3f);
  EXPECT_NEAR(body.m_position.y, 4.0f, 1e-3f);
  EXPECT_NEAR(body.m_position.z, 0.5f, 1e-3f);
  EXPECT_NEAR(body.m_targetHeading, 1.0f, 2e-3f);
  EXPECT_NEAR(body.m_heading, 1.0f, 2e-3f);

  body.ResetRigIsRequested();
  body.m_position = CVector3(0.0f, 0.0f, 0.0f);
  body.UpdateAnimation(1.0f);
  EXPECT_NEAR(body.m_position.x, 0.0f, 1e-6f);
}

}  // namespace

// The insignias start hidden; around each draw the body shows its class's two (the
// helmet one only while it wears the helmet) and no helmet once it is lost, and after
// the draw the mesh is as before, so bodies sharing a mesh show their own.
TEST(AvatarBodyInsignias, EachDrawShowsTheClassInsigniasAndTheHelmetWhileWorn) {
  testsupport::PartModel model({"bodyShape", "helmetShape", "MP01_ShoulderInsigniaSoldierShape",
                                "MP03_HelmetInsigniaSoldierShape", "MP01_ShoulderInsigniaSniperShape",
                                "MP03_HelmetInsigniaSniperShape", "MP01_ShoulderInsigniaMedicShape"},
                               0);
  ORVO::Resource::Pointer<ORVO::Anim::Pose::Mesh> mesh = ORVO::Anim::Pose::Mesh::Create(model.model);
  ASSERT_TRUE(mesh);
  CAvatarBody::HideInsignias(*mesh);
  const auto hidden = [&](const char* name) { return mesh->IsHidden(ZQ::CRC32::CalcString(name)); };
  const char* const insignias[] = {"MP01_ShoulderInsigniaSoldierShape", "MP03_HelmetInsigniaSoldierShape",
                                   "MP01_ShoulderInsigniaSniperShape", "MP03_HelmetInsigniaSniperShape",
                                   "MP01_ShoulderInsigniaMedicShape"};
  for (const char* name : insignias) EXPECT_TRUE(hidden(name)) << name;
  EXPECT_FALSE(hidden("helmetShape"));

  struct Case {
    int32_t mpClass;
    uint8_t helmetLost;
    std::vector<const char*> shown;  // during the draw, besides the body
  };
  const Case cases[] = {
      {0, 0, {"helmetShape", "MP01_ShoulderInsigniaSoldierShape", "MP03_HelmetInsigniaSoldierShape"}},
      {0, 1, {"MP01_ShoulderInsigniaSoldierShape"}},
      {1, 0, {"helmetShape", "MP01_ShoulderInsigniaSniperShape", "MP03_HelmetInsigniaSniperShape"}},
      {4, 0, {"helmetShape"}},
      {4, 1, {}},
      {-1, 0, {"helmetShape"}},
  };
  for (const Case& c : cases) {
    CAvatarBody body;
    body.m_mpClass = c.mpClass;
    body.m_helmetLost = c.helmetLost;
    ISkinnedRenderNodeHost& host = body;  // as the skinned node calls it
    host.PreMeshDraw(*mesh);
    for (const char* name : {"helmetShape", insignias[0], insignias[1], insignias[2], insignias[3], insignias[4]}) {
      const bool shown = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* s) {
                           return std::strcmp(s, name) == 0;
                         }) != c.shown.end();
      EXPECT_EQ(hidden(name), !shown) << "class " << c.mpClass << " lost " << int(c.helmetLost) << " " << name;
    }
    EXPECT_FALSE(hidden("bodyShape"));
    host.PostMeshDraw(*mesh);
    for (const char* name : insignias) EXPECT_TRUE(hidden(name)) << "after class " << c.mpClass << " " << name;
    EXPECT_FALSE(hidden("helmetShape")) << "after class " << c.mpClass;
  }
}

}  // namespace avatar_body_test
