/*
 * Plans a character's run along waypoints and plays it back frame by frame. Init turns the
 * waypoints into a path, speeds, turns and foot steps, and these into a list of animation tasks;
 * it must run before Execute, which advances the list and places the character. The distance along
 * the path, which the tasks reach through a pointer, selects the aim constraints. Heading, core
 * pose and aim pass between plans through the controller's persistent info.
 */
#include "anim/HighResMotionPlanning.h"

#include <algorithm>

#include "anim/ILocomotionAgent.h"
#include "anim/LocomotionBank.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionPlayBack.h"
#include "anim/SoldierAnimationController.h"
#include "anim/StaticPose.h"
#include "anim/data/PoseBuffer.h"

namespace {

using namespace LOCOMOTION;

// Where two aim constraints overlap, the one that aims less wins: not aiming over
// aiming forward over aiming sideways.
void Reconcile(HighResMotionPlanning::AimConstraint& first, HighResMotionPlanning::AimConstraint& second) {
  // Sideways against forward makes both forward, and forward against none makes both none; two
  // sideways aims stay as they are.
  if (first.aim == AD_NONE || second.aim == AD_NONE) {
    first.aim = second.aim = AD_NONE;
  } else if (first.aim == AD_FORWARD || second.aim == AD_FORWARD) {
    first.aim = second.aim = AD_FORWARD;
  }
}

}  // namespace

HighResMotionPlanning::HighResMotionPlanning() = default;
HighResMotionPlanning::~HighResMotionPlanning() = default;

uint32_t HighResMotionPlanning::GetAnimPackage() const { return LocomotionBank::kPackage; }
uint32_t HighResMotionPlanning::GetAnimState() const { return LocomotionBank::kRunCycle; }

CORE_POSE HighResMotionPlanning::ConvertCorePoseCRCToEnumCorePose(uint32_t corePose) {
  for (CORE_POSE poseClass : {CP_MOVING, CP_STAND_HIGH, CP_STAND_LOW}) {
    if (LocomotionBank::IsValidLocomotionCorePoseCRC(corePose, poseClass)) return poseClass;
  }
  return CP_OTHER;
}

void HighResMotionPlanning::Init(ILocomotionAgent* agent, const StartWayPoint& start, const MiddleWayPointList& middles,
                                 const EndWayPoint& end, SoldierAnimationController& controller) {
  m_lastPoseCanRagdoll = false;
  MotionPlanning::Init(agent, start, middles, end, controller);
  m_start = start;
  m_end = end;
  m_path.Build(m_start, middles, m_end);
  // An unspecified start takes the path's initial heading and the moving core pose, unless valid
  // info carried over from an earlier plan replaces them. The speed and turn steps below read the
  // start, so it is completed first.
  if (!m_start.IsOrientationAndCorePoseSpecified()) {
    float heading = m_path.GetOrientationFromDistance(0.0f);
    uint32_t corePose = kMovingCorePose;
    const LocomotionPersistantInfo& carried = controller.GetLocomotionPersistantInfo();
    if (carried.IsInfoValid()) {
      AIM_DIRECTION aim = AD_NONE;
      carried.GetInfo(heading, corePose, aim);
      m_aim.SetCurrentAimDirection(aim);
    }
    m_start.SetOrientationAndCorePose(heading, corePose);
  }
  m_speeds.AddGivenSpeeds(m_start, middles, m_end);
  m_speeds.DoInitialProcessing(m_start, m_end, m_path);
  m_plan.DetermineTurnsEntriesAndExits(m_path, m_speeds, m_start, m_end);
  m_plan.RemoveUnachieveableTurns(m_path);
  // Nodes are locked before Smooth runs. The speeds were worked out on the unsmoothed path, so
  // their distances are remapped afterwards, before the foot steps combine both.
  for (int node : m_plan.LockedNodes()) m_path.AddLockedNode(node);
  m_path.DetermineStartAndEndOrientations(m_start, m_end);
  m_path.Smooth();
  m_speeds.RemapSpeedPointPathDistances(m_path);
  m_plan.DetermineFootSteps(m_speeds, m_path);

  ORVO::Anim::Pose::Choreographer& choreographer = controller.GetChoreographer();
  choreographer.StartUse();
  m_plan.GenerateAnimTaskList(m_tasks);
  TaskList::List& tasks = m_tasks.Tasks();
  const float total = m_path.GetTotalLength();
  for (size_t i = 0; i < tasks.size(); ++i) {
    tasks[i]->SetElapsed(0.0f);
    // Each task ends where the next begins, the last at the path's end: starts of 0, 2 and 5 on a
    // path of 9 give ends of 2, 5 and 9.
    tasks[i]->SetEndDistance(i + 1 < tasks.size() ? tasks[i + 1]->GetStartDistance() : total);
  }
  m_current = 0;
  SetupStartAndEndAimDirectionConstraints();
  m_aim.Init(controller.GetSkeleton());
  if (ConvertCorePoseCRCToEnumCorePose(m_start.GetCorePose()) == CP_OTHER) {
    // The soldier's present pose, frozen, fades into the locomotion.
    m_startBlendLeft = kStartBlendTime;
    CVector3 root(0.0f, 0.0f, 0.0f);
    float rootHeading = 0.0f;
    // The output pose is shared between characters, so a zero-time evaluation fills it with this
    // one's pose before the static pose is made from it. The root motion is dropped.
    choreographer.EvalPose(0.0f, root, rootHeading);
    m_startBlend = ORVO::Character::StaticPose::Create(controller.GetSkeleton(), ORVO::Character::PoseBuffer::Output());
  }
  choreographer.StopUse();
}

