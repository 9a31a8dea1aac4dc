/*
 * Offers a weapon through a root state with two sub-states, which share the root's weapon, inside
 * flag and enabled flag. ActiveState sends the message lists, shows the prompt, swaps weapons and
 * replaces a taken pickup; InactiveState does little more than track the player and wait for an
 * activate message. Creation builds the root, enters ActiveState, attaches it to the script object
 * and only then drops the pickup. A trigger that can be switched off or act once also owns a small
 * checkpoint record of its current sub-state.
 */
#include "script/pickups/PlayerWeaponTrigger.h"

#include <cstdint>
#include <cstring>

#include "core/CMatrix.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "objects/CSAEntry.h"
#include "objects/DumpObjects.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/LocalPlayer.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// Handlers here receive both script events and messages, so this reads the sender from whichever
// kind arrived; any other kind gives null.
BSObject* EventSender(const IEvent& event) {
  if (const BSScriptEvent* scriptEvent = event.AsBSScriptEvent()) return scriptEvent->GetSender();
  if (const BSMessageEvent* message = event.AsBSMessageEvent()) return message->GetSender();
  return nullptr;
}

// The payload's meaning depends on the event: SendList passes it on untouched, while OnCSAActivate
// reads it as a number.
void* EventData(const IEvent& event) {
  if (const BSScriptEvent* scriptEvent = event.AsBSScriptEvent()) return scriptEvent->GetPayload();
  if (const BSMessageEvent* message = event.AsBSMessageEvent()) return message->GetPayload();
  return nullptr;
}

// The checkpoint's 2-bit value of each state.
constexpr unsigned kSavedActive = 0;
constexpr unsigned kSavedInactive = 1;

}  // namespace

// The trigger's part of a checkpoint: 0 while active, 1 while inactive.
class PlayerWeaponTrigger::SavedState : public ICheckpointable {
 public:
  explicit SavedState(PlayerWeaponTrigger& root) : m_root(root) {}
  void SaveState() override {
    // The command carries the handler id and the trigger's index, which is what the restore
    // handler needs to find this object again. It is written before the state, and RestoreState
    // gets it as an argument, so that method reads just the two bits.
    Command command{kRestoreHandlerId, GetTriggerIndex(m_root.m_trigger)};
    command.SerializeValue(g_GameSettings);
    unsigned state = m_root.GetCurrent() == &m_root.m_inactive ? kSavedInactive : kSavedActive;
    g_GameSettings.SerializeValue(state, 2);
  }
  // Another value than the two a save writes leaves the state as it is.
  void RestoreState(const Command&) override {
    unsigned state = kSavedActive;
    g_GameSettings.SerializeValue(state, 2);
    // The current sub-state is compared first, so restoring the state the trigger is already in
    // causes no new transition.
    if (state == kSavedActive && m_root.GetCurrent() != &m_root.m_active) m_root.StateTransition(kActiveStateId);
    if (state == kSavedInactive && m_root.GetCurrent() != &m_root.m_inactive) {
      m_root.StateTransition(kInactiveStateId);
    }
  }

 private:
  PlayerWeaponTrigger& m_root;
};

void PlayerWeaponTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreatePlayerWeaponTrigger, BSObject::kScriptObject);
  // Goes from saved index to trigger, script object and root, giving null if one is missing or the
  // trigger keeps no checkpoint state. The returned record still belongs to the root.
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, [](int32_t index) -> ICheckpointable* {
    TriggerObject* trigger = ::GetTrigger(index);
    PlayerWeaponTrigger* root = Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
    return root != nullptr ? root->m_saved.get() : nullptr;
  });
}

// Every trigger starts active, whatever its deactivatable flag.
bool PlayerWeaponTrigger::CreatePlayerWeaponTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    TriggerObject* trigger = object->GetTrigger();
    PlayerWeaponTrigger* root = new PlayerWeaponTrigger(object, trigger);
    if (root == nullptr) return false;
    root->Setup(trigger != nullptr ? trigger->GetName() : "");
    root->StateTransition(kActiveStateId);
    // If the object refuses the state machine, nobody else owns the root, so it is deleted here.
    // That counts as handled; false is kept for a failed allocation.
    if (!object->AddStateMachine(root)) {
      delete root;
      return true;
    }
    // The root is already in ActiveState and attached when it starts to receive events, and the
    // pickup comes last, so its report of being taken finds a trigger able to answer.
    EventReceivers::Add(*root);
    root->DropPickup();
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    PlayerWeaponTrigger* root = Of(object);
    if (root == nullptr) return true;
    // Detached before deletion, so the script object keeps no pointer to a freed trigger.
    object->RemoveStateMachine(root);
    delete root;
  }
  return true;
}

