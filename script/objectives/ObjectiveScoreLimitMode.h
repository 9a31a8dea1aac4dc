#pragma once
// What deathmatch and team deathmatch share: a mode object that is a script-object
// context with two states (Inactive until the level start, then Active; neither does
// anything) and a scene node at the root whose per-frame step, until the round end has
// started, asks the mode whether a player or side reached the match's score limit.
// Scoring itself is the settings' kill bookkeeping. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "script/objectives/PlacedMode.h"

class ObjectiveScoreLimitMode : public PlacedMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static const State s_state_Inactive;
  static const State s_state_Active;

  using PlacedMode::PlacedMode;
  // Each frame until the round end has started: the mode's score limit rule.
  void BeginUpdate(float ticks) override;

  // The round end has started: the mode no longer looks at its limit.
  bool IsRoundOver() const;

 protected:
  // The create and destroy callback of a mode class: nothing is made for a placed
  // object outside the current map variation; a made one records the objective type
  // and whether sides score (the kill bookkeeping scores a kill only when the two
  // agree, so a deathmatch played as a team game would score nothing).
  template <class Mode>
  static void CreateOrDeleteScoreLimitMode(BSObject* object, bool create, int objectiveType, bool teamGame) {
    if (CreateOrDeleteMode<Mode>(object, create, s_state_Inactive, objectiveType) != nullptr) {
      g_GameSettings.SetMultiplayerTeamGame(teamGame);
    }
  }

  // Starts the round end when the mode's player or side has reached the limit.
  virtual void EndRoundAtScoreLimit(int32_t limit) = 0;

 private:
  // The level start (event 1) and the level-start message: nothing to set up.
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_LevelStart(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
};
