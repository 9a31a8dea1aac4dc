#include "script/ObjectiveDeathmatch.h"

#include <algorithm>
#include <span>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/MPUtilities.h"
#include "script/MultiPlayerLevelEnder.h"
#include "script/RoundStandings.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"

const LeanStateMachine::Transition ObjectiveDeathmatch::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Active, &Action_Initialize},
    {},
};

const LeanStateMachine::Transition ObjectiveDeathmatch::s_activeTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_LevelStart},
    {},
};

const LeanStateMachine::State ObjectiveDeathmatch::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State ObjectiveDeathmatch::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void ObjectiveDeathmatch::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveDeathmatchConstructor, 1); }

void ObjectiveDeathmatch::ObjectiveDeathmatchConstructor(BSObject* object, bool create) {
  if (create && (object == nullptr ||
                 !MPUtilities::IsObjectInMapVariation(object->GetTrigger(), g_GameSettings.GetMapVariation()))) {
    return;
  }
  CreateOrDelete<ObjectiveDeathmatch>(object, create, s_state_Inactive, kClassId);
  if (create && Of<ObjectiveDeathmatch>(object, kClassId) != nullptr) {
    g_GameSettings.SetMPLevelObjectiveType(CGameSettings::kObjectiveIndividualPoints);
  }
}

ObjectiveDeathmatch::ObjectiveDeathmatch(BSObject* object) : ObjectiveBaseClass(object), LSMContextBase(object) {
  CScene::g_scene.Add(*this, nullptr);
}

ObjectiveDeathmatch::~ObjectiveDeathmatch() { EventReceivers::Remove(*this); }

void ObjectiveDeathmatch::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  if (MultiPlayerLevelEnder::IsAddedToSceneGraph()) m_roundOver = true;
  if (m_roundOver) return;
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return;
  int32_t points[SCoreGameSettings::kLocalPlayers] = {};
  const int players = std::min(g_GameSettings.GetLocalPlayerCount(), SCoreGameSettings::kLocalPlayers);
  for (int i = 0; i < players; ++i) points[i] = core->mpRoundStats[i].points;
  const int winner = PlayerReachingScoreLimit(std::span<const int32_t>(points, players), g_GameSettings.GetMPPointLimit());
  if (winner < 0) return;
  SceneNode* node = winner < CScene::g_scene.GetNumAvatars() ? CScene::g_scene.GetAvatar(winner) : nullptr;
  IAvatarContext* avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_NONE, avatar != nullptr ? avatar->AsPlayer() : nullptr, kRoundEndTicks,
                                         true, true);
}

void ObjectiveDeathmatch::Action_Initialize(IContext&, const IEvent&, const Transition&) {}

void ObjectiveDeathmatch::Action_LevelStart(IContext&, const IEvent&, const Transition&) {}
