#pragma once
// The base of a script object's state machine that is its own context: the machine
// (a LeanStateMachine or a class derived from it) receives the object's events and
// messages and hands itself to its callbacks, which reach the owner's fields through
// it. It names its script object, whose trigger gives the broadcast groups it is
// filed under, its name and its property record. Main thread only.

#include <cstdint>

#include "game/LeanStateMachine.h"
#include "script/BSObject.h"
#include "script/TriggerObject.h"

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

 protected:
  BSObject* m_object = nullptr;
};
