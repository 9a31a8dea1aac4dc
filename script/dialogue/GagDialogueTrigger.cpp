/*
 * Runs a placed trigger's scripted sequence once a player and a matching soldier are inside, and
 * answers the requests of its lines for speakers. The current state's table turns each event into
 * an action that keeps the player count and the soldier slots or, on activation and on entries
 * while Active, calls TestAndStartGag. kGagStarted then moves the trigger to Inactive and
 * StopGag's kGagEnded brings it back to Active, so Inactive means either not activated or sequence
 * running. A one-shot trigger goes to Disabled as it starts. Counting goes on in all three states,
 * so an activation can judge who is already inside.
 */
#include "script/dialogue/GagDialogueTrigger.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "script/sequences/CScriptedGag.h"
#include "script/sequences/GagActionFields.h"
#include "script/sequences/DialogueSpeaker.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace Sound {

// ---- State table ------------------------------------------------------------------------

const LeanStateMachine::Transition GagDialogueTrigger::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, &Action_OnInit},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Inactive, &Action_IncrementPlayerCount},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Inactive, &Action_DecrementPlayerCount},
    {ScriptEvent::kNpcEnter, nullptr, &s_state_Inactive, &Action_IncrementNPCCount},
    {ScriptEvent::kNpcLeave, nullptr, &s_state_Inactive, &Action_DecrementNPCCount},
    {ScriptMessage::kIDied, nullptr, &s_state_Inactive, &Action_OnNpcDie},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Disabled, nullptr},
    {kGagEnded, &Guard_IsNotOneShot, &s_state_Active, &Action_OnSoundEnd},
    {DialogueQueryEvent::kUID, nullptr, &s_state_Inactive, &Action_OnQueryDialogue},
    {},
};

// An entry can start the sequence in this table alone; in the other two the same events just keep
// the counts. kGagStarted too has its only row here, so a one-shot trigger, already Disabled when
// it fires, sends no start messages.
const LeanStateMachine::Transition GagDialogueTrigger::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, nullptr},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, &Action_OnPlayerEnter},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Active, &Action_DecrementPlayerCount},
    {ScriptEvent::kNpcEnter, nullptr, &s_state_Active, &Action_OnNpcOrSobEnter},
    {ScriptEvent::kNpcLeave, nullptr, &s_state_Active, &Action_DecrementNPCCount},
    {ScriptMessage::kIDied, nullptr, &s_state_Active, &Action_OnNpcDie},
    {kGagStarted, nullptr, &s_state_Inactive, &Action_OnSoundStart},
    {DialogueQueryEvent::kUID, nullptr, &s_state_Active, &Action_OnQueryDialogue},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Disabled, nullptr},
    {},
};

// No row leads out of Disabled; a checkpoint restore can still set another state. Dialogue queries
// are answered here because a one-shot trigger enters this state before its sequence runs, and the
// lines still need speakers.
const LeanStateMachine::Transition GagDialogueTrigger::s_disabledTransitions[] = {
    {DialogueQueryEvent::kUID, nullptr, &s_state_Disabled, &Action_OnQueryDialogue},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Disabled, &Action_IncrementPlayerCount},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Disabled, &Action_DecrementPlayerCount},
    {ScriptEvent::kNpcEnter, nullptr, &s_state_Disabled, &Action_IncrementNPCCount},
    {ScriptEvent::kNpcLeave, nullptr, &s_state_Disabled, &Action_DecrementNPCCount},
    {ScriptMessage::kIDied, nullptr, &s_state_Disabled, &Action_OnNpcDie},
    {},
};

const LeanStateMachine::State GagDialogueTrigger::s_state_AllStates{"AllStates", nullptr, nullptr, nullptr};
const LeanStateMachine::State GagDialogueTrigger::s_state_Inactive{"Inactive", &s_state_AllStates, nullptr,
                                                                   s_inactiveTransitions};
const LeanStateMachine::State GagDialogueTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr,
                                                                 s_activeTransitions};
const LeanStateMachine::State GagDialogueTrigger::s_state_Disabled{"Disabled", &s_state_AllStates, nullptr,
                                                                   s_disabledTransitions};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kGagDialogueTriggerStates[] = {
    &GagDialogueTrigger::s_state_Inactive, &GagDialogueTrigger::s_state_Active, &GagDialogueTrigger::s_state_Disabled};

}  // namespace

// ---- Class --------------------------------------------------------------------------------

void GagDialogueTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &GagDialogueTriggerCreator, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool GagDialogueTrigger::GagDialogueTriggerCreator(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    // Once AddStateMachine accepts the trigger, it lives until the object's destroy message. If
    // refused, it is deleted here, and its destructor takes it off the event receivers again.
    auto* trigger = new GagDialogueTrigger(object);
    if (trigger != nullptr && !object->AddStateMachine(trigger)) delete trigger;
  } else if (message == BSOBJECT_CALLBACK_DESTROY) {
    if (GagDialogueTrigger* trigger = Of(object)) {
      object->RemoveStateMachine(trigger);
      delete trigger;
    }
  }
  return true;
}

