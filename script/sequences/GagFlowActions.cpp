/*
 * Builds sequence actions from trigger records and runs them: waits, jumps, messages, and orders
 * to squads and soldiers. Create functions convert the record's fields once, and StartGagAction
 * later works from the stored values. An action that clears carryOn holds the sequence until the
 * actor resumes, ends or replaces it; one that leaves carryOn alone lets the next action follow at
 * once. Several actions reach their targets through SendGagMessage and pass a pointer to their own
 * data, so they have to stay alive while it is delivered.
 */
#include "script/sequences/GagFlowActions.h"

#include <strings.h>

#include "ai/squads/Gps.h"
#include "ai/squads/GpsBehavior.h"
#include "ai/squads/GpsManager.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "game/EventReceivers.h"
#include "objects/CSoldierObject.h"
#include "objects/EncounterManager.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "script/sequences/GagActionFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

using namespace GagActionField;

// Gives empty text for an absent field, so that the hashing and the action constructors don't
// receive null.
const char* TextOf(const TriggerObject& record, uint32_t field) {
  const char* text = record.GetProperty().GetString(field);
  return text != nullptr ? text : "";
}

uint32_t TextCrcOf(const TriggerObject& record, uint32_t field) {
  return ZQ::CRC32::CalcString(TextOf(record, field));
}

// As ActionWait: a positive delay blocks and resumes the sequence after it.
void Wait(IGagActor& actor, bool& carryOn, float delayFrames) {
  // With no time to wait, carryOn stays untouched and the sequence goes on without a pause.
  if (delayFrames <= 0.0f) return;
  carryOn = false;
  actor.NextActionDelayed(delayFrames);
}

}  // namespace

// The data travels as a bare pointer and is not copied here, so it has to stay valid until the
// receivers have read it. Callers pass one of their members, a scene node or null.
void SendGagMessage(uint32_t message, const propertydata::FlexPropList& groups, void* data) {
  BSMessageEvent event(message, static_cast<int>(groups.GetCount()), nullptr, nullptr, nullptr, data);
  for (uint32_t i = 0; i < groups.GetCount(); ++i) event.AddTargetBroadcastGroup(groups.Get(i));
  event.Send();
}

SceneNode* FindSceneNodeNamed(const char* name) {
  if (name == nullptr) return nullptr;
  // Walks the tree from the root and ignores case. If several nodes share a name, the first one in
  // tree order wins; nodes without a name are passed over. The cost grows with the size of the
  // scene.
  for (CSceneTreeNodeIter node(&CScene::g_scene.GetRoot()); node; ++node) {
    const char* nodeName = node->GetName();
    if (nodeName != nullptr && strcasecmp(nodeName, name) == 0) return node.Get();
  }
  return nullptr;
}

// ---- Flow ----------------------------------------------------------------------------------

CScriptedGagAction* ActionWait::Create(TriggerObject& record) {
  // A record delay of 1.5 s is kept as 1.5 * 59.94 = 89.91 frames.
  return new ActionWait(GagSecondsToFrames(record.GetProperty().GetFloat(kDelay)));
}

void ActionWait::StartGagAction(IGagActor& actor, bool& carryOn) { Wait(actor, carryOn, m_delay); }

CScriptedGagAction* ActionRandomWait::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionRandomWait(GagSecondsToFrames(property.GetFloat(kShortestDelay)),
                              GagSecondsToFrames(property.GetFloat(kLongestDelay)));
}

void ActionRandomWait::StartGagAction(IGagActor& actor, bool& carryOn) {
  // The length is drawn at each start, so a repeated sequence waits differently each time. Limits
  // of 1 s and 3 s give a wait between 59.94 and 179.82 frames.
  Wait(actor, carryOn, MathFunRandomReal(m_shortest, m_longest));
}

CScriptedGagAction* ActionWaitForMessage::Create(TriggerObject& record) {
  return new ActionWaitForMessage(record.GetList(kGroups), record.GetEnum(kWaitedFor));
}

