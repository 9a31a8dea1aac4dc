/*
 * Keeps a list of the players standing in the post's volume and hands them health, ammunition and
 * grenades as time passes. Enter and leave events reach the Ready state, whose actions add players
 * to m_players or take them off. BeginUpdate then works on that list: it advances the timers,
 * drops the dying, clears the served flags, serves, sets the icons from the flags and reorders the
 * list. The flags therefore describe one update only, and the steps that read them must follow the
 * steps that set them.
 */
#include "script/areas/CommandPost.h"

#include <algorithm>
#include <cmath>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "objects/CWeapon.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/areas/MPObject.h"
#include "script/match/MPUtilities.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The avatar a proximity event names; null for another event or node.
IAvatarContext* AvatarOfEvent(const IEvent& event) {
  // The payload is an untyped pointer, so the cast holds only if the sender stored a SceneNode
  // pointer. SceneNodeCast then tells whether that node is an avatar.
  const BSScriptEvent* script = event.AsBSScriptEvent();
  auto* node = script != nullptr ? static_cast<SceneNode*>(script->GetPayload()) : nullptr;
  return node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
}

// An absent weapon needs nothing, so callers may pass an empty slot.
bool NeedsReserve(const CWeapon* weapon) {
  return weapon != nullptr && weapon->GetReserve() < weapon->GetMaxReserveAmo();
}

int16_t ClipsOf(const CWeapon& weapon, int amount) {
  // Multiplied in 32 bits and clamped before narrowing, so a large product cannot wrap to a
  // negative count. A clip of 30 and an amount of 2 give 60.
  const int32_t rounds = static_cast<int32_t>(weapon.GetClipSize()) * amount;
  return static_cast<int16_t>(std::clamp<int32_t>(rounds, INT16_MIN, INT16_MAX));
}

// The whole clips a timer has earned at a rate, rounded to the nearest.
int ClipsEarned(float timer, float rate) { return static_cast<int>(timer * rate + 0.5f); }

void ShowIcon(IAvatarContext& avatar, uint32_t id) {
  CCamera* camera = avatar.GetCamera();
  // The HUD step is a function pointer that may be unset, and an avatar may have no camera; in
  // either case nothing is shown.
  if (camera != nullptr && kestrel::script::g_steps.showCameraHudObject != nullptr) {
    kestrel::script::g_steps.showCameraHudObject(*camera, id);
  }
}

void FadeOutIcon(IAvatarContext& avatar, uint32_t id) {
  CCamera* camera = avatar.GetCamera();
  if (camera != nullptr && kestrel::script::g_steps.fadeOutCameraHudObject != nullptr) {
    kestrel::script::g_steps.fadeOutCameraHudObject(*camera, id, CommandPost::kIconFadeTicks);
  }
}

}  // namespace

// Only the level start leads out of Inactive. Enter and leave events have no entry here, so they
// list nobody before then.
const LeanStateMachine::Transition CommandPost::s_inactiveTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Ready, nullptr},
    {},
};

// Both entries lead back to Ready; the work is done in their actions.
const LeanStateMachine::Transition CommandPost::s_readyTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Ready, &Action_OnPlayerEnter},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Ready, &Action_OnPlayerExit},
    {},
};

const LeanStateMachine::State CommandPost::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State CommandPost::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void CommandPost::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CommandPostConstructor, BSObject::kScriptObject);
}

bool CommandPost::CommandPostConstructor(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  const bool create = message == BSOBJECT_CALLBACK_CREATE;
  // The variation is checked on creation only, so a post that was made is still deleted whatever
  // variation is current by then.
  if (create && !MPUtilities::IsInCurrentMapVariation(object)) return true;
  CreateOrDelete<CommandPost>(object, create, s_state_Inactive, kClassId);
  return true;
}

CommandPost* CommandPost::Of(BSObject* object) { return LSMContextBase::Of<CommandPost>(object, kClassId); }

CommandPost::CommandPost(BSObject* object) : LSMContextBase(object) {
  const int32_t team = GetProperty().GetInt(kTeamField);
  if (team >= 0 && team <= 2) {
    m_team = team;
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT, "CommandPost %s: side %d is neither 0, 1 nor 2; the post serves nobody\n",
                 LSMContextBase::GetName(), team);
    // With -1 the post loses the serve-everyone meaning of 0, and Serves compares the avatar's
    // team with -1.
    m_team = -1;
  }
  m_healthRate = ReadRate(kHealthRateField, "health");
  m_ammoRate = ReadRate(kAmmoRateField, "ammunition");
  // Grenades share the ammunition rate but run on their own timer, so serving one does not delay
  // the other.
  m_grenadeRate = m_ammoRate;
  // Room for four players avoids early reallocation; it is not a limit.
  m_players.reserve(4);
  MPObject::CreateDestructibleModel(GetTrigger());
  CScene::g_scene.Add(*this, nullptr);
}

