#pragma once
// A placed script object of class "DemoCharge": a spot where the player plants a
// demolition charge through an action prompt. While he stands in its volume the
// prompt is offered; holding the action for three seconds plants the charge (the
// player cannot shoot meanwhile). A timed charge then burns its fuse (with an AI danger
// spot) and explodes; an untimed one waits, planted, for the activate message. It shows
// a ghost model where the charge goes and a placed model once planted, tells its groups
// when it is planted and when it explodes, plays its sounds and an optional effect
// sequence, and keeps its state in checkpoints. Times are ticks (1/59.94 s) unless
// named seconds. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "script/triggers/CSATrigger.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

class CStaticObject;
class IAvatarContext;
namespace MeshActor {
class GameObjectInstance;
}

class DemoCharge : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("DemoCharge");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  // The three-second hold, in ticks.
  static constexpr float kHoldTicks = 179.82f;
  static constexpr float kHoldSeconds = 3.0f;
  // Heard: the bomb-site mode planted it.
  static constexpr uint32_t kPlantedByModeMessage = ScriptMessage::kPlanted;
  // Sent: to the planted groups and the exploded groups; to the using player when he
  // stops using the charge (his weapon comes up again).
  static constexpr uint32_t kPlantedMessage = ScriptMessage::kChargePlanted;
  static constexpr uint32_t kExplodedMessage = ScriptMessage::kChargeExploded;
  static constexpr uint32_t kStoppedUsingEvent = ScriptEvent::kDemoChargeStopped;
  // The prompt: its priority and type; a text id that takes the property text instead.
  static constexpr uint32_t kPromptPriority = 7;
  static constexpr int32_t kPromptType = 11;
  static constexpr uint32_t kPropertyTextId = CSATrigger::kOverriddenTextId;
  // Properties of the placed object.
  static constexpr uint32_t kTimedField = 0x906E7097;
  static constexpr uint32_t kFuseField = LogicTriggerField::kTimerWholeSeconds;
  static constexpr uint32_t kPromptTextIdField = 0x2394A82B;
  static constexpr uint32_t kPromptTextField = CSATrigger::kOverrideTextField;
  static constexpr uint32_t kGhostModelField = 0xF125DA43;
  static constexpr uint32_t kPlacedModelField = PlacedTriggerField::kPlacedModel;
  static constexpr uint32_t kEffectField = ResourceField::kExplosionMeshActor;
  static constexpr uint32_t kStartEnabledField = PlacedTriggerField::kStartActive;
  static constexpr uint32_t kHudFuseField = LogicTriggerField::kTimerShowOnHud;
  static constexpr uint32_t kChargingSoundField = 0x08DB1C44;
  static constexpr uint32_t kPlantingSoundField = 0x78188F1A;
  static constexpr uint32_t kExplodingSoundField = 0xF0A2BEED;
  static constexpr uint32_t kExplosionTypeField = 0xAE54D4E6;
  static constexpr uint32_t kPlantedGroupsField = 0x27873DEA;
  static constexpr uint32_t kExplodedGroupsField = 0xD9A51AB4;

  enum EMessageType { kPlanted = 0, kExploded = 1 };

  static const State s_state_Listening;
  static const State s_state_Disabled;
  static const State s_state_Enabled;
  static const State s_state_Ready;
  static const State s_state_Sleeping;
  static const State s_state_Charging;
  static const State s_state_Charged;
  static const State s_state_Deaf;

  // True while some player holds a charge's plant action.
  static inline bool sm_activelyCharging = false;

  // Start-up: registers the class and its restore handler.
  static void InitClass();
  static void Creator(BSObject* object, bool create);
  static DemoCharge* Of(BSObject* object);

  explicit DemoCharge(BSObject* object);
  ~DemoCharge() override;

  // Event 96 reads the checkpoint before the state machine hears it.
  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;

  float GetChargeProgress() const { return m_chargeProgress; }
  bool IsTimed() const { return m_timed; }
  float GetFuse() const { return m_fuse; }  // seconds
  const ESM::Timer& GetTimer() const { return m_timer; }
  IAvatarContext* GetUsingPlayer() const { return m_usingPlayer; }
  bool IsGhostDrawn() const { return m_ghostDrawn; }
  bool IsPlacedDrawn() const { return m_placedDrawn; }
  // The prompt's id: the CRC-32 of the trigger's name.
  int32_t GetPromptId() const;

 private:
  static void Action_Setup(IContext& context, const IEvent&, const Transition&);
  static void Action_OnReady(IContext& context, const IEvent&, const Transition&);
  static void Action_OnDeactivate(IContext& context, const IEvent&, const Transition&);
  static void Action_OnEnterVolume(IContext& context, const IEvent&, const Transition&);
  static bool Guard_IsTimed(IContext& context, const IEvent&, const Transition&);
  static bool Guard_IsNotTimed(IContext& context, const IEvent&, const Transition&);
  static void Action_OnInitialActivate(IContext& context, const IEvent& event, const Transition&);
  static void Action_UpdateHudTimer(IContext& context, const IEvent&, const Transition&);
  static void Action_OnHoldEnd(IContext& context, const IEvent&, const Transition&);
  static void Action_OnExitVolume(IContext& context, const IEvent&, const Transition&);
  static void Action_OnActivate(IContext& context, const IEvent&, const Transition&);
  static void Action_OnSleep(IContext& context, const IEvent&, const Transition&);
  static void Action_Detonate(IContext& context, const IEvent&, const Transition&);
  static void Action_DisablePermanently(IContext& context, const IEvent&, const Transition&);
  static const Transition s_listeningTransitions[];
  static const Transition s_disabledTransitions[];
  static const Transition s_enabledTransitions[];
  static const Transition s_readyTransitions[];
  static const Transition s_sleepingTransitions[];
  static const Transition s_chargingTransitions[];
  static const Transition s_chargedTransitions[];
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  void AddCSA();
  void RemoveCSA();
  void PlayerStoppedUsingCSA();
  void SetupTimer(float fuse);
  void StartTimer();
  void BroadcastMessages(EMessageType type);
  void CreateStaticObjects(uint32_t ghostType, uint32_t placedType);
  void ShowGhost();
  void ShowPlaced();
  void HideAllObjects();
  void SetDrawn(bool ghost, bool placed);
  void PlayChargingSound(uint32_t alias);
  void StopChargingSound();
  void PlayDemoChargeSound(uint32_t alias);
  void LoadVFXScript(uint32_t id);
  void ActivateVFXScript();
  void UpdateChargeTimer();
  void ResetChargeTimer();
  void ActivateFromCheckpoint();
  void ReadCheckpoint();
  CVector3 Position() const;

  float m_chargeProgress = 0.0f;
  uint32_t m_chargingSound = 0;
  bool m_timed = false;
  float m_fuse = 0.0f;  // seconds
  ESM::Timer m_timer;
  int32_t m_promptTextId = 0;
  CStaticObject* m_ghost = nullptr;
  CStaticObject* m_placed = nullptr;
  MeshActor::GameObjectInstance* m_effect = nullptr;
  IAvatarContext* m_usingPlayer = nullptr;
  bool m_ghostDrawn = false;
  bool m_placedDrawn = false;
};
