/*
 * Offers one weapon modifier to the local player at a placed station. The level start reads the
 * properties, checks the modifier and creates a display object; while enabled, the station adds a
 * prompt when the player enters and removes it when he leaves. Using the prompt upgrades the
 * weapon in his hands, or first has the right weapon brought and then returns to the same action
 * through an event. A station that has upgraded a weapon disables itself permanently. m_refused
 * marks one whose modifier failed the check, and checkpoints keep the state and whether the
 * display is drawn.
 */
#include "script/pickups/WeaponUpgradeTrigger.h"

#include <cstdio>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/PlayerWeaponIds.h"
#include "game/Services.h"
#include "objects/CSAEntry.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/StaticObjectFactory.h"
#include "player/weapon/PlayerWeaponModels.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/LocalPlayer.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/FlexPropDatabase.h"

// The transition table matches on the trigger's own constants while prompts are described with
// those of CSAEntry, so the two sets have to stay equal; changing one alone stops the build.
static_assert(WeaponUpgradeTrigger::kRefreshPromptEvent == CSAEntry::kEventNotFaced &&
              WeaponUpgradeTrigger::kUpgradeAfterSwapEvent == CSAEntry::kEventWeaponUpgradeSwap &&
              WeaponUpgradeTrigger::kPromptType == CSAEntry::kTypeWeaponUpgrade);

namespace {

WeaponUpgradeTrigger& WeaponUpgradeTriggerOf(LeanStateMachine::IContext& context) { return static_cast<WeaponUpgradeTrigger&>(context); }

// An upgrade a station offers counts as served for a player who acquired the other of
// its pair (one way only).
struct Exclusion {
  uint32_t offered;
  uint32_t acquired;
};
// A station offering 0xE9ABF745 turns away a player who has 0x9B28215D, but one offering
// 0x9B28215D takes no notice of 0xE9ABF745.
constexpr Exclusion kExclusions[] = {
    {0xE9ABF745, 0x9B28215D},
    {0x29FD808D, PlayerWeaponModifierId::kScope},
};

// The static-object factory's purpose of the display object.
constexpr int kDisplayPurpose = 0;

// The local player (avatar 0) and what a station asks of him; both null when there is
// none.
struct StationPlayer {
  IAvatarContext* avatar = nullptr;
  IUpgradingPlayer* player = nullptr;
};

StationPlayer LocalPlayer() {
  StationPlayer local;
  local.avatar = SceneLocalPlayer();
  SceneNode* node = local.avatar != nullptr ? local.avatar->GetAvatarNode() : nullptr;
  local.player = node != nullptr ? SceneNodeCast<IUpgradingPlayer>(node) : nullptr;
  // Clearing the avatar as well keeps the pair both set or both null, so callers need to test only
  // one of them.
  if (local.player == nullptr) local.avatar = nullptr;
  return local;
}

}  // namespace

// Set-up runs without leaving Disabled and may then send kEnableMessage to itself. That message
// passes the same guard as one from outside, so a refused station is enabled neither by its start
// property nor by a later message.
const LeanStateMachine::Transition WeaponUpgradeTrigger::s_disabledTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Disabled, &Action_Setup},
    {kEnableMessage, &Guard_NotRefused, &s_state_Enabled, nullptr},
    {},
};

// Rows that name Enabled as their target are there for their action. kPromptUsed and
// kUpgradeAfterSwapEvent share Action_OnActivate, so an upgrade continued after a swap passes the
// same checks as a fresh one.
const LeanStateMachine::Transition WeaponUpgradeTrigger::s_enabledTransitions[] = {
    {kDisableMessage, nullptr, &s_state_Disabled, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Enabled, &Action_OnEnterVolume},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Enabled, &Action_OnExitVolume},
    {ScriptEvent::kPromptUsed, nullptr, &s_state_Enabled, &Action_OnActivate},
    {kRefreshPromptEvent, nullptr, &s_state_Enabled, &Action_OnUpgradeTextRefresh},
    {kDisablePermanentlyMessage, nullptr, &s_state_PermanentlyDisabled, nullptr},
    {kUpgradeWithoutWeaponEvent, nullptr, &s_state_Enabled, &Action_OnUpgradeWithoutWeapon},
    {kUpgradeAfterSwapEvent, nullptr, &s_state_Enabled, &Action_OnActivate},
    {},
};

