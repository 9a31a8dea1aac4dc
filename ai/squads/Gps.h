#pragma once
// A squad: computer-controlled soldiers that move and fight together, made from a
// placed "SquadDefinition" property when the level's properties are created and kept
// until the level restarts or ends. It owns an objective controller that walks it
// through its objective points, one behaviour that decides where its members go, and
// the list of its members (at most 20, in join order), each linked to it by its
// GpsMemberController, which asks the squad what its members ask (ai/agent/ISquad.h). It is also a script object ("Squad"): an event sent to it
// reaches every member and then its one-state machine, whose six transitions attach
// or detach the player, remove every member in one of three ways or move every member
// to another squad. Main thread only.

#include <cstdint>

#include "ai/agent/ISquad.h"
#include "ai/squads/GpsBehavior.h"
#include "ai/squads/ObjectiveController.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/ScriptMessages.h"

class BSObject;
class GpsMemberController;
class SceneNode;
class SoldierAI;
class TriggerObject;

class Gps : public LeanStateMachine, public LeanStateMachine::IContext, public ISquad {
 public:
  using IContext = LeanStateMachine::IContext;
  static constexpr int32_t kMaxMembers = 20;
  // The script class "Squad" (its CRC-32).
  static constexpr uint32_t kClassId = NameCrc("Squad");

  // Commands: 0 none; 1-7 an objective point's formation value; 8-10 the player's
  // (10 carries a position).
  enum SquadCommand : uint32_t {
    kNoCommand = 0,
    kRegroupCommand = 8,
    kFollowCommand = 9,
    kMoveToCommand = 10,
  };

  // The events of the squad's state machine.
  static constexpr uint32_t kAttachPlayerEvent = 0xD5A39806;
  static constexpr uint32_t kDetachPlayerEvent = 0x3D7B1B0C;
  static constexpr uint32_t kSuicideEvent = ScriptMessage::kKill;
  static constexpr uint32_t kSendBackToSpawnerEvent = 0xAE49A33A;
  // Its data points at the 32-bit id of the squad the members join.
  static constexpr uint32_t kSendToSquadEvent = 0xC34DB71B;

  static const LeanStateMachine::State s_state_Active;

  // Registers the script class (start-up; again is harmless).
  static void InitClass();

  // A squad of the id, with its script object made for the placed property (none: no
  // script object), without a behaviour until SetBehavior gives it one.
  Gps(uint32_t squadId, TriggerObject* property);
  // Leaves the event receivers, deletes the behaviour, and unlinks the members (their
  // controllers belong to their agents).
  ~Gps() override;

  uint32_t GetId() const { return m_id; }
  // Keeps the behaviour when it has the kind already; otherwise replaces it and tells
  // the new one it was set. A kind outside 0-3 is refused (reported): the behaviour
  // stays.
  void SetBehavior(GpsBehaviorEnum kind);
  GpsBehavior* GetBehavior() const { return m_behavior; }
  // Passes the player to the behaviour and, for a player, tells it one registered.
  void RegisterPlayer(SceneNode* player);
  void HandlePlayerSquadCommand(uint32_t command, const CVector3& position);
  CVector3 GetCurrentPosition() const;

  // Appends the member; false (reported) when the squad has 20.
  bool AddMember(GpsMemberController* member);
  // Takes the member out, the later ones moving down one place.
  void RemoveMember(const GpsMemberController* member) override;
  // The behaviour hears that a member leaves.
  void MemberLeaving() override;
  int32_t GetMemberCount() const { return m_memberCount; }
  GpsMemberController* GetMember(int32_t index) const {
    return index >= 0 && index < m_memberCount ? m_members[index] : nullptr;
  }
  bool HasMember(const GpsMemberController* member) const;

  AI::ObjectiveController& GetObjectiveController() { return m_objectiveController; }
  const AI::ObjectiveController& GetObjectiveController() const { return m_objectiveController; }

  // What the members ask: the behaviour's threat heading and the objective
  // controller's answers.
  float GetThreatDirection() const override;
  float GetMicroObjectiveThreshold() const override { return m_objectiveController.GetMicroObjectiveThreshold(); }
  bool GetObjectiveProperty(uint32_t mask) const override { return m_objectiveController.GetObjectiveProperty(mask); }
  int32_t GetIdleStance() const override { return m_objectiveController.GetIdleStance(); }
  int32_t GetLocomotionSpeed() const override { return m_objectiveController.GetLocomotionSpeed(); }
  bool DoesTargetGroupMatch(const propertydata::FlexPropList& groups) const override {
    return m_objectiveController.DoesTargetGroupMatch(groups);
  }

  // The event goes to every member's body, then to the squad's state machine.
  bool HandleEventOrMessage(IEvent& event) override;
  BSObject* GetBSObject() const override { return m_object; }

  // The member settings the current objective point asks for: its tactics list for
  // every member whose list has another name (when the point names one), the
  // invulnerability bit of every member's health and, up to the first member without
  // one, the level of detail setting of the members' bodies.
  void SyncMemberSettings();

 private:
  void SyncMemberTactics();

  using Action = void (*)(Gps& squad, GpsMemberController& member, const IEvent& event);
  // Runs the action once for every member the squad had when it started and still
  // has when its turn comes.
  void ForEachMember(const IEvent& event, Action action);

  static void Action_AttachPlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DetachPlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SquadSuicide(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SquadVanish(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SquadSendBackToSpawner(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SquadSendToSquad(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_activeTransitions[];

  uint32_t m_id = 0;
  BSObject* m_object = nullptr;
  AI::ObjectiveController m_objectiveController;
  GpsBehavior* m_behavior = nullptr;
  GpsMemberController* m_members[kMaxMembers] = {};
  int32_t m_memberCount = 0;
};
