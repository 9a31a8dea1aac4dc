/*
 * Runs the arms half of a player's in-context scene as a small state machine: it collects the
 * rig's animation packages, swaps a special arms model in for the player's own, plays the
 * animation and then asks the controller to shut down. Activation has to come before
 * SetPlayerArms, because the scene properties it fetches pick the protocol message that
 * SetPlayerArms sends. The end of the spine animation drives the rest through a short timer. The
 * controller deletes this object from its own destructor, and the two share one dispatch count so
 * that this deletion waits until no message is being handled.
 */
#include "player/control/PlayerICSArms.h"

#include "ai/nav/IRigInstance.h"
#include "ai/rigs/PlayerICSPoint.h"
#include "objects/IAnimObjectFactory.h"
#include "player/control/LookAtController.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "player/control/PlayerICSController.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "scene/CScene.h"
#include "scriptobjects/ScriptMessages.h"

namespace CinematicTools {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;

const Transition PlayerICSArms::s_listeningTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {},
};
// The protocol message sent by SetPlayerArms has a transition only in this state, so kActivate
// must have come first. A scene without an animation goes straight to ScriptDone, which shuts the
// controller down.
const Transition PlayerICSArms::s_activeTransitions[] = {
    {ScriptMessage::kNoAnimation, nullptr, &s_state_ScriptDone, nullptr},
    {ScriptMessage::kSingleAnimation, nullptr, &s_state_PICSSingleAnimation, nullptr},
    {},
};
// The animation's end names this same state as its target; it is the kWaitForShutDown sent by its
// action that moves the machine on.
const Transition PlayerICSArms::s_singleAnimationTransitions[] = {
    {kAnimationEndEvent, nullptr, &s_state_PICSSingleAnimation, &Action_OnPICSSingleAnimationEnd},
    {ScriptMessage::kShutDown, nullptr, &s_state_ScriptDone, nullptr},
    {ScriptMessage::kWaitForShutDown, nullptr, &s_state_WaitForShutdown, nullptr},
    {},
};
const Transition PlayerICSArms::s_waitForShutdownTransitions[] = {
    {ScriptEvent::kTimer, nullptr, &s_state_ScriptDone, nullptr},
    {},
};

const State PlayerICSArms::s_state_Listening{"Listening", nullptr, nullptr, s_listeningTransitions};
const State PlayerICSArms::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};
const State PlayerICSArms::s_state_PICSSingleAnimation{"PICSSingleAnimation", nullptr, nullptr,
                                                       s_singleAnimationTransitions, &Action_OnPICSSingleAnimation};
const State PlayerICSArms::s_state_WaitForShutdown{"WaitForShutdown", nullptr, nullptr, s_waitForShutdownTransitions,
                                                   &Action_OnWaitForShutdown};
const State PlayerICSArms::s_state_ScriptDone{"ScriptDone", nullptr, nullptr, nullptr, &Action_OnScriptDone};

void PlayerICSArms::LifeManager(BSObject* object, bool create) {
  CreateOrDelete<PlayerICSArms>(object, create, s_state_Listening, kClassId);
}

PlayerICSArms* PlayerICSArms::Of(BSObject* object) { return LSMContextBase::Of<PlayerICSArms>(object, kClassId); }

PlayerICSArms::PlayerICSArms(BSObject* object) : LSMContextBase(object) {}

PlayerICSArms::~PlayerICSArms() {
  // A scene ended before its own shut-down (a restart) leaves the player holding the
  // special arms: he gets his own back, shown, before they go.
  PlayerArms* special = m_specialArms.Get();
  Player* player = PlayerICSController::GetScenePlayer();
  if (player != nullptr && special != nullptr && player->GetArms() == special) {
    // GiveBackPlayerArms swaps the pointer but leaves the normal arms hidden, so they are shown
    // here. After a regular shut-down the player no longer holds the special arms and this is
    // skipped, so arms that a parachute exit left hidden stay hidden.
    GiveBackPlayerArms(*player);
    if (PlayerArms* normal = m_normalArms.Get()) normal->SetHidden(false);
  }
  if (special != nullptr) {
    // CreateSpecialArms gave the model this object's script; that script is going away, so the
    // model must let go of it first.
    special->SetScript(nullptr);
    special->Detach();
    special->MarkForDestruction(0);
  }
  m_specialArms = nullptr;
  // The timer was armed with this object as its receiver and must not fire after it is gone.
  m_timer.Cancel();
  EventReceivers::Remove(*this);
}

// A message handled here can reach StartShutdown, and the end of the controller deletes this
// object too. The scope holds that deletion back until the outermost dispatch has returned.
bool PlayerICSArms::HandleEventOrMessage(IEvent& event) {
  PlayerICSController::DispatchScope scope;
  return LeanStateMachine::HandleEventOrMessage(event);
}