const LeanStateMachine::State WeaponUpgradeTrigger::s_state_Listening{"Listening"};
const LeanStateMachine::State WeaponUpgradeTrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                                     s_disabledTransitions};
// The exit action takes the prompt away, so a station switched off while the player stands in it
// leaves none behind.
const LeanStateMachine::State WeaponUpgradeTrigger::s_state_Enabled{
    "Enabled", &s_state_Listening, nullptr, s_enabledTransitions, nullptr, &Action_OnDeactivate};
// With neither a parent nor transitions, no event leads out of this state.
const LeanStateMachine::State WeaponUpgradeTrigger::s_state_PermanentlyDisabled{
    "PermanentlyDisabled", nullptr, nullptr, nullptr, &Action_OnDisablePermanently};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kWeaponUpgradeTriggerStates[] = {
    &WeaponUpgradeTrigger::s_state_Listening, &WeaponUpgradeTrigger::s_state_Disabled,
    &WeaponUpgradeTrigger::s_state_Enabled, &WeaponUpgradeTrigger::s_state_PermanentlyDisabled};

}  // namespace

void WeaponUpgradeTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void WeaponUpgradeTrigger::Creator(BSObject* object, bool create) {
  CreateOrDelete<WeaponUpgradeTrigger>(object, create, s_state_Disabled, kClassId);
}

WeaponUpgradeTrigger* WeaponUpgradeTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<WeaponUpgradeTrigger>(object, kClassId);
}

WeaponUpgradeTrigger::WeaponUpgradeTrigger(BSObject* object) : LSMContextBase(object) {}

WeaponUpgradeTrigger::~WeaponUpgradeTrigger() { EventReceivers::Remove(*this); }

// ---------------------------------------------------------------- eligibility

WeaponUpgradeTrigger::Refusal WeaponUpgradeTrigger::CheckEligibility(uint32_t upgradeId,
                                                                     const IUpgradingPlayer& player) {
  // The limit is tested first: a player with a full set who already has this very upgrade is told
  // that his upgrades are full.
  if (player.GetNumAcquiredModifiers() >= kMaxAcquiredUpgrades) return Refusal::kUpgradesFull;
  if (player.HasAcquiredModifier(upgradeId)) return Refusal::kAlreadyUpgraded;
  for (const Exclusion& exclusion : kExclusions) {
    if (upgradeId == exclusion.offered && player.HasAcquiredModifier(exclusion.acquired)) {
      return Refusal::kAlreadyUpgraded;
    }
  }
  return Refusal::kNone;
}

uint32_t WeaponUpgradeTrigger::PromptTextId(Refusal refusal) {
  switch (refusal) {
    case Refusal::kUpgradesFull: return kTextUpgradesFull;
    case Refusal::kAlreadyUpgraded: return kTextAlreadyUpgraded;
    case Refusal::kNone: break;
  }
  return kTextOffer;
}

// ---------------------------------------------------------------- the prompt and the display

int32_t WeaponUpgradeTrigger::GetPromptId() const {
  // The id comes from the name alone, so AddCSA and RemoveCSA agree on it without storing it. Two
  // stations with the same name would share one id.
  return static_cast<int32_t>(ZQ::CRC32::CalcString(LSMContextBase::GetName()));
}

void WeaponUpgradeTrigger::AddCSA() {
  const StationPlayer local = LocalPlayer();
  // LocalPlayer sets both pointers or neither, so this test also covers the use of local.avatar
  // below.
  if (local.player == nullptr) return;
  CSAEntry prompt;
  prompt.Clear();
  prompt.id = GetPromptId();
  prompt.priority = kPromptPriority;
  prompt.type = kPromptType;
  prompt.iconId = 0;
  prompt.showText = true;
  prompt.facing = true;
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(prompt.position);
  prompt.scriptObject = GetBSObject();
  // Eligibility is worked out anew each time the prompt is added, which is why a refresh needs no
  // more than another AddCSA.
  const uint32_t textId = PromptTextId(CheckEligibility(m_upgradeId, *local.player));
  if (const char* text = System::StringTable::Find(textId)) {
    // Passing the text as an argument keeps a percent sign in it from being read as a format, and
    // the size cuts a long text to fit.
    std::snprintf(prompt.text, sizeof prompt.text, "%s", text);
  } else {
    SysPrintMsg("*\n*\n*\n*\n");
    SysPrintMsg("* WARNING! String table found no match for crc of 0x%x \n", textId);
    SysPrintMsg("*\n*\n*\n*\n");
  }
  // A missing text is only reported; the prompt is added all the same.
  local.avatar->AddCSA(prompt);
}

