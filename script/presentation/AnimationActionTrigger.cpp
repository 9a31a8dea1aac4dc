/*
 * Gathers matching soldiers in a trigger volume and queues a PlayAnimation action on their agents.
 * The level-start event has to come first, since OnInit copies the team, package, play count, hold
 * time and wait flag that the later steps use. Enter events pass through DoesNpcMatchTrigger and
 * then either fill a slot in m_soldiers or play at once, depending on the state and the wait flag.
 * "Activate" and "Play" work on the slots, and leave and death events empty them.
 */
#include "script/presentation/AnimationActionTrigger.h"

#include <algorithm>
#include <memory>

#include "ai/tactics/PlayAnimation.h"
#include "ai/rigs/RigManager.h"
#include "ai/agent/SoldierAI.h"
#include "game/EventReceivers.h"
#include "objects/CSoldierObject.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

// While inactive, matching soldiers are only gathered, and "Play" has no row, so it is dropped.
// Level start is heard in this state alone, which is why the constructor begins in it.
const LeanStateMachine::Transition AnimationActionTrigger::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, &Action_OnInit},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {ScriptEvent::kNpcEnter, nullptr, &s_state_Inactive, &Action_OnNpcOrSobEnterWhileInactive},
    {ScriptEvent::kNpcLeave, nullptr, &s_state_Inactive, &Action_OnNpcOrSobExit},
    {ScriptMessage::kIDied, nullptr, &s_state_Inactive, &Action_OnNpcDie},
    {},
};

// "Deactivate" leaves the slots as they are, so soldiers still held can play again on the next
// "Activate". A second "Activate" while active has no row and replays nothing; "Play" does.
const LeanStateMachine::Transition AnimationActionTrigger::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {ScriptEvent::kNpcEnter, nullptr, &s_state_Active, &Action_OnNpcOrSobEnterWhileActive},
    {ScriptEvent::kNpcLeave, nullptr, &s_state_Active, &Action_OnNpcOrSobExit},
    {ScriptMessage::kIDied, nullptr, &s_state_Active, &Action_OnNpcDie},
    {ScriptMessage::kPlay, nullptr, &s_state_Active, &Action_OnPlay},
    {},
};

const LeanStateMachine::State AnimationActionTrigger::s_state_AllStates{"AllStates"};
const LeanStateMachine::State AnimationActionTrigger::s_state_Inactive{"Inactive", &s_state_AllStates, nullptr,
                                                                       s_inactiveTransitions};
const LeanStateMachine::State AnimationActionTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr,
                                                                     s_activeTransitions};
// Neither this state nor its parent has a transition table, so no message leads out of it.
const LeanStateMachine::State AnimationActionTrigger::s_state_Disabled{"Disabled", &s_state_AllStates};

void AnimationActionTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &AnimationActionTriggerCreator, BSObject::kScriptObject);
}

bool AnimationActionTrigger::AnimationActionTriggerCreator(BSObject* object, uint32_t, BSObjectCallbackMsg message,
                                                           void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    AnimationActionTrigger* trigger = new AnimationActionTrigger(object);
    if (trigger == nullptr) return false;
    object->AddStateMachine(trigger);
    return true;
  }
  // This callback owns the trigger: it is made on create and deleted here, after the object has
  // let go of it.
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    AnimationActionTrigger* trigger = Of(object);
    if (trigger == nullptr) return true;
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

AnimationActionTrigger* AnimationActionTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<AnimationActionTrigger>(object, kClassId);
}

AnimationActionTrigger::AnimationActionTrigger(BSObject* object) : LSMContextBase(object) {
  SetState(&s_state_Inactive);
  EventReceivers::Add(*this);
}

AnimationActionTrigger::~AnimationActionTrigger() { EventReceivers::Remove(*this); }

// ---------------------------------------------------------------- soldiers

