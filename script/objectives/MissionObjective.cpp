/*
 * Carries one mission objective from level start to its result. A state machine goes from Inactive
 * through Ready and Active to Complete: set-up reads the placed object's properties and takes an
 * entry in the player's objective list, activation shows the entry, the beads and the text, and
 * the result message clears the beads and tells the groups. m_objectiveIndex names the objective
 * in the list, on the overlay and in the checkpoint record, so set-up must assign it before the
 * other steps use it. Reading a checkpoint rebuilds the display without running the activation
 * again.
 */
#include "script/objectives/MissionObjective.h"

#include <cstddef>
#include <cstdio>
#include <iterator>

#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "objects/ObjectSteps.h"
#include "player/level/PlayerObjectives.h"
#include "script/objectives/ObjectiveBead.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace Field = MissionObjectiveField;

// kCounterTarget is heard here already, because Reset asks for the count and the answer may come
// before the level-start event.
const LeanStateMachine::Transition MissionObjective::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Ready, &Action_Setup},
    {ScriptMessage::kCounterTarget, nullptr, &s_state_Inactive, &Action_SetNumSubObjectivesAction},
    {ScriptMessage::kCounterIncremented, nullptr, &s_state_Inactive, &Action_SubObjectivesIncrementAction},
    {},
};

// kArm is what Setup sends for an immediate activation, kObjectiveActivate is the script message;
// both take the same path. No entry of the Active table leads back here, so messages activate an
// objective once; only a checkpoint can set the state back.
const LeanStateMachine::Transition MissionObjective::s_readyTransitions[] = {
    {ScriptEvent::kArm, nullptr, &s_state_Active, &Action_Activate},
    {ScriptMessage::kObjectiveActivate, nullptr, &s_state_Active, &Action_Activate},
    {ScriptMessage::kCounterTarget, nullptr, &s_state_Ready, &Action_SetNumSubObjectivesAction},
    {ScriptMessage::kCounterIncremented, nullptr, &s_state_Ready, &Action_SubObjectivesIncrementAction},
    {},
};

// Success and failure share one target state and one action, which tells them apart by the message
// id.
const LeanStateMachine::Transition MissionObjective::s_activeTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_PostLevelStartSetup},
    {ScriptMessage::kObjectiveCompleted, nullptr, &s_state_Complete, &Action_CompleteObjective},
    {ScriptMessage::kObjectiveFailed, nullptr, &s_state_Complete, &Action_CompleteObjective},
    {ScriptMessage::kObjectiveShowPrompt, nullptr, &s_state_Active, &Action_DisplayPrompt},
    {ScriptMessage::kCounterTarget, nullptr, &s_state_Active, &Action_SetNumSubObjectivesAction},
    {ScriptMessage::kCounterIncremented, nullptr, &s_state_Active, &Action_SubObjectivesIncrementAction},
    {},
};

const LeanStateMachine::State MissionObjective::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions,
                                                                 nullptr, &Action_Reset};
const LeanStateMachine::State MissionObjective::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};
const LeanStateMachine::State MissionObjective::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};
// There are no transitions: once complete, a second completed or failed message changes nothing,
// so the result messages and the statistic are not sent twice.
const LeanStateMachine::State MissionObjective::s_state_Complete{"Complete", nullptr, nullptr, nullptr};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kMissionObjectiveStates[] = {&MissionObjective::s_state_Inactive, &MissionObjective::s_state_Ready,
                                                  &MissionObjective::s_state_Active,
                                                  &MissionObjective::s_state_Complete};

const char* TextOf(uint32_t id) { return id != 0 ? System::StringTable::Find(id) : nullptr; }

// Messages and script events are separate classes with a payload each, so both are tried; another
// kind of event gives null, which Action_SetNumSubObjectivesAction takes as no count.
void* PayloadOf(const IEvent& event) {
  if (const BSMessageEvent* message = event.AsBSMessageEvent()) return message->GetPayload();
  if (const BSScriptEvent* script = event.AsBSScriptEvent()) return script->GetPayload();
  return nullptr;
}

