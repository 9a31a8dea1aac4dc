/*
 * Drives a placed gun through three states, Inactive, Idle and Active, with timers that send
 * events back to the object itself. Level start looks up the weapon, activation waits out a delay
 * in Idle, and entering Active arms the fire, retarget and burst timers. Each shot refreshes the
 * muzzle matrix, picks a direction and power, creates the projectile and then rearms the fire
 * timer or stops. Burst and pause events clear and set m_firing, which gates the shots. The target
 * search keeps its working values in file-level variables, so two searches must not overlap.
 * Checkpoints store a state index and the attachment's name, which is resolved to an object after
 * the restore.
 */
#include "script/ordnance/ProjectileGenerator.h"

#include <cfloat>
#include <cmath>

#include "ai/agent/TargetableObject.h"
#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "objects/CBulletFactory.h"
#include "objects/CStaticObject.h"
#include "objects/CWeaponFactory.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "objects/WeaponProperties.h"
#include "scene/CBullet.h"
#include "scene/CScene.h"
#include "script/ordnance/ProjectileTarget.h"
#include "script/triggers/PositiveRecordValue.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "vehicles/VehicleSteps.h"

namespace {

// The cast is unchecked: it holds as long as these actions run for a ProjectileGenerator and no
// other context.
ProjectileGenerator& ProjectileGeneratorOf(LeanStateMachine::IContext& context) { return static_cast<ProjectileGenerator&>(context); }

// A position this close to the origin stands for "none".
constexpr float kZeroLengthSquared = 0.000001f;
// A shot lasts one tick in the muzzle flash.
constexpr float kFlashTicks = 1.0f;
// Floor for the timers whose length may come out as zero. Divided by kTicksPerSecond it is also
// the one-tick value, about 0.017 s, handed over with the refire interval.
constexpr float kShortestTimerTicks = 1.0f;

}  // namespace

const LeanStateMachine::Transition ProjectileGenerator::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Idle, &Action_TestStartActiveFlag},
    {},
};

// Activation stays in Idle and arms the delay timer; the move to Active comes with that timer's
// event. The internal event and the script message take the same path.
const LeanStateMachine::Transition ProjectileGenerator::s_idleTransitions[] = {
    {kActivateEvent, nullptr, &s_state_Idle, &Action_DelayStart},
    {ScriptMessage::kActivate, nullptr, &s_state_Idle, &Action_DelayStart},
    {kStartDelayOverEvent, nullptr, &s_state_Active, nullptr},
    {},
};

// There is no activation row here, so this table does not restart a running burst. The burst and
// pause rows stay in Active and switch m_firing, so a pause is not a state of its own.
const LeanStateMachine::Transition ProjectileGenerator::s_activeTransitions[] = {
    {kFireEvent, nullptr, &s_state_Active, &Action_Fire},
    {kRetargetEvent, nullptr, &s_state_Active, &Action_Retarget},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Idle, nullptr},
    {kStopEvent, nullptr, &s_state_Idle, nullptr},
    {kFlashOverEvent, nullptr, &s_state_Active, &Action_HandleFlash},
    {kBurstOverMessage, nullptr, &s_state_Active, &Action_StopFire},
    {kPauseOverMessage, nullptr, &s_state_Active, &Action_RestartFire},
    {},
};

const LeanStateMachine::State ProjectileGenerator::s_state_Inactive{"Inactive", nullptr, nullptr,
                                                                    s_inactiveTransitions};
const LeanStateMachine::State ProjectileGenerator::s_state_Idle{"Idle", nullptr, nullptr, s_idleTransitions};
const LeanStateMachine::State ProjectileGenerator::s_state_Active{
    "Active", nullptr, nullptr, s_activeTransitions, &EnterActiveState, &Action_ActiveExit};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kProjectileGeneratorStates[] = {&ProjectileGenerator::s_state_Inactive,
                                                  &ProjectileGenerator::s_state_Idle,
                                                  &ProjectileGenerator::s_state_Active};

// The search of one shot's target, shared by the visitors the group walk calls (it
// takes plain functions). Reset at the start of every search.
CVector3 TargetPos;
CVector3 GeneratorPos;
// Squared horizontal distance of the nearest candidate so far; FLT_MAX lets the first candidate
// win.
float TargetDistanceSquared = FLT_MAX;
// Candidates seen so far by the random choice.
int TargetingCount = 0;
bool TargetRandom_Algorithm = false;
BSObject* Target = nullptr;
// Index in the global target list, or -1 for no soldier.
int NpcTargetIndex = -1;

