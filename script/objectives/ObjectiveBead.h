#pragma once
// A placed marker of a mission objective on the compass (script class
// "ObjectiveBead"). A mission objective that finds it among its bead objects
// (script/objectives/MissionObjective.h) gives it the bead type and, when the bead's record says
// it follows its objective, activates it; a player entering its proximity volume
// activates it too, and leaving it or event 3 hides it. Shown, it puts a compass bead
// of its type at its own place on the active display, or, when its record lists
// groups, sends them the show message with its type (and the hide message when it
// hides) so that they show it. Checkpoints keep its state. Main thread only.
//
// States: "Inactive" and "Active".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

class TriggerObject;

namespace ObjectiveBeadField {
constexpr uint32_t kFollowsItsObjective = PlacedTriggerField::kStartActive;  // bool
constexpr uint32_t kShowGroups = 0xA3CF4177;           // list: groups that show the bead
}  // namespace ObjectiveBeadField

class ObjectiveBead : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveBead");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Inactive;
  static const State s_state_Active;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  static void ObjectiveBeadLifeManager(BSObject* object, bool create);
  // Asks the placed object's first state machine whether it is an objective bead: the
  // bead, or null.
  static ObjectiveBead* Query(TriggerObject* placed);

  explicit ObjectiveBead(BSObject* object);
  ~ObjectiveBead() override;

  // Event 96 reads the bead's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // 1 primary, 2 secondary, 3 the third kind; -1 until an objective sets it.
  int32_t GetBeadType() const { return m_beadType; }
  void SetBeadType(int32_t type) { m_beadType = type; }
  // Its compass bead's index on the display; -1 while none is shown.
  int32_t GetBeadIndex() const { return m_beadIndex; }
  bool FollowsItsObjective() const { return m_followsItsObjective; }

 private:
  void AddBeadHelper();
  void RemoveBead();
  void ReadCheckpoint();

  static ObjectiveBead& Self(IContext& context) { return static_cast<ObjectiveBead&>(context); }
  static void Action_OnInit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnQueryObjectiveBead(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDeactivate(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];

  int32_t m_beadType = -1;
  int32_t m_beadIndex = -1;
  bool m_followsItsObjective = false;
};
