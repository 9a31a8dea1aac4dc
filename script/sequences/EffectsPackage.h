#pragma once
// The effects package: a placed script object (class "EffectsPackage") that is a
// mesh actor in the world at its record's matrix. Switched on (at level start when it
// starts enabled, after its start delay, or by "Activate" or event 2) it executes its
// mesh actor, whose sequence is the one named like its definition, and owns the
// effects that sequence registers; switched off ("Deactivate" or event 3) it ends the
// sequence and kills those effects. It runs once or every time it is switched on.
// Checkpoints keep its state, whether it has run, and two blocks of ten time slots of
// its registered particle systems. Main thread only.
//
// States: "Inactive", "Active", "Done".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "objects/MeshActorManager.h"
#include "scriptobjects/PlacedTriggerFields.h"

class BSObject;
class TriggerObject;
namespace propertydata {
class FlexProp;
}  // namespace propertydata

namespace Gag {

class EffectsPackage : public LeanStateMachine::IContext, public MeshActor::Instance, public ICheckpointable {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The script class "EffectsPackage" (its CRC-32), also its restore handler id.
  static constexpr uint32_t kClassId = NameCrc("EffectsPackage");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  // Property fields.
  static constexpr uint32_t kDefinitionField = NameCrc("GagScript");  // text: the mesh actor definition
  static constexpr uint32_t kStartEnabledField = PlacedTriggerField::kStartActive;  // bool
  static constexpr uint32_t kStartDelayField = NameCrc("Delay");  // float, seconds
  static constexpr uint32_t kRunOnceField = PlacedTriggerField::kOneShot;  // bool

  // Events and messages.
  static constexpr uint32_t kSwitchOnEvent = 2;
  static constexpr uint32_t kSwitchOffEvent = 3;
  static constexpr uint32_t kStartDelayEvent = NameCrc("DelayedStart");
  // The particle-system time slots of a checkpoint, in each of its two blocks.
  static constexpr int kCheckpointSlots = 10;

  static const LeanStateMachine::State s_state_Inactive;
  static const LeanStateMachine::State s_state_Active;
  static const LeanStateMachine::State s_state_Done;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  // The class's create and destroy callback.
  static void CreateEffectsPackage(BSObject* object, bool create);
  static EffectsPackage* Of(BSObject* object);
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // In "Active" when it starts enabled, else in "Inactive"; at its record's matrix;
  // joins the event receivers.
  explicit EffectsPackage(BSObject* object);
  ~EffectsPackage() override;

  // Event 96 reads the checkpoint first; every event then goes to the state machine.
  bool HandleEventOrMessage(IEvent& event) override;
  BSObject* GetBSObject() const override { return m_object; }
  const char* GetStateName() const override { return m_machine.GetStateName(); }
  const char* GetName() const override;
  TriggerObject* GetTrigger() const;
  const propertydata::FlexProp& GetFlexProp() const;
  void Destroy() override { delete this; }

  // As the actor of its sequence: stopping ends the sequence (its timer runs on).
  void StopGag() override;
  void GagComplete() override;

  void SaveState() override;
  void RestoreState(const Command& command) override;

  // Steps of its state table.
  void Setup();
  void OnActivate();
  void OnStart();
  void OnDeactivate();
  void OnTimerExpire();
  bool IsRunOnce() const;

  // 0 "Inactive", 1 "Active", 2 "Done"; -1 for none.
  int GetStateIndex() const;
  const LeanStateMachine& GetMachine() const { return m_machine; }
  bool HasRun() const { return m_hasRun; }

 private:
  void ReadCheckpoint();

  BSObject* m_object;
  LeanStateMachine m_machine;
  bool m_hasRun = false;
};

}  // namespace Gag
