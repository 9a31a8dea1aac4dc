#pragma once
// A placed script object of class "PlaneDrop" that flies an aeroplane smart object of
// the level over a requested position to drop something there: it finds the plane by
// name among the scene's nodes, puts it at its own placed position turned toward the
// target, moves it level at its speed, tells the plane's group when the drop point is
// reached, waits for the dropped object to report its landing, passes the landing
// position on to its report group, lets the plane fly on until it is its exit distance
// from the start, and then serves the request that came meanwhile. It keeps no
// checkpoint state. Distances in world units, speeds per second. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scene/SceneNode.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

class PlaneDrop : public LSMContextBase<LeanStateMachine>, public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("PlaneDrop");
  // Heard: a drop requested at a position (the data is a CVector3), and the dropped
  // object's report that it is done (sent by that object, standing where it landed).
  static constexpr uint32_t kRequestMessage = ScriptMessage::kRequestPlaneDrop;
  static constexpr uint32_t kDropDoneMessage = ScriptMessage::kObjectiveCompleted;
  // Sent: to the plane group, the flight starts (2) and the drop point is reached; to
  // the report group, the landing position (the data is a CVector3).
  static constexpr uint32_t kFlightStartMessage = ScriptEvent::kArm;
  static constexpr uint32_t kDropMessage = ScriptMessage::kEnable;
  static constexpr uint32_t kLandedMessage = ScriptMessage::kPlaneDropLanded;
  // The global sound of the drop.
  static constexpr uint32_t kDropSoundAlias = 0x86780587;
  // Properties of the placed object.
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;
  static constexpr uint32_t kPlaneNameField = 0x1489FB43;
  static constexpr uint32_t kSpeedField = 0x77FDB315;
  static constexpr uint32_t kExitDistanceField = 0xE3E0CE14;
  // The plane's speed (units a second) and the distance from its start at which it
  // leaves, when the record's value is not a positive number.
  static constexpr float kFallbackSpeed = 1.0f;
  static constexpr float kFallbackExitDistance = 80.0f;
  static constexpr uint32_t kReportGroupsField = PlacedTriggerField::kGroups;  // its broadcast groups
  static constexpr uint32_t kPlaneGroupsField = 0xB411A59E;
  // The drop counts as reached this far (beyond the lead) from the target.
  static constexpr float kDropTolerance = 0.05f;

  static const State s_state_Inactive;
  static const State s_state_Ready;

  // Start-up: registers the class.
  static void InitClass();
  static void CreatePlaneDrop(BSObject* object, bool create);
  static PlaneDrop* Of(BSObject* object);

  explicit PlaneDrop(BSObject* object);
  ~PlaneDrop() override;
  PlaneDrop(const PlaneDrop&) = delete;
  PlaneDrop& operator=(const PlaneDrop&) = delete;

  // The plane drop belongs to its script object: the scene does not destroy it.
  void Destroy() override {}
  // Moves the plane along its flight (frames: the step in ticks).
  void BeginUpdate(float frames) override;

  // Finds the plane when it holds none.
  void Activate();
  // Walks the scene from its root: the last node named as the plane (any case) becomes
  // the plane, and it is put at the plane drop's placed position, the start.
  void CreatePlaneSOB();
  // A flight to the target now when ready, else the target waits (a later request
  // replaces it).
  void RequestPlaneDrop(const CVector3& target);
  // The plane at the position, flying level along the direction.
  void SetPlanePositionAndOrientation(const CVector3& position, const CVector3& direction);
  // The dropped object reports its landing where it stands.
  void PlaneDropDone(BSObject* dropped);

  SceneNode* GetPlane() const { return m_plane; }
  bool IsFlying() const { return m_flying; }
  bool IsReady() const { return m_ready; }
  bool HasDropped() const { return m_dropped; }
  bool IsPending() const { return m_pending; }
  const CVector3& GetDropTarget() const { return m_dropTarget; }
  const CVector3& GetLandingPosition() const { return m_landingPosition; }

 private:
  static void Action_Setup(IContext& context, const IEvent&, const Transition&);
  static void Action_Activate(IContext& context, const IEvent&, const Transition&);
  static void Action_RequestPlaneDrop(IContext& context, const IEvent& event, const Transition&);
  static void Action_PlaneDropDone(IContext& context, const IEvent& event, const Transition&);
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];

  void StartFlight(const CVector3& target);
  // Where the plane is after a step before the drop: never past the drop point, which
  // lies `lead` short of the target.
  CVector3 ApproachStep(const CVector3& position, float lead, float seconds) const;
  // To the first group of the record's list field; nothing when the list is absent or
  // empty.
  void SendToGroup(uint32_t groupsField, uint32_t message, void* data);

  CVector3 m_dropTarget{0.0f, 0.0f, 0.0f};
  CVector3 m_start{0.0f, 0.0f, 0.0f};
  CVector3 m_flightDirection{0.0f, 0.0f, 0.0f};
  CVector3 m_landingPosition{0.0f, 0.0f, 0.0f};
  bool m_flying = false;
  bool m_dropReported = true;
  bool m_ready = true;
  bool m_dropped = false;
  SceneNode* m_plane = nullptr;
  float m_speed = kFallbackSpeed;
  float m_exitDistance = kFallbackExitDistance;
  bool m_pending = false;
  CVector3 m_pendingTarget{0.0f, 0.0f, 0.0f};
};