// The limit is on the squared length, so it covers points closer than 0.001 units to the origin.
bool IsZero(const CVector3& v) { return v.LengthSquared() < kZeroLengthSquared; }

// Random choice: every candidate ends up equally likely. Nearest choice: the smallest
// horizontal distance to the generator.
bool PositionChooser(const CVector3& position) {
  if (TargetRandom_Algorithm) {
    // The n-th candidate replaces the current choice with chance 1/n, so no list of candidates is
    // needed. With three, the first survives with 1/2 * 2/3 = 1/3, the second with 1/2 * 2/3 =
    // 1/3, and the third is taken with 1/3. Calling this counts the candidate, so unsuitable ones
    // must be filtered out beforehand.
    ++TargetingCount;
    return MathFunRandomReal(0.0f, 1.0f) < 1.0f / static_cast<float>(TargetingCount);
  }
  const float dx = position.x - GeneratorPos.x;
  const float dy = position.y - GeneratorPos.y;
  const float distanceSquared = dx * dx + dy * dy;
  // On a tie the earlier candidate stays.
  if (distanceSquared >= TargetDistanceSquared) return false;
  TargetDistanceSquared = distanceSquared;
  return true;
}

// A script object's position is its placed trigger's; a projectile target that is
// switched off has none.
void PositionIterator(BSObject* object) {
  if (object == nullptr || object->GetTrigger() == nullptr) return;
  if (object->GetClassId() == ProjectileTarget::kClassId && !ProjectileTarget::IsActiveTarget(object)) return;
  CVector3 position(0.0f, 0.0f, 0.0f);
  object->GetTrigger()->GetPosition(position);
  // The zero test has to come first: PositionChooser counts or records whatever it is given, so a
  // missing position would distort the choice.
  if (IsZero(position) || !PositionChooser(position)) return;
  TargetPos = position;
  Target = object;
}

}  // namespace

void ProjectileGenerator::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
  // Fills a hook in the vehicle code's step table, through which that code can attach a generator
  // given as a plain BSObject. Objects for which Of gives null are passed over.
  kestrel::vehicles::g_steps.attachProjectileGenerator = [](BSObject& object, SmartObject::Instance& owner,
                                                            uint32_t attachPointId) {
    if (ProjectileGenerator* generator = Of(&object)) generator->AttachToSOB(&owner, attachPointId);
  };
}

void ProjectileGenerator::Creator(BSObject* object, bool create) {
  CreateOrDelete<ProjectileGenerator>(object, create, s_state_Inactive, kClassId);
}

ProjectileGenerator* ProjectileGenerator::Of(BSObject* object) {
  return LSMContextBase::Of<ProjectileGenerator>(object, kClassId);
}

// Takes over the placed matrix and the properties that need no weapon record; Initialize does the
// rest at level start. Burst, pause and start delay are turned into ticks here, so 2 s becomes
// 119.88, while the retarget and refire intervals stay in seconds until their timers are set.
ProjectileGenerator::ProjectileGenerator(BSObject* object) : LSMContextBase(object) {
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(m_matrix);
  const FlexProp& property = GetProperty();
  m_weaponId = static_cast<uint32_t>(property.GetInt(kWeaponIdField));
  // A weapon name, when given, overrides the numeric id.
  const char* weaponName = property.GetString(kWeaponNameField);
  if (weaponName != nullptr && weaponName[0] != '\0') m_weaponId = propertydata::GetBaseNameCRC(weaponName);
  m_burstMinimum = property.GetFloat(kBurstMinimumField) * kTicksPerSecond;
  m_burstMaximum = property.GetFloat(kBurstMaximumField) * kTicksPerSecond;
  m_pauseMinimum = property.GetFloat(kPauseMinimumField) * kTicksPerSecond;
  m_pauseMaximum = property.GetFloat(kPauseMaximumField) * kTicksPerSecond;
  m_startDelay = property.GetFloat(kStartDelayField) * kTicksPerSecond;
  m_harmlessPercentage = property.GetFloat(kHarmlessPercentageField);
  // Storing the cosine lets the cone test compare a dot product directly: a half angle of 60
  // degrees gives 0.5, and a target 45 degrees off the axis scores about 0.707 and is inside.
  m_coneCosine = std::cos(property.GetFloat(kConeHalfAngleField) * kestrel::core::kDegreesToRadians);
  m_playsSounds = property.GetBool(kPlaysSoundsField);
}