void HighResMotionPlanning::SetupStartAndEndAimDirectionConstraints() {
  const TaskList::List& tasks = m_tasks.Tasks();
  if (tasks.empty()) return;
  const float total = m_path.GetTotalLength();
  const float endSpeed = m_speeds.GetSpeedFromDistance(total);
  AIM_DIRECTION aim = AD_NONE;
  const AnimTask& first = *tasks.front();
  if (first.GetClip()->GetStartAimDirectionRequirement(aim)) {
    m_startAim = {true, aim, first.GetEndDistance() - first.GetStartDistance()};
  }
  const AnimTask& last = *tasks.back();
  if (last.GetClip()->GetEndAimDirectionRequirement(aim)) {
    // The end aim begins early by the distance covered in the lead time at the end speed, or twice
    // that for a requirement other than AD_FORWARD_OR_NONE. With a lead of 0.5, an end speed of 2
    // and a last task starting at 10, that is 9 or 8.
    float distance = last.GetStartDistance() - kAimLead * endSpeed;
    if (aim != AD_FORWARD_OR_NONE) distance -= kAimLead * endSpeed;
    m_endAim = {true, aim, distance};
    if (aim == AD_FORWARD_OR_NONE && m_end.IsOrientationAndCorePoseSpecified()) {
      m_secondEndAim = {true, AD_NONE, total - kAimLead * endSpeed};
    }
  }
  m_startAim.distance = std::min(m_startAim.distance, total);
  m_endAim.distance = std::max(m_endAim.distance, 0.0f);
  m_secondEndAim.distance = std::max(m_secondEndAim.distance, 0.0f);
  if (m_startAim.set && m_endAim.set) {
    // The start constraint holds below its distance and the end constraint above its own, so they
    // overlap only when the start's distance is the larger.
    if (m_startAim.distance > m_endAim.distance) Reconcile(m_startAim, m_endAim);
    if (m_secondEndAim.set && m_endAim.distance > m_secondEndAim.distance) Reconcile(m_startAim, m_secondEndAim);
  }
}

bool HighResMotionPlanning::IsRepathNeeded(RepathInfo& info) const {
  if (!m_avoidanceBlocked) return false;
  // The caller's info is written only when a repath is needed.
  info = m_repath;
  return true;
}

void HighResMotionPlanning::ApplyAimConstraints() {
  const float d = m_pathDistance;
  if (m_startAim.set && d < m_startAim.distance) m_aim.ForceDesiredState(m_startAim.aim, true);
  if (m_endAim.set && d > m_endAim.distance) {
    m_aim.ForceDesiredState(m_endAim.aim, false);
    if (m_secondEndAim.set && d > m_secondEndAim.distance) m_aim.ForceDesiredState(m_secondEndAim.aim, false);
  }
}

