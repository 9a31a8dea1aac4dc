#include "ai/CLocomotionAction.h"

#include <cmath>

#include "ai/SoldierAI.h"
#include "anim/LocomotionBank.h"
#include "anim/LocomotionHeadings.h"
#include "anim/LocomotionWayPoints.h"
#include "anim/MotionPlanning.h"
#include "anim/RepathInfo.h"
#include "anim/SoldierAnimationController.h"
#include "core/CVector2.h"
#include "core/GameTicks.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

namespace {

float GroundDistance(const CVector3& a, const CVector3& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

SoldierAnimationController* ControllerOf(SoldierAI& agent) {
  SceneNode* node = agent.GetGameObject();
  IAgentBody* body = node != nullptr ? SceneNodeCast<IAgentBody>(node) : nullptr;
  return body != nullptr ? &body->GetAnimationController() : nullptr;
}

}  // namespace

CLocomotionAction::CLocomotionAction(const std::vector<CVector3>& points) : m_points(points) {}

CLocomotionAction::~CLocomotionAction() = default;

bool CLocomotionAction::CanHandleHitReactions() const {
  return m_solver != nullptr && m_solver->CanHandleHitReactions();
}

bool CLocomotionAction::LastPoseCanBeRagdolled() const {
  return m_solver != nullptr && m_solver->LastPoseCanBeRagdolled();
}

bool CLocomotionAction::Plan(SoldierAI& agent, SoldierAnimationController& controller,
                             const std::vector<CVector3>& points) {
  m_solver.reset();
  m_turning = false;
  CVector3 here;
  controller.GetPosition(here);
  // The points that make a stretch of their own, from where he stands.
  std::vector<CVector3> way;
  CVector3 previous = here;
  for (const CVector3& point : points) {
    if (GroundDistance(previous, point) < kShortestStretch) continue;
    way.push_back(point);
    previous = point;
  }
  if (way.empty()) return false;

  const float pace = LocomotionBank::GetInstance().GetMotionSpeed(LOCOMOTION::MS_WALK);
  StartWayPoint start(here);
  const LocomotionPersistantInfo& left = controller.GetLocomotionPersistantInfo();
  if (left.IsInfoValid()) {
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
  std::vector<MiddleWayPoint> middlePoints;
  MiddleWayPointList middles;
  EndWayPoint end(here);
  if (std::fabs(UTIL::ChangeBetween(start.GetOrientation(), leaving)) > MotionPlanning::kSmallTurn) {
    // A way of no length that ends facing the first stretch: a turn on the spot.
    m_turning = true;
    end.SetOrientationAndCorePose(leaving, LOCOMOTION::kHighStandingCorePose);
  } else {
    middlePoints.reserve(way.size());
    for (size_t i = 0; i + 1 < way.size(); ++i) {
      middlePoints.emplace_back(way[i]);
      middlePoints.back().SetSpeed(pace);
    }
    for (MiddleWayPoint& middle : middlePoints) middles.push_back(&middle);
    const CVector3& last = way.back();
    const CVector3& before = way.size() > 1 ? way[way.size() - 2] : here;
    end.SetPosition(last);
    end.SetOrientationAndCorePose(UTIL::HeadingOf(CVector2(last.x - before.x, last.y - before.y)),
                                  LOCOMOTION::kHighStandingCorePose);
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
    if (!Plan(*agent, *controller, m_points)) return Stand(*controller, false);
  }
  if (m_solver == nullptr) return Stand(*controller, false);
  // A walk with a target (firing on the move) keeps the target in the planner's view.
  UpdateAimTargetApproach(dt, agent);
  m_solver->SetHaveATarget(GetTarget() != nullptr);
  if (GetTarget() != nullptr) m_solver->SetTargetLocation(GetAimPointA());
  if (m_solver->Execute(dt * kSecondsPerTick, *controller)) {
    m_solver.reset();
    // After the turn on the spot, the walk.
    if (m_turning && Plan(*agent, *controller, m_points)) return true;
    return Stand(*controller, true);
  }
  RepathInfo repath;
  if (m_solver->IsRepathNeeded(repath) && !Plan(*agent, *controller, {repath.outputPosition, m_points.back()})) {
    return Stand(*controller, true);
  }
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