ProjectileGenerator::~ProjectileGenerator() {
  EventReceivers::Remove(*this);
  if (m_meshActor != nullptr) MeshActor::Manager::DeallocateMeshActor(m_meshActor);
  // The timers are set with this object as receiver, so they are cancelled before it goes away.
  m_fireTimer.Cancel();
  m_retargetTimer.Cancel();
  m_flashTimer.Cancel();
  m_burstTimer.Cancel();
  m_startDelayTimer.Cancel();
}

void ProjectileGenerator::Initialize() {
  m_weapon = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(m_weaponId));
  // m_weapon stays null on this path; Fire and SoundsOn test it before the weapon is used.
  if (m_weapon == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ProjGenerator %s: weapon 0x%08X has no properties; it never fires.\n",
                 GetName(), m_weaponId);
    return;
  }
  // A bullet type the factory does not list as a bullet is treated as a thrown charge from here
  // on, which changes its collision id, power and flight.
  m_firesBullets = CBulletFactory::FindBullet(m_weapon->bulletType) != nullptr;
  m_minimumSpread = m_weapon->minimumSpread;
  m_maximumSpread = m_weapon->npcSpread;
  // The record holds hundredths of a second: 25 gives 0.25 s, which Fire turns into about 15
  // ticks.
  m_refireInterval = PositiveRecordValue(static_cast<float>(m_weapon->fireInterval) * 0.01f,
                                         kShortestTimerTicks / kTicksPerSecond, GetName(), "fire interval");
  m_retargetInterval = GetProperty().GetFloat(kRetargetIntervalField);
  if (GetProperty().GetBool(kCreateVisualsField)) {
    const char* flash = GetProperty().GetString(kMuzzleFlashField);
    if (flash != nullptr && flash[0] != '\0') {
      m_muzzleFlash = StaticObjectFactory::AllocateStaticObject(propertydata::GetBaseNameCRC(flash), 0, -1, nullptr,
                                                                nullptr, -1);
    }
    if (m_muzzleFlash != nullptr) {
      m_muzzleFlash->SetTMLocalToWorld(m_matrix);
      // Hidden until the first shot shows it.
      m_muzzleFlash->StaticObjectSetDrawEnabled(false);
    }
    const char* actor = GetProperty().GetString(kMeshActorField);
    if (actor != nullptr && actor[0] != '\0') {
      m_meshActor = MeshActor::Manager::AllocateMeshActor(propertydata::GetBaseNameCRC(actor), 0, 0);
    }
    if (m_meshActor != nullptr) m_meshActor->SetTMLocalToWorld(m_matrix);
  }
  m_initialised = true;
}

// The name's CRC is kept beside the weak pointer because a checkpoint can store the number but not
// the pointer. Passing null detaches and clears the CRC, so PostRestoreState then has nothing to
// look for.
void ProjectileGenerator::AttachToSOB(SmartObject::Instance* object, uint32_t attachPointId) {
  m_attached = object;
  m_attachedNameCrc = object != nullptr ? ZQ::CRC32::CalcString(object->GetName()) : 0;
  m_attachPointId = attachPointId;
}

// ---------------------------------------------------------------- states

void ProjectileGenerator::Action_TestStartActiveFlag(IContext& context, const IEvent&, const Transition&) {
  ProjectileGenerator& self = ProjectileGeneratorOf(context);
  // The Inactive table has no row for this event; it takes effect in Idle. Action_DelayStart then
  // waits at least one tick, so the weapon lookup below is done before any shot.
  if (self.GetProperty().GetBool(kStartActiveField)) self.FireAtSelf(kActivateEvent, nullptr);
  if (!self.m_initialised) self.Initialize();
}

void ProjectileGenerator::Action_DelayStart(IContext& context, const IEvent&, const Transition&) {
  ProjectileGenerator& self = ProjectileGeneratorOf(context);
  // A zero or negative delay becomes one tick, so Active is still reached through the timer's
  // event. Activating again during the wait sets the same timer anew.
  const float delay = self.m_startDelay > 0.0f ? self.m_startDelay : kShortestTimerTicks;
  self.m_startDelayTimer.Reset(delay, kStartDelayOverEvent, &self);
}

void ProjectileGenerator::EnterActiveState(IContext& context, const IEvent&, const Transition&) {
  ProjectileGeneratorOf(context).StartBurst();
}

