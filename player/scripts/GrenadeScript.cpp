/*
 * Runs a hand grenade from the button press to the throw, as a table-driven state machine whose
 * guards and actions work on one GrenadeScript. Player events and the script's own timers drive
 * it: Idle readies a throw, Primed waits for the release, and GetGrenade waits for the next
 * grenade. Cooking is a flag beside the states, not a state, so its fuse timer runs on from Idle
 * into Primed. Strength and remaining fuse are worked out from the time left on running timers, so
 * each must be read before its timer is cancelled.
 */
#include "player/scripts/GrenadeScript.h"

#include <algorithm>

#include "core/MathFun.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "input/CInputManager.h"
#include "input/DirectionDetection.h"
#include "objects/CBulletFactory.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/interfaces/PlayerSteps.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CBullet.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace {

// The cast is unchecked: these guards and actions may stand only in the tables of a GrenadeScript.
GrenadeScript& Script(LeanStateMachine::IContext& context) { return static_cast<GrenadeScript&>(context); }

// The letterbox of a cinematic is open over the player's view: no cooking then.
bool LetterBoxOpen(PlayerWeaponObject* model) {
  // A missing model, owner, camera or step counts as no letterbox, so cooking is then not held
  // back.
  Player* player = model != nullptr ? model->GetOwningPlayer() : nullptr;
  CCamera* camera = player != nullptr ? player->GetCamera() : nullptr;
  const auto open = kestrel::player::g_steps.letterBoxOpen;
  return camera != nullptr && open != nullptr && open(*camera);
}

}  // namespace

// Cooking leads back to Idle, so a fire press can still ready a throw while the fuse runs. The
// empty last entry ends the table, which carries no length.
const LeanStateMachine::Transition GrenadeScript::s_idleTransitions[] = {
    {kEventCookedOut, &Guard_CheckCookingInHand, &s_state_Idle, &Action_ExplodeInHand},
    {PlayerEvents::kEventFire, &Guard_HasAmmo, &s_state_Primed, &Action_ReadyThrow},
    {PlayerEvents::kEventAim, &Guard_CanCook, &s_state_Idle, &Action_Cook},
    {kEventStopCooking, nullptr, &s_state_Idle, nullptr},
    {PlayerEvents::kEventLowerEnd, nullptr, &s_state_Idle, &Action_PutAway},
    {PlayerEvents::kEventRaiseEnd, nullptr, &s_state_Idle, &Action_AnswerOwner},
    {},
};

// A second press of the aim button while the throw is readied cooks the grenade and
// drops the throw: fire must be pressed again.
const LeanStateMachine::Transition GrenadeScript::s_primedTransitions[] = {
    {PlayerEvents::kEventAim, &Guard_CanCook, &s_state_Idle, &Action_Cook},
    {PlayerEvents::kEventStopFire, nullptr, &s_state_GetGrenade, &Action_Throw},
    {kEventCookedOut, &Guard_CheckCookingInHand, &s_state_Idle, &Action_ExplodeInHand},
    {kEventStopCooking, nullptr, &s_state_Idle, &Action_DropThrow},
    {PlayerEvents::kEventLowerEnd, nullptr, &s_state_Idle, &Action_PutAway},
    {},
};

// Fire and aim have no entry here, so nothing can be thrown or cooked until the next grenade is
// drawn or the weapon is lowered.
const LeanStateMachine::Transition GrenadeScript::s_getGrenadeTransitions[] = {
    {kEventDrawNext, &Guard_IsPlayerLiving, &s_state_Idle, &Action_DrawNext},
    {PlayerEvents::kEventLowerEnd, nullptr, &s_state_Idle, &Action_PutAway},
    {},
};

const LeanStateMachine::State GrenadeScript::s_state_Idle{"Idle", nullptr, nullptr, s_idleTransitions};
const LeanStateMachine::State GrenadeScript::s_state_Primed{"Primed", nullptr, nullptr, s_primedTransitions};
const LeanStateMachine::State GrenadeScript::s_state_GetGrenade{"GetGrenade", nullptr, nullptr,
                                                                s_getGrenadeTransitions};

// The local static makes the registration happen once, however often this is called.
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

