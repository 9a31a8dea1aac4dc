/*
 * Decides whether a squad soldier needs to walk to his micro objective and queues that walk. Eval
 * first rules out agents who cannot walk, then those near enough, and only then asks for a path.
 * The place last set off for is kept on the agent, since the tactic itself holds no state.
 */
#include "ai/tactics/TacticSquadMove.h"

#include <algorithm>
#include <memory>

#include "ai/agent/CLocomotionAction.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/PathWay.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

namespace AI::TacticSquadMove {

bool Eval(SoldierAI& agent) {
  const GpsMemberController* member = agent.GetSquadMemberController();
  const SceneNode* body = agent.GetGameObject();
  if (member == nullptr || body == nullptr || !member->IsMicroObjectiveSet()) return false;
  // A soldier on his parachute drifts toward his place; he walks once he has landed.
  const IAgentBody* soldier = SceneNodeCast<IAgentBody>(body);
  if (soldier != nullptr && soldier->IsParachuting()) return false;
  CVector3 place;
  member->GetMicroObjective(place);
  const CVector3 here = body->GetPosition();
  const float distanceSquared = here.DistanceSquaredXY(place);
  // The larger distance wins: with a fine threshold of 0.1 and a shortest stretch of 0.3 he would
  // stay put up to 0.3, a squared distance of 0.09.
  const float still = std::max(member->GetProperty(GpsMemberController::kFineThreshold), CLocomotionAction::kShortestStretch);
  if (distanceSquared <= still * still) return false;
  const CVector3* walked = agent.GetSquadPlaceSetOffFor();
  // The places are compared exactly, so a place that moved even slightly counts as new and skips
  // this wider threshold.
  if (walked != nullptr && *walked == place &&
      distanceSquared <= member->GetPropertySquared(GpsMemberController::kMicroObjectiveThreshold)) {
    return false;
  }
  CLocomotionAction::WayPoints way;
  PathWay::AppendStretch(agent, here, place, way);
  if (!agent.Actions().AddAction(std::make_unique<CLocomotionAction>(way))) return false;
  // Stored only once the walk is queued; stored earlier, a refused walk could make the wider
  // threshold hold him back from a place he never set off for.
  agent.SetSquadPlaceSetOffFor(place);
  return true;
}

}  // namespace AI::TacticSquadMove