void ProjectileGenerator::StartBurst() {
  // Shots come from the timer's event rather than from a direct call, so the first one falls a
  // tick after the burst begins.
  m_fireTimer.Reset(kShortestTimerTicks, kFireEvent, this);
  m_retargetTimer.Reset(kShortestTimerTicks, kRetargetEvent, this);
  m_firing = true;
  // SoundsOn also covers the null weapon, so it must be tested before m_weapon is read.
  if (SoundsOn()) PlayLoopingSound(m_weapon->soundIndex);
  m_burstTimer.Reset(Draw(m_burstMinimum, m_burstMaximum), kBurstOverMessage, this);
}

void ProjectileGenerator::Action_ActiveExit(IContext& context, const IEvent&, const Transition&) {
  ProjectileGenerator& self = ProjectileGeneratorOf(context);
  // In a pause the loop has already been ended by Action_StopFire. The timers are not cancelled
  // here: Idle has no rows for their events, and StartBurst sets the fire, retarget and burst
  // timers again on the next entry.
  if (self.m_firing && self.m_loopingSound != 0 && self.SoundsOn()) self.StopLoopingSound(self.m_weapon->soundIndex);
  // Needed because the flash timer's event has no row in Idle; a one-shot generator leaves Active
  // with its flash still showing.
  self.HideMuzzleFlash();
}

void ProjectileGenerator::Action_Fire(IContext& context, const IEvent&, const Transition&) { ProjectileGeneratorOf(context).Fire(); }

void ProjectileGenerator::Action_Retarget(IContext& context, const IEvent&, const Transition&) {
  ProjectileGenerator& self = ProjectileGeneratorOf(context);
  // Just raises a flag; the search itself runs with the next shot. The timer rearms itself, pauses
  // included, and an interval of 0 asks for a new search every tick.
  self.m_retarget = true;
  self.m_retargetTimer.Reset(std::fmax(kShortestTimerTicks, self.m_retargetInterval * kTicksPerSecond),
                             kRetargetEvent, &self);
}

void ProjectileGenerator::Action_HandleFlash(IContext& context, const IEvent&, const Transition&) {
  ProjectileGeneratorOf(context).HideMuzzleFlash();
}

void ProjectileGenerator::Action_StopFire(IContext& context, const IEvent&, const Transition&) {
  ProjectileGenerator& self = ProjectileGeneratorOf(context);
  self.m_firing = false;
  // With a pause to wait for, m_firing stays false until kPauseOverMessage. With none, firing
  // carries on and the burst timer is not set again, so the gun shoots without a break until it is
  // stopped.
  const float pause = Draw(self.m_pauseMinimum, self.m_pauseMaximum);
  if (pause > 0.0f) {
    self.m_burstTimer.Reset(pause, kPauseOverMessage, &self);
  } else {
    self.m_firing = true;
  }
  if (!self.m_firing && self.SoundsOn()) self.StopLoopingSound(self.m_weapon->soundIndex);
}

void ProjectileGenerator::Action_RestartFire(IContext& context, const IEvent&, const Transition&) {
  ProjectileGenerator& self = ProjectileGeneratorOf(context);
  self.m_firing = true;
  if (self.SoundsOn()) self.PlayLoopingSound(self.m_weapon->soundIndex);
  self.m_burstTimer.Reset(Draw(self.m_burstMinimum, self.m_burstMaximum), kBurstOverMessage, &self);
  // Fire returns without rearming its timer while m_firing is false, so the chain of shots may
  // have ended during the pause and has to be started again here.
  self.m_fireTimer.Reset(kShortestTimerTicks, kFireEvent, &self);
  self.m_retargetTimer.Reset(kShortestTimerTicks, kRetargetEvent, &self);
}

float ProjectileGenerator::Draw(float minimum, float maximum) {
  return maximum > minimum ? MathFunRandomReal(minimum, maximum) : minimum;
}

// ---------------------------------------------------------------- firing

