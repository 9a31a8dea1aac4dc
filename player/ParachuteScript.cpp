/*
 * Answers the parachute's events for the player who owns the model. With a single state, nothing
 * but the next event tells opening from landing: each starts the same timer, whose event comes
 * back to this script and runs the second half of that phase. Answers go out as script events to
 * the player, who is looked up afresh each time. SetOwners has to supply the model first; until
 * then the timers run but nobody is told.
 */
#include "player/ParachuteScript.h"

#include "player/Player/Player.h"
#include "player/PlayerState.h"
#include "player/PlayerWeaponObject.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace {

ParachuteScript& Script(LeanStateMachine::IContext& context) { return static_cast<ParachuteScript&>(context); }

// The owner is only known as a scene node, so the cast decides whether it is a player; a missing
// model or owner gives null too.
Player* OwnerPlayer(const ParachuteScript& script) {
  const PlayerWeaponObject* model = script.GetModel();
  SceneNode* owner = model != nullptr ? model->GetOwner() : nullptr;
  return owner != nullptr ? SceneNodeCast<Player>(owner) : nullptr;
}

void TellOwner(const ParachuteScript& script, uint32_t event) {
  if (Player* player = OwnerPlayer(script)) player->TriggerScriptEvent(static_cast<int>(event), nullptr);
}

}  // namespace

// No row has a guard, so the script accepts these events in any order; the empty row ends the
// table.
const LeanStateMachine::Transition ParachuteScript::s_readyTransitions[] = {
    {PlayerState::kEventLowerEnd, nullptr, &s_state_Ready, &Action_AnswerOwner},
    {PlayerState::kEventRaiseEnd, nullptr, &s_state_Ready, &Action_AnswerOwner},
    {PlayerState::kEventOpenChute, nullptr, &s_state_Ready, &Action_OpenChute},
    {kEventOpened, nullptr, &s_state_Ready, &Action_Opened},
    {PlayerState::kEventHitGround, nullptr, &s_state_Ready, &Action_HitGround},
    {kEventLanded, nullptr, &s_state_Ready, &Action_Landed},
    {},
};

const LeanStateMachine::State ParachuteScript::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

// The local static is built on the first call alone, so calling again does not register the class
// twice.
void ParachuteScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void ParachuteScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<ParachuteScript>(object, create, s_state_Ready, kClassId);
}

ParachuteScript* ParachuteScript::Of(BSObject* object) {
  return LSMContextBase::Of<ParachuteScript>(object, kClassId);
}

ParachuteScript::ParachuteScript(BSObject* object) : LSMContextBase(object) {}

ParachuteScript::~ParachuteScript() {
  // A timer still running would send its event to a deleted script, so the timer and the script's
  // receiver entries go first.
  m_timer.Cancel();
  ESM::Timer::ForgetReceiver(*this);
  EventReceivers::Remove(*this);
}

void ParachuteScript::SetOwners(PlayerWeaponObject* model, PlayerArms* arms) {
  m_model = model;
  m_arms = arms;
  if (m_model != nullptr) m_model->SetReadyAndIdle();
}

void ParachuteScript::Action_AnswerOwner(IContext& context, const IEvent& event, const Transition&) {
  // The same event id goes straight back, which is what ends lowering and raising at once.
  TellOwner(Script(context), event.GetUID());
}

void ParachuteScript::Action_OpenChute(IContext& context, const IEvent&, const Transition&) {
  ParachuteScript& script = Script(context);
  if (Player* player = OwnerPlayer(script)) player->SetupPlayerLegs();
  // 15 ticks at 60 a second make the quarter second. The legs made above stay until Action_Landed.
  script.m_timer.Reset(kOpeningTicks, kEventOpened, &script);
}

void ParachuteScript::Action_Opened(IContext& context, const IEvent&, const Transition&) {
  // The player hears the id of his own request as the answer; kEventOpened stays between the timer
  // and the script.
  TellOwner(Script(context), PlayerState::kEventOpenChute);
}

// The landing view until the landing is over.
void ParachuteScript::Action_HitGround(IContext& context, const IEvent&, const Transition&) {
  ParachuteScript& script = Script(context);
  if (Player* player = OwnerPlayer(script)) player->SetViewMode(Player::kViewParachuteLanding);
  script.m_timer.Reset(kLandingTicks, kEventLanded, &script);
}

void ParachuteScript::Action_Landed(IContext& context, const IEvent&, const Transition&) {
  // The legs go first, so they are already gone when the player hears that the landing is done.
  if (Player* player = OwnerPlayer(Script(context))) player->DestroyPlayerLegs();
  TellOwner(Script(context), PlayerState::kEventDoneLanding);
}