// The timers name this object as their receiver, so they are cancelled and the receiver forgotten
// before its memory goes; an event still due would otherwise reach a destroyed script.
GrenadeScript::~GrenadeScript() {
  m_throwTimer.Cancel();
  m_drawTimer.Cancel();
  m_cookTimer.Cancel();
  ESM::Timer::ForgetReceiver(*this);
  EventReceivers::Remove(*this);
}

// The fuse is cleared first, so a null model, a missing weapon or a bullet type without a thrown
// record leaves it 0, which Guard_CanCook refuses.
void GrenadeScript::SetOwners(PlayerWeaponObject* model, PlayerArms*) {
  m_model = model;
  m_fuseTime = 0.0f;
  if (m_model == nullptr) return;
  m_model->SetReadyAndIdle();
  const CWeapon* weapon = m_model->GetWeapon();
  const ThrownBulletProperties* thrown =
      weapon != nullptr ? CBulletFactory::FindThrown(weapon->GetProperties().bulletType) : nullptr;
  if (thrown != nullptr) m_fuseTime = thrown->fuse;
}

// A refused window is still returned as it is, so callers must cope with 0 or less. The message
// flag is shared by all grenade scripts and is never cleared.
float GrenadeScript::ThrowWindow() {
  const float window = g_playerTuning.grenadeThrowTimer;
  static bool s_reported = false;
  if (window <= 0.0f && !s_reported) {
    s_reported = true;
    PRINT_string(PRINT_CHANNEL_ALERT, "PlayerTuning: grenade throw window %f ticks refused; throws go at full strength\n",
                 static_cast<double>(window));
  }
  return window;
}

// At 3 g the strength is (3 - 1.25) / 1.75 = 1, and the cap is reached at 3.875 g. Halving comes
// after the cap, so a soft swing gives at most 0.75. Below 1.25 g the result would be negative;
// the caller checks the threshold first.
float GrenadeScript::SwingStrength(float acceleration, float vertical, bool& soft) {
  soft = vertical < kSoftSwingVertical;
  const float strength = std::min((acceleration - kSwingThreshold) / kSwingSpan, kSwingStrengthCap);
  return soft ? strength * 0.5f : strength;
}

// The running flag lets each readied throw be measured once; without one, the earlier strength and
// swing flag stay as they were.
void GrenadeScript::CalculateThrowStrength() {
  if (!m_throwTimerRunning) return;
  m_throwTimerRunning = false;
  const float window = ThrowWindow();
  // The window timer serves as a stopwatch: with a window of 30 ticks and 12 left, the button was
  // held for 18, a strength of 0.6. A timer no longer armed has run out, which gives full
  // strength; its event is in no table, so running out does not release the throw.
  const float held = window - (m_throwTimer.IsArmed() ? m_throwTimer.GetTimeLeft() : 0.0f);
  m_throwTimer.Cancel();
  m_throwStrength = window > 0.0f ? MathFunClamp(held / window, 0.0f, 1.0f) : 1.0f;
  m_motionThrow = false;
  const Player* player = m_model != nullptr ? m_model->GetOwningPlayer() : nullptr;
  if (player == nullptr) return;
  const int8_t channel = g_inputMgr.GetDeviceManager().GetPortNum(static_cast<uint8_t>(player->GetPlayerIndex()));
  const float acceleration = getNormalizedAccum(channel);
  // The hold is never longer than the window, so a tuned window of 5 ticks or less rules out swing
  // throws.
  if (held > kSwingMinimumHoldTicks && acceleration >= kSwingThreshold) {
    m_motionThrow = true;
    bool soft = false;
    m_throwStrength = SwingStrength(acceleration, getNormalizedYMagAccum(channel), soft);
    m_softThrow = soft;
  }
}

// Reading the fuse also ends the cooking, so a second call would give the whole fuse. A fuse of
// 120 ticks cooked for 80 leaves 40; a cook timer that has already run out leaves 0.
float GrenadeScript::CalculateDetonationTime() {
  if (!m_cooking) return m_fuseTime;
  m_cooking = false;
  return m_cookTimer.IsArmed() ? m_cookTimer.GetTimeLeft() : 0.0f;
}