void ProjectileGenerator::Fire() {
  // Returning here also leaves the fire timer unset, which is how a pause ends the chain of shots.
  if (m_weapon == nullptr || !m_firing) return;
  // Must come before the direction and position are taken, since both are read from m_matrix.
  FollowAttachment();
  float power = 1.0f;
  const CVector3 direction = ShotDirection(power);
  const uint32_t collisionId = NextCollisionId();
  const CVector3 position = m_matrix.GetPos();
  CBullet* bullet = CBulletFactory::CreateBullet(m_weapon->bulletType, m_weaponId, m_firesBullets, position, direction,
                                                 m_weapon->bulletSpeed, collisionId, power, nullptr, 0xFFFFFFFFu);
  if (bullet != nullptr && !m_firesBullets) {
    // A thrown charge flies nose first along its shot.
    CMatrix flight(true);
    // Horizontal and at right angles to the shot: a shot along (0, 1, 0) gives right (1, 0, 0),
    // and the cross product below gives up (0, 0, 1).
    const CVector3 right(direction.y, -direction.x, 0.0f);
    flight.SetRight(right);
    flight.SetFront(direction);
    flight.SetUp(right.Cross(direction));
    flight.SetPos(position);
    bullet->SetTMLocalToWorld(flight);
  }
  ShowMuzzleFlash();
  if (m_meshActor != nullptr) m_meshActor->Execute();
  if (SoundsOn()) PlayFiringSound(m_weapon->soundIndex);
  // A one-shot generator sends itself the stop event, which leads back to Idle; others rearm the
  // timer, at one tick or more.
  if (GetProperty().GetBool(kOneShotField)) {
    FireAtSelf(kStopEvent, nullptr);
  } else {
    m_fireTimer.Reset(std::fmax(kShortestTimerTicks, m_refireInterval * kTicksPerSecond), kFireEvent, this);
  }
}

void ProjectileGenerator::FollowAttachment() {
  SmartObject::Instance* attached = m_attached.Get();
  // Without a ridden object the matrix keeps its last value, so a gun whose carrier is gone fires
  // from where it last was.
  if (attached == nullptr) return;
  CMatrix attachPoint(true);
  attached->GetAttachPointMatrix(m_attachPointId, attachPoint);
  // Takes the attach point from the carrier's own space into the world.
  m_matrix.Multiply(attachPoint, attached->GetTMLocalToWorld());
  if (m_meshActor != nullptr) m_meshActor->SetTMLocalToWorld(m_matrix);
}

CVector3 ProjectileGenerator::ShotDirection(float& power) {
  CVector3 direction(0.0f, 0.0f, 0.0f);
  const float distance = GetTargetDirection(direction);
  if (m_firesBullets) {
    power = 100.0f;
    return WithSpread(direction);
  }
  const ThrownBulletProperties* charge = CBulletFactory::FindThrown(m_weapon->bulletType);
  // A tumbling charge is lobbed on an arc.
  if (charge == nullptr || (charge->flags & ThrownBulletProperties::kTumbling) == 0) {
    power = 1.0f;
    return WithSpread(direction);
  }
  power = LobbedPower(m_weapon->bulletSpeed, charge->minSpeed, charge->maxSpeed);
  // Direction times distance rebuilds the offset to the target. Without a target it is the front
  // axis times 1, so the charge is lobbed at a point one unit ahead.
  return WithSpread(LobbedLaunchDirection(direction * distance, m_weapon->bulletSpeed));
}

CVector3 ProjectileGenerator::LobbedLaunchDirection(const CVector3& offset, float speed) {
  // h is a divisor below, so a target at exactly the same height is taken as 0.01 lower.
  const float h = offset.z == 0.0f ? -0.01f : offset.z;
  CVector3 horizontal(offset.x, offset.y, 0.0f);
  const float d = horizontal.Length();
  // For a target straight above or below, d is 0 and the horizontal part stays zero; with a speed
  // other than 0 both roots come out as 0 and the launch is straight up.
  if (d > 0.0f) horizontal = horizontal * (1.0f / d);
  const float g = kGravityPerTickSquared;
  const float v2 = speed * speed;
  // With theta from the vertical, the path meets the target when h = d*cot(theta) - g*d*d /
  // (2*v2*sin^2(theta)). Rewritten in the double angle, this becomes a*x*x + b*x + k = 0 for x =
  // sin(2*theta). On nearly level ground x is about g*d/v2: a value of 0.5 means 2*theta = 30
  // degrees, a launch 15 degrees from the vertical.
  const float a = 1.0f + d * d / (h * h);
  const float b = (2.0f * d / h) * (-(g * d * d) / (v2 * h) - 1.0f);
  const float k = g * g * d * d * d * d / (v2 * v2 * h * h) + 2.0f * g * d * d / (v2 * h);
  const float disc = b * b - 4.0f * a * k;
  float theta = kestrel::core::kQuarterPi;
  // A speed of 0 gives no number here; the comparisons then fail and the arc stays at
  // 45 degrees.
  if (disc >= 0.0f) {
    const float root = std::sqrt(disc);
    const float x1 = (-b - root) / (2.0f * a);
    const float x2 = (-b + root) / (2.0f * a);
    // Two arcs may reach the target, and the steeper one is tried first. Its sin(2*theta) is the
    // smaller root for a target above and the larger root for one below; a is positive, so x1 is
    // not above x2.
    const float first = h > 0.0f ? x1 : x2;
    const float second = h > 0.0f ? x2 : x1;
    // A root beyond 1 in size is no sine, so the other one is tried; if both fail, theta keeps its
    // 45 degrees. Halving asin's result keeps theta within 45 degrees of the vertical.
    if (std::fabs(first) <= 1.0f) {
      theta = std::asin(first) * 0.5f;
    } else if (std::fabs(second) <= 1.0f) {
      theta = std::asin(second) * 0.5f;
    }
  }
  // Theta is measured from the vertical.
  return horizontal * std::sin(theta) + CVector3(0.0f, 0.0f, 1.0f) * std::cos(theta);
}

