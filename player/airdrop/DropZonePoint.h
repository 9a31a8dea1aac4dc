#pragma once
// A drop zone point: the script object of a placed "DropZonePoint" whose position is
// where a parachute drop aims and whose three values shape the drop's cylinder. At
// level start it reads them; it answers QueryDropZonePointEvent with them while
// active. Checkpointed: its restore command (the class's handler id and its trigger
// index) and its state as an index of its state table, refused when out of range.
// Main thread.
//
// States: "Listening" (parent of "Uninitialized", initial, and "Active") and "Deaf"
// (after the disable-permanently message: the point hears nothing more).

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "player/airdrop/DropZoneFields.h"
#include "scriptobjects/LSMContextBase.h"

namespace AirDrop {

struct DropZoneValues {
  float accelerationFactor = 0.0f;
  float cylinderEndHeight = 0.0f;
  float cylinderRadius = 0.0f;
};

// The question a drop zone point answers: its values.
class QueryDropZonePointEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = NameCrc("QueryDropZonePoint");
  uint32_t GetUID() const override { return kUID; }
  const DropZoneValues* answer = nullptr;
};

class DropZonePoint : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  // The script class "DropZonePoint" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = DropZoneField::kPointClassId;
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const LeanStateMachine::State s_state_Listening;
  static const LeanStateMachine::State s_state_Uninitialized;
  static const LeanStateMachine::State s_state_Active;
  static const LeanStateMachine::State s_state_Deaf;

  static void InitClass();
  static void Creator(BSObject* object, bool create);
  static DropZonePoint* Of(BSObject* object);

  explicit DropZonePoint(BSObject* object);
  ~DropZonePoint() override;

  void SaveState() override;
  // Fires the restore event with the command at the point's script object; the state
  // machine's restore transition reads the state index.
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  const DropZoneValues& GetValues() const { return m_values; }
  // 0 "Listening", 1 "Uninitialized", 2 "Active", 3 "Deaf"; -1 for none.
  int GetStateIndex() const;

 private:
  static DropZonePoint& Of(LeanStateMachine::IContext& context) { return static_cast<DropZonePoint&>(context); }
  static void Action_OnPostLevelStartSetup(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnRestoreState(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnQueryProperties(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDisablePermanently(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_uninitializedTransitions[];
  static const Transition s_activeTransitions[];

  DropZoneValues m_values;
};

}  // namespace AirDrop