// Until the point has answered the query the properties are null, and the scene counts as one
// without an animation.
uint32_t PlayerICSArms::GetAnimationProtocol() const {
  return m_properties != nullptr && m_properties->animationProtocol == 1 ? ScriptMessage::kSingleAnimation
                                                                         : ScriptMessage::kNoAnimation;
}

bool PlayerICSArms::IsParachuteUsed() const { return m_properties != nullptr && m_properties->parachute; }

// Without a rig the packages stay 0 and the properties null, so the scene later runs as one
// without an animation. The point answers the query in place, which is why the event can live on
// the stack.
void PlayerICSArms::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  PlayerICSArms& arms = Of(context);
  AI::RuntimeRig::IRigInstance* rig = arms.m_controller != nullptr ? arms.m_controller->GetRig() : nullptr;
  if (rig == nullptr) return;
  arms.m_spinePackage = rig->GetAnimPackage(1);
  arms.m_handsPackage = rig->GetAnimPackage(2);
  if (IEventReceiver* point = rig->GetEventReceiver()) {
    QueryPICSEvent query;
    point->HandleEventOrMessage(query);
    arms.m_properties = query.answer;
  }
}

void PlayerICSArms::SetPlayerArms(Player& player) {
  player.View().OnViewModeChange(player.GetViewMode(), true);
  if (PlayerWeaponObject* model = player.GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(static_cast<int>(ScriptMessage::kHideWeapon), nullptr);
    model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  if (PlayerArms* normal = player.GetArms()) normal->SetHidden(true);
  CreateSpecialArms(player);
  if (PlayerArms* special = m_specialArms.Get()) {
    // Noted before SetArms: afterwards GetArms would return the special arms and the player's own
    // could not be given back.
    m_normalArms = player.GetArms();
    player.SetArms(special);
    if (!IsParachuteUsed()) PlayerArms::HideHookGeo();
    special->SetPlaybackMultiplier(1.0f);
    if (PlayerWeaponObject* model = player.GetCurrentPlayerWeapon()) model->GetChoreographer().SetPlaybackMultiplier(1.0f);
  }
  // Sent last, because it starts the animation on the arms just made or, without an animation, can
  // run the whole shut-down inside this call.
  SimpleEvent protocol(GetAnimationProtocol());
  HandleEventOrMessage(protocol);
}

void PlayerICSArms::CreateSpecialArms(Player& player) {
  CAnimObject* object =
      IAnimObjectFactory::GetSingleton()->AllocateObject(kClassId, IAnimObjectFactory::kPlayerArms, nullptr);
  PlayerArms* special = object != nullptr ? SceneNodeCast<PlayerArms>(object) : nullptr;
  // m_specialArms stays null, which GiveBackPlayerArms reports as false.
  if (special == nullptr) return;
  special->Init(0, &player);
  CScene::g_scene.Attach(*special, player, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
  special->SetScript(m_object);
  m_specialArms = special;
}

// The result tells whether special arms exist, not whether a swap took place. The normal arms stay
// hidden; showing them is left to the caller.
bool PlayerICSArms::GiveBackPlayerArms(Player& player) {
  PlayerArms* special = m_specialArms.Get();
  if (special == nullptr) return false;
  special->SetHidden(true);
  if (player.GetArms() == special) player.SetArms(m_normalArms.Get());
  return true;
}

void PlayerICSArms::Action_OnPICSSingleAnimation(IContext& context, const IEvent&, const Transition&) {
  PlayerICSArms& arms = Of(context);
  PlayerArms* special = arms.m_specialArms.Get();
  if (special == nullptr) return;
  // Only the spine animation reports its end; the hands animation passes -1 in place of an event.
  special->PlayPICSSpineAnimation(arms.m_spinePackage, kActionAnimation, static_cast<int>(kAnimationEndEvent), 0.0f);
  special->PlayPICSHandsAnimation(arms.m_handsPackage, kActionAnimation, -1, 0.0f);
}

void PlayerICSArms::Action_OnPICSSingleAnimationEnd(IContext& context, const IEvent&, const Transition&) {
  PlayerICSArms& arms = Of(context);
  // Set before the messages go out, so that IsScriptPlaying already answers false while they are
  // handled.
  arms.m_animationEnded = true;
  SimpleEvent done(ScriptMessage::kWaitForShutDown);
  if (arms.m_controller != nullptr) arms.m_controller->HandleEventOrMessage(done);
  arms.HandleEventOrMessage(done);
}

void PlayerICSArms::Action_OnWaitForShutdown(IContext& context, const IEvent&, const Transition&) {
  PlayerICSArms& arms = Of(context);
  arms.m_timer.Reset(kShutdownDelay, ScriptEvent::kTimer, &arms);
}

void PlayerICSArms::Action_OnScriptDone(IContext& context, const IEvent&, const Transition&) {
  PlayerICSArms& arms = Of(context);
  if (arms.m_controller != nullptr) arms.m_controller->StartShutdown();
}

}  // namespace CinematicTools
