#pragma once
// A placed script object that keeps a pickup lying in the level: while active it
// makes the pickup (a dump object, objects/DumpObjects.h) of its item at its own
// placement; when the pickup is taken or goes it waits its respawn delay and makes a
// new one, unless it is one-shot. Designers place it as a trigger of class
// "WeaponPowerup" and switch it with the generic activate and deactivate messages; it
// exists only at the difficulties its properties name. It may instead hand its item
// straight to the local player. Its state goes into checkpoints. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

class CStaticObject;

class WeaponPowerup : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("WeaponPowerup");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  // Events and messages.
  static constexpr uint32_t kRetryEvent = 0xDA37A82B;
  // Properties of the placed object.
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;
  static constexpr uint32_t kRespawnDelayField = LogicTriggerField::kPowerupRespawnDelay;
  static constexpr uint32_t kOneShotField = PlacedTriggerField::kOneShot;
  static constexpr uint32_t kItemField = LogicTriggerField::kPowerupItem;
  static constexpr uint32_t kCountField = LogicTriggerField::kPowerupCount;
  static constexpr uint32_t kNoPhysicsField = LogicTriggerField::kPowerupNoPhysics;
  static constexpr uint32_t kKeepField = LogicTriggerField::kPowerupKeep;
  static constexpr uint32_t kGiveDirectlyField = LogicTriggerField::kPowerupGiveDirectly;

  static const State s_state_Uninitialized;
  static const State s_state_Inactive;
  static const State s_state_Active;
  static const State s_state_WaitingToRespawn;
  static const State s_state_Terminal;

  // Start-up: registers the class.
  static void InitClass();
  static void Creator(BSObject* object, bool create);
  static WeaponPowerup* Of(BSObject* object);

  explicit WeaponPowerup(BSObject* object);
  ~WeaponPowerup() override;

  // The pickup lying in the level; null while there is none.
  CStaticObject* GetPickup() const { return m_pickup; }
  const ESM::Timer& GetTimer() const { return m_timer; }

  // Event 96 reads the power-up's checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;
  // The restore command, the state's place in the state table (32 bits), whether a
  // pickup lies (1 bit) and the timer's time left.
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

 private:
  static void Action_StartInitialSpawnTimer(IContext& context, const IEvent&, const Transition&);
  static bool Guard_ShouldStartActive(IContext& context, const IEvent&, const Transition&);
  static bool Guard_ShouldStartInactive(IContext& context, const IEvent&, const Transition&);
  static void Action_Spawn(IContext& context, const IEvent&, const Transition&);
  static bool Guard_DoesRespawn(IContext& context, const IEvent&, const Transition&);
  static bool Guard_OneShot(IContext& context, const IEvent&, const Transition&);
  static void Action_ForgetChild(IContext& context, const IEvent&, const Transition&);
  static void Action_DestroyChild(IContext& context, const IEvent&, const Transition&);
  static void Action_StartTimer(IContext& context, const IEvent&, const Transition&);
  static const Transition s_uninitializedTransitions[];
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_waitingTransitions[];

  // Makes the pickup, or gives the item, when no pickup lies; a failed creation is
  // retried.
  void Spawn();
  void ReadCheckpoint();

  // The difficulty property of the current difficulty is set.
  static bool ExistsAtDifficulty(const FlexProp& property);

  CStaticObject* m_pickup = nullptr;
  bool m_oneShot = false;
  float m_respawnDelay = 0.0f;  // seconds
  ESM::Timer m_timer;
};
