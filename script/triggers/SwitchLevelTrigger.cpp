/*
 * Turns the player's entry into a placed trigger into a request for another level. The class
 * callback builds a root state machine, starts it in its active sub-state and attaches it to the
 * script object. The active sub-state alone listens for the entry, reads the level id through the
 * root and calls the game's level-change hook. The root itself hears the permanent disable.
 */
#include "script/triggers/SwitchLevelTrigger.h"

#include "core/Print.h"
#include "game/Services.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

void SwitchLevelTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateSwitchLevelTrigger, BSObject::kScriptObject);
}

bool SwitchLevelTrigger::CreateSwitchLevelTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    TriggerObject* trigger = object->GetTrigger();
    SwitchLevelTrigger* root = new SwitchLevelTrigger(trigger);
    if (root == nullptr) return false;
    // Setup comes before the first transition, and the root joins the object only once it is in
    // ActiveState, so no event arrives through the object earlier.
    root->Setup(trigger != nullptr ? trigger->GetName() : "");
    root->StateTransition(kActiveStateId);
    object->AddStateMachine(root);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    SwitchLevelTrigger* root = Of(object);
    if (root == nullptr) return true;
    // Leaves the list before the delete; otherwise the object would keep a dangling pointer and
    // hand it events.
    object->RemoveStateMachine(root);
    delete root;
  }
  return true;
}

SwitchLevelTrigger* SwitchLevelTrigger::Of(BSObject* object) {
  // The class id check is what justifies the static_cast: a machine of another class must not
  // reach it.
  if (object == nullptr || object->GetClassId() != kClassId) return nullptr;
  return static_cast<SwitchLevelTrigger*>(object->GetStateMachine(0));
}

// ActiveState only stores the reference, so it may be given a root still under construction.
SwitchLevelTrigger::SwitchLevelTrigger(const TriggerObject* trigger) : m_trigger(trigger), m_active(*this) {}

SwitchLevelTrigger::~SwitchLevelTrigger() = default;

void SwitchLevelTrigger::OnInit() {
  m_active.Init(this);
  m_inactive.Init(this);
}

void SwitchLevelTrigger::RegisterEventHandlers() {
  static ESM::EventHandlerTemplate<SwitchLevelTrigger> s_disable(ScriptMessage::kDisablePermanently,
                                                                &SwitchLevelTrigger::OnDisablePermanently);
  RegisterEventHandler(s_disable);
}

const char* SwitchLevelTrigger::GetStateName() const {
  const ESM::CState* current = GetCurrent();
  if (current == &m_active) return "ActiveState";
  if (current == &m_inactive) return "InactiveState";
  return "SwitchLevelTrigger";
}

// InactiveState registers no handlers and nothing here transitions back to ActiveState, so later
// entries are ignored.
bool SwitchLevelTrigger::OnDisablePermanently(IEvent&) { return StateTransition(kInactiveStateId); }

void SwitchLevelTrigger::ActiveState::RegisterEventHandlers() {
  static ESM::EventHandlerTemplate<ActiveState> s_playerEnter(ScriptEvent::kPlayerEnter, &ActiveState::OnPlayerEnter);
  RegisterEventHandler(s_playerEnter);
}

// Every entry while active asks again with the same level.
bool SwitchLevelTrigger::ActiveState::OnPlayerEnter(IEvent&) {
  const TriggerObject* trigger = m_root.GetTrigger();
  if (trigger == nullptr) return true;
  // An id with its top bit set reads as a negative int; the cast keeps the bits, so -1 becomes
  // 0xFFFFFFFF.
  const uint32_t level = static_cast<uint32_t>(trigger->GetProperty().GetInt(LogicTriggerField::kSwitchLevelId));
  const kestrel::game::Services& services = kestrel::game::g_services;
  // An unset hook and a refused request end the same way: an alert, with the trigger still active
  // for another try.
  if (services.requestLevelChange == nullptr || !services.requestLevelChange(level)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SwitchLevelTrigger %s: no level 0x%08X to switch to; the level plays on.\n",
                 trigger->GetName(), level);
  }
  return true;
}
