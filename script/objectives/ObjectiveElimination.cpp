/*
 * Passes one title, the general, between players and keeps a single bazooka pick-up in step with
 * it. The level start event gathers the spawn points and the later level start message lays the
 * first bazooka, so the two must come in that order. AssignGeneral is the one place where the
 * title changes hands; the frame update calls it when the general has won or is dead. The next
 * bazooka comes either at once, when the title is given up, or through the back event, the timer
 * and its respawn event.
 */
#include "script/objectives/ObjectiveElimination.h"

#include <cstring>

#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "objects/DumpObjects.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/BazookaTrigger.h"
#include "script/objectives/ModePickups.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// The multiplayer player an avatar is; null for none or an avatar of another kind.
IMultiplayerPlayer* MultiplayerPlayerOf(IAvatarContext* avatar) {
  if (avatar == nullptr || avatar->AsPlayer() == nullptr) return nullptr;
  return SceneNodeCast<IMultiplayerPlayer>(avatar->GetAvatarNode());
}

ObjectiveElimination& ObjectiveEliminationOf(LeanStateMachine::IContext& context) { return static_cast<ObjectiveElimination&>(context); }

// The text of the id on the HUD of the camera (nothing without a camera or a text).
void ShowText(CCamera* camera, uint32_t id) {
  const char* text = System::StringTable::Find(id);
  if (camera == nullptr || text == nullptr || kestrel::script::g_steps.showCameraMessage == nullptr) return;
  kestrel::script::g_steps.showCameraMessage(*camera, kestrel::script::kModeMessageType, text, id);
}

}  // namespace

// The level start message has no entry here: arriving before the event has made the machine
// Active, it would place no bazooka.
const LeanStateMachine::Transition ObjectiveElimination::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Active, &Action_Initialize},
    {},
};

// Each entry leads back to Active, so the cycle of bazooka back, delay and new bazooka can repeat
// for the whole round.
const LeanStateMachine::Transition ObjectiveElimination::s_activeTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_LevelStart},
    {kBazookaBackEvent, nullptr, &s_state_Active, &Action_StartTimer},
    {kRespawnEvent, nullptr, &s_state_Active, &Action_TimeOut},
    {},
};

const LeanStateMachine::State ObjectiveElimination::s_state_Inactive{"Inactive", nullptr, nullptr,
                                                                     s_inactiveTransitions};
const LeanStateMachine::State ObjectiveElimination::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void ObjectiveElimination::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &ObjectiveEliminationConstructor, 1);
}

void ObjectiveElimination::ObjectiveEliminationConstructor(BSObject* object, bool create) {
  CreateOrDeleteMode<ObjectiveElimination>(object, create, s_state_Inactive, CGameSettings::kObjectiveElimination);
}

ObjectiveElimination::ObjectiveElimination(BSObject* object) : PlacedMode(object) {
  // A missing field leaves the member's default: a delay of 5 s, which is 5 * 59.94 = 299.7 ticks,
  // and unlimited ammunition.
  const FlexProp& property = GetProperty();
  if (property.HasField(kRespawnDelayField)) m_respawnDelay = property.GetFloat(kRespawnDelayField) * kTicksPerSecond;
  if (property.HasField(kBazookaAmmoField)) m_bazookaAmmo = property.GetInt(kBazookaAmmoField);
  SetScoreLimitFrom(kScoreLimitField);
  m_pInstance = this;
}

ObjectiveElimination::~ObjectiveElimination() {
  // If a newer object has taken the instance pointer, destroying this one must leave it alone.
  if (m_pInstance == this) m_pInstance = nullptr;
  // The timer was given this object as the receiver of its event, so it must not fire after the
  // object is gone.
  m_respawnTimer.Cancel();
}

// ---------------------------------------------------------------- registrations

void ObjectiveElimination::AddBazookaSpawnPoint(const TriggerObject* point) {
  // The pointer is kept and read at each later spawn, so the trigger has to outlive its use here.
  if (point == nullptr || m_numSpawnPoints >= kMaxSpawnPoints) return;
  m_spawnPoints[m_numSpawnPoints++] = point;
}

const TriggerObject* ObjectiveElimination::GetSpawnPoint(int index) const {
  return index >= 0 && index < m_numSpawnPoints ? m_spawnPoints[index] : nullptr;
}