void WeaponUpgradeTrigger::RemoveCSA() {
  if (IAvatarContext* avatar = LocalPlayer().avatar) avatar->RemoveCSA(GetPromptId());
}

void WeaponUpgradeTrigger::CreateStaticObject(unsigned int typeId) {
  // Type 0 stands for no display object. One that already exists is kept, so running set-up again
  // does not allocate another.
  if (typeId == 0 || m_displayObject != nullptr) return;
  m_displayObject = StaticObjectFactory::AllocateStaticObject(typeId, kDisplayPurpose, -1, nullptr, nullptr, -1);
  if (m_displayObject == nullptr) return;
  CScene::g_scene.Add(*m_displayObject, nullptr);
  CMatrix placement(true);
  if (const TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(placement);
  m_displayObject->SetTMLocalToWorld(placement);
  m_displayObject->StaticObjectSetDrawEnabled(true);
  m_displayShown = true;
}

void WeaponUpgradeTrigger::HideStaticObject() {
  if (m_displayObject != nullptr) m_displayObject->StaticObjectSetDrawEnabled(false);
  // Cleared even when there is no object, because SaveState then stores this flag as it stands.
  m_displayShown = false;
}

// ---------------------------------------------------------------- the level start

bool WeaponUpgradeTrigger::CheckModifier() {
  const char* name = GetProperty().GetString(kModifierField);
  // Relies on m_upgradeId, which Action_Setup fills in just before the call. An id of 0 is not
  // looked up and counts as not found.
  const WeaponModifier* modifier = m_upgradeId != 0 ? CWeapon::FindModifier(m_upgradeId) : nullptr;
  // Serves both as the result, null meaning that the modifier is usable, and as the end of the
  // sentence in the alert.
  const char* fault = nullptr;
  if (modifier == nullptr) {
    fault = "is not among the level's weapon modifiers";
  } else if (!PlayerWeaponModels::IsDefined(modifier->m_targetWeapon)) {
    fault = "belongs to a weapon the level does not define";
  }
  if (fault == nullptr) return true;
  char level[32];
  kestrel::game::CurrentLevelName(level, sizeof level);
  PRINT_string(PRINT_CHANNEL_ALERT, "%s: WeaponUpgradeTrigger %s: its weapon modifier \"%s\" %s; the station offers nothing.\n",
               level, LSMContextBase::GetName(), name != nullptr ? name : "", fault);
  // The flag outlasts this call: Guard_NotRefused and Action_OnActivate both read it. It is not
  // part of the checkpoint.
  m_refused = true;
  return false;
}

void WeaponUpgradeTrigger::Action_Setup(IContext& context, const IEvent&, const Transition&) {
  WeaponUpgradeTrigger& self = WeaponUpgradeTriggerOf(context);
  const FlexProp& property = self.GetProperty();
  self.m_messageStringId = property.GetInt(kMessageStringField);
  self.m_upgradeId = propertydata::GetBaseNameCRC(property.GetString(kModifierField));
  // A refused station gets no display object and does not try to enable itself.
  if (!self.CheckModifier()) return;
  self.CreateStaticObject(propertydata::GetBaseNameCRC(property.GetString(kDisplayObjectField)));
  if (property.GetBool(kStartEnabledField)) self.FireAtSelf(kEnableMessage, nullptr);
}

// ---------------------------------------------------------------- the upgrade

bool WeaponUpgradeTrigger::Guard_NotRefused(IContext& context, const IEvent&, const Transition&) {
  return !WeaponUpgradeTriggerOf(context).m_refused;
}

void WeaponUpgradeTrigger::Action_OnEnterVolume(IContext& context, const IEvent&, const Transition&) {
  WeaponUpgradeTriggerOf(context).AddCSA();
}

void WeaponUpgradeTrigger::Action_OnExitVolume(IContext& context, const IEvent&, const Transition&) {
  WeaponUpgradeTriggerOf(context).RemoveCSA();
}

void WeaponUpgradeTrigger::Action_OnUpgradeTextRefresh(IContext& context, const IEvent&, const Transition&) {
  WeaponUpgradeTriggerOf(context).AddCSA();
}

void WeaponUpgradeTrigger::Action_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  WeaponUpgradeTriggerOf(context).RemoveCSA();
}

