#pragma once
// The AI's locomotion action: walks the agent's soldier through way points with a
// locomotion planner. Its first run makes sure the level's locomotion bank is analysed
// (on the soldier's skeleton, his choreographer current), hands the soldier's
// placement to locomotion, builds the way points (from where he stands, in the pose
// and heading the last planner left him in, through the points to the last, where he
// arrives standing, facing along the last stretch, all at the walk's pace) and asks for
// the planner that suits them (the full-detail one only at AI detail 0); when the way
// leaves in a direction more than a small turn (45 degrees) from where he faces, he
// first turns on the spot to face it (the short-range planner's turn). Each run then
// executes the planner for the frame; when the planner asks for a new path (object
// avoidance found the way blocked) a path is searched from the avoiding point to the
// end and walked from where he is (straight through the avoiding point when none is
// found). A tactic's walk carries its pace and the poses it leaves a rig and enters
// one in. The action ends when the planner has
// finished (or no way is left to walk), handing the soldier back to his standing idle,
// or at once when the agent is dying (the death takes over). The action owns
// its planner. Frame times are in frames of 1/59.94 s. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "ai/agent/AnimationAction.h"
#include "anim/MotionPlanning.h"
#include "core/CVector3.h"
#include "core/FixedList.h"

class MotionPlanning;
class SoldierAnimationController;
struct RepathInfo;
namespace AI::RuntimeRig {
class IRigInstance;
struct RigAlias;
}  // namespace AI::RuntimeRig

class CLocomotionAction : public AnimationAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("LOCO");
  // Way points nearer than this to the one before are passed over.
  static constexpr float kShortestStretch = 0.25f;
  // The way points of a walk, kept in the action: the most a planner takes after the
  // start (where the soldier stands), room for the longest path the path finder gives.
  using WayPoints = FixedList<CVector3, kMaxWayPoints - 1>;

  // The way points in world units, the last one the end.
  explicit CLocomotionAction(const WayPoints& points);
  ~CLocomotionAction() override;

  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  bool CanHandleHitReactions() const override;
  bool LastPoseCanBeRagdolled() const override;

  // The pace of every way point (metres a second); the walk when never set or not
  // above 0 (a pace asked for before the bank knew its speeds).
  void SetSpeed(float speed) { m_speed = speed; }
  float GetSpeed() const;
  // The heading (radians) and core pose the soldier leaves in (out of a rig) and
  // arrives in (into a rig); without them he leaves as he stands and arrives facing
  // along the last stretch, standing.
  void SetStartPose(float heading, uint32_t corePose) { m_startPose = Pose{heading, corePose}; }
  void SetEndPose(float heading, uint32_t corePose) { m_endPose = Pose{heading, corePose}; }
  bool HasEndPose() const { return m_endPose.has_value(); }
  // The rig the walk enters at its end (its entry animation queued after the walk).
  void SetDestinationRig(AI::RuntimeRig::IRigInstance* rig) { m_destinationRig = rig; }
  AI::RuntimeRig::IRigInstance* GetDestinationRig() const { return m_destinationRig; }

  // A new path when the planner finds the way blocked: searched (at the run's speed
  // class) from the position object avoidance proposes to the destination (the
  // destination rig when it is locked and the walk arrives in a pose), through which
  // the soldier walks on from where he stands, in his heading and pose. The
  // destination rig, when another controller's, is unlocked for the search and
  // locked again for the agent afterwards unless someone took it meanwhile. The new
  // planner is made at the next run. False, the walk unchanged, when no path is found.
  bool Repath(const RepathInfo& info, SoldierAI* agent);
  // The heading a rig alias's orientation gives (its turn about Z).
  static float AliasHeading(const AI::RuntimeRig::RigAlias& alias);

  // The way points given, the last one the end.
  const WayPoints& GetPoints() const { return m_points; }
  // The planner walking the soldier; null before the first run and after the end.
  const MotionPlanning* GetSolver() const { return m_solver.get(); }
  int GetNumSolversMade() const { return m_solversMade; }

 private:
  // A planner from the soldier's place through the points, or for the turn on the spot
  // that comes first; false when there is no way to walk (every point is where he
  // stands) or no planner could be made.
  bool Plan(SoldierAI& agent, SoldierAnimationController& controller, const WayPoints& points);
  // The walk is over: the soldier goes back to his standing idle, taking first the
  // place a planner last gave him (when one placed him). Answers false (the action has
  // ended).
  static bool Stand(SoldierAnimationController& controller, bool placed);

  struct Pose {
    float heading;
    uint32_t corePose;
  };

  WayPoints m_points;
  float m_speed = 0.0f;  // 0: the walk
  std::optional<Pose> m_startPose;
  std::optional<Pose> m_endPose;
  AI::RuntimeRig::IRigInstance* m_destinationRig = nullptr;
  std::unique_ptr<MotionPlanning> m_solver;
  int m_solversMade = 0;
  bool m_started = false;
  bool m_restart = false;  // plan the way anew at the next run
  bool m_turning = false;  // the planner turns him to face the way first
};
