/*
 * Ends a deathmatch round when a player's points reach the limit. The registered callback makes
 * the mode for a script object that belongs to the current map variation, and the mode adds itself
 * to the scene. Scoring runs in BeginUpdate and not in the state machine, whose actions are empty;
 * a winner is handed to MultiPlayerLevelEnder, which plays out the round end.
 */
#include "script/ObjectiveDeathmatch.h"

#include <algorithm>
#include <iterator>
#include <limits>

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

// The static registers the class on the first call; later calls do nothing.
void ObjectiveDeathmatch::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveDeathmatchConstructor, 1); }

void ObjectiveDeathmatch::ObjectiveDeathmatchConstructor(BSObject* object, bool create) {
  // The variation is tested only when creating. A delete must always go through, or a mode made
  // earlier would be left behind.
  if (create && (object == nullptr ||
                 !MPUtilities::IsObjectInMapVariation(object->GetTrigger(), g_GameSettings.GetMapVariation()))) {
    return;
  }
  CreateOrDelete<ObjectiveDeathmatch>(object, create, s_state_Inactive, kClassId);
  // The objective type is set only if the object really got its mode.
  if (create && Of<ObjectiveDeathmatch>(object, kClassId) != nullptr) {
    g_GameSettings.SetMPLevelObjectiveType(CGameSettings::kObjectiveIndividualPoints);
  }
}

ObjectiveDeathmatch::ObjectiveDeathmatch(BSObject* object) : ObjectiveBaseClass(object), LSMContextBase(object) {
  CScene::g_scene.Add(*this, nullptr);
}

ObjectiveDeathmatch::~ObjectiveDeathmatch() { EventReceivers::Remove(*this); }

bool ObjectiveDeathmatch::IsRoundOver() const { return MultiPlayerLevelEnder::IsAddedToSceneGraph(); }

void ObjectiveDeathmatch::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  // Once a round end has started, by whatever cause, no further winner is looked for.
  if (IsRoundOver()) return;
  // Points by player index, so that the lowest index at the limit wins whichever
  // avatar slot holds it; an index without an avatar never reaches the limit.
  PlayerStanding standings[MPUtilities::kMaxStandings];
  IAvatarContext* avatars[MPUtilities::kMaxStandings] = {};
  const int count = MPUtilities::GetRoundStandings(standings, avatars);
  int32_t points[SCoreGameSettings::kLocalPlayers];
  std::fill(std::begin(points), std::end(points), std::numeric_limits<int32_t>::min());
  IAvatarContext* avatarOfIndex[SCoreGameSettings::kLocalPlayers] = {};
  for (int i = 0; i < count; ++i) {
    // Standings come in avatar order and are re-sorted by player index: a first standing with
    // index 2 and 15 points goes to points[2].
    points[standings[i].playerIndex] = standings[i].points;
    avatarOfIndex[standings[i].playerIndex] = avatars[i];
  }
  const int winner = PlayerReachingScoreLimit(points, g_GameSettings.GetMPPointLimit());
  if (winner < 0) return;
  // There are no sides here, so the team is none and the player alone wins. His avatar entry was
  // filled together with his points.
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_NONE, avatarOfIndex[winner]->AsPlayer(),
                                         MultiPlayerLevelEnder::kRoundEndDelayTicks, true, true);
}

void ObjectiveDeathmatch::Action_Initialize(IContext&, const IEvent&, const Transition&) {}

void ObjectiveDeathmatch::Action_LevelStart(IContext&, const IEvent&, const Transition&) {}
