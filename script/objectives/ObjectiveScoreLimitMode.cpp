/*
 * Watches the match's point limit each frame and leaves the decision about who reached it to the
 * derived mode's EndRoundAtScoreLimit. The level start only moves the object from Inactive to
 * Active; BeginUpdate doesn't look at the state, so the limit is checked in both.
 */
#include "script/objectives/ObjectiveScoreLimitMode.h"

#include "script/match/MultiPlayerLevelEnder.h"
#include "scriptobjects/ScriptMessages.h"

const LeanStateMachine::Transition ObjectiveScoreLimitMode::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Active, &Action_Initialize},
    {},
};

const LeanStateMachine::Transition ObjectiveScoreLimitMode::s_activeTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_LevelStart},
    {},
};

const LeanStateMachine::State ObjectiveScoreLimitMode::s_state_Inactive{"Inactive", nullptr, nullptr,
                                                                        s_inactiveTransitions};
const LeanStateMachine::State ObjectiveScoreLimitMode::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

bool ObjectiveScoreLimitMode::IsRoundOver() const { return MultiPlayerLevelEnder::IsAddedToSceneGraph(); }

void ObjectiveScoreLimitMode::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  // Without this return, a score still at the limit would start the round end again on each later
  // frame.
  if (IsRoundOver()) return;
  EndRoundAtScoreLimit(g_GameSettings.GetMPPointLimit());
}

void ObjectiveScoreLimitMode::Action_Initialize(IContext&, const IEvent&, const Transition&) {}

void ObjectiveScoreLimitMode::Action_LevelStart(IContext&, const IEvent&, const Transition&) {}
