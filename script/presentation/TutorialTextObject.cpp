/*
 * Shows one tutorial text through a script step and then stops reacting. A single boolean in the
 * record, read by both guards, decides whether the activate message or the player's entry may
 * trigger it. Every transition ends in InactiveState, which has no way out. The class callback
 * attaches the machine to its object and later detaches and deletes it, while the constructor and
 * destructor pair the event receiver registration.
 */
#include "script/presentation/TutorialTextObject.h"

#include "game/EventReceivers.h"
#include "script/services/ScriptSteps.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"

// The two guards are exact opposites, so one trigger row is live for a given record: with the flag
// true, entry is ignored and activate shows the text. Deactivate and permanent disable use up the
// object without showing anything.
const LeanStateMachine::Transition TutorialTextObject::s_activeTransitions[] = {
    {ScriptMessage::kActivate, &Guard_IsWaitingForMessage, &s_state_InactiveState, &Action_DisplayTutorial},
    {ScriptMessage::kDeactivate, nullptr, &s_state_InactiveState, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_InactiveState, nullptr},
    {ScriptEvent::kPlayerEnter, &Guard_IsWaitingForProximity, &s_state_InactiveState, &Action_DisplayTutorial},
    {},
};

const LeanStateMachine::State TutorialTextObject::s_state_ActiveState{"ActiveState", nullptr, nullptr,
                                                                      s_activeTransitions};
const LeanStateMachine::State TutorialTextObject::s_state_InactiveState{"InactiveState"};

void TutorialTextObject::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateTutorialText, BSObject::kScriptObject);
}

bool TutorialTextObject::CreateTutorialText(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    TutorialTextObject* text = new TutorialTextObject(object);
    if (text == nullptr) return false;
    // The step is an optional function pointer; when it is unset, creation simply goes on.
    if (kestrel::script::g_steps.allowTutorialTexts != nullptr) kestrel::script::g_steps.allowTutorialTexts();
    object->AddStateMachine(text);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    TutorialTextObject* text = Of(object);
    if (text == nullptr) return true;
    // Detached before the delete, so that the object does not keep a pointer to a destroyed
    // machine.
    object->RemoveStateMachine(text);
    delete text;
  }
  return true;
}

TutorialTextObject* TutorialTextObject::Of(BSObject* object) {
  return LSMContextBase::Of<TutorialTextObject>(object, kClassId);
}

TutorialTextObject::TutorialTextObject(BSObject* object) : LSMContextBase(object) {
  // The state is set before registering, so an event that arrives through the receiver list finds
  // a table to act on.
  SetState(&s_state_ActiveState);
  EventReceivers::Add(*this);
}

TutorialTextObject::~TutorialTextObject() { EventReceivers::Remove(*this); }

bool TutorialTextObject::Guard_IsWaitingForMessage(IContext& context, const IEvent&, const Transition&) {
  return Self(context).GetProperty().GetBool(LogicTriggerField::kTutorialWaitsForActivate);
}

bool TutorialTextObject::Guard_IsWaitingForProximity(IContext& context, const IEvent&, const Transition&) {
  return !Self(context).GetProperty().GetBool(LogicTriggerField::kTutorialWaitsForActivate);
}

// The object is spent whatever the HUD makes of the request (a title of 0 shows
// nothing).
void TutorialTextObject::Action_DisplayTutorial(IContext& context, const IEvent&, const Transition&) {
  const FlexProp& property = Self(context).GetProperty();
  // With no step set nothing is shown, yet the transition to InactiveState stands and there is no
  // second try.
  if (kestrel::script::g_steps.showTutorialText == nullptr) return;
  kestrel::script::g_steps.showTutorialText(static_cast<uint32_t>(property.GetInt(LogicTriggerField::kTutorialTitle)),
                                            static_cast<uint32_t>(property.GetInt(LogicTriggerField::kTutorialText)),
                                            static_cast<uint32_t>(property.GetInt(LogicTriggerField::kTutorialSprite)));
}