// A soldier without an agent (being taken down) matches no trigger.
bool AnimationActionTrigger::DoesNpcMatchTrigger(const CSoldierObject* soldier) const {
  if (soldier == nullptr || !soldier->HasAgent()) return false;
  // A specific team settles the match alone; the group filter counts only when the team is
  // kAnyTeam.
  if (m_team != kAnyTeam) return static_cast<uint32_t>(soldier->GetAgent().GetTeam()) == m_team;
  const FlexPropList filter = GetProperty().GetList(PlacedTriggerField::kGroupFilter);
  if (filter.GetCount() == 0) return true;
  const BSObject* script = soldier->GetBSObject();
  const TriggerObject* record = script != nullptr ? script->GetTrigger() : nullptr;
  // A soldier without a placement record has no groups to compare, so he fails a filter that is
  // not empty.
  if (record == nullptr) return false;
  const FlexPropList groups = record->GetList(PlacedTriggerField::kGroups);
  // One shared group is enough: a filter of 4 and 7 accepts a soldier in groups 7 and 9, and
  // refuses one in group 9 only.
  for (uint32_t i = 0; i < filter.GetCount(); ++i) {
    if (groups.Contains(filter.Get(i))) return true;
  }
  return false;
}

// Null is ruled out first, because an empty slot also yields null and would otherwise count as a
// match.
bool AnimationActionTrigger::IsHeld(const CSoldierObject* soldier) const {
  return soldier != nullptr &&
         std::any_of(std::begin(m_soldiers), std::end(m_soldiers), [soldier](const auto& slot) { return slot.Get() == soldier; });
}

int AnimationActionTrigger::GetHeldCount() const {
  return static_cast<int>(
      std::count_if(std::begin(m_soldiers), std::end(m_soldiers), [](const auto& slot) { return slot.Get() != nullptr; }));
}

// A soldier is held once; with every slot taken he is not held.
void AnimationActionTrigger::AddNpc(CSoldierObject* soldier) {
  if (soldier == nullptr || IsHeld(soldier)) return;
  // The first free slot is taken, so gaps are refilled and slot order is not entry order. With A,
  // a gap and C in the slots, a newcomer D lands ahead of C, which matters to OnPlayMessage.
  for (auto& slot : m_soldiers) {
    if (slot.Get() != nullptr) continue;
    slot.Set(soldier);
    return;
  }
}

// The slot is emptied in place and the others do not move up. An event that carried no soldier
// arrives here as null and changes nothing.
void AnimationActionTrigger::RemoveNpc(const CSoldierObject* soldier) {
  for (auto& slot : m_soldiers) {
    if (soldier != nullptr && slot.Get() == soldier) slot.Set(nullptr);
  }
}

void AnimationActionTrigger::PlayAnimationAction(CSoldierObject& soldier) {
  // Asked again although the match required an agent, because a held soldier may have lost his
  // since then.
  if (!soldier.HasAgent()) return;
  const FlexProp& property = GetProperty();
  // Each play builds its own action and moves it to the agent. The trigger keeps no pointer to it,
  // so RemoveNpc frees the slot without cancelling an action already queued.
  auto action = std::make_unique<PlayAnimation>(m_holdSeconds, property.GetBool(LogicTriggerField::kAnimEnterStep),
                                                property.GetBool(LogicTriggerField::kAnimActionStep),
                                                property.GetBool(LogicTriggerField::kAnimExitStep), m_animPackage);
  soldier.GetAgent().Actions().AddAction(std::move(action));
}

// The first play-count slots are visited, whoever holds them; the soldiers stay held.
void AnimationActionTrigger::OnPlayMessage() {
  // The count limits slots, not soldiers: with a count of 2 and the slots empty, A, B, only A
  // plays. The clamp keeps the index inside the array: 40 becomes 32, and -1 becomes 0, so nobody
  // plays.
  const int slots = std::clamp(m_playCount, 0, kMaxSoldiers);
  for (int i = 0; i < slots; ++i) {
    if (CSoldierObject* soldier = m_soldiers[i].Get()) PlayAnimationAction(*soldier);
  }
}