// A notification of a string-table text on the active display; false without one.
bool Notify(uint32_t textId) {
  const kestrel::game::Services& services = kestrel::game::g_services;
  return services.hudNotification != nullptr && services.hudNotification(textId, 0, 3.0f, 0);
}

}  // namespace

void MissionObjective::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &MissionObjectiveLifeManager, BSObject::kScriptObject);
  // SaveState puts the same id into each record's command, which ties a stored record to
  // FindByTriggerIndex.
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void MissionObjective::MissionObjectiveLifeManager(BSObject* object, bool create) {
  CreateOrDelete<MissionObjective>(object, create, s_state_Inactive, kClassId);
}

MissionObjective* MissionObjective::Of(BSObject* object) { return LSMContextBase::Of<MissionObjective>(object, kClassId); }

MissionObjective::MissionObjective(BSObject* object) : LSMContextBase(object) {}

MissionObjective::~MissionObjective() { EventReceivers::Remove(*this); }

uint32_t MissionObjective::GetObjectiveMessage(int i) const {
  return i >= 0 && static_cast<size_t>(i) < std::size(m_messages) ? m_messages[i] : 0;
}

// ---------------------------------------------------------------- set-up

void MissionObjective::Reset() {
  m_objectiveIndex = 0;
  m_primary = false;
  m_thirdKind = false;
  m_numSubObjectives = 0;
  for (TriggerObject*& bead : m_beads) bead = nullptr;
  for (uint32_t& message : m_messages) message = 0;
  // Asked last: an answer that arrives during the call sets m_numSubObjectives, and clearing the
  // field afterwards would lose it.
  RequestNumberSubObjectives();
}

// One message to all the groups: an object in two of them is asked once.
void MissionObjective::RequestNumberSubObjectives() {
  if (GetBSObject() == nullptr) return;
  BSSendMessageToList(ScriptMessage::kCounterTargetRequest, *GetBSObject(), nullptr, nullptr,
                      Field::kSubObjectiveGroups);
}

// The beads are gathered before an immediate activation, which puts them on the
// compass.
void MissionObjective::Setup() {
  // The two flags and the texts come before ManagePauseText, which uses them to choose the entry
  // and to fill it.
  m_primary = GetProperty().GetBool(Field::kPrimary);
  m_thirdKind = GetProperty().GetBool(Field::kThirdKind);
  SetObjectiveText();
  ManagePauseText();
  GatherBeads();
  if (GetProperty().GetBool(Field::kActivateAtOnce)) {
    // The event is handled at once, inside the set-up action. kArm has an entry only in the Ready
    // table, so it activates the objective only if the machine has already moved to Ready when
    // this action runs.
    SimpleEvent activate(ScriptEvent::kArm);
    HandleEventOrMessage(activate);
  }
}

void MissionObjective::SetObjectiveText() {
  const TriggerObject* trigger = GetTrigger();
  for (size_t i = 0; i < std::size(m_messages); ++i) {
    m_messages[i] = trigger != nullptr ? trigger->GetCRCString(Field::kMessages[i]) : 0;
  }
}

// Entry 1 is kept for the mission's primary objective: the first primary takes it,
// every other objective the next free place after the entries there are. An index
// past the list's fifteen entries is refused by the list (reported) and the objective
// has no entry.
void MissionObjective::ManagePauseText() {
  PlayerObjectives& list = *PlayerObjectives::Instance();
  const int count = list.GetNumTotalObjectives();
  if (m_primary && !list.AtLeastOnePrimaryObjectiveExists()) {
    m_objectiveIndex = 1;
  } else if (count == 0) {
    m_objectiveIndex = 2;
  } else {
    // While entry 1 is free it is left out of the count, so the next place shifts by one. With two
    // secondaries first, one finds count 0 and takes 2, the other finds count 1 and takes 1 + 2 =
    // 3. A primary then takes 1, and a fourth objective finds count 3 and takes 3 + 1 = 4.
    m_objectiveIndex = count + (list.GetObjectiveType(1) != PlayerObjectives::kTypeUnset ? 1 : 2);
  }
  CVector3 position(0.0f, 0.0f, 0.0f);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(position);
  // The entry takes the sub-objective count held now, so the answer to Reset's request has to be
  // in before set-up.
  list.AddObjective(m_objectiveIndex, TextOf(m_messages[Field::kObjectiveText]), false, false, false,
                    m_numSubObjectives, m_primary, m_thirdKind, position);
}

