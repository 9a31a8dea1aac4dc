#pragma once
// Sequence actions (script/sequences/CScriptedGag.h) that steer the sequence itself (waits, a
// wait for a message, stop, jump to or start another sequence) and talk to the level
// through messages: group messages, squad transfers and behaviours, supply drops,
// soldier states, attachments and the switches of the AI voice calls. Messages go to
// every group of the action's list at once, or to group 0 (everybody) when the list
// is empty. Each action reads its record once, when the trigger table makes it. Main
// thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "objects/CSoldierObject.h"
#include "script/sequences/CScriptedGag.h"
#include "scriptobjects/FlexPropDatabase.h"

class TriggerObject;
class SceneNode;

class ActionWait : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x2DA11802;
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionWait(float delayFrames) : m_delay(delayFrames) {}
  // A delay above 0 blocks and resumes the sequence that many frames later.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
  float GetDelay() const { return m_delay; }

 private:
  float m_delay;
};

class ActionRandomWait : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x8672D41F;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionRandomWait(float shortestFrames, float longestFrames) : m_shortest(shortestFrames), m_longest(longestFrames) {}
  // A delay drawn between the two, then as ActionWait.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  float m_shortest;
  float m_longest;
};

class ActionWaitForMessage : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x228D9E8E;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionWaitForMessage(propertydata::FlexPropList groups, uint32_t message) : m_groups(groups), m_message(message) {}
  // Replaces the actor's message waiter with one for the message on the groups; the
  // sequence goes on when that message comes.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  propertydata::FlexPropList m_groups;
  uint32_t m_message;
};

class ActionReturn : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xD17C40A7;
  static CScriptedGagAction* Create(TriggerObject& record);
  // Blocks and stops the actor's sequence.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
};

class ActionStartScriptedGag : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = NameCrc("Action_StartScriptedGag");
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionStartScriptedGag(const char* name, propertydata::FlexPropList groups) : m_name(name), m_groups(groups) {}
  // Asks the sequence triggers and effects packages of the groups to start the named
  // sequence on themselves; the running sequence goes on.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  const char* m_name;  // the level's string table holds it
  propertydata::FlexPropList m_groups;
  uint32_t m_sequence = 0;  // what the message's data points to
};

class ActionGotoScriptedGag : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x1EB30BD8;
  static constexpr uint32_t kSecondClassKey = 0xADCD402D;
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionGotoScriptedGag(const char* name) : m_name(name) {}
  // Blocks; the actor runs the named sequence from its action of index 0 instead (a
  // name the level lacks leaves the actor where it was).
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  const char* m_name;
};

class ActionDisplayPrompt : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = NameCrc("Action_DisplayPrompt");
  static CScriptedGagAction* Create(TriggerObject& record);
  // Does nothing.
  void StartGagAction(IGagActor&, bool&) override {}
};

class ActionMessage : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x6EC6F9DA;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionMessage(propertydata::FlexPropList groups, propertydata::FlexPropList messages)
      : m_groups(groups), m_messages(messages) {}
  // Each message of the list, in order, to every group at once.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  propertydata::FlexPropList m_groups;
  propertydata::FlexPropList m_messages;
};

class ActionSendToSquad : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xBD8A57AB;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionSendToSquad(propertydata::FlexPropList groups, uint32_t squad) : m_groups(groups), m_squad(squad) {}
  // Hands every script object of each group the send-to-squad event with the target
  // squad's id (the data points to it); an empty list reaches nobody.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  propertydata::FlexPropList m_groups;
  uint32_t m_squad;  // what the event's data points to
};

class ActionChangeGPSBehavior : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x44743239;
  // The squad behaviours a record may name.
  static constexpr uint32_t kLastBehavior = 3;
  // Null, with a message naming the value, for a behaviour past the last.
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionChangeGPSBehavior(uint32_t squad, uint32_t behavior) : m_squad(squad), m_behavior(behavior) {}
  // The squad with the id takes the behaviour; nothing when no squad has the id.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  uint32_t m_squad;
  uint32_t m_behavior;
};

class ActionRequestSupplyDrop : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = NameCrc("Action_RequestSupplyDrop");
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionRequestSupplyDrop(propertydata::FlexPropList groups, float x, float y, float z)
      : m_groups(groups), m_position{x, y, z} {}
  // "Play" to the first group of the list, the data pointing to the drop position
  // (three floats); an empty list has no group to ask, and nothing is sent.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  propertydata::FlexPropList m_groups;
  float m_position[3];
};

class ActionSetSoldierState : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x67A41EE0;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionSetSoldierState(const char* first, const char* second, propertydata::FlexPropList groups, bool interrupt)
      : m_first(first), m_second(second), m_groups(groups), m_interrupt(interrupt) {}
  // The soldiers of the groups take the two states (the message's data: the CRC-32 of
  // each name and the interrupt flag, kept in the action, whose memory the message may
  // name).
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  const char* m_first;
  const char* m_second;
  propertydata::FlexPropList m_groups;
  bool m_interrupt;
  CSoldierObject::SetStateData m_request{};
};

// ActionAttachSoldier and ActionAttachParachute: the named scene node (matched without
// regard to case) is sent to the groups as the message's data; no node: a diagnostic
// and nothing sent.
class ActionAttachToNode : public CScriptedGagAction {
 public:
  ActionAttachToNode(uint32_t message, const char* diagnostic, const char* node, propertydata::FlexPropList groups)
      : m_message(message), m_diagnostic(diagnostic), m_node(node), m_groups(groups) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  uint32_t m_message;
  const char* m_diagnostic;
  const char* m_node;
  propertydata::FlexPropList m_groups;
};

class ActionAttachSoldier {
 public:
  static constexpr uint32_t kClassKey = 0x9D8D3580;
  static CScriptedGagAction* Create(TriggerObject& record);
};

class ActionAttachParachute {
 public:
  static constexpr uint32_t kClassKey = 0xACDC7411;
  static CScriptedGagAction* Create(TriggerObject& record);
};

class ActionEnableAID : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x1DC16A40;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionEnableAID(bool allied, bool axis) : m_allied(allied), m_axis(axis) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  bool m_allied;
  bool m_axis;
};

class ActionDisableAID : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xF250D45F;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionDisableAID(bool allied, bool axis) : m_allied(allied), m_axis(axis) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  bool m_allied;
  bool m_axis;
};

// The first scene node, from the root, whose name equals the text without regard to
// case; null when none has it.
SceneNode* FindSceneNodeNamed(const char* name);
// One message to every group of the list at once (group 0 when it is empty), from
// nobody, with the data.
void SendGagMessage(uint32_t message, const propertydata::FlexPropList& groups, void* data);
