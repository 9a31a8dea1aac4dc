/*
 * Shows players inside a trigger volume an action prompt and sends the trigger's message list when
 * the prompt is used or an activate message arrives. The transition tables drive everything:
 * Disabled only remembers who is inside, Enabled shows and removes prompts, and Deaf ends the
 * trigger's work. Two arrays indexed by controller index carry the players between states:
 * entering Enabled turns remembered players into informed ones, and leaving it turns them back. A
 * checkpoint stores the state, the one-shot flag and both arrays, and the restore event reads them
 * back in the same order.
 */
#include "script/triggers/CSATrigger.h"

#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "objects/CSAEntry.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/EnteringPlayer.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// A slot that names no player in a checkpoint.
constexpr int kNoPlayer = -1;
// Wide enough for a signed value from -8 to 7, which covers kNoPlayer as well as indices 0 to 3.
// Saving and reading must use the same width.
constexpr int kControllerIndexBits = 4;

// The local avatar whose player has the controller index; null for none.
IAvatarContext* LocalPlayerWithIndex(int index) {
  for (int i = 0; i < CScene::g_scene.GetNumAvatars(); ++i) {
    IAvatarContext* player = PlayerContextOf(CScene::g_scene.GetAvatar(i));
    if (player != nullptr && player->GetPlayerIndex() == index) return player;
  }
  return nullptr;
}

}  // namespace

// Disabled and Enabled both name Listening as their parent, so this one row shuts the trigger down
// from either. Deaf has no parent and no rows, so nothing leads out of it.
const LeanStateMachine::Transition CSATrigger::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

const LeanStateMachine::Transition CSATrigger::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Disabled, &Action_RememberPlayer},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Disabled, &Action_ForgetPlayer},
    {},
};

// The one-shot guards are exact opposites, so one row of each pair applies: a one-shot trigger
// ends in Deaf after its first activation, any other stays in Enabled.
const LeanStateMachine::Transition CSATrigger::s_enabledTransitions[] = {
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Enabled, &Action_RememberAndInformThePlayer},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Enabled, &Action_DisinformPlayer},
    {ScriptEvent::kPromptUsed, &Guard_IsOneShot, &s_state_Deaf, &Action_Activate},
    {ScriptEvent::kPromptUsed, &Guard_IsNotOneShot, &s_state_Enabled, &Action_Activate},
    {ScriptMessage::kActivate, &Guard_IsOneShot, &s_state_Deaf, &Action_NonPlayerActivate},
    {ScriptMessage::kActivate, &Guard_IsNotOneShot, &s_state_Enabled, &Action_NonPlayerActivate},
    {},
};

const LeanStateMachine::State CSATrigger::s_state_Listening{"Listening", nullptr, &s_state_Disabled,
                                                            s_listeningTransitions};
const LeanStateMachine::State CSATrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                           s_disabledTransitions};
const LeanStateMachine::State CSATrigger::s_state_Enabled{"Enabled", &s_state_Listening, nullptr, s_enabledTransitions,
                                                          &Enter_Enabled, &Exit_Enabled};
const LeanStateMachine::State CSATrigger::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Enter_Deaf};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kCSATriggerStates[] = {&CSATrigger::s_state_Listening, &CSATrigger::s_state_Disabled,
                                                  &CSATrigger::s_state_Enabled, &CSATrigger::s_state_Deaf};

}  // namespace

void CSATrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CSATriggerCreateObject, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void CSATrigger::CSATriggerCreateObject(BSObject* object, bool create) {
  // The trigger always starts in Disabled. One that should start enabled is then sent an Enable
  // event, so that it takes the ordinary transition and Enter_Enabled runs.
  CreateOrDelete<CSATrigger>(object, create, s_state_Disabled, kClassId);
  CSATrigger* trigger = create ? Of(object) : nullptr;
  if (trigger != nullptr && trigger->GetProperty().GetBool(kStartEnabledField)) {
    BSScriptEvent enable(ScriptMessage::kEnable, nullptr, nullptr);
    trigger->LeanStateMachine::HandleEventOrMessage(enable);
  }
}

CSATrigger* CSATrigger::Of(BSObject* object) { return LSMContextBase::Of<CSATrigger>(object, kClassId); }

ICheckpointable* CSATrigger::FindByTriggerIndex(int32_t index) { return OfTrigger<CSATrigger>(index, kClassId); }

CSATrigger::CSATrigger(BSObject* object) : LSMContextBase(object) {
  m_oneShot = GetProperty().GetBool(kOneShotField);
}

