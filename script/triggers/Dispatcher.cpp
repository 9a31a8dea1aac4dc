/*
 * Relays messages through a two-state machine built at run time from the object's record. The
 * constructor calls Build, which makes the states, registers the receiver and turns the listen
 * list into transitions of Active; each of these runs Dispatch. Since a constructor cannot return
 * a failure, the result is kept for the life manager, which must check IsBuilt before it attaches
 * the dispatcher.
 */
#include "script/triggers/Dispatcher.h"

#include "core/Print.h"
#include "game/EventReceivers.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

void Dispatcher::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &DispatcherLifeManager, BSObject::kScriptObject);
}

bool Dispatcher::DispatcherLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    Dispatcher* dispatcher = new Dispatcher(object);
    if (dispatcher == nullptr) return false;
    // A half-built dispatcher is deleted before the object ever sees it, so nothing has to be
    // detached.
    if (!dispatcher->IsBuilt()) {
      PRINT_string(PRINT_CHANNEL_ALERT, "Dispatcher %s: its states could not be made; no dispatcher.\n",
                   dispatcher->GetName());
      delete dispatcher;
      return false;
    }
    object->AddStateMachine(dispatcher);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    Dispatcher* dispatcher = Of(object);
    if (dispatcher == nullptr) return true;
    object->RemoveStateMachine(dispatcher);
    delete dispatcher;
  }
  return true;
}

Dispatcher* Dispatcher::Of(BSObject* object) { return LSMContextBase::Of<Dispatcher>(object, kClassId); }

Dispatcher::Dispatcher(BSObject* object) : LSMContextBase(object) { m_built = Build(); }

// This also runs after a Build that failed before registering, so Remove can be called for a
// receiver that was never added.
Dispatcher::~Dispatcher() { EventReceivers::Remove(*this); }

// Inactive tries the arming event, the level-start event and "Activate", in that
// order; Active has one transition per listened-for id, in list order, so an id listed
// twice dispatches once.
bool Dispatcher::Build() {
  if (!CreateStateArray(2)) return false;
  DynamicLeanStateMachine::State* inactive = new DynamicLeanStateMachine::State("Inactive", nullptr, nullptr, nullptr, nullptr);
  DynamicLeanStateMachine::State* active = new DynamicLeanStateMachine::State("Active", nullptr, nullptr, nullptr, nullptr);
  // Until AddState succeeds the states belong to this function, so both are deleted here. Once
  // Inactive is in the machine, the next failure deletes Active alone. Deleting a null pointer
  // does nothing.
  if (inactive == nullptr || active == nullptr || !AddState(kInactive, inactive)) {
    delete inactive;
    delete active;
    return false;
  }
  if (!AddState(kActive, active)) {
    delete active;
    return false;
  }
  SetState(inactive);
  EventReceivers::Add(*this);
  if (!inactive->CreateTransitionArray(3)) return false;
  inactive->SetTransition(0, ScriptEvent::kArm, active, nullptr, nullptr);
  inactive->SetTransition(1, ScriptEvent::kLevelStart, inactive, &Action_Initialize, nullptr);
  inactive->SetTransition(2, ScriptMessage::kActivate, active, nullptr, nullptr);
  const FlexPropList listen = GetProperty().GetList(LogicTriggerField::kDispatcherListen);
  if (!active->CreateTransitionArray(listen.GetCount())) return false;
  // Id 0 ends a transition array, so it cannot be listened for.
  uint32_t filled = 0;
  // A separate fill index closes the gaps: a list of 5, 0, 9 puts 5 at place 0 and 9 at place 1. A
  // zero left between them would end the array before 9.
  for (uint32_t i = 0; i < listen.GetCount(); ++i) {
    if (listen.Get(i) == 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "Dispatcher %s: message id 0 in its listen list is left out.\n", GetName());
      continue;
    }
    active->SetTransition(filled++, listen.Get(i), active, &Action_Dispatch, nullptr);
  }
  return true;
}

// The incoming message's sender and data are not passed on.
void Dispatcher::Dispatch() {
  BSObject* object = GetBSObject();
  if (object == nullptr) return;
  BSSendMessagesToGroups(*object, GetProperty().GetList(LogicTriggerField::kDispatcherMessages),
                         GetProperty().GetList(LogicTriggerField::kDispatcherGroups), nullptr, nullptr);
}

void Dispatcher::Action_Initialize(IContext& context, const IEvent&, const Transition&) {
  // The start-enabled field is checked at the level-start event, not at creation, so until then
  // the dispatcher relays nothing unless Activate comes first.
  if (!Self(context).GetProperty().GetBool(LogicTriggerField::kStartEnabled)) return;
  SimpleEvent arm(ScriptEvent::kArm);
  Self(context).HandleEventOrMessage(arm);
}

void Dispatcher::Action_Dispatch(IContext& context, const IEvent&, const Transition&) { Self(context).Dispatch(); }