PlayerWeaponTrigger* PlayerWeaponTrigger::Of(BSObject* object) {
  // The class id test is what makes the cast below valid: slot 0 of another class's object may
  // hold a different kind of state machine.
  if (object == nullptr || object->GetClassId() != kClassId) return nullptr;
  return static_cast<PlayerWeaponTrigger*>(object->GetStateMachine(0));
}

PlayerWeaponTrigger::PlayerWeaponTrigger(BSObject* object, TriggerObject* trigger)
    : m_object(object), m_trigger(trigger), m_active(*this), m_inactive(*this) {
  if (trigger != nullptr) m_weapon = trigger->GetCRC(kWeaponField);
  // GetBool reads through m_trigger, so this has to stay after the member initializers. Without a
  // saved record the restore handler returns null for this trigger.
  if (GetBool(kDeactivatableField) || GetBool(kOneShotField)) m_saved = std::make_unique<SavedState>(*this);
}

PlayerWeaponTrigger::~PlayerWeaponTrigger() { EventReceivers::Remove(*this); }

void PlayerWeaponTrigger::OnInit() {
  m_active.Init(this);
  m_inactive.Init(this);
}

void PlayerWeaponTrigger::RegisterEventHandlers() {
  // Registered on the root rather than on a sub-state, so the permanent disable works from either
  // one. The handler is static and shared by all triggers of the class.
  static ESM::EventHandlerTemplate<PlayerWeaponTrigger> s_disable(ScriptMessage::kDisablePermanently,
                                                                 &PlayerWeaponTrigger::OnDisablePermanently);
  RegisterEventHandler(s_disable);
}

const char* PlayerWeaponTrigger::GetStateName() const {
  const ESM::CState* current = GetCurrent();
  if (current == &m_active) return "ActiveState";
  if (current == &m_inactive) return "InactiveState";
  return "PlayerWeaponTrigger";
}

bool PlayerWeaponTrigger::OnDisablePermanently(IEvent&) {
  // Nothing here sets this flag back to true, and OnActivateMessage tests it, so later activate
  // messages are ignored.
  m_enabled = false;
  StateTransition(kInactiveStateId);
  return true;
}

// The id is derived from the script object instead of being stored, so RemovePrompt finds the
// entry that AddPrompt made.
int32_t PlayerWeaponTrigger::GetPromptId() const { return m_object != nullptr ? CSAEntry::IdOf(*m_object) : 0; }

const FlexProp& PlayerWeaponTrigger::GetProperty() const {
  // A shared empty property lets callers read fields without testing for a missing trigger; being
  // static, it outlives the returned reference.
  static const FlexProp kEmpty;
  return m_trigger != nullptr ? m_trigger->GetProperty() : kEmpty;
}

bool PlayerWeaponTrigger::GetBool(uint32_t field) const { return GetProperty().GetBool(field); }

bool PlayerWeaponTrigger::SendList(uint32_t listField, const IEvent& event) {
  const FlexProp& property = GetProperty();
  const propertydata::FlexPropList messages = property.GetList(listField);
  if (m_object != nullptr) {
    BSSendMessagesToGroups(*m_object, messages, property.GetList(BSObject::kBroadcastGroupsField),
                           EventSender(event), EventData(event));
  }
  // Tells whether the list held messages, not whether a group heard them. Once-only triggers rely
  // on this: an empty list does not use them up. With no enter messages and one leave message,
  // such a trigger stays active on entry and goes inactive when the player leaves.
  return messages.GetCount() > 0;
}

bool PlayerWeaponTrigger::PlayerHasWeaponInHand() const {
  const IAvatarContext* player = SceneLocalPlayer();
  return player != nullptr && player->HasWeaponInHand(m_weapon);
}