// Equal speed bounds give a charge that has one speed: full power.
float ProjectileGenerator::LobbedPower(float speed, float lowSpeed, float highSpeed) {
  // Also keeps the division below from dividing by zero.
  if (highSpeed == lowSpeed) return 1.0f;
  // Bounds of 2 and 6 with a speed of 3 give 0.25.
  const float power = (speed - lowSpeed) / (highSpeed - lowSpeed);
  if (power > 1.0f) return 1.0f;
  if (power < 0.0f) return 0.01f;
  return power;
}

CVector3 ProjectileGenerator::WithSpread(const CVector3& direction) const {
  CVector3 axis = direction;
  const float length = axis.Length();
  if (length > 0.0f) axis = axis * (1.0f / length);
  // Without spread the turn is none whatever the roll: nothing is drawn.
  if (m_minimumSpread == 0.0f && m_maximumSpread == 0.0f) return axis;
  // Draws a tilt about the muzzle's up axis and combines it with a roll of up to a full turn about
  // the shot's own axis, so the error is not tied to one side.
  const float angle = MathFunRandomReal(m_minimumSpread, m_maximumSpread);
  CMatrix rotation(true);
  rotation.BuildRot(m_matrix.GetUp(), angle);
  rotation.Rotate(axis, MathFunRandomReal(0.0f, kestrel::core::kTwoPi));
  return rotation.TransformVector(axis);
}

uint32_t ProjectileGenerator::NextCollisionId() {
  m_lastCollisionId = m_firesBullets ? kBulletCollisionId : kThrownCollisionId;
  // Harmless shots are spread evenly by a running sum, not by chance. At 30 percent the sum goes
  // 30, 60, 90, 120: the fourth shot is harmless and 20 is carried over, which makes the seventh
  // and tenth harmless too, three in ten.
  m_harmlessAccumulator += m_harmlessPercentage;
  if (m_harmlessAccumulator >= 100.0f) {
    m_harmlessAccumulator -= 100.0f;
    m_lastCollisionId = kHarmlessCollisionId;
  }
  return m_lastCollisionId;
}

void ProjectileGenerator::ShowMuzzleFlash() {
  if (m_muzzleFlash == nullptr) return;
  // Works on a copy, so the random turn does not reach the aiming matrix.
  CMatrix flash = m_matrix;
  flash.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), -MathFunRandomReal(0.0f, 2.0f * kestrel::core::kTwoPi));
  m_muzzleFlash->SetTMLocalToWorld(flash);
  m_muzzleFlash->StaticObjectSetDrawEnabled(true);
  m_muzzleFlash->SetAlphaBase(MathFunRandomReal(0.1f, 0.5f));
  m_flashTimer.Reset(kFlashTicks, kFlashOverEvent, this);
}

void ProjectileGenerator::HideMuzzleFlash() {
  if (m_muzzleFlash != nullptr) m_muzzleFlash->StaticObjectSetDrawEnabled(false);
}

// ---------------------------------------------------------------- target choice

