/*
 * Turns a wish to be somewhere into queued actions for a soldier. A request goes through the path
 * finder, the resulting path is cut to the clip distance, and the rest becomes up to three kinds
 * of step in playing order: leaving the rig he holds, walking, and entering the rig he reaches.
 * The queue owns each action once it accepts it, so the functions here keep only borrowed pointers
 * for settings made straight after. Travel speeds come from the squad's wishes and are looked up
 * in the locomotion bank.
 */
#include "ai/tactics/TacticMovement.h"

#include <algorithm>
#include <memory>

#include "ai/agent/CLocomotionAction.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/PathfinderController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/SolutionNode.h"
#include "ai/rigs/RigAnimationSteps.h"
#include "anim/LocomotionBank.h"
#include "core/MathRandom.h"
#include "objects/DialogueManager.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"
#include "world/HavokBase.h"

namespace {

using AI::Pathfinding::ISolutionNode;
using AI::Pathfinding::PathFindInfo;
using AI::Pathfinding::PathfinderController;
using AI::Pathfinding::SolutionRig;
using AI::RuntimeRig::IRigInstance;

// Leaving a rig of this type through its plain exit cuts straight to the walk.
constexpr uint32_t kInstantExitRigType = 0xD59422FA;
// A rig is put on the ground found within this distance below or above it.
constexpr float kRigSnapDistance = 10.0f;
// The share by which a walk's pace is varied either way.
constexpr float kPaceVariation = 0.1f;
// A walk holds the path's nodes before its end, the end and the rig pose it arrives in.
static_assert(PathfinderController::kSolutionSlots + 1 <= CLocomotionAction::WayPoints::kCapacity);

// The walk through the points at the pace, leaving in the start pose and arriving in
// the end pose when given.
std::unique_ptr<CLocomotionAction> MakeWalk(const CLocomotionAction::WayPoints& points, float pace,
                                            const AI::RuntimeRig::RigAlias* leaving,
                                            const AI::RuntimeRig::RigAlias* arriving) {
  auto walk = std::make_unique<CLocomotionAction>(points);
  if (walk == nullptr) return walk;
  walk->SetSpeed(pace);
  if (leaving != nullptr) walk->SetStartPose(CLocomotionAction::AliasHeading(*leaving), leaving->pose);
  if (arriving != nullptr) walk->SetEndPose(CLocomotionAction::AliasHeading(*arriving), arriving->pose);
  return walk;
}

// Queues the walk, firing on the move when asked; false when the queue is full or no
// walk could be made.
bool QueueWalk(SoldierAI* agent, std::unique_ptr<CLocomotionAction> walk, bool fireWhileMoving) {
  // The pointer is taken before ownership moves to the queue, and is used only once the queue has
  // accepted the walk.
  CLocomotionAction* queued = walk.get();
  if (!agent->Actions().AddAction(std::move(walk))) return false;
  if (fireWhileMoving) TacticMovement::FireWhileMoving(agent, *queued);
  return true;
}

}  // namespace