GagDialogueTrigger* GagDialogueTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<GagDialogueTrigger>(object, kClassId);
}

ICheckpointable* GagDialogueTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<GagDialogueTrigger>(index, kClassId);
}

GagDialogueTrigger::GagDialogueTrigger(BSObject* object) : LSMContextBase(object) {
  SetState(&s_state_Inactive);
  EventReceivers::Add(*this);
}

GagDialogueTrigger::~GagDialogueTrigger() {
  ReleaseSpeaker();
  EventReceivers::Remove(*this);
}

// ---- Soldiers -----------------------------------------------------------------------------

bool GagDialogueTrigger::DoesNpcMatchTrigger(const CSoldierObject& soldier) const {
  return DialogueSpeaker::MatchesTeamOrTags(soldier, m_team, GetProperty().GetList(DialogueField::kFilter));
}

// Scans in slot order, which need not be the order of entry. If A, B and C fill slots 0 to 2, A
// leaves and D enters, D takes slot 0 and is picked before B when both match.
CSoldierObject* GagDialogueTrigger::GetNPC(int32_t team, const propertydata::FlexPropList& tags) const {
  for (const auto& slot : m_soldiers) {
    CSoldierObject* soldier = slot.Get();
    if (soldier != nullptr && DialogueSpeaker::MatchesTeamOrTags(*soldier, team, tags)) return soldier;
  }
  return nullptr;
}

// The first slot without a live soldier; none free: not counted. The same soldier may
// take two slots.
void GagDialogueTrigger::AddNpc(CSoldierObject* soldier) {
  if (soldier == nullptr) return;
  for (auto& slot : m_soldiers) {
    if (slot.Get() != nullptr) continue;
    slot.Set(soldier);
    ++m_soldierCount;
    return;
  }
}

void GagDialogueTrigger::RemoveNpc(const CSoldierObject* soldier) {
  // An empty slot also reads as null, so without this test a null soldier would match the first
  // empty slot and lower the count for nobody.
  if (soldier == nullptr) return;
  for (auto& slot : m_soldiers) {
    if (slot.Get() != soldier) continue;
    // One call clears one slot, the counterpart of AddNpc: a soldier who took two slots stays
    // listed until a second leave or death.
    slot.Set(nullptr);
    --m_soldierCount;
    return;
  }
}

void GagDialogueTrigger::ReleaseSpeaker() {
  // A speaker who has died, or was released before, reads as null, so repeated calls release the
  // head once.
  if (CSoldierObject* speaker = m_speaker.Get()) DialogueSpeaker::ReleaseHead(*speaker);
  m_speaker.Set(nullptr);
}

// ---- The sequence -------------------------------------------------------------------------

bool GagDialogueTrigger::TestAndStartGag() {
  // The slots are searched instead of reading m_soldierCount, because soldiers who do not match
  // the trigger are listed too.
  if (m_playerCount <= 0 || GetNPC(m_team, GetProperty().GetList(DialogueField::kFilter)) == nullptr) return false;
  StartGag();
  FireAtSelf(kGagStarted, nullptr);
  return true;
}

// A one-shot trigger is done from here on, without running any action.
void GagDialogueTrigger::StartGag() {
  m_actionIndex = 0;
  // Set before the sequence starts, so whatever the sequence asks or fires already meets the
  // Disabled table, which has a query row but none for kGagStarted or kGagEnded.
  if (GetProperty().GetBool(kOneShotField)) SetState(&s_state_Disabled);
  CScriptedGag::StartGag(*this, GetProperty().GetString(GagActionField::kSequenceName), 0);
}

void GagDialogueTrigger::StopGag() {
  // The sequence is ended before the event goes out, because kGagEnded makes a repeatable trigger
  // Active again. That return does not itself test for a start: those already inside wait until
  // another entry sets the sequence off.
  EndGag();
  FireAtSelf(kGagEnded, nullptr);
}

void GagDialogueTrigger::NextAction() {
  // The head is let go before the next action, which may be a line that asks for another speaker.
  ReleaseSpeaker();
  IGagActor::NextAction();
}

void GagDialogueTrigger::NextActionDelayed(float) {
  ReleaseSpeaker();
  if (m_pCurrentGag != nullptr) m_pCurrentGag->NextAction(*this, m_actionIndex);
}

void GagDialogueTrigger::GetPosition(CVector3& position) {
  if (TriggerObject* trigger = GetTrigger()) trigger->GetPosition(position);
}

void GagDialogueTrigger::GetMatrix(CMatrix& matrix) {
  if (TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(matrix);
}

// ---- Actions ------------------------------------------------------------------------------

void GagDialogueTrigger::OnInit() {
  const FlexProp& property = GetProperty();
  m_oneShot = property.GetBool(kOneShotField);
  m_team = property.GetInt(DialogueField::kTeam);
  // Fired last, since activation leads to TestAndStartGag, which needs m_team. Using the event
  // instead of SetState lets those already counted start the sequence at once.
  if (property.GetBool(kStartActiveField)) FireAtSelf(ScriptMessage::kActivate, nullptr);
}

void GagDialogueTrigger::Action_OnInit(IContext& context, const IEvent&, const Transition&) { Self(context).OnInit(); }

void GagDialogueTrigger::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  Self(context).TestAndStartGag();
}