void ObjectiveElimination::AddBazookaTrigger(BazookaTrigger* trigger) { m_bazookaTrigger = trigger; }

// ---------------------------------------------------------------- the bazooka on the ground

void ObjectiveElimination::SpawnBazooka(const CMatrix* matrix) {
  CMatrix placement(true);
  if (matrix != nullptr) {
    placement = *matrix;
  } else {
    // Besides having nowhere to place it, a count of 0 would make the remainder below a division
    // by zero.
    if (m_numSpawnPoints <= 0) return;
    // The remainder keeps the index within the registered points: a random 13 with 4 points picks
    // index 1.
    const TriggerObject* point = m_spawnPoints[kestrel::core::RandomStep() % m_numSpawnPoints];
    CVector3 position;
    point->GetPosition(position);
    placement.SetPos(position);
    for (int view = 0; view < CScene::g_scene.GetNumCameras(); ++view) {
      ShowText(CScene::g_scene.GetCamera(view), kTextBazookaSpawned);
    }
  }
  // Only the latest pick-up is remembered, so an earlier one still lying has to be removed before
  // this is called, as Action_TimeOut does.
  m_bazookaOnGround = mode_pickups::Lay(placement, kBazookaItemType, kPickupGeneral);
}

// ---------------------------------------------------------------- the general

IAvatarContext* ObjectiveElimination::GetGeneral() const {
  // m_general is a plain pointer that would dangle once the avatar's node is destroyed; the weak
  // node pointer tells whether it may still be used. Read the general through this method, not
  // through the member.
  return m_generalNode.Get() != nullptr ? m_general : nullptr;
}

void ObjectiveElimination::TellNewGeneral(IAvatarContext& general) {
  ShowText(general.GetCamera(), kTextYouAreGeneral);
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    MultiPlayerNarrator::BroadcastTeamSpecificMessage(kTeamMessageNewGeneral, general.GetTeamEnum());
  } else {
    MultiPlayerNarrator::BroadcastPlayerSpecificMessage(kPlayerMessageNewGeneral, general.GetPlayerIndex());
  }
}

// There are three ways through: a null avatar only frees the title, becoming general arms the
// player and takes the title, and giving it up frees the title, lays a new bazooka and restores
// the class.
void ObjectiveElimination::AssignGeneral(IAvatarContext* avatar, bool becomesGeneral) {
  IMultiplayerPlayer* mp = MultiplayerPlayerOf(avatar);
  if (avatar == nullptr) {
    m_general = nullptr;
    m_generalNode.Set(nullptr);
    return;
  }
  if (becomesGeneral) {
    if (mp != nullptr) {
      // The old class has to be saved before the general's class replaces it, since giving the
      // title up reads it back.
      mp->SetClassBeforeGeneral(mp->GetCurrentMPClass());
      mp->SetCurrentMPClass(IMultiplayerPlayer::kClassGeneral, false);
      if (m_bazookaTrigger != nullptr) m_bazookaTrigger->RequestBazooka(mp);
    }
    // The pick-up now belongs to the general; forgetting it keeps a later timeout from looking for
    // it on the ground.
    m_bazookaOnGround = nullptr;
    TellNewGeneral(*avatar);
    m_general = avatar;
    // For an avatar that is no player the node stays null, and GetGeneral then reports no general.
    m_generalNode.Set(avatar->AsPlayer() != nullptr ? avatar->GetAvatarNode() : nullptr);
    return;
  }
  m_general = nullptr;
  m_generalNode.Set(nullptr);
  SpawnBazooka(nullptr);
  if (mp != nullptr) mp->SetCurrentMPClass(mp->GetClassBeforeGeneral(), false);
}

// No bazooka is placed here: the next one waits for the back event and the delay that it starts.
void ObjectiveElimination::OnGeneralDied(IMultiplayerPlayer*) { AssignGeneral(nullptr, false); }

void ObjectiveElimination::PlayerKilled(IMultiplayerPlayer* killer, IMultiplayerPlayer* victim) {
  IAvatarContext* general = GetGeneral();
  if (killer == nullptr || general == nullptr || general != &killer->GetAvatarContext()) return;
  // The suicide test must come before the team test: killer and victim share a side, so in a team
  // game a suicide would otherwise return there without costing the point.
  if (killer == victim) {
    g_GameSettings.AddMPPlayerPoints(killer->GetAvatarNode(), -1);
    return;
  }
  if (g_GameSettings.IsMultiplayerTeamGame() && victim != nullptr && victim->GetTeam() == killer->GetTeam()) return;
  g_GameSettings.AddMPPlayerPoints(killer->GetAvatarNode(), 1);
}

