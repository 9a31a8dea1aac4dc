#pragma once
// A placed script object of class "SupplyDrop" that drops a crate smart object of the
// level from the sky onto a requested position under a parachute smart object: the
// crate starts straight above the position at the supply drop's placed height, falls at
// its speed with the parachute attached and lands; the parachute is then let go, fades
// out over 5 seconds and goes back where it was found, after which a request that came
// meanwhile starts. Requests come as script messages whose data is the position (a
// scripted sequence's supply-drop action, the AI's air-drop tactics). Its state goes
// into checkpoints; the crate and the parachute keep their own. Distances in world
// units, speeds per second. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

namespace SmartObject {
class Instance;
}

class SupplyDrop : public LSMContextBase<LeanStateMachine>, public SceneNode, public ICheckpointable {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("SupplyDrop");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  // Heard: a drop requested at a position (the data is a CVector3); also sent to the
  // parachute as it opens.
  static constexpr uint32_t kRequestMessage = ScriptMessage::kPlay;
  // To the parachute: attached (two messages, in this order) and landed.
  static constexpr uint32_t kParachuteAttachedMessage = ScriptMessage::kParachuteAttached;
  static constexpr uint32_t kParachuteOpenMessage = ScriptMessage::kParachuteOpen;
  static constexpr uint32_t kLandedMessage = ScriptMessage::kLanded;
  // The crate's attach point that carries the parachute.
  static constexpr uint32_t kParachuteAttachPoint = 0xFD756A05;
  // Seconds the let-go parachute fades before it is put back.
  static constexpr float kParachuteFadeSeconds = 5.0f;
  // Properties of the placed object.
  static constexpr uint32_t kFallSpeedField = 0xAEB64A27;
  // Units a second a crate falls when the record's fall speed is not a positive number.
  static constexpr float kFallbackFallSpeed = 1.0f;
  static constexpr uint32_t kCrateNameField = 0x6510BDC6;
  static constexpr uint32_t kParachuteNameField = 0x9AF9F3F2;
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;

  static const State s_state_Inactive;
  static const State s_state_Ready;

  // Start-up: registers the class and its restore handler.
  static void InitClass();
  static void CreateSupplyDrop(BSObject* object, bool create);
  static SupplyDrop* Of(BSObject* object);

  explicit SupplyDrop(BSObject* object);
  ~SupplyDrop() override;
  SupplyDrop(const SupplyDrop&) = delete;
  SupplyDrop& operator=(const SupplyDrop&) = delete;

  // The supply drop belongs to its script object: the scene does not destroy it.
  void Destroy() override {}
  // Parks the faded parachute, then moves the falling crate (frames: the step in ticks).
  void BeginUpdate(float frames) override;

  // The start is the placed position; the first smart objects (in the order they were
  // made) named as the crate and the parachute (any case) become them, and the parachute's position its park position.
  void CreateSupplyDropSOBs();
  // Looks for a missing crate or parachute again; a drop now when ready, else the
  // position waits (a later request replaces it).
  void RequestSupplyDrop(const CVector3& target);
  void StartSupplyDrop();
  void AttachParachuteSOB();
  void DetachParachuteSOB();

  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;

  SmartObject::Instance* GetCrate() const { return m_crate; }
  SmartObject::Instance* GetParachute() const { return m_parachute; }
  bool IsFalling() const { return m_falling; }
  bool IsReady() const { return m_ready; }
  bool IsPending() const { return m_pending; }
  const CVector3& GetLandingPosition() const { return m_landingPosition; }

 private:
  static void Action_Setup(IContext& context, const IEvent&, const Transition&);
  static void Action_RequestSupplyDrop(IContext& context, const IEvent& event, const Transition&);
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  // True when the update ends there (a waiting drop started).
  bool ParkParachute(float seconds);
  void Fall(float seconds);
  void SendToParachute(uint32_t message);
  void ReadCheckpoint();
  // The first smart objects named as the crate and the parachute, where one is missing;
  // the park position stays.
  void FindSupplyDropSOBs();

  SmartObject::Instance* m_parachute = nullptr;
  SmartObject::Instance* m_crate = nullptr;
  CVector3 m_landingPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_start{0.0f, 0.0f, 0.0f};
  CVector3 m_fallDirection{0.0f, 0.0f, 0.0f};
  CVector3 m_requestedTarget{0.0f, 0.0f, 0.0f};
  CVector3 m_parachutePark{0.0f, 0.0f, 0.0f};
  bool m_falling = false;
  bool m_ready = true;
  bool m_pending = false;
  bool m_parachuteFading = true;
  float m_fallSpeed = kFallbackFallSpeed;
  float m_fadeTimer = 0.0f;  // seconds
  // A restore happened: the next update finds the crate and the parachute again. The
  // level's restart makes a new supply drop that does not run its level-start set-up
  // (it comes back in Ready), and the smart objects are made again after it.
  bool m_findAfterRestore = false;
};