namespace TacticMovement {

float WalkPace(float speed, int32_t locomotionType, float walkSpeed) {
  // Before any soldier has walked the bank knows no walk speed: nothing to cap at.
  if (locomotionType != AI::RuntimeRig::RigAlias::kLong && walkSpeed > 0.0f) speed = std::min(speed, walkSpeed);
  // The variation comes after the cap, so a capped pace can still pass the walk speed: a wanted 4
  // with a walk speed of 1.5 is capped to 1.5 and ends between 1.35 and 1.65.
  return speed * (1.0f + MathFunRandomReal(-kPaceVariation, kPaceVariation));
}

bool ClipThePath(SoldierAI* agent, PathfinderController* controller, bool endsAtRig, float pathLength,
                 float clipDistance, int& nodeCount, CVector3& end) {
  const int count = controller != nullptr ? static_cast<int>(controller->GetSolutionCount()) : 0;
  if (count == 0) {
    // The end point is left unset here; Move stops on any count below 1 and so never reads it.
    nodeCount = -1;
    return false;
  }
  const ISolutionNode& last = *controller->GetSolutionNode(static_cast<uint32_t>(count - 1));
  if (pathLength <= clipDistance) {
    nodeCount = count - 1;
    end = last.GetExitPosition();
    return false;
  }
  // Avoids leaving a stub too short for a proper approach to the rig. With a path of 12 and a clip
  // of 10 only 2 would remain, less than 5, so the clip drops to 7 and 5 remain. The path is
  // longer than the clip here, so the new clip stays above half the old one.
  if (endsAtRig && pathLength - clipDistance < clipDistance * 0.5f) clipDistance = pathLength - clipDistance * 0.5f;
  const SceneNode* body = agent != nullptr ? agent->GetGameObject() : nullptr;
  // Walked length is measured from the body, or from the first node when there is none, which
  // makes the first segment zero long.
  CVector3 previous = body != nullptr ? body->GetPosition() : controller->GetSolutionNode(0)->GetEntryPosition();
  float walked = 0.0f;
  for (int i = 0; i < count; ++i) {
    const CVector3 next = controller->GetSolutionNode(static_cast<uint32_t>(i))->GetEntryPosition();
    const float segment = (next - previous).Length();
    // Zero-length segments are passed over, which also keeps the division below from dividing by
    // zero.
    if (segment > 0.0f && walked + segment >= clipDistance) {
      // Interpolates along the segment: with 6 walked, a segment of 4 and a clip of 7, the cut
      // lies a quarter of the way along it. The node at this index lies at or beyond the cut, so
      // the caller walks only the nodes before it.
      end = previous + (next - previous) * ((clipDistance - walked) / segment);
      nodeCount = i;
      return true;
    }
    walked += segment;
    previous = next;
  }
  // Reached when the distances between entry points add up to less than the clip although the
  // reported path length exceeded it. The path then counts as uncut.
  nodeCount = count - 1;
  end = last.GetEntryPosition();
  return false;
}

bool Move(PathFindInfo& info, float speed, bool fireWhileMoving, float clipDistance, float maxLength) {
  SoldierAI* agent = info.agent;
  if (agent == nullptr) return false;
  // The speed class is part of the search request, so it must be set before the path finder runs.
  info.motionSpeedClass = LocomotionBank::GetInstance().GetMotionSpeedEnum(speed);
  PathfinderController& controller = agent->GetPathfinderController();
  if (controller.Pathfind(info) != 1) return false;
  if (info.pathLength > maxLength) return false;
  const float pace =
      WalkPace(speed, info.locomotionType, LocomotionBank::GetInstance().GetMotionSpeed(LOCOMOTION::MS_WALK));
  const bool entersRig = info.endRig != nullptr && info.endAliasFound != 0;
  int nodeCount = 0;
  CVector3 end;
  const bool clipped = ClipThePath(agent, &controller, entersRig, info.pathLength, clipDistance, nodeCount, end);
  // Covers an empty path, a path of a single node and a cut before the first node. Nothing has
  // been queued up to this point, so giving up leaves the soldier's actions as they were.
  if (nodeCount < 1) return false;

  const AI::RuntimeRig::RigAlias* leaving = nullptr;
  if (info.startRig != nullptr && info.startAliasFound != 0) {
    leaving = &info.startAlias;
    // Queued ahead of the walk, because the exit has to play before he sets off; the walk then
    // starts in the pose this exit leaves him in.
    CStationaryAction* leave =
        AddStationaryAction(agent, info.startRig, info.startAlias.animationId, nullptr, WeaponController::kNoVoiceCall);
    if (leave == nullptr) return false;
    // The rig is given up when the exit ends, not when it is queued, so he holds it while the
    // animation plays.
    leave->SetReleaseRigOnEnd(true);
    if (info.startRig->GetType() == kInstantExitRigType &&
        info.startAlias.animationId == AI::RuntimeRig::AnimationStep::kExit) {
      leave->SetBlendTime(0.0f);
    }
  }
  CLocomotionAction::WayPoints points;
  for (int i = 0; i < nodeCount; ++i) {
    const ISolutionNode* node = controller.GetSolutionNode(static_cast<uint32_t>(i));
    points.push_back(node->GetEntryPosition());
    // The point was added before this test, so a walk that stops at a rig still includes the rig's
    // entry position. The cast below relies on a node that reports a rig being a SolutionRig.
    if (node->GetRig() == nullptr) continue;
    // A rig on the way: the walk ends at it, arriving in its entry's pose; its entry
    // and exit play, and the tactic paths on from there.
    const SolutionRig& crossing = static_cast<const SolutionRig&>(*node);
    if (!QueueWalk(agent, MakeWalk(points, pace, leaving, &crossing.GetEntryAlias()), fireWhileMoving)) return false;
    AddStationaryAction(agent, node->GetRig(), crossing.GetEntryAlias().animationId, nullptr,
                        WeaponController::kNoVoiceCall);
    // Entry and exit are queued back to back, and the exit releases the rig once he is through.
    if (CStationaryAction* leave = AddStationaryAction(agent, node->GetRig(), crossing.GetExitAlias().animationId,
                                                       nullptr, WeaponController::kNoVoiceCall)) {
      leave->SetReleaseRigOnEnd(true);
    }
    return true;
  }
  points.push_back(end);
  // A cut walk stops short of the rig, so it gets no arrival pose, destination rig or entry
  // animation. An uncut one goes on from the path's end to the entry's own position.
  const bool arrives = !clipped && entersRig;
  if (arrives) points.push_back(info.endAlias.position);
  std::unique_ptr<CLocomotionAction> walk = MakeWalk(points, pace, leaving, arrives ? &info.endAlias : nullptr);
  if (walk == nullptr) return false;
  if (arrives) walk->SetDestinationRig(info.endRig);
  if (!QueueWalk(agent, std::move(walk), fireWhileMoving)) return false;
  if (arrives) {
    AddStationaryAction(agent, info.endRig, info.endAlias.animationId, nullptr, WeaponController::kNoVoiceCall);
  }
  return true;
}

bool MoveToRig(SoldierAI* agent, IRigInstance* rig, float speed, bool, float clipDistance, float maxLength,
               bool orientRig, PathFindInfo* out) {
  if (agent == nullptr || rig == nullptr) return false;
  PathFindInfo request;
  const SceneNode* body = agent->GetGameObject();
  if (body != nullptr) request.startPosition = body->GetPosition();
  rig->GetPosition(request.endPosition);
  request.agent = agent;
  // Naming the rig he holds now, if there is one, lets the search find an exit from it and Move
  // queue that exit.
  request.startRig = agent->GetRigController().GetRig();
  request.endRig = rig;
  request.orientEndRig = orientRig ? 1 : 0;
  const bool moved = Move(request, speed, false, clipDistance, maxLength);
  // Copied whether or not the move succeeded, so a caller can look at the search results after a
  // refusal too.
  if (out != nullptr) *out = request;
  return moved;
}

void FireWhileMoving(SoldierAI* agent, CLocomotionAction& locomotion) {
  if (agent == nullptr) return;
  WeaponController& weapons = agent->WeaponSystem();
  // The reload comes before the question about bullets, so a weapon that may fire on the move is
  // topped up before it is judged.
  if (weapons.WeaponQuery(WeaponController::kFiresWhileMoving)) weapons.DoCheatReload();
  const TargetableObject* target = agent->Targeting().GetLastComputedTarget();
  if (weapons.WeaponQuery(WeaponController::kHasBullets) && target != nullptr) {
    weapons.AddLocomotionFireAction(&locomotion, target);
  }
}

CStationaryAction* AddStationaryAction(SoldierAI* soldier, IRigInstance* rig, uint32_t protocol,
                                       const TargetableObject* target, int32_t voice) {
  if (soldier == nullptr) return nullptr;
  auto action = std::make_unique<CStationaryAction>();
  if (action == nullptr) return nullptr;
  action->SetAction(soldier, rig, protocol, 0);
  if (target != nullptr) action->SetTarget(target);
  // The returned pointer is borrowed from the action list. Callers use it at once to set the blend
  // time or the rig's release, and should not keep it, since the list decides how long the action
  // lives.
  CStationaryAction* queued = action.get();
  if (!soldier->Actions().AddAction(std::move(action))) return nullptr;
  // The call is said as the step starts.
  AI::DialogueManager::CreateAIDAction(soldier, voice);
  return queued;
}

namespace {

bool SquadAsksFastRun(const SoldierAI* soldier) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  return member != nullptr && member->GetProperty(GpsMemberController::kProperty3) != 0.0f;
}

}  // namespace

