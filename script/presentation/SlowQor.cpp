/*
 * Turns Activate and Deactivate messages into requests to the global slow-motion service, with
 * optional frame blur. Action_Start reads the times and scale from the trigger's properties and
 * names its own script object as the requester; Action_Stop ends both effects. The requester
 * pointer is shared with the service, so the destructor clears it if it still points at this
 * object.
 */
#include "script/presentation/SlowQor.h"

#include "core/GameTicks.h"
#include "effects/MotionBlur.h"
#include "game/EventReceivers.h"
#include "script/services/SlowMotion.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"

const LeanStateMachine::Transition SlowQor::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_Start},
    {},
};
// There is no row for Activate, so a second one does not restart the ramp. The service's end event
// runs the same action as Deactivate, which also ends the blur.
const LeanStateMachine::Transition SlowQor::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_Stop},
    {ScriptEvent::kSlowMotionEnded, nullptr, &s_state_Inactive, &Action_Stop},
    {},
};
const LeanStateMachine::State SlowQor::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State SlowQor::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void SlowQor::InitClass() { static BSObjectClassInfo s_info(kClassId, &SlowQorLifeManager, BSObject::kScriptObject); }

void SlowQor::SlowQorLifeManager(BSObject* object, bool create) {
  CreateOrDelete<SlowQor>(object, create, s_state_Inactive, kClassId);
}

SlowQor* SlowQor::Of(BSObject* object) { return LSMContextBase::Of<SlowQor>(object, kClassId); }

SlowQor::SlowQor(BSObject* object) : LSMContextBase(object) {}

// A trigger going while its slow motion runs leaves the service without a requester
// to tell.
SlowQor::~SlowQor() {
  if (GetBSObject() != nullptr && g_pSlowQorBSObject == GetBSObject()) g_pSlowQorBSObject = nullptr;
  EventReceivers::Remove(*this);
}

void SlowQor::Action_Start(IContext& context, const IEvent&, const Transition&) {
  SlowQor& self = static_cast<SlowQor&>(context);
  const FlexProp& property = self.GetProperty();
  const float rampIn = property.GetFloat(kRampInField) * kTicksPerSecond;
  const float hold = property.GetFloat(kHoldField) * kTicksPerSecond;
  const float rampOut = property.GetFloat(kRampOutField) * kTicksPerSecond;
  // The properties hold seconds and percent, while the service takes ticks and a fraction: 50
  // percent becomes 0.5.
  SlowQOR_Start(rampIn, hold, rampOut, property.GetFloat(kScalePercentField) / 100.0f, self.GetBSObject());
  if (property.GetBool(kBlurField)) {
    // The order differs from the call above: here the hold comes last, after both ramps.
    MotionBlur::SetFrameBlur(property.GetFloat(kBlurPercentField) / 100.0f, rampIn, rampOut, hold);
  }
}

void SlowQor::Action_Stop(IContext& context, const IEvent&, const Transition&) {
  SlowQor& self = static_cast<SlowQor&>(context);
  SlowQOR_Stop();
  if (self.GetProperty().GetBool(kBlurField)) MotionBlur::StopFrameBlur();
}