// ---------------------------------------------------------------- sub-objectives

void MissionObjective::SubObjectivesIncrement() {
  PlayerObjectives& list = *PlayerObjectives::Instance();
  list.IncrementCompletedSubObjectives(m_objectiveIndex);
  list.ChangeObjectivePrompt(m_objectiveIndex, TextOf(m_messages[Field::kObjectiveText]));
  int total = 0;
  int completed = 0;
  list.GetSubObjectiveStatus(m_objectiveIndex, &total, &completed);
  // The last sub-objective gives no progress line: with 5 of 5 done nothing is left to report.
  // With 2 of 5 done the format below gets the text 3.
  if (completed >= total || list.GetObjectiveType(m_objectiveIndex) == PlayerObjectives::kTypeUnset) return;
  char left[16];
  std::snprintf(left, sizeof left, "%d", total - completed);
  const char* progress = m_messages[Field::kProgressFormat] != 0
                             ? System::StringTable::FormatLocalizedString(m_messages[Field::kProgressFormat], left)
                             : nullptr;
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  if (progress != nullptr && steps.updateObjectiveLine != nullptr) steps.updateObjectiveLine(m_objectiveIndex, progress);
}

// ---------------------------------------------------------------- activation

void MissionObjective::ActivateObjective() {
  // The entry is shown first, then the beads and the text. The groups hear last, so objects that
  // react to the messages find the objective already on display.
  PlayerObjectives::Instance()->ShowObjective(m_objectiveIndex);
  AddCompassBead();
  DisplayObjectiveText(ScriptMessage::kObjectiveActivate);
  if (BSObject* object = GetBSObject()) {
    BSSendMessagesToGroups(*object, GetProperty().GetList(Field::kActivationMessages),
                           GetProperty().GetList(Field::kActivationGroups), nullptr, nullptr);
  }
}

// The message id chooses the text: the prompt id shows only the prompt as a HUD message, any other
// id shows the activation text as a notification and adds the overlay line. A text that is not set
// or not found shows nothing.
void MissionObjective::DisplayObjectiveText(uint32_t messageId) const {
  if (messageId == ScriptMessage::kObjectiveShowPrompt) {
    const char* prompt = TextOf(m_messages[Field::kPromptText]);
    const kestrel::game::Services& services = kestrel::game::g_services;
    if (prompt != nullptr && services.hudTextMessage != nullptr) services.hudTextMessage(prompt, 0);
    return;
  }
  const char* text = TextOf(m_messages[Field::kActivationText]);
  if (text == nullptr) return;
  Notify(m_messages[Field::kActivationText]);
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  if (steps.addObjectiveLine != nullptr) steps.addObjectiveLine(m_objectiveIndex, text);
}

// ---------------------------------------------------------------- completion

