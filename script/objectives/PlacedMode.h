#pragma once
// The placed object of a multiplayer mode class: the level's mode
// (script/match/ObjectiveBaseClass.h), a script-object context that receives the
// object's events and messages in the states its class gives, and a scene node at the
// root of the scene whose per-frame step is the mode's. It belongs to its script
// object: the scene does not destroy it. Main thread.
//
// The modes: deathmatch and team deathmatch (script/objectives/ObjectiveScoreLimitMode.h),
// the bomb modes (script/objectives/ObjectiveBombMode.h), elimination, king of the
// hill, catch me, and the modes played in zones (script/objectives/ZoneMode.h).

#include <cstdint>

#include "core/ClassAllocation.h"
#include "game/CGameSettings.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"
#include "script/match/ObjectiveBaseClass.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/LSMContextBase.h"

class PlacedMode : public ObjectiveBaseClass, public LSMContextBase<LeanStateMachine>, public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  // Joins the scene at its root.
  explicit PlacedMode(BSObject* object);
  ~PlacedMode() override;
  PlacedMode(const PlacedMode&) = delete;
  PlacedMode& operator=(const PlacedMode&) = delete;
  using ObjectiveBaseClass::GetBSObject;
  void Destroy() override {}

  // A placed object's name for messages; "?" for none.
  static const char* NameOf(const BSObject* object);
  // The sides a mode tells apart (ETeam 1 and 2), a side's index (0 or 1) in per-side
  // tables, and its enemy.
  static constexpr bool IsTeam(int team) { return team == ETEAM_1 || team == ETEAM_2; }
  static constexpr int TeamSlot(int team) { return team - 1; }
  static constexpr int OtherTeam(int team) { return team == ETEAM_1 ? ETEAM_2 : ETEAM_1; }

 protected:
  // The create and destroy callback of a mode class: nothing is made for a placed
  // object outside the current map variation; a made one starts in `initial` and
  // records the objective type. The mode made; null for none (and when destroying).
  template <class Mode>
  static Mode* CreateOrDeleteMode(BSObject* object, bool create, const State& initial, int32_t objectiveType) {
    if (create && !MPUtilities::IsInCurrentMapVariation(object)) return nullptr;
    CreateOrDelete<Mode>(object, create, initial, Mode::kClassId);
    Mode* made = create ? Of<Mode>(object, Mode::kClassId) : nullptr;
    if (made != nullptr) g_GameSettings.SetMPLevelObjectiveType(objectiveType);
    return made;
  }

  // The score limit is the match's; for a match that sets none (-1), the placed
  // object's field.
  void SetScoreLimitFrom(uint32_t field);
  // A field of whole seconds as ticks; below 0 is refused with a message that names the
  // mode's class, the placed object and what the field is, and taken as 0.
  float WholeSecondsAsTicks(uint32_t field, const char* modeClass, const char* what) const;
  // The message to the broadcast group, from the mode's script object.
  void SendToGroup(uint32_t group, uint32_t message) const;
};
