/*
 * Swaps two HUD objects when a script message arrives: the Activate row runs Action_Activate,
 * which reads both names from the record, hashes them and calls the setHudObjectVisible step.
 * Nothing is cached, and Deactivate brings no object back.
 */
#include "script/presentation/HudSwap.h"

#include "core/CRC32.h"
#include "game/EventReceivers.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"

// Active has no Activate row, so a repeated Activate does nothing until Deactivate has come.
const LeanStateMachine::Transition HudSwap::s_inActiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_Activate},
    {},
};
const LeanStateMachine::Transition HudSwap::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_InActive, nullptr},
    {},
};
const LeanStateMachine::State HudSwap::s_state_InActive{"InActive", nullptr, nullptr, s_inActiveTransitions};
const LeanStateMachine::State HudSwap::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void HudSwap::InitClass() { static BSObjectClassInfo s_info(kClassId, &HudSwapLifeManager, BSObject::kScriptObject); }

void HudSwap::HudSwapLifeManager(BSObject* object, bool create) {
  CreateOrDelete<HudSwap>(object, create, s_state_InActive, kClassId);
}

HudSwap* HudSwap::Of(BSObject* object) { return LSMContextBase::Of<HudSwap>(object, kClassId); }

HudSwap::HudSwap(BSObject* object) : LSMContextBase(object) {}

HudSwap::~HudSwap() { EventReceivers::Remove(*this); }

// Shown first, then hidden: a swap naming one object twice leaves it hidden.
void HudSwap::Action_Activate(IContext& context, const IEvent&, const Transition&) {
  const HudSwap& self = static_cast<HudSwap&>(context);
  auto setVisible = kestrel::script::g_steps.setHudObjectVisible;
  // Without the step the swap is skipped, but the machine still goes to Active.
  if (setVisible == nullptr) return;
  const char* show = self.GetProperty().GetString(kShowField);
  const char* hide = self.GetProperty().GetString(kHideField);
  // A missing text is hashed as an empty name, so the step is called for both fields either way.
  setVisible(ZQ::CRC32::CalcString(show != nullptr ? show : ""), true);
  setVisible(ZQ::CRC32::CalcString(hide != nullptr ? hide : ""), false);
}
