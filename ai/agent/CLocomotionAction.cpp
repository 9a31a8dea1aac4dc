#include "ai/agent/CLocomotionAction.h"

#include <cmath>

#include "ai/agent/PathfinderController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/nav/SolutionNode.h"
#include "ai/rigs/RigController.h"
#include "anim/LocomotionBank.h"
#include "anim/LocomotionHeadings.h"
#include "anim/MotionPlanning.h"
#include "anim/SoldierAnimationController.h"
#include "core/CMatrix.h"
#include "core/CVector2.h"
#include "core/GameTicks.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

namespace {

// A re-planned path (the avoiding point, then the path finder's nodes) fits a walk.
static_assert(AI::Pathfinding::PathfinderController::kSolutionSlots + 1 <= CLocomotionAction::WayPoints::kCapacity);

SoldierAnimationController* ControllerOf(SoldierAI& agent) {
  SceneNode* node = agent.GetGameObject();
  IAgentBody* body = node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr;
  return body != nullptr ? &body->GetAnimationController() : nullptr;
}

}  // namespace

float CLocomotionAction::AliasHeading(const AI::RuntimeRig::RigAlias& alias) {
  CMatrix rotation;
  alias.rotation.GetMatrix(rotation);
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  rotation.ToEulerXYZ(x, y, z);
  return z;
}

CLocomotionAction::CLocomotionAction(const WayPoints& points) : m_points(points) {}

CLocomotionAction::~CLocomotionAction() = default;

bool CLocomotionAction::CanHandleHitReactions() const {
  return m_solver != nullptr && m_solver->CanHandleHitReactions();
}

bool CLocomotionAction::LastPoseCanBeRagdolled() const {
  return m_solver != nullptr && m_solver->LastPoseCanBeRagdolled();
}

float CLocomotionAction::GetSpeed() const {
  return m_speed > 0.0f ? m_speed : LocomotionBank::GetInstance().GetMotionSpeed(LOCOMOTION::MS_WALK);
}

bool CLocomotionAction::Plan(SoldierAI& agent, SoldierAnimationController& controller,
                             const WayPoints& points) {
  m_solver.reset();
  m_turning = false;
  CVector3 here;
  controller.GetPosition(here);
  // The points that make a stretch of their own, from where he stands.
  WayPoints way;
  CVector3 previous = here;
  for (const CVector3& point : points) {
    if (previous.DistanceXY(point) < kShortestStretch) continue;
    way.push_back(point);
    previous = point;
  }
  if (way.empty()) return false;

  const float pace = GetSpeed();
  StartWayPoint start(here);
  const LocomotionPersistantInfo& left = controller.GetLocomotionPersistantInfo();
  if (m_startPose.has_value()) {
    // Leaving a rig (or going on after a re-path): the pose given, once.
    start.SetOrientationAndCorePose(m_startPose->heading, m_startPose->corePose);
    m_startPose.reset();
  } else if (left.IsInfoValid()) {
    float heading = 0.0f;
    uint32_t pose = 0;
    LOCOMOTION::AIM_DIRECTION aim = LOCOMOTION::AD_NONE;
    left.GetInfo(heading, pose, aim);
    start.SetOrientationAndCorePose(heading, pose);
  } else {
    start.SetOrientationAndCorePose(controller.GetOrientation(), LOCOMOTION::kHighStandingCorePose);
  }
  start.SetSpeed(pace);

  const float leaving = UTIL::HeadingOf(CVector2(way[0].x - here.x, way[0].y - here.y));
  FixedList<MiddleWayPoint, MiddleWayPointList::kCapacity> middlePoints;
  MiddleWayPointList middles;
  EndWayPoint end(here);
  if (std::fabs(UTIL::ChangeBetween(start.GetOrientation(), leaving)) > MotionPlanning::kSmallTurn) {
    // A way of no length that ends facing the first stretch: a turn on the spot.
    m_turning = true;
    end.SetOrientationAndCorePose(leaving, LOCOMOTION::kHighStandingCorePose);
  } else {
    for (size_t i = 0; i + 1 < way.size(); ++i) {
      middlePoints.push_back(MiddleWayPoint(way[i]));
      middlePoints.back().SetSpeed(pace);
    }
    for (MiddleWayPoint& middle : middlePoints) middles.push_back(&middle);
    const CVector3& last = way.back();
    const CVector3& before = way.size() > 1 ? way[way.size() - 2] : here;
    end.SetPosition(last);
    if (m_endPose.has_value()) {
      end.SetOrientationAndCorePose(m_endPose->heading, m_endPose->corePose);
    } else {
      end.SetOrientationAndCorePose(UTIL::HeadingOf(CVector2(last.x - before.x, last.y - before.y)),
                                    LOCOMOTION::kHighStandingCorePose);
    }
  }
  end.SetSpeed(pace);

  m_solver.reset(MotionPlanning::ChooseSolver(agent.GetAILOD() == 0, start, middles, end));
  if (m_solver == nullptr) return false;
  ++m_solversMade;
  m_solver->Init(&agent, start, middles, end, controller);
  return true;
}