// The pickup reports back when taken; a pickup that cannot be made is not retried.
void PlayerWeaponTrigger::DropPickup() {
  if (m_trigger == nullptr) return;
  CMatrix placement(true);
  m_trigger->GetMatrix(placement);
  // Uses the current m_weapon, so after a swap a new pickup is of the weapon the player gave up.
  // Passing m_object ties the pickup to this trigger.
  CreateDumpObject(placement, m_weapon, false, false, m_object, kRounds, 0, false, nullptr, true, -1);
}

void PlayerWeaponTrigger::AddPrompt() {
  IAvatarContext* player = SceneLocalPlayer();
  if (player == nullptr || m_object == nullptr) return;
  CSAEntry entry;
  entry.id = GetPromptId();
  entry.priority = kPromptPriority;
  if (m_trigger != nullptr) m_trigger->GetPosition(entry.position);
  entry.iconId = kPromptIcon;
  // The player reports the prompt's use to its script object.
  entry.scriptObject = m_object;
  if (const char* text = System::StringTable::Find(kPromptText)) {
    // strncpy adds no terminator when the text fills the space, so one character less than the
    // buffer is copied and the last one is set to zero by hand. Longer text is cut off.
    std::strncpy(entry.text, text, CSAEntry::kTextLength - 1);
    entry.text[CSAEntry::kTextLength - 1] = '\0';
  } else {
    // A missing string is only reported; the prompt is still added below, without text from the
    // table.
    SysPrintMsg("* WARNING! String table found no match for \"%s\" with a crc of 0x%x \n", "Swap?", kPromptText);
  }
  player->AddCSA(entry);
}

void PlayerWeaponTrigger::RemovePrompt() {
  if (IAvatarContext* player = SceneLocalPlayer()) player->RemoveCSA(GetPromptId());
}

// ---------------------------------------------------------------- active

void PlayerWeaponTrigger::ActiveState::RegisterEventHandlers() {
  using Handler = ESM::EventHandlerTemplate<ActiveState>;
  static Handler s_enter(ScriptEvent::kPlayerEnter, &ActiveState::OnPlayerEnter);
  static Handler s_exit(ScriptEvent::kPlayerLeave, &ActiveState::OnPlayerExit);
  static Handler s_taken(ScriptMessage::kPickedUp, &ActiveState::OnChildDestroy);
  static Handler s_activate(kActivateEvent, &ActiveState::OnActivate);
  static Handler s_prompt(ScriptEvent::kPromptUsed, &ActiveState::OnCSAActivate);
  static Handler s_deactivate(ScriptMessage::kDeactivate, &ActiveState::OnDeactivateMessage);
  for (Handler* handler : {&s_enter, &s_exit, &s_taken, &s_activate, &s_prompt, &s_deactivate}) {
    RegisterEventHandler(*handler);
  }
}

bool PlayerWeaponTrigger::ActiveState::OnPlayerEnter(IEvent& event) {
  // The enter messages go out before the weapon test, so a player who already holds the weapon
  // triggers them too, though he gets no prompt.
  const bool sent = m_root.SendList(kEnterMessagesField, event);
  m_root.m_playerInside = true;
  if (m_root.PlayerHasWeaponInHand()) {
    m_root.StateTransition(kInactiveStateId);
    return true;
  }
  m_root.AddPrompt();
  if (m_root.GetBool(kOneShotField) && sent) m_root.StateTransition(kInactiveStateId);
  return true;
}

bool PlayerWeaponTrigger::ActiveState::OnPlayerExit(IEvent& event) {
  const bool sent = m_root.SendList(kLeaveMessagesField, event);
  // Cleared before any transition, because InactiveState uses the flag to decide how to answer an
  // activate message.
  m_root.m_playerInside = false;
  m_root.RemovePrompt();
  if (m_root.GetBool(kOneShotField) && sent) m_root.StateTransition(kInactiveStateId);
  return true;
}

bool PlayerWeaponTrigger::ActiveState::OnActivate(IEvent& event) {
  // This event only sends a list and needs no player inside; it is distinct from the activate
  // message, which InactiveState handles.
  const bool sent = m_root.SendList(kActivateMessagesField, event);
  if (m_root.GetBool(kOneShotField) && sent) m_root.StateTransition(kInactiveStateId);
  return true;
}

