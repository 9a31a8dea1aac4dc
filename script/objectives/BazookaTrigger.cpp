/*
 * Runs a bazooka pick-up as a two-state machine fed by script events, while the frame update keeps
 * the prompts of the players inside current. The level-start event moves it from Inactive to
 * Active, where it stays; from then on m_available tells whether the bazooka can be taken. Enter
 * and leave events maintain the player list, which the update, the show and hide switch and the
 * prompt lookup all walk. A used prompt hides the pick-up, the bazooka's return starts the respawn
 * timer, and the timer's event shows it again.
 */
#include "script/objectives/BazookaTrigger.h"

#include "core/GameTicks.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "objects/CSAEntry.h"
#include "platform/arena/ConsoleAddress.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/objectives/ObjectiveElimination.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {


BazookaTrigger& BazookaTriggerOf(LeanStateMachine::IContext& context) { return static_cast<BazookaTrigger&>(context); }

bool InEliminationMode() {
  return g_GameSettings.GetMPLevelObjectiveType() == CGameSettings::kObjectiveElimination;
}

}  // namespace

const LeanStateMachine::Transition BazookaTrigger::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Active, &Action_Init},
    {},
};

// Every row leads back to Active, so showing and hiding change m_available and not the state. The
// level-start message is answered only here, so the level-start event must have come first to
// leave Inactive.
const LeanStateMachine::Transition BazookaTrigger::s_activeTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_LevelStart},
    {ScriptEvent::kPlayerEnter, &Guard_HasSendingPlayer, &s_state_Active, &Action_PlayerEnter},
    {ScriptEvent::kPlayerLeave, &Guard_HasSendingPlayer, &s_state_Active, &Action_PlayerExit},
    {kRespawnEvent, nullptr, &s_state_Active, &Action_TimeOut},
    {kPromptUsedEvent, nullptr, &s_state_Active, &Action_ActivateCsa},
    {kBazookaLeftEvent, nullptr, &s_state_Active, &Action_StartTimer},
    {},
};

const LeanStateMachine::State BazookaTrigger::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State BazookaTrigger::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void BazookaTrigger::InitClass() { static BSObjectClassInfo s_info(kClassId, &CreateBazookaTrigger, 1); }

void BazookaTrigger::CreateBazookaTrigger(BSObject* object, bool create) {
  // The variation is checked for creation only, so a destroy call always reaches CreateOrDelete.
  if (create && !MPUtilities::IsInCurrentMapVariation(object)) return;
  CreateOrDelete<BazookaTrigger>(object, create, s_state_Inactive, kClassId);
}

BazookaTrigger* BazookaTrigger::Of(BSObject* object) { return LSMContextBase::Of<BazookaTrigger>(object, kClassId); }

namespace {
// The bazooka triggers alive; the last one gone takes the bazooka's type with it.
int s_liveTriggers = 0;
}  // namespace

BazookaTrigger::BazookaTrigger(BSObject* object) : LSMContextBase(object) {
  // The property is in seconds and the timer runs in ticks: at 59.94 ticks a second, 10 becomes
  // 599.4.
  m_respawnDelay = GetProperty().GetFloat(kRespawnDelayField) * kTicksPerSecond;
  m_playerWeaponCrc = propertydata::GetBaseNameCRC(GetProperty().GetString(kWeaponField));
  ++s_liveTriggers;
  CScene::g_scene.Add(*this, nullptr);
}

BazookaTrigger::~BazookaTrigger() {
  if (--s_liveTriggers == 0) m_playerWeaponCrc = 0;
  // The timer names this object as the receiver of its event, so it must not stay armed past this
  // point.
  m_respawnTimer.Cancel();
  if (ObjectiveElimination* mode = ObjectiveElimination::m_pInstance) {
    if (mode->GetBazookaTrigger() == this) mode->AddBazookaTrigger(nullptr);
  }
  EventReceivers::Remove(*this);
}

// ---------------------------------------------------------------- players and prompts

int32_t BazookaTrigger::GetPromptId() const { return static_cast<int32_t>(kestrel::ToConsole(GetBSObject())); }


void BazookaTrigger::AddPlayerCsa(IMultiplayerPlayer* player) {
  if (player == nullptr) return;
  const char* text = System::StringTable::FormatLocalizedString(kPromptText, nullptr);
  // The entry carries GetPromptId() as its id, the value by which RemoveCSA and PromptUser find it
  // again. A missing text becomes a single space, so the prompt is offered all the same.
  CSAEntry prompt(GetPromptId(), kPromptPriority, text != nullptr ? text : " ", CSAEntry::kGunPromptIcon, true, false, kPromptType,
                  player->GetAvatarNode()->GetPosition(), CVector3(0.0f, 0.0f, 0.0f), 0.0f, GetBSObject());
  prompt.SetOwner(player->GetAvatarNode());
  player->GetAvatarContext().AddCSA(prompt);
}