void ActionWaitForMessage::StartGagAction(IGagActor& actor, bool& carryOn) {
  // The old waiter is let go first. The argument of the next call is built before that call can
  // replace anything, so without this line two waiters would exist side by side for a moment.
  actor.SetMessageWaiter(nullptr);
  actor.SetMessageWaiter(new MessageWaiter(&m_groups, actor, m_message));
  carryOn = false;
}

CScriptedGagAction* ActionReturn::Create(TriggerObject&) { return new ActionReturn; }

void ActionReturn::StartGagAction(IGagActor& actor, bool& carryOn) {
  carryOn = false;
  actor.StopGag();
}

CScriptedGagAction* ActionStartScriptedGag::Create(TriggerObject& record) {
  return new ActionStartScriptedGag(TextOf(record, kSequenceName), record.GetList(kGroups));
}

void ActionStartScriptedGag::StartGagAction(IGagActor&, bool&) {
  // Kept in a member because the message carries its address; an EffectsPackage that receives it
  // takes the sequence id from the event. This actor's own sequence goes on, as carryOn is not
  // touched.
  m_sequence = ZQ::CRC32::CalcString(m_name);
  SendGagMessage(ScriptMessage::kStartScriptedGag, m_groups, &m_sequence);
}

CScriptedGagAction* ActionGotoScriptedGag::Create(TriggerObject& record) {
  return new ActionGotoScriptedGag(TextOf(record, kSequenceName));
}

void ActionGotoScriptedGag::StartGagAction(IGagActor& actor, bool& carryOn) {
  // Unlike ActionStartScriptedGag, this replaces the actor's own sequence, so the current one must
  // not go on to its next action.
  carryOn = false;
  actor.StartGag(m_name, 0);
}

CScriptedGagAction* ActionDisplayPrompt::Create(TriggerObject&) { return new ActionDisplayPrompt; }

// ---- Messages and squads -------------------------------------------------------------------

CScriptedGagAction* ActionMessage::Create(TriggerObject& record) {
  return new ActionMessage(record.GetList(kGroups), record.GetList(kMessages));
}

void ActionMessage::StartGagAction(IGagActor&, bool&) {
  // One event goes out per message id, in list order, and each names the whole group list: 3
  // messages and 2 groups make 3 events with 2 targets each.
  for (uint32_t i = 0; i < m_messages.GetCount(); ++i) SendGagMessage(m_messages.Get(i), m_groups, nullptr);
}

CScriptedGagAction* ActionSendToSquad::Create(TriggerObject& record) {
  return new ActionSendToSquad(record.GetList(kGroups), TextCrcOf(record, kSquad));
}

void ActionSendToSquad::StartGagAction(IGagActor&, bool&) {
  // Visits the objects of a group and triggers the event on them directly, with no message sent.
  // The groups are walked one after another, so an object that belongs to two of the listed groups
  // gets the event twice.
  class Handing : public IEventGroupVisitor {
   public:
    explicit Handing(uint32_t* squad) : m_squad(squad) {}
    void Visit(BSObject* object) override {
      BSObjectTriggerEvent(object, static_cast<int>(Gps::kSendToSquadEvent), m_squad, nullptr);
    }

   private:
    uint32_t* m_squad;
  };
  Handing handing(&m_squad);
  for (uint32_t i = 0; i < m_groups.GetCount(); ++i) EventReceivers::IterateOnGroupObjects(m_groups.Get(i), handing);
}

CScriptedGagAction* ActionChangeGPSBehavior::Create(TriggerObject& record) {
  const uint32_t behavior = record.GetEnum(kSquadBehavior);
  // Refusing the value here keeps the cast to GpsBehaviorEnum in StartGagAction within the known
  // behaviours. The variable is unsigned, so a stored -1 becomes 4294967295 and is refused too.
  // The caller gets null instead of an action.
  if (behavior > kLastBehavior) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ActionChangeGPSBehavior '%s': behaviour %u is not a squad behaviour (0 to %u)\n",
                 record.GetName(), behavior, kLastBehavior);
    return nullptr;
  }
  return new ActionChangeGPSBehavior(record.GetEnum(kSquad), behavior);
}