CSATrigger::~CSATrigger() {
  // Enter_Deaf clears m_listening when it removes the receiver, so a trigger that went deaf is not
  // removed a second time.
  if (m_listening) EventReceivers::Remove(*this);
}

bool CSATrigger::HandleEventOrMessage(IEvent& event) {
  // Read before the state machine sees the event, so the event is then handled in the restored
  // state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

// The index is the state's place in kCSATriggerStates: 0 Listening, 1 Disabled, 2 Enabled, 3 Deaf.
// Reordering that table would change what saved checkpoints mean.
int CSATrigger::GetStateIndex() const { return LeanStateMachine::IndexInTable(GetState(), kCSATriggerStates); }

// ---------------------------------------------------------------- players

// The player's slot, by controller index; -1 for an index outside the four.
int CSATrigger::SlotOf(const IAvatarContext& player) {
  const int index = player.GetPlayerIndex();
  return index >= 0 && index < kMaxPlayers ? index : -1;
}

void CSATrigger::RememberPlayer(IAvatarContext* player) {
  const int slot = player != nullptr ? SlotOf(*player) : -1;
  if (slot >= 0) m_remembered[slot] = player;
}

void CSATrigger::ForgetPlayer(IAvatarContext* player) {
  const int slot = player != nullptr ? SlotOf(*player) : -1;
  if (slot >= 0) m_remembered[slot] = nullptr;
}

// Looks the text up by id, falling back to the trigger's own text field when the table has none.
// For kOverriddenTextId the override field wins over both if it is set, though a failed lookup has
// printed its warning by then. The result is never null.
const char* CSATrigger::PromptText() const {
  const FlexProp& property = GetProperty();
  const uint32_t id = static_cast<uint32_t>(property.GetInt(kTextIdField));
  const char* text = System::StringTable::Find(id);
  if (text == nullptr) {
    SysPrintMsg("*\n*\n*\n*\n");
    SysPrintMsg("* WARNING! String table found no match for string with a crc of 0x%x \n", id);
    SysPrintMsg("*\n*\n*\n*\n");
    text = property.GetString(kFallbackTextField);
  }
  if (id == kOverriddenTextId) {
    if (const char* override = property.GetString(kOverrideTextField)) text = override;
  }
  return text != nullptr ? text : "";
}

// Does nothing for a null player, a controller index outside the slots or a trigger without a
// script object. Without a placed trigger the prompt sits at the origin.
void CSATrigger::InformPlayer(IAvatarContext* player) {
  const int slot = player != nullptr ? SlotOf(*player) : -1;
  if (slot < 0 || GetBSObject() == nullptr) return;
  CVector3 position(0.0f, 0.0f, 0.0f);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(position);
  const int32_t type = static_cast<int32_t>(GetProperty().GetEnum(kPromptTypeField));
  player->AddCSA(CSAEntry::ForScriptObject(*GetBSObject(), type, PromptText(), position));
  m_informed[slot] = player;
}

void CSATrigger::DisinformPlayer(IAvatarContext* player) {
  const int slot = player != nullptr ? SlotOf(*player) : -1;
  if (slot < 0 || GetBSObject() == nullptr) return;
  // The entry is found by an id derived from the script object, so no handle to it has to be kept
  // from InformPlayer.
  player->RemoveCSA(CSAEntry::IdOf(*GetBSObject()));
  m_informed[slot] = nullptr;
}

void CSATrigger::InformAllRememberedPlayers() {
  for (int slot = 0; slot < kMaxPlayers; ++slot) {
    if (m_remembered[slot] == nullptr) continue;
    InformPlayer(m_remembered[slot]);
    // The slot is emptied because the player now counts as informed; DisinformAllPlayers fills it
    // again when the trigger leaves Enabled.
    m_remembered[slot] = nullptr;
  }
}

void CSATrigger::DisinformAllPlayers() {
  for (int slot = 0; slot < kMaxPlayers; ++slot) {
    IAvatarContext* player = m_informed[slot];
    if (player == nullptr) continue;
    // Remembered so that the next Enable shows the prompt again without the player having to
    // re-enter the volume. The local copy of the pointer matters, as DisinformPlayer clears the
    // m_informed slot.
    m_remembered[slot] = player;
    DisinformPlayer(player);
  }
}

void CSATrigger::SendMessages() {
  BSObject* object = GetBSObject();
  if (object == nullptr) return;
  BSSendMessagesToGroups(*object, GetProperty().GetList(kMessagesField), GetProperty().GetList(kGroupsField), nullptr,
                         nullptr);
}

// ---------------------------------------------------------------- state table callbacks

bool CSATrigger::Guard_IsOneShot(IContext& context, const IEvent&, const Transition&) { return Self(context).m_oneShot; }
bool CSATrigger::Guard_IsNotOneShot(IContext& context, const IEvent&, const Transition&) {
  return !Self(context).m_oneShot;
}

void CSATrigger::Action_RememberPlayer(IContext& context, const IEvent& event, const Transition&) {
  Self(context).RememberPlayer(EnteringPlayer(event));
}

void CSATrigger::Action_ForgetPlayer(IContext& context, const IEvent& event, const Transition&) {
  Self(context).ForgetPlayer(EnteringPlayer(event));
}

void CSATrigger::Action_RememberAndInformThePlayer(IContext& context, const IEvent& event, const Transition&) {
  IAvatarContext* player = EnteringPlayer(event);
  Self(context).RememberPlayer(player);
  Self(context).InformPlayer(player);
}

void CSATrigger::Action_DisinformPlayer(IContext& context, const IEvent& event, const Transition&) {
  Self(context).DisinformPlayer(EnteringPlayer(event));
}

void CSATrigger::Action_Activate(IContext& context, const IEvent& event, const Transition&) {
  Self(context).SendMessages();
  Self(context).DisinformPlayer(EnteringPlayer(event));
}

// No player is behind this activation, so the action itself removes no prompt. For a one-shot
// trigger the prompts go when Exit_Enabled runs on the way to Deaf.
void CSATrigger::Action_NonPlayerActivate(IContext& context, const IEvent&, const Transition&) {
  Self(context).SendMessages();
}

void CSATrigger::Enter_Enabled(IContext& context, const IEvent&, const Transition&) {
  Self(context).InformAllRememberedPlayers();
}

void CSATrigger::Exit_Enabled(IContext& context, const IEvent&, const Transition&) {
  Self(context).DisinformAllPlayers();
}

void CSATrigger::Enter_Deaf(IContext& context, const IEvent&, const Transition&) {
  CSATrigger& self = Self(context);
  if (!self.m_listening) return;
  self.m_listening = false;
  EventReceivers::Remove(self);
}

// ---------------------------------------------------------------- checkpoints

void CSATrigger::SaveState() {
  // The command is written first and reaches RestoreState as its argument; ReadCheckpoint
  // therefore begins with the state. From there on, both functions must keep the same fields,
  // widths and order.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
  g_GameSettings.SerializeValue(m_oneShot);
  for (int slot = 0; slot < kMaxPlayers; ++slot) {
    // Players are saved as controller indices, since a pointer would mean nothing after a reload.
    int informed = m_informed[slot] != nullptr ? m_informed[slot]->GetPlayerIndex() : kNoPlayer;
    int remembered = m_remembered[slot] != nullptr ? m_remembered[slot]->GetPlayerIndex() : kNoPlayer;
    g_GameSettings.SerializeValue(informed, kControllerIndexBits);
    g_GameSettings.SerializeValue(remembered, kControllerIndexBits);
  }
}

void CSATrigger::RestoreState(const Command& command) {
  // The event takes a pointer to a command it may change, so it gets a local copy of the const
  // argument.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The saved state is set without its enter or leave actions; the players named by
// controller index are shown the prompt again or remembered again.
void CSATrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  g_GameSettings.SerializeValue(m_oneShot);
  // An index that matches no table entry leaves the current state as it is.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kCSATriggerStates)) SetState(saved);
  for (int slot = 0; slot < kMaxPlayers; ++slot) {
    int informed = kNoPlayer;
    int remembered = kNoPlayer;
    g_GameSettings.SerializeValue(informed, kControllerIndexBits);
    g_GameSettings.SerializeValue(remembered, kControllerIndexBits);
    // Cleared before the refill, because InformPlayer and RememberPlayer write the slot
    // themselves. A player with index 2 was saved from slot 2, so round 2 clears that slot and
    // then fills it, and later rounds leave it alone.
    m_informed[slot] = nullptr;
    m_remembered[slot] = nullptr;
    // If no local avatar has the index any more, the lookup gives null and InformPlayer ignores
    // it, leaving the slot empty.
    if (informed != kNoPlayer) InformPlayer(LocalPlayerWithIndex(informed));
    if (remembered != kNoPlayer) RememberPlayer(LocalPlayerWithIndex(remembered));
  }
}
