#pragma once
// The spawner of a placed smart object: the script object of every placed trigger of
// class "SmartObject". At level start it makes the smart-object instance of its
// trigger (the trigger's text field 0x6E167DD5 names the definition; its base name's
// CRC is the definition id) at the trigger's placement, when the trigger's start-active
// flag is set, or else once the activate message 0x4F1066FB arrives; it spawns at most
// once. An instance it made reads its trigger's properties through it.
//
// Checkpoints: the spawner stores its state; an instance it made is stored with the
// spawner's trigger index and, on restore, fires the re-spawn event (97) at the
// spawner's script object, which makes a fresh instance that then reads its saved
// state (vehicles/SmartObjectInstance.h). Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace SmartObject {
class Instance;
}

class SpawnSmartObject : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("SmartObject");
  // The class's restore handler id (CheckpointMgr).
  static constexpr uint32_t kRestoreHandlerId = NameCrc("SpawnSmartObject");
  // Script events.
  static constexpr uint32_t kSpawnEvent = 2;
  static constexpr uint32_t kRespawnEvent = 97;  // data: an Instance* slot the spawner fills
  // Properties of the placed trigger.
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;
  static constexpr uint32_t kDefinitionNameField = NameCrc("Template");  // text

  static const State s_state_Inactive;
  static const State s_state_Ready;
  static const State s_state_Empty;

  // Start-up: registers the script class and the restore handler.
  static void InitClass();
  // The class's create and destroy callback.
  static void SpawnSmartObjectLifeManager(BSObject* object, bool create);
  // The spawner of a script object of the class; null for another object.
  static SpawnSmartObject* Of(BSObject* object);

  explicit SpawnSmartObject(BSObject* object);
  ~SpawnSmartObject() override;

  // The restore event reads the spawner's state; the re-spawn event makes an instance
  // and hands it back in the event's data; then every event goes to the machine.
  bool HandleEventOrMessage(IEvent& event) override;
  // Makes the instance of the trigger's definition at the trigger's placement; null
  // when the definition name is empty or no instance can be made.
  SmartObject::Instance* SpawnHelper();

  // The command, then the index of the current state in the spawner's table.
  void SaveState() override;
  // Sends the restore event with the command (SendRestore).
  void RestoreState(const Command& command) override;
  // Fires the restore event with the command at the script object of the trigger of
  // the command's index, when that trigger and its script object exist.
  static void SendRestore(const Command& command);
  static ICheckpointable* FindByTriggerIndex(int32_t index);

 private:
  static void Action_TestStartActiveFlag(IContext& context, const IEvent&, const Transition&);
  static void Action_Spawn(IContext& context, const IEvent&, const Transition&);
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];

  // Reads the state index a checkpoint stored and makes that state current without
  // callbacks; an index that names no state leaves the current one.
  void ReadCheckpoint();
  int GetStateIndex() const;
};