// The calling action names the state it belongs to. A soldier who enters an active trigger without
// the wait flag plays at once and takes no slot, so a later "Play" does not reach him.
void AnimationActionTrigger::OnNpcEnter(CSoldierObject* soldier, const State& state) {
  if (!DoesNpcMatchTrigger(soldier)) return;
  if (&state == &s_state_Inactive || m_waitForPlay) {
    AddNpc(soldier);
    return;
  }
  PlayAnimationAction(*soldier);
}

// The proximity event's node, or the data of "IDied": a soldier, or none.
CSoldierObject* AnimationActionTrigger::GetNpcFromEvent(const IEvent& event) {
  void* data = nullptr;
  if (const BSScriptEvent* script = event.AsBSScriptEvent()) data = script->GetPayload();
  else if (const BSMessageEvent* message = event.AsBSMessageEvent()) data = message->GetPayload();
  return data != nullptr ? SceneNodeCast<CSoldierObject>(static_cast<SceneNode*>(data)) : nullptr;
}

void AnimationActionTrigger::OnInit() {
  const FlexProp& property = GetProperty();
  const TriggerObject* trigger = GetTrigger();
  m_team = property.GetEnum(LogicTriggerField::kAnimTeam);
  const AI::RuntimeRig::RigManager* rigs = AI::RuntimeRig::RigManager::GetSingleton();
  const uint32_t definition = trigger != nullptr ? trigger->GetEnum(LogicTriggerField::kAnimPackage) : 0;
  // The package is looked up once, here. It is 0 when there is no rig manager or the placed
  // definition is 0.
  m_animPackage = rigs != nullptr && definition != 0
                      ? rigs->GetAssociatedAnimationPackage(definition, AI::RuntimeRig::AnimPackageType::kEntryExit)
                      : 0;
  m_playCount = property.GetInt(LogicTriggerField::kAnimPlayCount);
  m_holdSeconds = property.GetFloat(LogicTriggerField::kAnimHoldSeconds);
  m_waitForPlay = property.GetBool(LogicTriggerField::kAnimWaitForPlay);
  // This goes last, because Action_OnActivate reads the wait flag and, when that is off, goes on
  // to use the play count, hold time and package copied above.
  if (property.GetBool(LogicTriggerField::kStartEnabled)) {
    SimpleEvent activate(ScriptMessage::kActivate);
    HandleEventOrMessage(activate);
  }
}

// ---------------------------------------------------------------- actions

void AnimationActionTrigger::Action_OnInit(IContext& context, const IEvent&, const Transition&) {
  Self(context).OnInit();
}

void AnimationActionTrigger::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  // With the wait flag set, activation changes only the state, and the held soldiers stay idle
  // until "Play".
  if (!Self(context).m_waitForPlay) Self(context).OnPlayMessage();
}

void AnimationActionTrigger::Action_OnPlay(IContext& context, const IEvent&, const Transition&) {
  Self(context).OnPlayMessage();
}

void AnimationActionTrigger::Action_OnNpcOrSobEnterWhileInactive(IContext& context, const IEvent& event,
                                                                 const Transition&) {
  Self(context).OnNpcEnter(GetNpcFromEvent(event), s_state_Inactive);
}

void AnimationActionTrigger::Action_OnNpcOrSobEnterWhileActive(IContext& context, const IEvent& event,
                                                               const Transition&) {
  Self(context).OnNpcEnter(GetNpcFromEvent(event), s_state_Active);
}

// A soldier who leaves or dies is let go whether or not he still matches.
void AnimationActionTrigger::Action_OnNpcOrSobExit(IContext& context, const IEvent& event, const Transition&) {
  Self(context).RemoveNpc(GetNpcFromEvent(event));
}

void AnimationActionTrigger::Action_OnNpcDie(IContext& context, const IEvent& event, const Transition&) {
  Self(context).RemoveNpc(GetNpcFromEvent(event));
}