void GagDialogueTrigger::Action_IncrementPlayerCount(IContext& context, const IEvent&, const Transition&) {
  ++Self(context).m_playerCount;
}

void GagDialogueTrigger::Action_DecrementPlayerCount(IContext& context, const IEvent&, const Transition&) {
  // There is no lower limit. The count holds only while enters and leaves stay paired, which is
  // why all three tables carry both rows.
  --Self(context).m_playerCount;
}

void GagDialogueTrigger::Action_IncrementNPCCount(IContext& context, const IEvent& event, const Transition&) {
  Self(context).AddNpc(DialogueSpeaker::SoldierOfEvent(event));
}

void GagDialogueTrigger::Action_DecrementNPCCount(IContext& context, const IEvent& event, const Transition&) {
  Self(context).RemoveNpc(DialogueSpeaker::SoldierOfEvent(event));
}

void GagDialogueTrigger::Action_OnPlayerEnter(IContext& context, const IEvent&, const Transition&) {
  GagDialogueTrigger& self = Self(context);
  // Counted before the test: the first player raises 0 to 1, and with the old value
  // TestAndStartGag would refuse.
  ++self.m_playerCount;
  self.TestAndStartGag();
}

void GagDialogueTrigger::Action_OnNpcOrSobEnter(IContext& context, const IEvent& event, const Transition&) {
  GagDialogueTrigger& self = Self(context);
  CSoldierObject* soldier = DialogueSpeaker::SoldierOfEvent(event);
  // The soldier is listed whether he matches or not, since a line may later ask for another team
  // or filter than the trigger's own.
  self.AddNpc(soldier);
  if (soldier != nullptr && self.DoesNpcMatchTrigger(*soldier)) self.TestAndStartGag();
}

void GagDialogueTrigger::Action_OnNpcDie(IContext& context, const IEvent& event, const Transition&) {
  GagDialogueTrigger& self = Self(context);
  CSoldierObject* soldier = DialogueSpeaker::SoldierOfEvent(event);
  // A dead speaker is dropped without ReleaseHead, so a later ReleaseSpeaker finds nobody.
  if (soldier != nullptr && self.m_speaker.Get() == soldier) self.m_speaker.Set(nullptr);
  self.RemoveNpc(soldier);
}

void GagDialogueTrigger::Action_OnSoundStart(IContext& context, const IEvent&, const Transition&) {
  GagDialogueTrigger& self = Self(context);
  if (self.m_object == nullptr) return;
  const FlexProp& property = self.GetProperty();
  BSSendMessagesToGroups(*self.m_object, property.GetList(DialogueField::kStartMessages), property.GetList(DialogueField::kStartGroups),
                         nullptr, nullptr);
}

void GagDialogueTrigger::Action_OnSoundEnd(IContext& context, const IEvent&, const Transition&) {
  GagDialogueTrigger& self = Self(context);
  if (self.m_object != nullptr) {
    const FlexProp& property = self.GetProperty();
    BSSendMessagesToGroups(*self.m_object, property.GetList(DialogueField::kEndMessages), property.GetList(DialogueField::kEndGroups),
                           nullptr, nullptr);
  }
  self.ReleaseSpeaker();
}

// Another event of the same id (a rig point's query) is not a dialogue query.
void GagDialogueTrigger::Action_OnQueryDialogue(IContext& context, const IEvent& event, const Transition&) {
  const auto* query = dynamic_cast<const DialogueQueryEvent*>(&event);
  if (query == nullptr) return;
  GagDialogueTrigger& self = Self(context);
  CSoldierObject* speaker = self.GetNPC(query->GetTeam(), query->GetFilter());
  // Kept even when null, so no earlier speaker lingers for a line that found none. The earlier
  // head is not released here; NextAction and NextActionDelayed do that.
  self.m_speaker.Set(speaker);
  query->SetSpeaker(speaker);
}

bool GagDialogueTrigger::Guard_IsNotOneShot(IContext& context, const IEvent&, const Transition&) {
  return !Self(context).m_oneShot;
}

// ---- Checkpoints --------------------------------------------------------------------------

bool GagDialogueTrigger::HandleEventOrMessage(IEvent& event) {
  // The state is restored first, so the machine looks the event up in the restored state's table.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void GagDialogueTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // Saved as 0 for Inactive, 1 for Active and 2 for Disabled. Reordering the table would change
  // what existing checkpoints mean, and ReadCheckpoint must read the same 32 bits.
  int state = LeanStateMachine::IndexInTable(GetState(), kGagDialogueTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
}

void GagDialogueTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A state word that names none of the states leaves the current one. The sequence and
// its speaker do not outlive a restore.
void GagDialogueTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kGagDialogueTriggerStates)) {
    SetState(saved);
  }
  // EndGag is called and not StopGag, so kGagEnded is not fired from here and cannot turn a
  // restored Inactive into Active.
  EndGag();
  ReleaseSpeaker();
}

}  // namespace Sound