float ProjectileGenerator::GetTargetDirection(CVector3& direction) {
  TargetRandom_Algorithm = GetProperty().GetBool(kRandomTargetField);
  // The visitors build on these values, so leftovers from an earlier shot would bias the choice;
  // GeneratorPos must be set before any candidate is measured.
  TargetDistanceSquared = FLT_MAX;
  TargetPos = CVector3(0.0f, 0.0f, 0.0f);
  GeneratorPos = m_matrix.GetPos();
  TargetingCount = 0;
  Target = m_target;
  NpcTargetIndex = m_soldierTargetIndex;
  const CVector3 front = m_matrix.GetFront();
  // Inside the cone (the boundary itself is outside): the unit direction and distance.
  auto accept = [&](const CVector3& position, float& distance) {
    const CVector3 offset = position - GeneratorPos;
    distance = offset.Length();
    if (distance <= 0.0f) return false;
    const CVector3 unit = offset * (1.0f / distance);
    if (front.Dot(unit) <= m_coneCosine) return false;
    direction = unit;
    return true;
  };
  float distance = 1.0f;
  // Between retarget events the held target is kept while it stays acceptable. If it is switched
  // off or leaves the cone, the full search below runs at once.
  if (!m_retarget) {
    if (m_target != nullptr) {
      // Going through the visitor repeats its trigger and switched-on tests and reads the current
      // position; the fresh count and distance mean the held target has no rival.
      PositionIterator(m_target);
      if (!IsZero(TargetPos) && accept(TargetPos, distance)) return distance;
    } else if (m_soldierTargetIndex != -1) {
      if (TargetableObject* soldier = TargetableObject::GetTarget(m_soldierTargetIndex)) {
        if (accept(soldier->GetWeaponAimLocation(nullptr), distance)) return distance;
      }
    }
  }
  m_retarget = false;
  const FlexProp& property = GetProperty();
  // Sources are tried in a fixed order, player, groups, soldiers, and the first to give a target
  // inside the cone wins.
  if (property.GetBool(kTargetPlayerField)) {
    if (const TargetableObject* player = SceneNodeCast<TargetableObject>(CScene::g_scene.GetAvatar(0))) {
      if (accept(player->GetVisualAimLocation(nullptr), distance)) {
        // No member stores the player. With no soldier held either, the next shot searches again
        // and so follows the player's movement.
        m_target = nullptr;
        return distance;
      }
    }
  }
  if (property.GetBool(kTargetGroupsField)) {
    const FlexPropList groups = property.GetList(kTargetGroupListField);
    for (uint32_t index = 0; index < groups.GetCount(); ++index) {
      EventReceivers::IterateOnGroupObjects(groups.Get(index), &PositionIterator);
    }
    // One object is chosen over all the groups together before the cone is tested. If it lies
    // outside, the groups give no target for this shot, even if another member would have fitted.
    if (!IsZero(TargetPos) && accept(TargetPos, distance)) {
      m_target = Target;
      return distance;
    }
  }
  if (property.GetBool(kTargetSoldiersField)) {
    // Teams are compared by their low byte, so a property of -1 matches team 255.
    const uint32_t team = static_cast<uint32_t>(property.GetInt(kSoldierTeamField)) & 0xFFu;
    bool chosen = false;
    for (int index = 0; index < kMaxSoldierTargets; ++index) {
      TargetableObject* soldier = TargetableObject::GetTarget(index);
      // The first empty entry ends the search; the entries are taken to be filled from the front.
      if (soldier == nullptr) break;
      // The dead and other teams are dropped before PositionChooser, so they neither count in the
      // random draw nor set the nearest distance.
      if (soldier->GetHealth() <= 0.0f || (static_cast<uint32_t>(soldier->GetTargetTeam()) & 0xFFu) != team) continue;
      if (!PositionChooser(soldier->GetWeaponAimLocation(nullptr))) continue;
      TargetPos = soldier->GetVisualAimLocation(nullptr);
      NpcTargetIndex = index;
      chosen = true;
    }
    // With no living soldier of the team the held index is dropped; one that was chosen but lies
    // outside the cone leaves it as it was.
    if (!chosen) {
      m_soldierTargetIndex = -1;
    } else if (accept(TargetPos, distance)) {
      m_soldierTargetIndex = NpcTargetIndex;
      return distance;
    }
  }
  direction = front;
  return 1.0f;
}

// ---------------------------------------------------------------- sounds

void ProjectileGenerator::PlayFiringSound(int16_t type) {
  CVector3 placed(0.0f, 0.0f, 0.0f);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(placed);
  GunshotSoundEvent event;
  event.gunType = type;
  event.emitter.position = placed;
  // With no avatar to hear it the shot is sent straight ahead, at no distance.
  if (SceneNode* listener = CScene::g_scene.FindClosestAvatar(placed)) {
    event.azimuth = static_cast<float>(GetAzimuth(placed, listener->GetTMLocalToWorld()));
    event.distance = (placed - listener->GetPosition()).Length();
  }
  event.SendEvent();
}