float GetMaxTravelSpeed(SoldierAI* soldier) {
  return LocomotionBank::GetInstance().GetMotionSpeed(SquadAsksFastRun(soldier) ? LOCOMOTION::MS_FAST_RUN
                                                                                 : LOCOMOTION::MS_RUN);
}

float GetDesiredTravelSpeed(SoldierAI* soldier) {
  // The squad's fast-run request is tested first and overrides its speed class. Any value of the
  // property other than zero counts as a request.
  if (SquadAsksFastRun(soldier)) return LocomotionBank::GetInstance().GetMotionSpeed(LOCOMOTION::MS_FAST_RUN);
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  const ISquad* squad = member != nullptr ? member->GetSquad() : nullptr;
  if (squad == nullptr) return LocomotionBank::GetInstance().GetMotionSpeed(LOCOMOTION::MS_RUN);
  const int32_t speedClass = squad->GetLocomotionSpeed();
  // A class outside the bank's is read as the run.
  const bool known = speedClass >= LOCOMOTION::MS_SPRINT && speedClass <= LOCOMOTION::MS_SLOW_WALK;
  return LocomotionBank::GetInstance().GetMotionSpeed(
      known ? static_cast<LOCOMOTION::MOTION_SPEED>(speedClass) : LOCOMOTION::MS_RUN);
}

bool PositionRigOnTerrain(IRigInstance* rig) {
  if (rig == nullptr) return false;
  CVector3 position;
  rig->GetPosition(position);
  // Collision id 3: what the rigs' ground meets.
  if (!Physics::SnapPositionToEnvironment(position, kRigSnapDistance, CLSN_ID_AXIS_CHARACTER)) return false;
  // The position is written back only when ground was found; otherwise the rig stays where it was.
  rig->SetPosition(position);
  return true;
}

}  // namespace TacticMovement