void MissionObjective::CompleteObjective(bool success) {
  if (success) {
    Notify(kSuccessText);
  } else if (TextOf(m_messages[Field::kFailureText]) != nullptr) {
    Notify(m_messages[Field::kFailureText]);
  }
  for (TriggerObject* bead : m_beads) {
    if (bead != nullptr) RemoveCompassBead(bead);
  }
  // Only a success marks the overlay line and the list entry; a failure leaves both as they were.
  if (success) {
    if (kestrel::script::g_steps.completeObjectiveLine != nullptr) {
      kestrel::script::g_steps.completeObjectiveLine(m_objectiveIndex);
    }
    PlayerObjectives::Instance()->SetObjectiveStatus(m_objectiveIndex, true);
    if (!m_primary && !m_thirdKind && !g_GameSettings.IsMultiplayer()) g_GameSettings.NotifyStatAndRally(0, 4, 0, 1);
  }
  // Set before the groups are told, so that a checkpoint saved in answer to their messages would
  // store this result.
  m_completedSuccessfully = success;
  if (BSObject* object = GetBSObject()) {
    const FlexProp& fields = GetProperty();
    if (success) {
      BSSendMessagesToGroups(*object, fields.GetList(Field::kSuccessMessages), fields.GetList(Field::kSuccessGroups),
                             nullptr, nullptr);
      if (m_primary) {
        BSSendMessagesToGroups(*object, fields.GetList(Field::kPrimarySuccessMessages),
                               fields.GetList(Field::kPrimarySuccessGroups), nullptr, nullptr);
      }
    } else {
      BSSendMessagesToGroups(*object, fields.GetList(Field::kFailureMessages), fields.GetList(Field::kFailureGroups),
                             nullptr, nullptr);
    }
  }
  // A failed primary objective fails the mission: the level is played again from its
  // checkpoint, as after the player's death.
  const kestrel::game::Services& services = kestrel::game::g_services;
  // The failure messages go out before the level is ended; the failure of an objective that is not
  // primary does not end it.
  if (!success && m_primary && services.finishLevel != nullptr) services.finishLevel(false, true);
}

// ---------------------------------------------------------------- beads

// Without bead groups the objective's own placed object is its bead; with them, the
// other placed objects that share one of the groups, in trigger-table order, the first
// five.
void MissionObjective::GatherBeads() {
  for (TriggerObject*& bead : m_beads) bead = nullptr;
  TriggerObject* self = GetTrigger();
  if (self == nullptr) return;
  const FlexPropList groups = GetProperty().GetList(Field::kBeadGroups);
  if (groups.GetCount() == 0) {
    m_beads[0] = self;
    return;
  }
  int slot = 0;
  // The slot test ends the search once the array is full; without it a further match would be
  // written past the end.
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd() && slot < kMaxBeads; ++trigger) {
    // The objective's own object carries the very groups searched for, so without this test it
    // would take a slot itself.
    if (*trigger == nullptr || *trigger == self) continue;
    const FlexPropList theirs = (*trigger)->GetList(Field::kBeadGroups);
    if (BSMessageAreInSameGroup(&groups, &theirs)) m_beads[slot++] = *trigger;
  }
}

// Primary wins when both flags are set; with neither, the bead is secondary.
int32_t MissionObjective::BeadType() const {
  if (m_primary) return kBeadPrimary;
  return m_thirdKind ? kBeadThird : kBeadSecondary;
}

// An objective bead among the bead objects shows itself when it follows its objective;
// any other object gets a compass bead at its place on the active display (once: a
// second call replaces it).
void MissionObjective::AddCompassBead() {
  const kestrel::objects::Steps& steps = kestrel::objects::g_steps;
  for (TriggerObject* bead : m_beads) {
    if (bead == nullptr) continue;
    if (ObjectiveBead* objectiveBead = ObjectiveBead::Query(bead)) {
      // The type is set before the arm event, so a bead that shows itself already has it. A bead
      // that does not follow its objective gets the type but no event.
      objectiveBead->SetBeadType(BeadType());
      if (objectiveBead->FollowsItsObjective()) objectiveBead->FireAtSelf(ScriptEvent::kArm, nullptr);
      continue;
    }
    if (steps.addCompassBead == nullptr) continue;
    if (steps.removeCompassBead != nullptr) steps.removeCompassBead(bead);
    CVector3 position(0.0f, 0.0f, 0.0f);
    bead->GetPosition(position);
    steps.addCompassBead(bead, BeadType(), position, 0, nullptr);
  }
}