void BazookaTrigger::BeginUpdate(float frames) {
  SceneNode::BeginUpdate(frames);
  for (int i = 0; i < m_playersInside.Count(); ++i) {
    IMultiplayerPlayer* player = GetPlayerInside(i);
    if (player == nullptr) continue;
    // Tested afresh each frame, so a player who lies down loses the prompt and gets it back on
    // rising, with no event needed.
    if (m_available && !player->HasBazooka() && !player->IsProne()) {
      AddPlayerCsa(player);
    } else {
      player->GetAvatarContext().RemoveCSA(GetPromptId());
    }
  }
}

void BazookaTrigger::SendToListGroups(uint32_t message) {
  TriggerObject* trigger = GetTrigger();
  if (trigger == nullptr) return;
  const FixedFlexPropList messages{message};
  BSSendMessagesToGroups(messages, trigger->GetList(BSObject::kBroadcastGroupsField), GetBSObject());
}

// The one place that changes m_available, which keeps the flag, the groups and the prompts in
// step. Prompts are given here without regard to stance or weapon; the next BeginUpdate withdraws
// those that do not qualify.
void BazookaTrigger::ShowBazookaTriggerIcon(bool show) {
  m_available = show;
  SendToListGroups(show ? kShowMessage : kHideMessage);
  for (int i = 0; i < m_playersInside.Count(); ++i) {
    IMultiplayerPlayer* player = GetPlayerInside(i);
    if (player == nullptr) continue;
    if (show) {
      AddPlayerCsa(player);
    } else {
      player->GetAvatarContext().RemoveCSA(GetPromptId());
    }
  }
}

void BazookaTrigger::RequestBazooka(IMultiplayerPlayer* player) {
  if (player == nullptr || player->IsProne()) return;
  // Hiding first makes m_available false, so Action_ActivateCsa turns down a second player until
  // the pick-up is shown again.
  ShowBazookaTriggerIcon(false);
  player->SwitchBazooka(GetBSObject());
}

IMultiplayerPlayer* BazookaTrigger::EnteringPlayer(const IEvent& event) {
  const BSScriptEvent* script = event.AsBSScriptEvent();
  if (script == nullptr) return nullptr;
  // The payload is read as a SceneNode pointer without a check, so the sender must have stored
  // exactly that type.
  auto* node = static_cast<SceneNode*>(script->GetPayload());
  return node != nullptr ? SceneNodeCast<IMultiplayerPlayer>(node) : nullptr;
}

// Action_ActivateCsa takes no player from its event, so the user is found by his chosen prompt;
// with two matches, the first in the list wins.
IMultiplayerPlayer* BazookaTrigger::PromptUser() const {
  for (int i = 0; i < m_playersInside.Count(); ++i) {
    IMultiplayerPlayer* player = GetPlayerInside(i);
    const CSAEntry* chosen = player != nullptr ? player->GetCSA() : nullptr;
    if (chosen != nullptr && chosen->id == GetPromptId()) return player;
  }
  return nullptr;
}

// ---------------------------------------------------------------- the state machine

bool BazookaTrigger::Guard_HasSendingPlayer(IContext&, const IEvent& event, const Transition&) {
  return EnteringPlayer(event) != nullptr;
}

void BazookaTrigger::Action_Init(IContext& context, const IEvent&, const Transition&) {
  if (!InEliminationMode()) return;
  if (ObjectiveElimination* mode = ObjectiveElimination::m_pInstance) mode->AddBazookaTrigger(&BazookaTriggerOf(context));
}

void BazookaTrigger::Action_LevelStart(IContext& context, const IEvent&, const Transition&) {
  BazookaTriggerOf(context).ShowBazookaTriggerIcon(!InEliminationMode());
}

void BazookaTrigger::Action_PlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  BazookaTriggerOf(context).AddPlayerInTrigger(EnteringPlayer(event));
}

void BazookaTrigger::Action_PlayerExit(IContext& context, const IEvent& event, const Transition&) {
  BazookaTrigger& self = BazookaTriggerOf(context);
  IMultiplayerPlayer* player = EnteringPlayer(event);
  self.RemovePlayerFromTrigger(player);
  // Guard_HasSendingPlayer has already ruled out a null player. The prompt must go here because
  // BeginUpdate visits only players still in the list.
  player->GetAvatarContext().RemoveCSA(self.GetPromptId());
}

void BazookaTrigger::Action_TimeOut(IContext& context, const IEvent&, const Transition&) {
  BazookaTriggerOf(context).ShowBazookaTriggerIcon(true);
}

void BazookaTrigger::Action_ActivateCsa(IContext& context, const IEvent&, const Transition&) {
  BazookaTrigger& self = BazookaTriggerOf(context);
  IMultiplayerPlayer* player = self.PromptUser();
  if (player != nullptr && self.m_available) self.RequestBazooka(player);
}

void BazookaTrigger::Action_StartTimer(IContext& context, const IEvent&, const Transition&) {
  BazookaTrigger& self = BazookaTriggerOf(context);
  // The delay counts from the moment the bazooka is left, not from when it was taken;
  // kRespawnEvent then leads to Action_TimeOut.
  self.m_respawnTimer.Reset(self.m_respawnDelay, kRespawnEvent, &self);
}
