/*
 * Reports a fixed score once when the player enters a placed volume. The transition tables carry
 * the control flow: the create callback picks the first state from the placed object, messages
 * move the trigger between Active and InActive, and an entry while Active runs the score action on
 * the way to Done. The score is read at construction and kept for that action.
 */
#include "script/medals/TrainingJumpScoreTrigger.h"

#include "game/CGameSettings.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"

namespace TrainingJumpScoreTrigger {

// Held by the parent state, so the stop message works the same from Active and InActive.
const LeanStateMachine::Transition TrainingJumpScoreTrigger::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Done, nullptr},
    {},
};

// The entry leads straight to Done, which is why the score cannot be reported twice.
const LeanStateMachine::Transition TrainingJumpScoreTrigger::s_activeTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Done, &Action_Score},
    {kSwitchOffMessage, nullptr, &s_state_InActive, nullptr},
    {},
};

// Player entry is not listed, so walking in while switched off neither scores nor uses the trigger
// up.
const LeanStateMachine::Transition TrainingJumpScoreTrigger::s_inactiveTransitions[] = {
    {kSwitchOnMessage, nullptr, &s_state_Active, nullptr},
    {},
};

const LeanStateMachine::State TrainingJumpScoreTrigger::s_state_Listening{"Listening", nullptr, &s_state_Active,
                                                                          s_listeningTransitions};
const LeanStateMachine::State TrainingJumpScoreTrigger::s_state_Active{"Active", &s_state_Listening, nullptr,
                                                                       s_activeTransitions};
const LeanStateMachine::State TrainingJumpScoreTrigger::s_state_InActive{"InActive", &s_state_Listening, nullptr,
                                                                         s_inactiveTransitions};
// Has no parent and no transitions, so a later activate message cannot revive the trigger.
const LeanStateMachine::State TrainingJumpScoreTrigger::s_state_Done{"Done"};

void TrainingJumpScoreTrigger::InitClass() {
  // The function-local static is built on the first call only, so calling this again does not
  // register the class twice.
  static BSObjectClassInfo s_info(kClassId, &CreateTrainingJumpScoreTrigger, 1);
}

// Placed switched on it starts Active, else InActive.
void TrainingJumpScoreTrigger::CreateTrainingJumpScoreTrigger(BSObject* object, bool create) {
  // An object without a trigger counts as switched off.
  const TriggerObject* trigger = object != nullptr ? object->GetTrigger() : nullptr;
  const bool active = trigger != nullptr && trigger->GetProperty().GetBool(kStartActiveField);
  CreateOrDelete<TrainingJumpScoreTrigger>(object, create, active ? s_state_Active : s_state_InActive, kClassId);
}

TrainingJumpScoreTrigger* TrainingJumpScoreTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<TrainingJumpScoreTrigger>(object, kClassId);
}

TrainingJumpScoreTrigger::TrainingJumpScoreTrigger(BSObject* object) : LSMContextBase(object) {
  m_score = GetProperty().GetInt(kScoreField);
}

// Ends event delivery to this object before its memory goes away.
TrainingJumpScoreTrigger::~TrainingJumpScoreTrigger() { EventReceivers::Remove(*this); }

// The score goes to the statistics of the scene's first avatar's player; without one
// nothing is reported.
void TrainingJumpScoreTrigger::Action_Score(IContext& context, const IEvent&, const Transition&) {
  const auto& self = static_cast<TrainingJumpScoreTrigger&>(context);
  SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  const IAvatarContext* player = PlayerContextOf(avatar);
  // The action cannot hold the transition back: an entry without a player context still uses up
  // the trigger, and its score is not reported later.
  if (player == nullptr) return;
  g_GameSettings.NotifyStatAndRally(player->GetPlayerIndex(), kScoreStatistic, 0, self.m_score);
}

}  // namespace TrainingJumpScoreTrigger