// ---------------------------------------------------------------- per frame

void ObjectiveElimination::CheckScoreLimit() {
  // A limit below one point (none set) ends no round.
  if (GetScoreLimit() < 1) return;
  // Only the general, or in a team game his side, is measured; without a general the round cannot
  // end here, whatever the others have scored.
  IAvatarContext* general = GetGeneral();
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  IMultiplayerPlayer* mp = MultiplayerPlayerOf(general);
  if (mp == nullptr || core == nullptr) return;
  const int side = mp->GetTeam();
  const int index = mp->GetAvatarContext().GetPlayerIndex();
  if (g_GameSettings.IsMultiplayerTeamGame()) {
    // The side serves as an index into the two team scores, so it is range checked first. With a
    // limit of 10, 9 points return here and 10 end the round.
    if (side < 0 || side > 1 || core->mpTeamRoundPoints[side] < GetScoreLimit()) return;
    MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(mp->GetAvatarContext().GetTeamEnum()), nullptr);
  } else {
    if (index < 0 || index >= SCoreGameSettings::kLocalPlayers || core->mpRoundStats[index].points < GetScoreLimit()) {
      return;
    }
    MultiPlayerLevelEnder::StartRoundEnd(static_cast<ETeam>(mp->GetAvatarContext().GetTeamEnum()), mp->AsPlayer());
  }
  // The title is freed last because the winner's side and player are read from the general above.
  AssignGeneral(nullptr, false);
}

void ObjectiveElimination::BeginUpdate(float frames) {
  SceneNode::BeginUpdate(frames);
  if (MultiPlayerLevelEnder::IsAddedToSceneGraph()) return;
  // The limit is checked before the health, so a general who reaches it and dies in the same frame
  // still wins. The general is fetched afterwards because a win has just freed the title.
  CheckScoreLimit();
  IAvatarContext* general = GetGeneral();
  if (general == nullptr || general->GetHealth() > 0.0f) return;
  OnGeneralDied(MultiplayerPlayerOf(general));
}

// ---------------------------------------------------------------- the state machine

void ObjectiveElimination::Action_Initialize(IContext& context, const IEvent&, const Transition&) {
  ObjectiveElimination& self = ObjectiveEliminationOf(context);
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (*trigger == nullptr || !(*trigger)->IsMPObject()) continue;
    // The search is case sensitive and matches anywhere in the name: "MP_Bazooka_2" counts,
    // "bazooka_2" does not.
    if (std::strstr((*trigger)->GetName(), "Bazooka") != nullptr) self.AddBazookaSpawnPoint(*trigger);
  }
}

void ObjectiveElimination::Action_LevelStart(IContext& context, const IEvent&, const Transition&) {
  ObjectiveEliminationOf(context).SpawnBazooka(nullptr);
}

void ObjectiveElimination::Action_StartTimer(IContext& context, const IEvent&, const Transition&) {
  ObjectiveElimination& self = ObjectiveEliminationOf(context);
  // When the delay has passed, the timer sends kRespawnEvent to this object, which the Active
  // table answers with Action_TimeOut.
  self.m_respawnTimer.Reset(self.m_respawnDelay, kRespawnEvent, &self);
}

// A bazooka still lying goes; a new one is placed at a random spawn point.
void ObjectiveElimination::Action_TimeOut(IContext& context, const IEvent&, const Transition&) {
  ObjectiveElimination& self = ObjectiveEliminationOf(context);
  if (self.m_bazookaOnGround != nullptr) {
    // The pick-up may have gone since it was laid, so the pointer is looked up in the container
    // before anything is read through it. The type test keeps an object of another kind found
    // under that pointer from being destroyed.
    DumpObject* lying = CDumpObjectContainer::GetSingleton().Find(self.m_bazookaOnGround);
    if (lying != nullptr && lying->type == kBazookaItemType) MarkDumpObjectForDestruction(lying);
    self.m_bazookaOnGround = nullptr;
  }
  self.SpawnBazooka(nullptr);
}