void ProjectileGenerator::PlayLoopingSound(int16_t type) {
  // Ends a loop still playing first, since there is room for a single handle and the old one would
  // be lost.
  StopLoopingSound(type);
  CVector3 placed(0.0f, 0.0f, 0.0f);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(placed);
  GunshotSoundEvent event;
  event.gunType = type;
  event.emitter.position = placed;
  event.looping = true;
  if (SceneNode* listener = CScene::g_scene.FindClosestAvatar(placed)) {
    event.azimuth = static_cast<float>(GetAzimuth(placed, listener->GetTMLocalToWorld()));
    event.distance = (placed - listener->GetPosition()).Length();
  }
  m_loopingSound = event.SendEvent();
}

void ProjectileGenerator::StopLoopingSound(int16_t type) {
  // A handle of 0 means no loop is playing, so calling this twice sends one end event.
  if (m_loopingSound == 0) return;
  GunshotSoundEvent::EndEvent(m_loopingSound);
  m_loopingSound = 0;
  GunshotSoundEvent event;
  event.gunType = type;
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(event.emitter.position);
  event.loopEnd = true;
  event.SendEvent();
}

// ---------------------------------------------------------------- checkpoints

bool ProjectileGenerator::HandleEventOrMessage(IEvent& event) {
  // ReadCheckpoint may change the state, so the table that then hears this event is that of the
  // restored state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void ProjectileGenerator::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  // The command goes first: its handler id and trigger index lead back to this object through
  // FindByTriggerIndex. The fields after it must keep the order and widths ReadCheckpoint uses.
  // Timers and targets are not saved.
  command.SerializeValue(g_GameSettings);
  int state = LeanStateMachine::IndexInTable(GetState(), kProjectileGeneratorStates);
  g_GameSettings.SerializeValue(state, 32);
  bool firing = m_firing;
  g_GameSettings.SerializeValue(firing);
  int attachPoint = static_cast<int>(m_attachPointId);
  g_GameSettings.SerializeValue(attachPoint, 32);
  int nameCrc = static_cast<int>(m_attachedNameCrc);
  g_GameSettings.SerializeValue(nameCrc, 32);
}

void ProjectileGenerator::RestoreState(const Command& command) {
  // The command arrives const, so the event is given a copy. The values are read in
  // ReadCheckpoint, when the event comes round through HandleEventOrMessage.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A generator that starts active keeps the state its level start gave it when it was
// saved firing; one that does not is put back into a fresh burst.
void ProjectileGenerator::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kProjectileGeneratorStates);
  const bool startsActive = GetProperty().GetBool(kStartActiveField);
  if (saved != nullptr && saved != &s_state_Active) {
    SetState(saved);
    // Level start may already have armed the start delay; left running, it would activate a
    // generator that was saved idle.
    if (saved == &s_state_Idle && startsActive) m_startDelayTimer.Cancel();
  } else if (saved == &s_state_Active && !startsActive) {
    SetState(&s_state_Active);
    // The checkpoint holds no timers, so they are armed afresh here.
    StartBurst();
  }
  bool firing = false;
  g_GameSettings.SerializeValue(firing);
  // Must follow StartBurst, which sets m_firing to true; the saved flag has the last word. The
  // reads from here on run whatever the state was, so that as many values are read as were
  // written.
  m_firing = firing;
  int attachPoint = 0;
  g_GameSettings.SerializeValue(attachPoint, 32);
  m_attachPointId = static_cast<uint32_t>(attachPoint);
  int nameCrc = 0;
  g_GameSettings.SerializeValue(nameCrc, 32);
  m_attachedNameCrc = static_cast<uint32_t>(nameCrc);
}

void ProjectileGenerator::PostRestoreState() {
  // Nothing to do when something is already ridden or no attachment was saved. Otherwise the
  // object is looked up by its name's CRC and attached at the restored point.
  if (m_attached.Get() != nullptr || m_attachedNameCrc == 0) return;
  if (SmartObject::Instance* object = SmartObject::Manager::FindSobByName(m_attachedNameCrc)) {
    AttachToSOB(object, m_attachPointId);
  }
}

ICheckpointable* ProjectileGenerator::FindByTriggerIndex(int32_t index) {
  // Undoes the GetTriggerIndex call in SaveState. The leading :: is needed to reach the global
  // function, because the class has a GetTrigger of its own that would hide it.
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
