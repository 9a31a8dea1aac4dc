#pragma once
// The deathmatch mode (script class "ObjectiveDeathmatch", objective type 1): every
// player for himself, a point a kill (scored by the settings); the first local player
// whose round points reach the match's score limit wins the round (two in the same
// frame: the lower index). A match without a limit ends only on the clock. Main
// thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "script/ObjectiveBaseClass.h"
#include "scriptobjects/LSMContextBase.h"

class ObjectiveDeathmatch : public ObjectiveBaseClass, public LSMContextBase<LeanStateMachine>, public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveDeathmatch");

  static const State s_state_Inactive;
  static const State s_state_Active;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records the mode's objective type.
  static void ObjectiveDeathmatchConstructor(BSObject* object, bool create);

  // Joins the scene at its root.
  explicit ObjectiveDeathmatch(BSObject* object);
  ~ObjectiveDeathmatch() override;
  ObjectiveDeathmatch(const ObjectiveDeathmatch&) = delete;
  ObjectiveDeathmatch& operator=(const ObjectiveDeathmatch&) = delete;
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
