#pragma once
// The team deathmatch mode (script class "ObjectiveTeamDeathmatch", objective type 2):
// a point a kill for the killer's side (scored by the settings); the first side whose
// round team score reaches the match's score limit wins the round (both in the same
// frame: the Allies). A match without a limit ends only on the clock. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "script/ObjectiveBaseClass.h"
#include "scriptobjects/LSMContextBase.h"

class ObjectiveTeamDeathmatch : public ObjectiveBaseClass, public LSMContextBase<LeanStateMachine>, public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveTeamDeathmatch");

  static const State s_state_Inactive;
  static const State s_state_Active;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records the mode's objective type.
  static void ObjectiveTeamDeathmatchConstructor(BSObject* object, bool create);

  // Joins the scene at its root.
  explicit ObjectiveTeamDeathmatch(BSObject* object);
  ~ObjectiveTeamDeathmatch() override;
  ObjectiveTeamDeathmatch(const ObjectiveTeamDeathmatch&) = delete;
  ObjectiveTeamDeathmatch& operator=(const ObjectiveTeamDeathmatch&) = delete;
  using ObjectiveBaseClass::GetBSObject;
  // The mode belongs to its script object: the scene does not destroy it.
  void Destroy() override {}
  // Each frame until the round end has started: the score limit rule.
  void BeginUpdate(float ticks) override;

  // The round end has started: the mode no longer looks at its limit.
  bool IsRoundOver() const;

 private:
  // The level start (event 1) and the level-start message: nothing to set up.
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_LevelStart(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
};