void HighResMotionPlanning::CheckForHit() {
  ILocomotionAgent* agent = GetAgent();
  if (agent == nullptr || !agent->GetHasBeenHit() || !(agent->GetLocomotionHealth() > 0.0f)) return;
  // Clearing the flag lets one hit start one reaction; another hit during it restarts the time at
  // zero. Without health left the flag stays set.
  agent->SetHasBeenHit(false);
  m_hitReactionActive = true;
  m_hitReactionTime = 0.0f;
}

bool HighResMotionPlanning::Play(float seconds, SoldierAnimationController& controller, CVector3& position,
                                 float& heading) {
  TaskList::List& tasks = m_tasks.Tasks();
  if (m_current >= tasks.size()) return true;
  // Weight of the frozen start pose: with half the blend time left it is 0.5, and 0 once the pose
  // is released.
  const float startBlendWeight = m_startBlend ? m_startBlendLeft / kStartBlendTime : 0.0f;
  const bool lastTask = m_current + 1 == tasks.size();
  int status = ReflexReactions::kOrdinary;
  float dt = seconds;
  AnimTask::Frame frame{&dt,
                        controller.GetSkeleton(),
                        &m_path,
                        &m_start,
                        &m_end,
                        &m_aim,
                        &m_speeds,
                        &m_pathDistance,
                        startBlendWeight,
                        &m_startBlend,
                        lastTask,
                        m_hitReactionActive ? ReflexReactions::kHitReaction : ReflexReactions::kNoReflex,
                        &m_hitReactionTime,
                        &status};
  // A finished task hands over to the next within the same call, and both share the time step
  // through the frame's pointer.
  controller.GetChoreographer().StartUse();
  while (m_current < tasks.size() && tasks[m_current]->GetDataFromTicked(frame, position, heading)) ++m_current;
  controller.GetChoreographer().StopUse();
  // The tasks reach the reaction time through the frame; a zero left there ends the reaction.
  m_hitReactionActive = m_hitReactionTime != 0.0f;
  m_lastPoseCanRagdoll = status == ReflexReactions::kNotAiming;
  return m_current >= tasks.size();
}

void HighResMotionPlanning::Place(float seconds, SoldierAnimationController& controller, const CVector3& position,
                                  float heading) {
  ILocomotionAgent* agent = GetAgent();
  CVector3 current(0.0f, 0.0f, 0.0f);
  controller.GetPosition(current);
  if (agent != nullptr && agent->GetTeam() != kTeamWithoutAvoidance) {
    AI::ObjectAvoidance::ObjectAvoidanceUpdateDesc desc;
    desc.dt = seconds;
    desc.agent = agent;
    desc.currentPosition = current;
    desc.goalPosition = position;
    desc.endPosition = m_end.Position();
    // When avoidance refuses the move the character is not placed; the details are kept for
    // IsRepathNeeded, which reports them until a later placement succeeds.
    if (!m_avoidance.ValidateAndMove(&desc)) {
      m_avoidanceBlocked = true;
      m_repath = {current, desc.outputPosition, m_end.Position(), heading, controller.GetChoreographer().GetCorePose()};
      return;
    }
  }
  m_avoidanceBlocked = false;
  controller.SetNpcPositionOrientation(position, heading);
}

bool HighResMotionPlanning::Execute(float seconds, SoldierAnimationController& controller) {
  // Constraints are forced before the aim state is processed, and hits are checked before Play, so
  // both take effect in this frame.
  ApplyAimConstraints();
  if (m_startBlend) {
    m_startBlendLeft -= seconds;
    if (m_startBlendLeft < 0.0f) m_startBlend = ORVO::Anim::Pose::TaskPointer();
  }
  m_aim.ProcessAimState(seconds, controller);
  CheckForHit();
  controller.SetLocomotionDrivesPosition(true);
  CVector3 position(0.0f, 0.0f, 0.0f);
  // Seeding with the present position and heading keeps the character where it is when Play
  // returns early because no task is left.
  controller.GetPosition(position);
  float heading = controller.GetOrientation();
  const bool done = Play(seconds, controller, position, heading);
  Place(seconds, controller, position, heading);
  // A plan with an unspecified end leaves its final heading and aim for the next Init to pick up.
  if (done && !m_end.IsOrientationAndCorePoseSpecified()) {
    controller.GetLocomotionPersistantInfo().SetInfo(heading, kMovingCorePose, m_aim.GetCurrentAimDirection());
  }
  return done;
}
