#pragma once
// What the two bomb-site modes' objects (BES and face to face) share: a mode object
// that only marks the level's mode. Its script states (Inactive until the level start,
// then Ready, which hears players entering) do nothing, and its per-frame step is the
// scene node's alone: the bomb sites (script/objectives/BombSiteStateMachine.h) read the
// objective type it records and play the mode's rules. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "script/objectives/PlacedMode.h"

class ObjectiveBombMode : public PlacedMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static const State s_state_Inactive;
  static const State s_state_Ready;

  using PlacedMode::PlacedMode;
  // The mode has no rule of its own to check each frame.
  void BeginUpdate(float ticks) override { SceneNode::BeginUpdate(ticks); }

 protected:
  // The level has started (every placed object is made): a mode checks its level
  // data here.
  virtual void OnLevelStart() {}

  // The create and destroy callback of a bomb mode class: nothing is made for a placed
  // object outside the current map variation; a made one records the objective type.
  // Both modes are played by sides.
  template <class Mode>
  static Mode* CreateOrDeleteBombMode(BSObject* object, bool create, int32_t objectiveType) {
    Mode* made = CreateOrDeleteMode<Mode>(object, create, s_state_Inactive, objectiveType);
    if (made != nullptr) g_GameSettings.SetMultiplayerTeamGame(true);
    return made;
  }

 private:
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_LevelStart(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];
};