// Undoes AddCompassBead by the same test of the object. An objective bead gets the disarm event
// even when it does not follow its objective and was never armed from here.
void MissionObjective::RemoveCompassBead(TriggerObject* bead) {
  if (ObjectiveBead* objectiveBead = ObjectiveBead::Query(bead)) {
    objectiveBead->FireAtSelf(ScriptEvent::kDisarm, nullptr);
  } else if (kestrel::objects::g_steps.removeCompassBead != nullptr) {
    kestrel::objects::g_steps.removeCompassBead(bead);
  }
}

// ---------------------------------------------------------------- actions

void MissionObjective::Action_Reset(IContext& context, const IEvent&, const Transition&) { Self(context).Reset(); }

void MissionObjective::Action_Setup(IContext& context, const IEvent&, const Transition&) { Self(context).Setup(); }

void MissionObjective::Action_SetNumSubObjectivesAction(IContext& context, const IEvent& event, const Transition&) {
  // The payload is read as a pointer to int32_t, so senders of kCounterTarget must pass one;
  // without a payload the present count stays.
  const int32_t* count = static_cast<const int32_t*>(PayloadOf(event));
  if (count != nullptr) Self(context).m_numSubObjectives = *count;
}

void MissionObjective::Action_SubObjectivesIncrementAction(IContext& context, const IEvent&, const Transition&) {
  // The payload is not read: one message is one completed sub-objective.
  Self(context).SubObjectivesIncrement();
}

void MissionObjective::Action_Activate(IContext& context, const IEvent&, const Transition&) {
  Self(context).ActivateObjective();
}

void MissionObjective::Action_PostLevelStartSetup(IContext& context, const IEvent&, const Transition&) {
  // An objective can be active before this message arrives, through kActivateAtOnce or a
  // checkpoint. Only the beads are put up again, not the text or the group messages.
  Self(context).AddCompassBead();
}

void MissionObjective::Action_CompleteObjective(IContext& context, const IEvent& event, const Transition&) {
  Self(context).CompleteObjective(event.GetUID() == ScriptMessage::kObjectiveCompleted);
}

void MissionObjective::Action_DisplayPrompt(IContext& context, const IEvent&, const Transition&) {
  Self(context).DisplayObjectiveText(ScriptMessage::kObjectiveShowPrompt);
}

// ---------------------------------------------------------------- checkpoints

bool MissionObjective::HandleEventOrMessage(IEvent& event) {
  // No table lists kRestore, so the record is read here, whatever state the machine is in, before
  // the tables are consulted.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void MissionObjective::SaveState() {
  // From the state on, order and widths must match ReadCheckpoint value for value. The command
  // with the handler id and trigger index comes first and is not read there.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // The state is stored as its place in the table, for example 2 for Active, so reordering
  // kMissionObjectiveStates would change the meaning of stored records.
  int state = LeanStateMachine::IndexInTable(GetState(), kMissionObjectiveStates);
  g_GameSettings.SerializeValue(state, 32);
  // The stored record keeps two words the objective does not use: 0 here, -1 after
  // the flags.
  unsigned unusedWord = 0;
  g_GameSettings.SerializeValue(unusedWord, 32);
  int index = m_objectiveIndex;
  g_GameSettings.SerializeValue(index, 32);
  bool primary = m_primary;
  g_GameSettings.SerializeValue(primary);
  bool third = m_thirdKind;
  g_GameSettings.SerializeValue(third);
  int unusedSigned = -1;
  g_GameSettings.SerializeValue(unusedSigned, 32);
  for (TriggerObject* bead : m_beads) {
    // A pointer means nothing in a reloaded level, so a bead is stored as its trigger index, with
    // -1 for an empty slot.
    int beadIndex = bead != nullptr ? GetTriggerIndex(bead) : -1;
    g_GameSettings.SerializeValue(beadIndex, 32);
  }
  int subObjectives = m_numSubObjectives;
  g_GameSettings.SerializeValue(subObjectives, 32);
  bool completed = m_completedSuccessfully;
  g_GameSettings.SerializeValue(completed);
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  // -1 stands for no line to bring back; ReadCheckpoint then leaves the overlay alone.
  int linePosition = steps.objectiveLineSlot != nullptr ? steps.objectiveLineSlot(m_objectiveIndex) : -1;
  g_GameSettings.SerializeValue(linePosition, 32);
}

