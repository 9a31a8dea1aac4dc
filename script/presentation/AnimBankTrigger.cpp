/*
 * Requests one streamed animation bank when the player enters an enabled trigger or a script
 * activates it. The class callback creates and deletes the trigger along with its script object,
 * the transition tables decide which events reach the load action, and membership in
 * EventReceivers decides whether events are heard at all. Saving writes the state and the bank
 * behind a restore command; restoring fires an event at the trigger, which reads both back in the
 * same order.
 */
#include "script/presentation/AnimBankTrigger.h"

#include "anim/AnimServices.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace AnimationBank {

// Enabled and Disabled have no row for this message and reach it through their parent, so the
// permanent shutdown works from both.
const LeanStateMachine::Transition AnimBankTrigger::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// Both load rows lead back to Enabled, so the trigger stays armed and repeats its request.
// Disabled has no such rows: an entry or "Activate" heard there is dropped, not kept for the next
// "Enable".
const LeanStateMachine::Transition AnimBankTrigger::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Enabled, &Action_LoadAnimBank},
    {ScriptMessage::kActivate, nullptr, &s_state_Enabled, &Action_LoadAnimBank},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};

const LeanStateMachine::Transition AnimBankTrigger::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};

const LeanStateMachine::State AnimBankTrigger::s_state_Listening{"Listening", nullptr, nullptr,
                                                                 s_listeningTransitions};
const LeanStateMachine::State AnimBankTrigger::s_state_Enabled{"Enabled", &s_state_Listening, nullptr,
                                                               s_enabledTransitions};
const LeanStateMachine::State AnimBankTrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                                s_disabledTransitions};
const LeanStateMachine::State AnimBankTrigger::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr,
                                                            &Action_DisablePermanently};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kAnimBankTriggerStates[] = {&AnimBankTrigger::s_state_Listening,
                                                  &AnimBankTrigger::s_state_Enabled,
                                                  &AnimBankTrigger::s_state_Disabled, &AnimBankTrigger::s_state_Deaf};

}  // namespace

void InitAnimBankTriggerClass() {
  static BSObjectClassInfo s_info(AnimBankTrigger::kClassId, &CreateAnimBankTrigger, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(AnimBankTrigger::kRestoreHandlerId, &AnimBankTrigger::FindByTriggerIndex);
}

bool CreateAnimBankTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    AnimBankTrigger* trigger = new AnimBankTrigger(object);
    if (trigger == nullptr) return false;
    object->AddStateMachine(trigger);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    AnimBankTrigger* trigger = AnimBankTrigger::Of(object);
    if (trigger == nullptr) return true;
    // Detached before the delete, so the script object is not left pointing at a freed state
    // machine.
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

AnimBankTrigger* AnimBankTrigger::Of(BSObject* object) { return LSMContextBase::Of<AnimBankTrigger>(object, kClassId); }

AnimBankTrigger::AnimBankTrigger(BSObject* object)
    : LSMContextBase(object), m_bankId(GetProperty().GetInt(LogicTriggerField::kAnimBankId)) {
  // The state is set before the trigger joins the receivers, so the first event it hears finds a
  // table to look in.
  SetState(GetProperty().GetBool(LogicTriggerField::kStartEnabled) ? &s_state_Enabled : &s_state_Disabled);
  EventReceivers::Add(*this);
}

// A trigger that went Deaf has left the receivers already; for it this is a second removal.
AnimBankTrigger::~AnimBankTrigger() { EventReceivers::Remove(*this); }

// Every entry asks again; without a bank manager, or for a bank its table lacks,
// nothing loads.
void AnimBankTrigger::Action_LoadAnimBank(IContext& context, const IEvent&, const Transition&) {
  RequestAnimBank(Self(context).m_bankId);
}

// Only the membership ends here; the trigger itself lives on until the destroy callback deletes
// it.
void AnimBankTrigger::Action_DisablePermanently(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(Self(context));
}

// ---------------------------------------------------------------- checkpoints

bool AnimBankTrigger::HandleEventOrMessage(IEvent& event) {
  // The saved state is put in place first, so the base class handles the restore event in that
  // state and not in the one before it.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void AnimBankTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // What is saved is a place in kAnimBankTriggerStates, so reordering that table would make an
  // existing save restore a different state.
  int state = LeanStateMachine::IndexInTable(GetState(), kAnimBankTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
  int bank = m_bankId;
  g_GameSettings.SerializeValue(bank, 32);
}

void AnimBankTrigger::RestoreState(const Command& command) {
  // The command comes in const and the event is given a modifiable one, hence the copy. It is a
  // local that ends with this call.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The order and widths must match SaveState. Both values are read before the state is judged,
// because returning after the first would leave the bank's 32 bits in the stream for the next
// reader.
void AnimBankTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  int bank = 0;
  g_GameSettings.SerializeValue(bank, 32);
  m_bankId = bank;
  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kAnimBankTriggerStates);
  // A number outside the table leaves the current state alone, though the saved bank has been
  // taken over by then.
  if (saved == nullptr) return;
  SetState(saved);
  if (saved == &s_state_Deaf) EventReceivers::Remove(*this);
}

ICheckpointable* AnimBankTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<AnimBankTrigger>(index, kClassId);
}

}  // namespace AnimationBank
