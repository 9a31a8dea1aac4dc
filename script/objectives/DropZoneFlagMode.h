#pragma once
// What the single-flag modes played to drop zones (artillery flag, stolen flag) share
// as mode objects: the level's flag manager, a script-object context that waits
// (Inactive) for the level start to find its level data and make the flag, then
// (Ready) hears the drop zones' triggers tell of players entering and leaving, and a
// scene node at the root. What a zone means, and how a hold wins or scores, is each
// mode's own. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "game/CGameSettings.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"
#include "script/match/ObjectiveBaseClass.h"
#include "script/match/ObjectiveFlagManager.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/LSMContextBase.h"

class DropZoneFlagMode : public ObjectiveBaseClass,
                         public ObjectiveFlagManager,
                         public LSMContextBase<LeanStateMachine>,
                         public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static const State s_state_Inactive;
  static const State s_state_Ready;

  explicit DropZoneFlagMode(BSObject* object) : ObjectiveBaseClass(object), LSMContextBase(object) {}
  ~DropZoneFlagMode() override;
  DropZoneFlagMode(const DropZoneFlagMode&) = delete;
  DropZoneFlagMode& operator=(const DropZoneFlagMode&) = delete;
  using ObjectiveBaseClass::GetBSObject;
  // The mode belongs to its script object: the scene does not destroy it.
  void Destroy() override {}

  // The level start: the mode's level data found, the flag made.
  virtual void Initialize() = 0;

 protected:
  // The create and destroy callback of a mode class: nothing is made for a placed
  // object outside the current map variation; a made one records the objective type.
  template <class Mode>
  static void CreateOrDeleteMode(BSObject* object, bool create, int32_t objectiveType) {
    if (create && (object == nullptr ||
                   !MPUtilities::IsObjectInMapVariation(object->GetTrigger(), g_GameSettings.GetMapVariation()))) {
      return;
    }
    CreateOrDelete<Mode>(object, create, s_state_Inactive, Mode::kClassId);
    if (create && Of<Mode>(object, Mode::kClassId) != nullptr) g_GameSettings.SetMPLevelObjectiveType(objectiveType);
  }

  // A trigger of the mode's groups tells of a player entering (Activate) or leaving
  // (Deactivate) its volume.
  virtual void OnPlayerEnter(const IEvent& event) = 0;
  virtual void OnPlayerExit(const IEvent& event) = 0;

 private:
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];
};