// True also without a model; false means the reserve was empty, whether or not there was an owner
// to switch.
bool GrenadeScript::ReloadWeapon() {
  if (m_model == nullptr) return true;
  m_model->SetStateFlags(PlayerWeaponObject::kReadyFlag);
  if (m_model->GetReserve() > 0) {
    m_model->DoneReloading();
    return true;
  }
  if (Player* player = m_model->GetOwningPlayer()) player->Inventory().Switch();
  return false;
}

// With nothing cooking this returns at once, and a throw readied without cooking stays readied.
// Otherwise the event lets the current state react: Primed drops its throw, Idle stays as it is.
void GrenadeScript::StopCooking() {
  if (!m_cooking) return;
  m_cooking = false;
  m_cookTimer.Cancel();
  FireAtSelf(kEventStopCooking, nullptr);
}

// Only the clip counts, as it holds the grenade in the hand; the reserve is drawn on after a
// throw.
bool GrenadeScript::Guard_HasAmmo(IContext& context, const IEvent&, const Transition&) {
  const PlayerWeaponObject* model = Script(context).m_model;
  return model != nullptr && model->GetWeapon() != nullptr && model->GetClip() >= 1;
}

// Cooking needs a grenade in the hand with a fuse, the option on (always in a
// multiplayer game), no cinematic and no grenade already cooking.
bool GrenadeScript::Guard_CanCook(IContext& context, const IEvent&, const Transition&) {
  const GrenadeScript& script = Script(context);
  // Refusing while already cooking matters: another aim press would reset the cook timer and give
  // the grenade its whole fuse again.
  if (script.m_cooking || script.m_fuseTime <= 0.0f || LetterBoxOpen(script.m_model)) return false;
  if (!g_GameSettings.IsGrenadeCookingOn() && !g_GameSettings.IsMultiplayer()) return false;
  return script.m_model != nullptr && script.m_model->GetClip() >= 1;
}

// The cook timer ran out: the grenade goes off unless a cinematic stopped the cooking.
bool GrenadeScript::Guard_CheckCookingInHand(IContext& context, const IEvent&, const Transition&) {
  GrenadeScript& script = Script(context);
  // This guard also changes state: under a letterbox it ends the cooking, so the spent fuse is
  // forgotten and the grenade stays in the hand, where it can be cooked afresh.
  if (LetterBoxOpen(script.m_model)) {
    script.m_cooking = false;
    return false;
  }
  return script.m_cooking;
}

// A model without an owning player counts as living, so the draw goes ahead.
bool GrenadeScript::Guard_IsPlayerLiving(IContext& context, const IEvent&, const Transition&) {
  const PlayerWeaponObject* model = Script(context).m_model;
  const Player* player = model != nullptr ? model->GetOwningPlayer() : nullptr;
  return player == nullptr || !player->IsDead();
}

void GrenadeScript::Action_ReadyThrow(IContext& context, const IEvent&, const Transition&) {
  GrenadeScript& script = Script(context);
  script.m_throwTimerRunning = true;
  // A refused window can be negative, so the timer gets at least 0.
  script.m_throwTimer.Reset(std::max(ThrowWindow(), 0.0f), kEventThrowWindowOver, &script);
}

// The pin is pulled at once: the fuse runs in the hand.
void GrenadeScript::Action_Cook(IContext& context, const IEvent&, const Transition&) {
  GrenadeScript& script = Script(context);
  // Coming from Primed, the readied throw is given up here; coming from Idle, these two lines
  // change nothing.
  script.m_throwTimerRunning = false;
  script.m_throwTimer.Cancel();
  script.m_cooking = true;
  script.m_cookTimer.Reset(script.m_fuseTime, kEventCookedOut, &script);
}

