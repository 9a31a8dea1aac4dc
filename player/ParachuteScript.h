#pragma once
// The script of the parachute model (script class "ParachuteScript", weapon class
// 0xBF742766): lowering and raising the parachute end at once; told that the chute
// opens, it lets the canopy unfold for a quarter of a second and then tells the
// player it is open; told that the player touched the ground, it shows the landing
// view for a second and then tells the player the landing is done. Main thread only.
//
// States: "Ready" only; every request is a transition back into it.

#include <cstdint>

#include "core/NameCrc.h"
#include "game/Timer.h"
#include "scriptobjects/LSMContextBase.h"

class PlayerArms;
class PlayerWeaponObject;

class ParachuteScript : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("ParachuteScript");
  static constexpr const char* kClassName = "ParachuteScript";
  // The weapon class whose models run this script.
  static constexpr uint32_t kWeaponClass = 0xBF742766;
  static constexpr float kOpeningTicks = 15.0f;
  static constexpr float kLandingTicks = 60.0f;
  // The script's own timer events: the canopy has unfolded, the landing is over.
  static constexpr uint32_t kEventOpened = 0x4F70656E;
  static constexpr uint32_t kEventLanded = 0x4C616E64;

  static void InitClass();
  static ParachuteScript* Of(BSObject* object);

  explicit ParachuteScript(BSObject* object);
  ~ParachuteScript() override;

  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms);
  PlayerWeaponObject* GetModel() const { return m_model; }

  static const State s_state_Ready;

 private:
  static void Creator(BSObject* object, bool create);
  static const Transition s_readyTransitions[];
  static void Action_AnswerOwner(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OpenChute(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Opened(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_HitGround(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Landed(IContext& context, const IEvent& event, const Transition& transition);

  PlayerWeaponObject* m_model = nullptr;
  PlayerArms* m_arms = nullptr;
  ESM::Timer m_timer;
};