void MissionObjective::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The values are read whatever they hold; a state word that names no state leaves the
// current one, an objective index outside the list's entries leaves the one set up,
// and a bead index that names no placed object leaves its slot.
void MissionObjective::ReadCheckpoint() {
  // The whole record is read before any value is applied, so that a refused value does not leave
  // the reading position in the middle of the record.
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  unsigned unusedWord = 0;  // the record's two unused words are skipped
  g_GameSettings.SerializeValue(unusedWord, 32);
  int index = 0;
  g_GameSettings.SerializeValue(index, 32);
  bool primary = false;
  g_GameSettings.SerializeValue(primary);
  bool third = false;
  g_GameSettings.SerializeValue(third);
  int unusedSigned = 0;
  g_GameSettings.SerializeValue(unusedSigned, 32);
  int beads[kMaxBeads] = {};
  for (int& bead : beads) g_GameSettings.SerializeValue(bead, 32);
  int subObjectives = 0;
  g_GameSettings.SerializeValue(subObjectives, 32);
  bool completed = false;
  g_GameSettings.SerializeValue(completed);
  int linePosition = -1;
  g_GameSettings.SerializeValue(linePosition, 32);

  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kMissionObjectiveStates);
  // The state is set directly and no activation transition runs, so the activation notification
  // and group messages are not repeated; what has to be visible is put back by hand below.
  if (saved != nullptr) SetState(saved);
  // 0 is the value Reset leaves and is not an entry, so it does not replace the index from set-up.
  if (index >= 1 && index <= PlayerObjectives::kMaxObjectives) m_objectiveIndex = index;
  m_primary = primary;
  m_thirdKind = third;
  for (int slot = 0; slot < kMaxBeads; ++slot) {
    // An empty saved slot is skipped, not cleared, so a bead gathered by set-up stays in it.
    if (beads[slot] == -1) continue;
    if (TriggerObject* bead = ::GetTrigger(beads[slot])) m_beads[slot] = bead;
  }
  m_numSubObjectives = subObjectives;
  m_completedSuccessfully = completed;
  // This comes after the flags and slots are restored, since the bead type and the bead objects
  // are taken from them.
  if (saved == &s_state_Active) AddCompassBead();
  // The restarted level's set-up may have given the objective again, beads and all: a
  // complete one takes its beads off the compass.
  if (saved == &s_state_Complete) {
    for (TriggerObject* bead : m_beads) {
      if (bead != nullptr) RemoveCompassBead(bead);
    }
    // The status can be false here, because a failed objective ends in Complete too.
    PlayerObjectives::Instance()->SetObjectiveStatus(m_objectiveIndex, completed);
  }
  // The overlay's line comes back at its slot, complete when the objective is.
  const char* text = TextOf(m_messages[Field::kActivationText]);
  const kestrel::script::Steps& steps = kestrel::script::g_steps;
  // A state word that names no state leaves saved null, which fails both comparisons, so no line
  // is added.
  if ((saved != &s_state_Active && saved != &s_state_Complete) || text == nullptr || linePosition == -1) return;
  if (steps.addObjectiveLineAt != nullptr) steps.addObjectiveLineAt(m_objectiveIndex, text, linePosition);
  if (saved == &s_state_Complete && steps.completeObjectiveLine != nullptr) steps.completeObjectiveLine(m_objectiveIndex);
}

// The index is the trigger index that SaveState put into the record's command; it leads back to
// the objective of that placed object.
ICheckpointable* MissionObjective::FindByTriggerIndex(int32_t index) {
  return OfTrigger<MissionObjective>(index, kClassId);
}