void ActionChangeGPSBehavior::StartGagAction(IGagActor&, bool&) {
  // The squad is looked up at each start and not kept from Create, so an id with no squad at that
  // moment simply has no effect.
  if (Gps* squad = GpsManager::Instance().GetSquad(m_squad)) squad->SetBehavior(static_cast<GpsBehaviorEnum>(m_behavior));
}

CScriptedGagAction* ActionRequestSupplyDrop::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionRequestSupplyDrop(record.GetList(kSupplyDropGroups), property.GetFloat(kX), property.GetFloat(kY),
                                     property.GetFloat(kZ));
}

void ActionRequestSupplyDrop::StartGagAction(IGagActor&, bool&) {
  // Tested before Get(0) below, which needs at least one entry. The sequence carries on without
  // the drop.
  if (m_groups.GetCount() == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ActionRequestSupplyDrop: no group to ask for the drop\n");
    return;
  }
  // One drop is wanted, so the message goes to the first listed group alone; further groups are
  // ignored. The position travels as the message's data.
  const propertydata::FixedFlexPropList first{m_groups.Get(0)};
  SendGagMessage(ScriptMessage::kPlay, first, m_position);
}

CScriptedGagAction* ActionSetSoldierState::Create(TriggerObject& record) {
  return new ActionSetSoldierState(TextOf(record, kFirstState), TextOf(record, kSecondState), record.GetList(kGroups),
                                   record.GetProperty().GetBool(kInterruptAI));
}

void ActionSetSoldierState::StartGagAction(IGagActor&, bool&) {
  // Both state names are sent as CRCs. The request is a member because its address goes out with
  // the message.
  m_request.words[0] = ZQ::CRC32::CalcString(m_first);
  m_request.words[1] = ZQ::CRC32::CalcString(m_second);
  m_request.interrupt = static_cast<uint8_t>(m_interrupt ? 1 : 0);
  SendGagMessage(CSoldierObject::kSetSoldierStateEvent, m_groups, &m_request);
}

void ActionAttachToNode::StartGagAction(IGagActor&, bool&) {
  SceneNode* node = FindSceneNodeNamed(m_node);
  if (node == nullptr) {
    // The diagnostic serves as the format string, so the text given to the constructor needs
    // exactly one %s, for the node's name.
    PRINT_string(PRINT_CHANNEL_ALERT, m_diagnostic, m_node);
    return;
  }
  SendGagMessage(m_message, m_groups, node);
}

CScriptedGagAction* ActionAttachSoldier::Create(TriggerObject& record) {
  return new ActionAttachToNode(CSoldierObject::kAttachSoldierEvent, "ActionAttachSoldier: Could not find SOB '%s' to attach to.\n",
                                TextOf(record, kSceneObject), record.GetList(kGroups));
}

CScriptedGagAction* ActionAttachParachute::Create(TriggerObject& record) {
  // Shares its class with ActionAttachSoldier; the message, the diagnostic and the two record
  // fields are what differ.
  return new ActionAttachToNode(CSoldierObject::kAttachParachuteEvent, "ActionAttachParachute: Could not find SOB '%s' to attach.\n",
                                TextOf(record, kParachuteObject), record.GetList(kParachuteGroups));
}

// ---- AI voice calls --------------------------------------------------------------------

CScriptedGagAction* ActionEnableAID::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionEnableAID(property.GetBool(kEnableAlliedAID), property.GetBool(kEnableAxisAID));
}

void ActionEnableAID::StartGagAction(IGagActor&, bool&) {
  // The flags are independent, and a false one leaves its side as it is: allied true and axis
  // false enables the allied calls without disabling the axis ones.
  if (m_allied) AI::EncounterManager::EnableAlliedAID();
  if (m_axis) AI::EncounterManager::EnableAxisAID();
}

CScriptedGagAction* ActionDisableAID::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionDisableAID(property.GetBool(kDisableAlliedAID), property.GetBool(kDisableAxisAID));
}

void ActionDisableAID::StartGagAction(IGagActor&, bool&) {
  // Here a true flag means switch off, and a false one doesn't switch its side back on.
  if (m_allied) AI::EncounterManager::DisableAlliedAID();
  if (m_axis) AI::EncounterManager::DisableAxisAID();
}
