/*
 * Runs the grenade throw as a state machine whose tables give, row by row, an event, a guard, the
 * next state and an action. Two timers back it: the throw timer measures how long fire was held,
 * and the draw timer sends the event that leads from GetGrenade back to Idle. Clip and reserve are
 * kept by the model, which the script holds as a plain pointer from SetOwners and checks for null
 * before use.
 */
#include "player/GrenadeScript.h"

#include "core/MathFun.h"
#include "objects/CBulletFactory.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/PlayerState.h"
#include "player/PlayerTuning.h"
#include "player/PlayerWeaponObject.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace {

GrenadeScript& Script(LeanStateMachine::IContext& context) { return static_cast<GrenadeScript&>(context); }

}  // namespace

// A null guard lets a row fire on its event alone, and the empty row ends the table.
// kEventLowerEnd stands in all three tables, so putting the weapon away is answered from whichever
// state it happens in.
const LeanStateMachine::Transition GrenadeScript::s_idleTransitions[] = {
    {PlayerState::kEventFire, &Guard_HasAmmo, &s_state_Primed, &Action_ReadyThrow},
    {PlayerState::kEventLowerEnd, nullptr, &s_state_Idle, &Action_AnswerOwner},
    {PlayerState::kEventRaiseEnd, nullptr, &s_state_Idle, &Action_AnswerOwner},
    {},
};

// No row takes kEventThrowWindowOver: when the window runs out the script stays primed until fire
// is released or the weapon is lowered.
const LeanStateMachine::Transition GrenadeScript::s_primedTransitions[] = {
    {PlayerState::kEventStopFire, nullptr, &s_state_GetGrenade, &Action_Throw},
    {PlayerState::kEventLowerEnd, nullptr, &s_state_Idle, &Action_PutAway},
    {},
};

const LeanStateMachine::Transition GrenadeScript::s_getGrenadeTransitions[] = {
    {kEventDrawNext, nullptr, &s_state_Idle, &Action_DrawNext},
    {PlayerState::kEventLowerEnd, nullptr, &s_state_Idle, &Action_PutAway},
    {},
};

const LeanStateMachine::State GrenadeScript::s_state_Idle{"Idle", nullptr, nullptr, s_idleTransitions};
const LeanStateMachine::State GrenadeScript::s_state_Primed{"Primed", nullptr, nullptr, s_primedTransitions};
const LeanStateMachine::State GrenadeScript::s_state_GetGrenade{"GetGrenade", nullptr, nullptr,
                                                                s_getGrenadeTransitions};

void GrenadeScript::InitClass() { static BSObjectClassInfo s_info(kClassId, &Creator, 1); }

void GrenadeScript::Creator(BSObject* object, bool create) {
  CreateOrDelete<GrenadeScript>(object, create, s_state_Idle, kClassId);
}

GrenadeScript* GrenadeScript::Of(BSObject* object) { return LSMContextBase::Of<GrenadeScript>(object, kClassId); }

bool GrenadeScript::RunsWeaponClass(uint32_t weaponClass) {
  for (uint32_t candidate : kWeaponClasses) {
    if (candidate == weaponClass) return true;
  }
  return false;
}

GrenadeScript::GrenadeScript(BSObject* object) : LSMContextBase(object) {}

GrenadeScript::~GrenadeScript() {
  // Both timers are armed with this object as their receiver, so they must be cancelled before it
  // goes away.
  m_throwTimer.Cancel();
  m_drawTimer.Cancel();
  ESM::Timer::ForgetReceiver(*this);
  EventReceivers::Remove(*this);
}

void GrenadeScript::SetOwners(PlayerWeaponObject* model, PlayerArms*) {
  m_model = model;
  // Cleared first, so that a missing model, weapon or thrown record leaves a fuse of 0 and not the
  // previous model's.
  m_fuseTime = 0.0f;
  if (m_model == nullptr) return;
  m_model->SetReadyAndIdle();
  const CWeapon* weapon = m_model->GetWeapon();
  const ThrownBulletProperties* thrown =
      weapon != nullptr ? CBulletFactory::FindThrown(weapon->GetProperties().bulletType) : nullptr;
  if (thrown != nullptr) m_fuseTime = thrown->fuse;
}

