#pragma once
// The arms of a player's in-context scene: a script object the scene's controller
// (player/control/PlayerICSController.h) makes with itself. Activated, it takes the rig's two
// animation packages and the point's scene properties; when the scene plays it puts
// a special first-person arms model in place of the player's own (hiding the weapon
// and the normal arms), plays the scene's animation on it and, once the animation has
// ended and two ticks have passed, has the controller shut the scene down. Its
// destruction removes the special arms and, should the player still hold them, gives
// him his own arms back first. Main thread only.
//
// States: "Listening" (initial), "Active", "PICSSingleAnimation", "WaitForShutdown",
// "ScriptDone".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/Timer.h"
#include "scene/ISubject.h"
#include "scriptobjects/LSMContextBase.h"

class Player;
class PlayerArms;

namespace CinematicTools {

class PlayerICSController;
struct PICSFlexProperties;

class PlayerICSArms : public LSMContextBase<LeanStateMachine> {
 public:
  // The script class "PlayerICSArms" (its CRC-32), also the definition of its arms
  // model.
  static constexpr uint32_t kClassId = NameCrc("PlayerICSArms");
  static constexpr const char* kClassName = "PlayerICSArms";
  // Script events: the spine animation ended; the timer ran out.
  static constexpr uint32_t kAnimationEndEvent = 32;
  // The animation both packages play.
  static constexpr uint32_t kActionAnimation = NameCrc("ACTION");
  // Ticks between the animation's end and the shut-down.
  static constexpr float kShutdownDelay = 2.0f;

  static const State s_state_Listening;
  static const State s_state_Active;
  static const State s_state_PICSSingleAnimation;
  static const State s_state_WaitForShutdown;
  static const State s_state_ScriptDone;

  static void LifeManager(BSObject* object, bool create);
  static PlayerICSArms* Of(BSObject* object);

  explicit PlayerICSArms(BSObject* object);
  ~PlayerICSArms() override;

  // Counts the dispatch with the controller's (player/control/PlayerICSController.h).
  bool HandleEventOrMessage(IEvent& event) override;

  // The scene plays: the special arms replace the player's own and the animation of
  // the scene's protocol begins.
  void SetPlayerArms(Player& player);
  // The message of the scene's protocol: SingleAnimation for 1, else NoAnimation.
  uint32_t GetAnimationProtocol() const;
  bool IsParachuteUsed() const;
  // The scene ended before or after it played: the special arms are hidden and the
  // player holds his own arms again. False when the special arms were never made.
  bool GiveBackPlayerArms(Player& player);

  void SetController(PlayerICSController* controller) { m_controller = controller; }
  PlayerArms* GetSpecialArms() const { return m_specialArms.Get(); }
  PlayerArms* GetNormalArms() const { return m_normalArms.Get(); }
  bool HasAnimationEnded() const { return m_animationEnded; }
  uint32_t GetSpinePackage() const { return m_spinePackage; }
  uint32_t GetHandsPackage() const { return m_handsPackage; }
  const PICSFlexProperties* GetSceneProperties() const { return m_properties; }

 private:
  void CreateSpecialArms(Player& player);

  static PlayerICSArms& Of(LeanStateMachine::IContext& context) { return static_cast<PlayerICSArms&>(context); }
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPICSSingleAnimation(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPICSSingleAnimationEnd(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnWaitForShutdown(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnScriptDone(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_singleAnimationTransitions[];
  static const Transition s_waitForShutdownTransitions[];

  PlayerICSController* m_controller = nullptr;
  WeakPtr<PlayerArms, 12> m_specialArms;
  WeakPtr<PlayerArms, 12> m_normalArms;
  bool m_animationEnded = false;
  uint32_t m_spinePackage = 0;
  uint32_t m_handsPackage = 0;
  ESM::Timer m_timer;
  const PICSFlexProperties* m_properties = nullptr;
};

}  // namespace CinematicTools