// Taken off the event receivers first, so that no event is delivered to a destroyed post.
CommandPost::~CommandPost() { EventReceivers::Remove(*this); }

float CommandPost::ReadRate(uint32_t field, const char* what) const {
  const int32_t perSecond = GetProperty().GetInt(field);
  if (perSecond < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CommandPost %s: a negative %s rate (%d) is refused; none is handed out\n",
                 LSMContextBase::GetName(), what, perSecond);
    return 0.0f;
  }
  // Stored per tick, because the timers add up dt and are multiplied by this rate.
  return static_cast<float>(perSecond) / kTicksPerSecond;
}

bool CommandPost::Serves(const IAvatarContext& avatar) const {
  return m_team == 0 || avatar.GetTeamEnum() == m_team;
}

bool CommandPost::DoesNeedHealth(const IAvatarContext& avatar) { return avatar.GetHealth() < avatar.GetHealthMax(); }
bool CommandPost::DoesNeedAmmoPrimary(const IAvatarContext& avatar) { return NeedsReserve(avatar.GetPrimaryWeapon()); }
bool CommandPost::DoesNeedAmmoSecondary(const IAvatarContext& avatar) {
  return NeedsReserve(avatar.GetSecondaryWeapon());
}
bool CommandPost::DoesNeedAmmoCurrent(const IAvatarContext& avatar) { return NeedsReserve(avatar.GetCurrentWeapon()); }
bool CommandPost::DoesNeedGrenades(const IAvatarContext& avatar) {
  const CWeapon* grenade = avatar.GetGrenadeWeapon();
  // Grenades count the clip as well as the reserve: 3 in reserve and 1 in the clip against a
  // maximum of 4 need nothing.
  return grenade != nullptr && grenade->GetReserve() + grenade->GetClip() < grenade->GetMaxAmo();
}

void CommandPost::Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  // The downcast holds because the table naming this action belongs to CommandPost alone.
  if (IAvatarContext* avatar = AvatarOfEvent(event)) static_cast<CommandPost&>(context).OnCommandPostEnter(*avatar);
}

void CommandPost::Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition&) {
  if (IAvatarContext* avatar = AvatarOfEvent(event)) static_cast<CommandPost&>(context).OnCommandPostExit(*avatar);
}

void CommandPost::OnCommandPostEnter(IAvatarContext& avatar) {
  if (!Serves(avatar)) return;
  // A repeated enter event must not list a player twice, or he would be served twice in each
  // update. The entry holds a plain pointer and does not own the avatar.
  const bool listed = std::any_of(m_players.begin(), m_players.end(),
                                  [&](const PlayerInfo& info) { return info.avatar == &avatar; });
  if (!listed) m_players.push_back(PlayerInfo{&avatar, false, false});
  if (DoesNeedHealth(avatar) || DoesNeedAmmoPrimary(avatar) || DoesNeedAmmoSecondary(avatar) ||
      DoesNeedGrenades(avatar)) {
    MPUtilities::PlayGlobalSound(kEnterSound);
  }
}

void CommandPost::OnCommandPostExit(IAvatarContext& avatar) {
  if (!Serves(avatar)) return;
  m_players.erase(std::remove_if(m_players.begin(), m_players.end(),
                                 [&](const PlayerInfo& info) { return info.avatar == &avatar; }),
                  m_players.end());
  // The update sets icons for listed players only, so a player leaving the list needs his faded
  // here.
  FadeOutIcon(avatar, kAmmoIcon);
  FadeOutIcon(avatar, kHealthIcon);
}

void CommandPost::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  m_ammoTimer += dt;
  m_grenadeTimer += dt;
  // Runs before any serving, so a dying player receives nothing and is not flagged.
  RemoveDeadPlayersFromList();
  for (PlayerInfo& info : m_players) info.servedHealth = info.servedAmmo = false;
  ServeHealth();
  ServeAmmo();
  ServeGrenades();
  UpdateHUDResupplyIcons();
  MoveServedPlayersToListEnd();
}

