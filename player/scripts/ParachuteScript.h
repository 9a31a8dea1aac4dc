#pragma once
// The script of the parachute model (script class "ParachuteScript", weapon class
// 0xBF742766), which the player holds like a weapon through an air drop. The player's
// drop states tell it when the chute is raised, opens, touches the ground and is put
// away; the script plays the first-person parachute animations on the model, the arms,
// the arms' spine and the player's legs, hides the HUD under the open canopy and keeps
// the player from moving and turning until the landing is over. Everything but its
// swap answers acts on the first local player. Main thread only.
//
// States: Inactive (initial), OpeningChute, ControlledFall, Landed, SwappingIn,
// SwappingOut. Each animation that a state waits for ends with the done event 32,
// raised by the script's timer after the animation's length.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/Timer.h"
#include "scriptobjects/LSMContextBase.h"

class Player;
class PlayerArms;
class PlayerWeaponObject;

class ParachuteScript : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("ParachuteScript");
  static constexpr const char* kClassName = "ParachuteScript";
  // The weapon class whose models run this script.
  static constexpr uint32_t kWeaponClass = 0xBF742766;
  // The animation done event each waiting state ends on.
  static constexpr uint32_t kEventAnimationDone = 32;
  // The lengths of the animations waited for, in ticks: raising and lowering the
  // pack, the canopy unfolding and the landing. Raising and lowering take a tick, so
  // that their answer never arrives inside the request that started them.
  static constexpr float kRaiseTicks = 1.0f;
  static constexpr float kOpeningTicks = 15.0f;
  static constexpr float kLandingTicks = 60.0f;
  static constexpr float kLowerTicks = 1.0f;
  // The spine's blend into each parachute pose, in seconds.
  static constexpr float kSpineBlend = 0.15f;
  // The player's context sound of the open canopy, stopped on landing.
  static constexpr int kSoundCanopy = 27;

  static void InitClass();
  static ParachuteScript* Of(BSObject* object);

  explicit ParachuteScript(BSObject* object);
  ~ParachuteScript() override;

  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms);
  PlayerWeaponObject* GetModel() const { return m_model; }

  static const State s_state_Inactive;
  static const State s_state_OpeningChute;
  static const State s_state_ControlledFall;
  static const State s_state_Landed;
  static const State s_state_SwappingIn;
  static const State s_state_SwappingOut;

 private:
  static void Creator(BSObject* object, bool create);
  static const Transition s_inactiveTransitions[];
  static const Transition s_openingTransitions[];
  static const Transition s_fallTransitions[];
  static const Transition s_landedTransitions[];
  static const Transition s_swappingInTransitions[];
  static const Transition s_swappingOutTransitions[];

  static void Action_RaiseItem(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnOpenChute(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ControlledFallEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnLanded(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DoneLanding(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_LowerItem(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SendInEvent(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_SendOutEvent(IContext& context, const IEvent& event, const Transition& transition);

  // Plays `modelName` on the model (no done event) and `armsName` on the arms, and
  // raises the done event after `ticks` when `ticks` is not negative.
  void PlayAnimation(const char* modelName, const char* armsName, int partition, float ticks);
  void PlaySpine(const char* name);
  // Sends `event` to the model's owner when it is a player.
  void TellOwner(uint32_t event);

  PlayerWeaponObject* m_model = nullptr;
  PlayerArms* m_arms = nullptr;
  ESM::Timer m_timer;
};