// The event's data is the weapon the player had in hand (0 for none): the trigger
// offers it from now on. The prompt stays.
bool PlayerWeaponTrigger::ActiveState::OnCSAActivate(IEvent& event) {
  // The player must receive the old m_weapon before it is overwritten. If the trigger offers A and
  // he holds B, he gets A and the trigger then offers B; in the other order he would be handed B
  // again.
  if (IAvatarContext* player = SceneLocalPlayer()) player->SwitchToWeapon(m_root.m_weapon, kRounds);
  // The weapon id travels as the pointer's value, so it is converted and never dereferenced.
  m_root.m_weapon = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(EventData(event)));
  return true;
}

bool PlayerWeaponTrigger::ActiveState::OnChildDestroy(IEvent&) {
  // A pickup taken by a player who now holds the weapon ends the offer; in any other case a new
  // one is dropped at the same placement.
  if (m_root.PlayerHasWeaponInHand()) {
    m_root.StateTransition(kInactiveStateId);
  } else {
    m_root.DropPickup();
  }
  return true;
}

// With nobody inside and the leave-on-deactivate flag the leave messages go first; the
// trigger goes inactive whatever they were.
bool PlayerWeaponTrigger::ActiveState::OnDeactivateMessage(IEvent& event) {
  // Only a real message can switch the trigger off, and only if it is flagged deactivatable;
  // otherwise nothing changes.
  if (event.AsBSMessageEvent() == nullptr || !m_root.GetBool(kDeactivatableField)) return true;
  if (!m_root.m_playerInside && m_root.GetBool(kLeaveOnDeactivateField)) m_root.SendList(kLeaveMessagesField, event);
  m_root.StateTransition(kInactiveStateId);
  return true;
}

// ---------------------------------------------------------------- inactive

void PlayerWeaponTrigger::InactiveState::RegisterEventHandlers() {
  using Handler = ESM::EventHandlerTemplate<InactiveState>;
  static Handler s_enter(ScriptEvent::kPlayerEnter, &InactiveState::OnPlayerEnter);
  static Handler s_exit(ScriptEvent::kPlayerLeave, &InactiveState::OnPlayerExit);
  static Handler s_taken(ScriptMessage::kPickedUp, &InactiveState::OnChildDestroy);
  static Handler s_activate(ScriptMessage::kActivate, &InactiveState::OnActivateMessage);
  for (Handler* handler : {&s_enter, &s_exit, &s_taken, &s_activate}) RegisterEventHandler(*handler);
}

bool PlayerWeaponTrigger::InactiveState::OnPlayerEnter(IEvent&) {
  // Entry and exit are tracked even while inactive, without sending lists, so that the flag is
  // right when an activate message arrives.
  m_root.m_playerInside = true;
  return true;
}

bool PlayerWeaponTrigger::InactiveState::OnPlayerExit(IEvent&) {
  m_root.m_playerInside = false;
  return true;
}

// Being told that the pickup was taken drops no replacement while the trigger is inactive.
bool PlayerWeaponTrigger::InactiveState::OnChildDestroy(IEvent&) { return true; }

bool PlayerWeaponTrigger::InactiveState::OnActivateMessage(IEvent& event) {
  if (event.AsBSMessageEvent() == nullptr || !m_root.GetBool(kDeactivatableField) || !m_root.m_enabled) return true;
  // With nobody inside there is no entry to make up for, so the trigger becomes active without
  // sending anything.
  if (!m_root.m_playerInside) {
    m_root.StateTransition(kActiveStateId);
    return true;
  }
  bool sent = false;
  if (m_root.GetBool(kEnterOnActivateField)) sent = m_root.SendList(kEnterMessagesField, event);
  // A once-only trigger that has just sent its enter messages has spent its one action and stays
  // inactive. With two messages in the list, sent is true and it stays; with an empty list, or
  // without the enter-on-activate flag, sent is false and it becomes active.
  if (!(sent && m_root.GetBool(kOneShotField))) m_root.StateTransition(kActiveStateId);
  return true;
}