// The grenade goes off at the holder's centre, facing his way, a tenth of a tick
// later; one grenade is used up and the next comes from the reserve.
void GrenadeScript::Action_ExplodeInHand(IContext& context, const IEvent&, const Transition&) {
  GrenadeScript& script = Script(context);
  PlayerWeaponObject* model = script.m_model;
  CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr;
  SceneNode* holder = model != nullptr ? model->GetOwner() : nullptr;
  if (weapon != nullptr && holder != nullptr) {
    CVector3 centre;
    holder->GetCentroid(centre);
    CVector3 forward;
    holder->GetForward(forward);
    const WeaponProperties& properties = weapon->GetProperties();
    CBullet* bullet = CBulletFactory::CreateBullet(properties.bulletType, properties.weaponClass,
                                                   properties.projectileKind == 1, centre, forward, 0.0f,
                                                   weapon->GetBulletCollisionId(), 0.0f, holder, 0xFFFFFFFFu);
    // Even when no bullet could be made, the grenade is used up below.
    if (bullet != nullptr) {
      bullet->ResetPosition(centre);
      if (CThrownBullet* thrown = bullet->AsThrown()) thrown->SetDetonationTime(kExplodeInHandTicks);
    }
    weapon->DecreaseAmmoCount();
    model->DoneReloading();
  }
  // Called for its side effect, the result being dropped: it ends the cooking. The next call
  // likewise closes a throw that was readied when the fuse ran out.
  script.CalculateDetonationTime();
  script.CalculateThrowStrength();
  script.m_cookTimer.Cancel();
  script.ReloadWeapon();
}

// The grenade leaves along the view with the throw's strength and the rest of its fuse;
// the next is drawn half a second later, or the player switches when none is left.
void GrenadeScript::Action_Throw(IContext& context, const IEvent&, const Transition&) {
  GrenadeScript& script = Script(context);
  script.CalculateThrowStrength();
  const float strength = script.m_throwStrength;
  // A swing has already judged its own softness by vertical acceleration; a held throw is judged
  // here by its strength against the tuning.
  script.m_softThrow = script.m_motionThrow ? script.m_softThrow : strength < g_playerTuning.lowStrengthThrowThreshold;
  PlayerWeaponObject* model = script.m_model;
  CWeapon* weapon = model != nullptr ? model->GetWeapon() : nullptr;
  if (weapon == nullptr || model->GetClip() < 1) return;
  // The remaining fuse is read before the cook timer is cancelled; the other way round, every
  // cooked throw would leave with a fuse of 0.
  script.m_lastDetonationTime = script.CalculateDetonationTime();
  script.m_cookTimer.Cancel();
  model->AimAlongView();
  weapon->Shoot(CWeapon::kSingleShot, strength, script.m_lastDetonationTime);
  // With the reserve empty no draw timer is started, so the script stays in GetGrenade until the
  // weapon has been lowered.
  if (model->GetReserve() > 0) {
    script.m_drawTimer.Reset(kDrawTicks, kEventDrawNext, &script);
  } else if (Player* player = model->GetOwningPlayer()) {
    player->Inventory().Switch();
  }
}

void GrenadeScript::Action_DrawNext(IContext& context, const IEvent&, const Transition&) {
  if (PlayerWeaponObject* model = Script(context).m_model) model->DoneReloading();
}

// Clearing the flag as well as the timer keeps CalculateThrowStrength from taking the cancelled
// timer for a full hold.
void GrenadeScript::Action_DropThrow(IContext& context, const IEvent&, const Transition&) {
  GrenadeScript& script = Script(context);
  script.m_throwTimerRunning = false;
  script.m_throwTimer.Cancel();
}

// Put away mid-throw: the throw and any cooking are dropped, a grenade already thrown
// is replaced from the reserve, and the owner hears that the lowering has ended.
void GrenadeScript::Action_PutAway(IContext& context, const IEvent& event, const Transition& transition) {
  GrenadeScript& script = Script(context);
  Action_DropThrow(context, event, transition);
  script.m_cooking = false;
  script.m_cookTimer.Cancel();
  // An armed draw timer means a grenade was thrown and not yet replaced. Idle has no entry for the
  // draw event, so the refill is done now instead of being lost.
  if (script.m_drawTimer.IsArmed()) {
    script.m_drawTimer.Cancel();
    if (script.m_model != nullptr) script.m_model->DoneReloading();
  }
  Action_AnswerOwner(context, event, transition);
}

// Lowering and raising end at once, as for the weapon script: the model answers the
// end to its owner.
void GrenadeScript::Action_AnswerOwner(IContext& context, const IEvent& event, const Transition&) {
  // The event's own number is passed on, so one action serves both the lowering and the raising
  // end.
  if (PlayerWeaponObject* model = Script(context).m_model) model->AnswerLowerOrRaiseEnd(event.GetUID());
}