float GrenadeScript::TakeThrowStrength() {
  if (!m_throwTimerRunning) return 0.0f;
  m_throwTimerRunning = false;
  const float window = g_playerTuning.grenadeThrowTimer;
  // A timer no longer armed has run out, so the whole window counts as held. With a window of 30
  // and 12 left, held is 18 and the strength 0.6.
  const float held = window - (m_throwTimer.IsArmed() ? m_throwTimer.GetTimeLeft() : 0.0f);
  m_throwTimer.Cancel();
  // A window of 0 gives full strength instead of a division by zero.
  return window > 0.0f ? MathFunClamp(held / window, 0.0f, 1.0f) : 1.0f;
}

bool GrenadeScript::Guard_HasAmmo(IContext& context, const IEvent&, const Transition&) {
  const PlayerWeaponObject* model = Script(context).m_model;
  return model != nullptr && model->GetWeapon() != nullptr && model->GetClip() >= 1;
}

void GrenadeScript::Action_ReadyThrow(IContext& context, const IEvent&, const Transition&) {
  GrenadeScript& script = Script(context);
  script.m_throwTimerRunning = true;
  script.m_throwTimer.Reset(g_playerTuning.grenadeThrowTimer, kEventThrowWindowOver, &script);
}

// The grenade leaves along the view with the throw's strength and the record's fuse;
// the next is drawn half a second later, or the player switches when none is left.
void GrenadeScript::Action_Throw(IContext& context, const IEvent&, const Transition&) {
  GrenadeScript& script = Script(context);
  // Taken before the ammunition check, so that the throw timer is cancelled even when nothing is
  // thrown.
  script.m_throwStrength = script.TakeThrowStrength();
  PlayerWeaponObject* model = script.m_model;
  CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr;
  if (weapon == nullptr || model->GetClip() < 1) return;
  model->AimAlongView();
  weapon->Shoot(CWeapon::kSingleShot, script.m_throwStrength, script.m_fuseTime);
  // With no reserve the draw timer stays unarmed, and kEventLowerEnd is then the way out of
  // GetGrenade.
  if (model->GetReserve() > 0) {
    script.m_drawTimer.Reset(kDrawTicks, kEventDrawNext, &script);
  } else if (Player* player = model->GetOwningPlayer()) {
    player->SwitchWeapon();
  }
}

void GrenadeScript::Action_DrawNext(IContext& context, const IEvent&, const Transition&) {
  if (PlayerWeaponObject* model = Script(context).m_model) model->DoneReloading();
}

// Put away mid-throw: the throw is dropped, a grenade already thrown is replaced
// from the reserve, and the owner hears that the lowering has ended.
void GrenadeScript::Action_PutAway(IContext& context, const IEvent& event, const Transition& transition) {
  GrenadeScript& script = Script(context);
  // Called to stop the throw timer; the result is dropped, so GetThrowStrength still reports the
  // last real throw.
  script.TakeThrowStrength();
  if (script.m_drawTimer.IsArmed()) {
    // The script is on its way to Idle, which has no row for kEventDrawNext, so the draw is
    // finished here instead of by the timer.
    script.m_drawTimer.Cancel();
    if (script.m_model != nullptr) script.m_model->DoneReloading();
  }
  Action_AnswerOwner(context, event, transition);
}

// Lowering and raising end at once, as for the weapon script: the model answers the
// end to its owner.
void GrenadeScript::Action_AnswerOwner(IContext& context, const IEvent& event, const Transition&) {
  if (PlayerWeaponObject* model = Script(context).m_model) model->AnswerLowerOrRaiseEnd(event.GetUID());
}
