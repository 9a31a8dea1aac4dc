#pragma once
// A creative rig point: the script object of a placed property that offers the
// scripted tactics a place to work from (a firing position over the players, a
// window). While active it owns one rig of the type its record names, at its own
// placement; tactics find the rig by rig query, ask its receiver with
// QueryCreativeRigEvent and filter by the soldier's groups. It tells broadcast groups
// when a soldier enters or leaves the rig and on five script events, with a sound at
// the soldier; it may disable itself when its first soldier leaves. Its state is
// checkpointed, so that a point disabled before a checkpoint stays disabled after a
// restart from it. Main thread only.
//
// States: "Inactive" (initial; no rig), "Active" (a rig), "Disabled" (final).

#include <cstdint>

#include "ai/nav/IRigInstance.h"
#include "ai/rigs/CreativeRigPointFields.h"
#include "game/ICheckpointable.h"
#include "scriptobjects/LSMContextBase.h"

class CSoldierObject;
namespace propertydata {
class FlexPropList;
}  // namespace propertydata

namespace AI::RuntimeRig {

class CreativeRigPoint : public LSMContextBase<LeanStateMachine>, public ICheckpointable, public IRigOwner {
 public:
  // The script class, also its restore handler id.
  static constexpr uint32_t kClassId = CreativeRigPointField::kClassId;
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  // The rig type of a window position: an Axis soldier entering such a rig is
  // reported to the encounter director.
  static constexpr uint32_t kWindowRigType = 0x5700884E;

  static const LeanStateMachine::State s_state_Inactive;
  static const LeanStateMachine::State s_state_Active;
  static const LeanStateMachine::State s_state_Disabled;

  // Registers the script class and its restore handler (start-up; again is harmless).
  static void InitClass();
  // The class's creator: create builds the point for the script object, starts it in
  // "Inactive" and files it with the event receivers and the object's state machines;
  // otherwise the point the object holds is deleted.
  static void Creator(BSObject* object, bool create);
  // The point of a script object of the class; null for another object.
  static CreativeRigPoint* Of(BSObject* object);

  explicit CreativeRigPoint(BSObject* object);
  // Destroys the rig and leaves the event receivers.
  ~CreativeRigPoint() override;

  // The restore event (96) first reads the point's checkpoint record, then every event
  // goes to the state machine.
  bool HandleEventOrMessage(IEvent& event) override;
  // Checkpoints: the record is the command and the state index; the restore fires the
  // restore event with the command at the point's script object.
  void SaveState() override;
  void RestoreState(const Command& command) override;
  // The restore handler's lookup: the point of the trigger at that index.
  static ICheckpointable* FindByTriggerIndex(int32_t index);
  // The current state's index: 0 "Inactive", 1 "Active", 2 "Disabled"; -1 for none.
  int GetStateIndex() const;

  // True when the point's filter is empty or shares a group with the list.
  bool DoesGroupMatch(const propertydata::FlexPropList& groups) const;
  // Sends the occasion's messages from the point's script object to its groups, after
  // its sound (when not 0) at the occupant (when known).
  void SendMessagesToGroups(const CreativeRigPointField::Occasion& occasion);

  IRigInstance* GetRig() const { return m_rig; }
  // The CRC-32 of the base name of the record's rig type text; 0 without one.
  uint32_t GetRigType() const { return m_rigType; }
  bool GetDisableWhenLeft() const { return m_disableWhenLeft; }
  CSoldierObject* GetOccupant() const { return m_occupant; }

 private:
  void OwnedRigDestroyed(IRigInstance* rig) override;
  // Makes the rig of the point's type at its placement (refused with a message when
  // the rig manager knows no such rig); nothing when it owns one.
  void Activate();
  void DestroyRig();
  void ReadCheckpoint();
  // The rig type from the record's RuntimeRig text; 0 without one.
  void ReadRigType();

  static CreativeRigPoint& Of(LeanStateMachine::IContext& context) { return static_cast<CreativeRigPoint&>(context); }
  static void Action_OnInit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDeactivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcEnterRig(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcExitRig(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnQueryCreativeRig(IContext& context, const IEvent& event, const Transition& transition);
  template <int N>
  static void Action_OnEvent(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];

  IRigInstance* m_rig = nullptr;
  uint32_t m_rigType = 0;
  bool m_disableWhenLeft = false;
  CSoldierObject* m_occupant = nullptr;
};

}  // namespace AI::RuntimeRig