void WeaponUpgradeTrigger::Action_OnDisablePermanently(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(WeaponUpgradeTriggerOf(context));
}

// The prompt used, or tried again with the weapon swapped in: an eligible player is
// upgraded when the weapon in his hands is the modifier's, else brought that weapon.
void WeaponUpgradeTrigger::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  WeaponUpgradeTrigger& self = WeaponUpgradeTriggerOf(context);
  const StationPlayer local = LocalPlayer();
  // m_refused is tested here as well as in the guard, because a restored checkpoint sets the state
  // without passing through the guarded transition.
  if (local.player == nullptr || self.m_refused) return;
  WeaponModifier* modifier = CWeapon::FindModifier(self.m_upgradeId);
  // The prompt's text may date from an earlier moment, so eligibility is checked again before
  // anything is changed.
  if (modifier == nullptr || CheckEligibility(self.m_upgradeId, *local.player) != Refusal::kNone) return;
  const uint32_t inHand = local.avatar->GetCurrentPlayerWeaponNameCrc();
  // A name CRC of 0 is kept from matching a modifier whose target weapon is 0 as well.
  if (inHand != 0 && inHand == modifier->m_targetWeapon) {
    self.Upgrade(*local.avatar, *local.player, *modifier);
  } else {
    self.UpgradeAnotherWeapon(*local.avatar, *local.player, *modifier);
  }
}

void WeaponUpgradeTrigger::Upgrade(IAvatarContext& avatar, IUpgradingPlayer& player, WeaponModifier& modifier) {
  CWeapon* weapon = avatar.GetCurrentWeapon();
  // These conditions come before the first change, so an early return means that this method has
  // altered nothing.
  if (weapon == nullptr || !player.IsWeaponReady() || avatar.IsEnabled(kBlockingFlag) || !avatar.IsCurrentWeaponIdle()) {
    return;
  }
  avatar.Enable(IAvatarContext::kLockedFlag);
  avatar.Enable(IAvatarContext::kTurningLockedFlag);
  HideStaticObject();
  player.ObjectMove(0.0f, 0.0f, 0.0f);
  player.SetUpgradeInProgress(true);
  modifier.m_attached = false;
  // The test keeps a modifier that is already on the weapon from being added twice.
  if (!weapon->HasModifier(modifier)) weapon->AddModifier(modifier);
  player.SetUpgradeBeingAttached(m_upgradeId);
  // The record is a member rather than a local because the event below carries its address; it
  // stays valid after this method returns.
  m_playerUpgrade = PlayerWeaponUpgrade{};
  m_playerUpgrade.modifierCrc = m_upgradeId;
  m_playerUpgrade.messageStringId = static_cast<uint32_t>(m_messageStringId);
  if (SceneNode* node = avatar.GetAvatarNode()) {
    node->TriggerScriptEvent(static_cast<int>(IUpgradingPlayer::kUpgradeWeaponEvent), &m_playerUpgrade);
  }
  // Sent last because it takes the station out of Enabled: the exit action removes the prompt, and
  // entering PermanentlyDisabled removes the station from the event receivers.
  FireAtSelf(kDisablePermanentlyMessage, nullptr);
}

