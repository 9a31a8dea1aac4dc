/*
 * Runs the team deathmatch mode from creation to the end of the round. The class callback makes
 * the mode for a script object, and the constructor puts it in the scene so that BeginUpdate runs.
 * BeginUpdate compares the two team scores in the core settings with the point limit and hands a
 * winner to the level ender, whose presence in the scene then stops further checks.
 */
#include "script/ObjectiveTeamDeathmatch.h"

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

const LeanStateMachine::Transition ObjectiveTeamDeathmatch::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Active, &Action_Initialize},
    {},
};

// The level-start message leads from Active back to Active, so receiving it changes no state.
const LeanStateMachine::Transition ObjectiveTeamDeathmatch::s_activeTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_LevelStart},
    {},
};

const LeanStateMachine::State ObjectiveTeamDeathmatch::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State ObjectiveTeamDeathmatch::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void ObjectiveTeamDeathmatch::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveTeamDeathmatchConstructor, 1); }

void ObjectiveTeamDeathmatch::ObjectiveTeamDeathmatchConstructor(BSObject* object, bool create) {
  // The variation test applies to creation only. A destroy call must always get through, or a mode
  // made earlier would stay behind.
  if (create && (object == nullptr ||
                 !MPUtilities::IsObjectInMapVariation(object->GetTrigger(), g_GameSettings.GetMapVariation()))) {
    return;
  }
  CreateOrDelete<ObjectiveTeamDeathmatch>(object, create, s_state_Inactive, kClassId);
  // The objective type is recorded only once the object really carries this mode, since creation
  // may have made nothing.
  if (create && Of<ObjectiveTeamDeathmatch>(object, kClassId) != nullptr) {
    g_GameSettings.SetMPLevelObjectiveType(CGameSettings::kObjectiveTeamPoints);
  }
}

ObjectiveTeamDeathmatch::ObjectiveTeamDeathmatch(BSObject* object) : ObjectiveBaseClass(object), LSMContextBase(object) {
  CScene::g_scene.Add(*this, nullptr);
}

// Takes the mode off the event receivers so that no event reaches a destroyed object.
ObjectiveTeamDeathmatch::~ObjectiveTeamDeathmatch() { EventReceivers::Remove(*this); }

bool ObjectiveTeamDeathmatch::IsRoundOver() const { return MultiPlayerLevelEnder::IsAddedToSceneGraph(); }

void ObjectiveTeamDeathmatch::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  // Without this check a side still at its limit would start the round end again on every frame.
  if (IsRoundOver()) return;
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return;
  // A result of 0 means no side has reached the limit; other values are cast straight to ETeam.
  const int winner = TeamReachingScoreLimit(core->mpTeamRoundPoints[0], core->mpTeamRoundPoints[1],
                                            g_GameSettings.GetMPPointLimit());
  if (winner == 0) return;
  MultiPlayerLevelEnder::AddToSceneGraph(static_cast<ETeam>(winner), nullptr,
                                         MultiPlayerLevelEnder::kRoundEndDelayTicks, true, true);
}

void ObjectiveTeamDeathmatch::Action_Initialize(IContext&, const IEvent&, const Transition&) {}

void ObjectiveTeamDeathmatch::Action_LevelStart(IContext&, const IEvent&, const Transition&) {}