bool CLocomotionAction::Run(float dt, SoldierAI* agent) {
  if (agent == nullptr || agent->GetIsDying()) return false;
  SoldierAnimationController* controller = ControllerOf(*agent);
  if (controller == nullptr) return false;
  if (!m_started) {
    m_started = true;
    LocomotionBank& bank = LocomotionBank::GetInstance();
    if (!bank.IsLoaded() && controller->GetSkeleton() != nullptr) {
      controller->GetChoreographer().StartUse();
      bank.Load(*controller->GetSkeleton());
      controller->GetChoreographer().StopUse();
    }
    controller->SetLocomotionDrivesPosition(true);
    m_restart = true;
  }
  if (m_restart) {
    m_restart = false;
    // A walk leaves the rig he stood in (a fixed-fire rig after a fight, say): it is
    // given back with its chain, so that it holds him no longer.
    AI::RuntimeRig::RigController& rigs = agent->GetRigController();
    if (rigs.GetRig() != nullptr) {
      rigs.UnLockRig(rigs.GetRig());
      rigs.SetRig(nullptr);
    }
    // A re-planned walk goes on from where the last planner placed him.
    if (!Plan(*agent, *controller, m_points)) return Stand(*controller, m_solversMade > 0);
  }
  if (m_solver == nullptr) return Stand(*controller, false);
  // A walk with a target (firing on the move) keeps the target in the planner's view.
  UpdateAimTargetApproach(dt, agent);
  m_solver->SetHaveATarget(GetTarget() != nullptr);
  if (GetTarget() != nullptr) m_solver->SetTargetLocation(GetAimPointA());
  if (m_solver->Execute(dt * kSecondsPerTick, *controller)) {
    m_solver.reset();
    // After the turn on the spot, the walk: it starts where the turn left him, facing
    // the first stretch and standing high (the stance a stationary task left earlier
    // no longer holds).
    if (m_turning) {
      m_startPose = Pose{controller->GetNpcHeading(), LOCOMOTION::kHighStandingCorePose};
      if (Plan(*agent, *controller, m_points)) return true;
    }
    return Stand(*controller, true);
  }
  RepathInfo repath;
  if (m_solver->IsRepathNeeded(repath) && !Repath(repath, agent) &&
      !Plan(*agent, *controller, {repath.outputPosition, m_points.back()})) {
    // Without a new path he goes straight through the avoiding point to the end; the
    // walk ends when not even that can be planned.
    return Stand(*controller, true);
  }
  return true;
}

bool CLocomotionAction::Repath(const RepathInfo& info, SoldierAI* agent) {
  using AI::RuntimeRig::RigController;
  if (agent == nullptr) return false;
  RigController& rigs = agent->GetRigController();
  AI::Pathfinding::PathFindInfo search;
  search.startPosition = info.outputPosition;
  search.endPosition = info.endPosition;
  search.agent = agent;
  search.startRig = rigs.GetRig();
  search.endRig = m_destinationRig;
  search.motionSpeedClass = LOCOMOTION::MS_RUN;
  // A destination rig another controller holds is freed for the search, which passes
  // over locked rigs, and taken back for the agent after it.
  bool released = false;
  if (m_destinationRig != nullptr && m_destinationRig->GetLockedBy() != nullptr && m_endPose.has_value()) {
    m_destinationRig->GetPosition(search.endPosition);
    if (rigs.GetRig() != m_destinationRig) {
      m_destinationRig->GetLockedBy()->UnLockRig(m_destinationRig);
      released = true;
    }
  }
  AI::Pathfinding::PathfinderController& paths = agent->GetPathfinderController();
  const int32_t found = paths.Pathfind(search);
  if (released && m_destinationRig->GetLockedBy() == nullptr) rigs.LockRig(m_destinationRig);
  const uint32_t count = paths.GetSolutionCount();
  if (found != 1 || count == 0) return false;

  WayPoints points{info.outputPosition};
  for (uint32_t i = 0; i + 1 < count; ++i) points.push_back(paths.GetSolutionNode(i)->GetEntryPosition());
  points.push_back(paths.GetSolutionNode(count - 1)->GetEntryPosition());
  if (m_destinationRig != nullptr && search.endAliasFound != 0) {
    m_destinationRig->GetPosition(points.back());
    m_endPose = Pose{AliasHeading(search.endAlias), search.endAlias.pose};
  }
  m_points = points;
  m_startPose = Pose{info.heading, info.corePose};
  // The new planner is made when the walk next runs.
  m_solver.reset();
  m_restart = true;
  return true;
}

bool CLocomotionAction::Stand(SoldierAnimationController& controller, bool placed) {
  // The planner's last placement would reach him with his next animation update, which
  // from now on starts from where he stands: he takes it now.
  if (placed) {
    controller.SetPosition(controller.GetNpcPosition());
    controller.SetOrientation(controller.GetNpcHeading());
  }
  // The planner no longer places him: his animation, aim and head tracking run again
  // from the standing idle (the walk's end snaps into it, as any task after a walk).
  controller.StandIdle(0.0f);
  return false;
}