void CommandPost::RemoveDeadPlayersFromList() {
  m_players.erase(std::remove_if(m_players.begin(), m_players.end(),
                                 [](const PlayerInfo& info) { return info.avatar->IsDying(); }),
                  m_players.end());
}

void CommandPost::ServeHealth() {
  // One living player short of health is enough to start healing for the whole list. With one at
  // 40 of 100 and another at 100, both get the ModifyHealth call and both are flagged as served.
  const bool anyNeeds = std::any_of(m_players.begin(), m_players.end(), [](const PlayerInfo& info) {
    return DoesNeedHealth(*info.avatar) && info.avatar->GetHealth() != 0.0f;
  });
  if (!anyNeeds) return;
  for (PlayerInfo& info : m_players) {
    if (info.avatar->GetHealth() == 0.0f) continue;
    // A fixed amount per update, not scaled by dt.
    info.avatar->ModifyHealth(m_healthRate);
    info.servedHealth = true;
  }
}

void CommandPost::ServeAmmo() {
  // Adding 0.5 before truncating makes a clip fall due once timer times rate reaches 0.5: 0.4
  // gives 0, 0.5 gives 1 and 1.5 gives 2.
  const int amount = ClipsEarned(m_ammoTimer, m_ammoRate);
  if (amount <= 0) return;
  for (PlayerInfo& info : m_players) {
    IAvatarContext& avatar = *info.avatar;
    CWeapon* current = avatar.GetCurrentWeapon();
    CWeapon* primary = avatar.GetPrimaryWeapon();
    const bool primaryInHand = primary != nullptr && primary == current;
    // The weapon in hand first when it lacks cartridges, else the other one.
    const bool servePrimary = DoesNeedAmmoCurrent(avatar) ? primaryInHand : !primaryInHand;
    // A primary in hand that lacks rounds is served itself; when it is full, the secondary is
    // chosen. With the secondary in hand the choice is mirrored. The chosen slot may be empty,
    // hence the null check.
    CWeapon* weapon = servePrimary ? primary : avatar.GetSecondaryWeapon();
    if (weapon == nullptr) continue;
    const int32_t missing = weapon->GetMaxReserveAmo() - weapon->GetReserve();
    if (missing <= 0) continue;
    // A gap smaller than one clip is filled exactly. With a clip of 30 and one clip due, 12
    // missing gives 12 and 40 missing gives 30.
    const int16_t rounds = missing < weapon->GetClipSize() ? static_cast<int16_t>(missing) : ClipsOf(*weapon, amount);
    weapon->AddAmo(rounds, weapon != current);
    info.servedAmmo = true;
  }
  // Reset even if nobody was listed or lacked rounds, so an idle post does not save up clips for
  // the next visitor.
  m_ammoTimer = 0.0f;
}

void CommandPost::ServeGrenades() {
  const int amount = ClipsEarned(m_grenadeTimer, m_grenadeRate);
  if (amount <= 0) return;
  for (PlayerInfo& info : m_players) {
    if (!DoesNeedGrenades(*info.avatar)) continue;
    // Not null here, since DoesNeedGrenades answers false without a grenade weapon.
    CWeapon* grenade = info.avatar->GetGrenadeWeapon();
    grenade->AddAmo(ClipsOf(*grenade, amount), grenade != info.avatar->GetCurrentWeapon());
    // Grenades have no icon of their own and light the ammunition icon.
    info.servedAmmo = true;
  }
  m_grenadeTimer = 0.0f;
}

void CommandPost::UpdateHUDResupplyIcons() {
  for (const PlayerInfo& info : m_players) {
    if (info.servedHealth) {
      ShowIcon(*info.avatar, kHealthIcon);
    } else {
      FadeOutIcon(*info.avatar, kHealthIcon);
    }
    // Ammunition is flagged only in an update where a clip is handed over, so the icon is shown
    // then and told to fade in the updates between.
    if (info.servedAmmo) {
      ShowIcon(*info.avatar, kAmmoIcon);
    } else {
      FadeOutIcon(*info.avatar, kAmmoIcon);
    }
  }
}

void CommandPost::MoveServedPlayersToListEnd() {
  // Unserved players move to the front and are handled first next time, with the order inside both
  // groups kept. If A and C were served and B was not, A, B, C becomes B, A, C.
  std::stable_partition(m_players.begin(), m_players.end(),
                        [](const PlayerInfo& info) { return !info.servedHealth && !info.servedAmmo; });
}
