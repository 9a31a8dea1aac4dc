#pragma once
// The base of a script object's state machine that is its own context: the machine
// (a LeanStateMachine or a class derived from it) receives the object's events and
// messages and hands itself to its callbacks, which reach the owner's fields through
// it. It names its script object, whose trigger gives the broadcast groups it is
// filed under, its name and its property record. Main thread only.

#include <cstdint>

#include "game/EventReceivers.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"

template <typename Machine>
class LSMContextBase : public Machine, public LeanStateMachine::IContext {
 public:
  using IContext = LeanStateMachine::IContext;
  using Transition = LeanStateMachine::Transition;
  using State = LeanStateMachine::State;

  explicit LSMContextBase(BSObject* object) : m_object(object) { this->SetContext(*this); }
  ~LSMContextBase() override = default;

  BSObject* GetBSObject() const override { return m_object; }
  TriggerObject* GetTrigger() const { return m_object != nullptr ? m_object->GetTrigger() : nullptr; }
  // The trigger's name; "" without one.
  const char* GetName() const { return GetTrigger() != nullptr ? GetTrigger()->GetName() : ""; }
  // The trigger's property record; an empty one without a trigger.
  const FlexProp& GetProperty() const {
    static const FlexProp kEmpty;
    return GetTrigger() != nullptr ? GetTrigger()->GetProperty() : kEmpty;
  }

  // Fires the script event (or message id) with the data at the object's state
  // machines; straight at this machine when it has no script object.
  void FireAtSelf(uint32_t id, void* data) {
    if (m_object != nullptr) {
      BSObjectTriggerEvent(m_object, static_cast<int>(id), data, m_object);
      return;
    }
    BSScriptEvent event(id, data, nullptr);
    this->HandleEventOrMessage(event);
  }

  // The class-registry callback of a context class T (scriptobjects/BSObjectClassInfo.h):
  // create builds a T for the object, puts it in `initial` and files it with the event
  // receivers and as the object's state machine (a T the object has no room for is
  // deleted at once); otherwise the T the object holds is deleted.
  template <class T>
  static void CreateOrDelete(BSObject* object, bool create, const State& initial, uint32_t classId) {
    if (object == nullptr) return;
    if (create) {
      T* context = new T(object);
      if (context == nullptr) return;
      context->SetState(&initial);
      EventReceivers::Add(*context);
      if (!object->AddStateMachine(context)) {  // the object holds no more machines
        EventReceivers::Remove(*context);
        delete context;
      }
      return;
    }
    T* context = Of<T>(object, classId);
    if (context == nullptr) return;
    object->RemoveStateMachine(context);
    delete context;
  }
  // The T of a script object of the class (its first state machine); null for another
  // object.
  template <class T>
  static T* Of(BSObject* object, uint32_t classId) {
    if (object == nullptr || object->GetClassId() != classId) return nullptr;
    return static_cast<T*>(object->GetStateMachine(0));
  }
  // The T of the trigger of that index in the trigger table; null when there is none.
  template <class T>
  static T* OfTrigger(int32_t index, uint32_t classId) {
    TriggerObject* trigger = ::GetTrigger(index);
    return Of<T>(trigger != nullptr ? trigger->GetBSObject() : nullptr, classId);
  }

 protected:
  BSObject* m_object = nullptr;
};