// Weapon switches end at once on this host: once the bring step returns, the matching
// weapon is in his hands and the upgrade follows at once, as a finished swap reports
// it. A swap that could not be made gives the player back his freedom and the station
// its display and prompt.
void WeaponUpgradeTrigger::UpgradeAnotherWeapon(IAvatarContext& avatar, IUpgradingPlayer& player,
                                                WeaponModifier& modifier) {
  if (!player.IsWeaponReady() || avatar.IsEnabled(kBlockingFlag)) return;
  // Taken before HideStaticObject clears the flag, so that a failed swap brings the display back
  // only if it was drawn before.
  const bool wasShown = m_displayShown;
  avatar.Enable(IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag);
  HideStaticObject();
  player.ObjectMove(0.0f, 0.0f, 0.0f);
  // Must be set before the event is fired: Action_OnUpgradeWithoutWeapon reads it to learn which
  // weapon to bring.
  m_broughtWeapon = modifier.m_targetWeapon;
  FireAtSelf(kUpgradeWithoutWeaponEvent, nullptr);
  player.SetUpgradeInProgress(true);
  // Blanks the current prompt while the weapons change. Both ways out below ask for the prompt
  // again, which gives it a fresh text.
  if (CSAEntry* shown = player.GetCSA()) shown->text[0] = '\0';
  // The weapon now in hand decides whether the swap worked. Say the modifier belongs to B and the
  // player held A: Action_OnActivate saw A and came here, the event brought B, and the second
  // event below enters Action_OnActivate again, which now finds B and calls Upgrade.
  if (avatar.GetCurrentPlayerWeaponNameCrc() == modifier.m_targetWeapon) {
    FireAtSelf(kRefreshPromptEvent, nullptr);
    FireAtSelf(kUpgradeAfterSwapEvent, nullptr);
    return;
  }
  // Each step taken above is undone here; a lock flag left on would keep the player held after a
  // swap that did not happen.
  player.SetUpgradeInProgress(false);
  avatar.Disable(IAvatarContext::kLockedFlag | IAvatarContext::kTurningLockedFlag);
  if (wasShown && m_displayObject != nullptr) {
    m_displayObject->StaticObjectSetDrawEnabled(true);
    m_displayShown = true;
  }
  AddCSA();
}

void WeaponUpgradeTrigger::Action_OnUpgradeWithoutWeapon(IContext& context, const IEvent&, const Transition&) {
  WeaponUpgradeTrigger& self = WeaponUpgradeTriggerOf(context);
  // The event carries no data, so the weapon to bring comes from m_broughtWeapon.
  if (IUpgradingPlayer* player = LocalPlayer().player) player->BringWeaponForUpgrade(self.m_broughtWeapon);
}

// ---------------------------------------------------------------- checkpoints

bool WeaponUpgradeTrigger::HandleEventOrMessage(IEvent& event) {
  // The state has to be restored before the state machine sees the event, since its transitions
  // depend on the current state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void WeaponUpgradeTrigger::SaveState() {
  // The handler id and trigger index lead back to this station through FindByTriggerIndex. The
  // state and the display flag follow, in the order in which ReadCheckpoint takes them.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // The number is a place in kWeaponUpgradeTriggerStates, so reordering that table would change
  // what existing checkpoints mean.
  int state = LeanStateMachine::IndexInTable(GetState(), kWeaponUpgradeTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
  // Where there is a display object its own draw flag wins, so a change made to the object
  // directly is saved too.
  if (m_displayObject != nullptr) m_displayShown = m_displayObject->StaticObjectGetDrawEnabled();
  bool shown = m_displayShown;
  g_GameSettings.SerializeValue(shown);
}

void WeaponUpgradeTrigger::RestoreState(const Command& command) {
  // FireAtSelf gets the address of this local, so the event must be handled before the method
  // ends.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The saved state is taken without its actions (a state the table does not hold keeps
// the current one); the display object is drawn or not as it was.
void WeaponUpgradeTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kWeaponUpgradeTriggerStates)) SetState(saved);
  bool shown = false;
  g_GameSettings.SerializeValue(shown);
  // Kept even without a display object, so that the next SaveState writes the same value again.
  m_displayShown = shown;
  if (m_displayObject != nullptr) m_displayObject->StaticObjectSetDrawEnabled(shown);
}

ICheckpointable* WeaponUpgradeTrigger::FindByTriggerIndex(int32_t index) {
  // The :: is needed to reach the global function that takes an index instead of the member
  // GetTrigger.
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
