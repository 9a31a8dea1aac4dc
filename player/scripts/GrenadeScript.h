#pragma once
// The script of the player's hand grenades (script class "GrenadeScript", the thrown
// weapon classes). A fire press readies a throw and starts the throw window; the fire
// button's release throws the grenade along the view. The throw's strength is the
// share of the window the button was held, unless the remote was swung: held longer
// than 5 ticks with a mean acceleration of at least 1.25 g, the swing gives the
// strength ((g - 1.25) / 1.75, at most 1.5, halved for a soft swing whose vertical
// acceleration stays below 0.5 g). The aim button cooks the grenade: the pin is pulled
// and the fuse starts in the hand, so a cooked throw leaves with the rest of the fuse,
// and a grenade held past its fuse goes off in the hand (at the player's centre, a
// tenth of a tick later) and costs one grenade. Half a second after a throw the next
// grenade comes into the hand from the reserve; once the last is gone the player is
// asked to switch weapons. Like the weapon script it plays no animations: lowering,
// raising, pulling the pin and drawing the next grenade end at once. Main thread only.
//
// States: "Idle" (a grenade in the hand, cooking or not, or none left), "Primed" (fire
// held), "GetGrenade" (thrown; waiting half a second to draw the next).

#include <cstdint>

#include "core/GameTicks.h"
#include "core/NameCrc.h"
#include "game/Timer.h"
#include "player/Player/IGrenadeCooking.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/LSMContextBase.h"

class PlayerArms;
class PlayerWeaponObject;

class GrenadeScript : public LSMContextBase<LeanStateMachine>, public IGrenadeCooking {
 public:
  static constexpr uint32_t kClassId = NameCrc("GrenadeScript");
  static constexpr const char* kClassName = "GrenadeScript";
  // The weapon classes whose models run this script.
  static constexpr uint32_t kWeaponClasses[] = {WeaponClass::kSecondThrown, WeaponClass::kThrown};
  // The script's own timer events: the throw window is over, the next grenade is
  // drawn, the cooked grenade's fuse has run out in the hand.
  static constexpr uint32_t kEventThrowWindowOver = 48;
  static constexpr uint32_t kEventDrawNext = 49;
  static constexpr uint32_t kEventCookedOut = 50;
  // Cooking given up (the letterbox of a cinematic): a readied throw is dropped.
  static constexpr uint32_t kEventStopCooking = 0x4E59F046;
  // Ticks from a throw to the next grenade in the hand (half a second).
  static constexpr float kDrawTicks = 0.5f * kTicksPerSecond;
  // Ticks the fuse of a grenade that goes off in the hand has left.
  static constexpr float kExplodeInHandTicks = 0.1f;
  // A swing of the remote: the least hold (ticks) and mean acceleration (g) it needs,
  // the acceleration span to full strength, the cap, and the vertical acceleration (g)
  // below which it is a soft swing.
  static constexpr float kSwingMinimumHoldTicks = 5.0f;
  static constexpr float kSwingThreshold = 1.25f;
  static constexpr float kSwingSpan = 1.75f;
  static constexpr float kSwingStrengthCap = 1.5f;
  static constexpr float kSoftSwingVertical = 0.5f;

  static void InitClass();
  static GrenadeScript* Of(BSObject* object);
  static bool RunsWeaponClass(uint32_t weaponClass);

  explicit GrenadeScript(BSObject* object);
  ~GrenadeScript() override;

  // The model whose grenades the script throws; the model is made ready and free, and
  // the fuse is read from the thrown record its weapon fires (0 when there is none: such
  // a grenade cannot be cooked). The arms that hold the model are not kept: the script
  // plays no animations.
  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms);
  PlayerWeaponObject* GetModel() const { return m_model; }
  // The fuse a throw gives the grenade, ticks.
  float GetFuseTime() const { return m_fuseTime; }
  // The strength of the last throw (0 to 1 held, up to 1.5 swung), whether it came
  // from a swing, and whether it was soft (below the tuning's soft-throw threshold, or
  // a soft swing).
  float GetThrowStrength() const { return m_throwStrength; }
  bool WasMotionThrow() const { return m_motionThrow; }
  bool WasSoftThrow() const { return m_softThrow; }
  // The fuse the last throw gave its grenade, ticks.
  float GetLastDetonationTime() const { return m_lastDetonationTime; }

  // The strength of a swing of the remote with the mean acceleration and the vertical
  // acceleration (g); `soft` tells whether it is a soft swing.
  static float SwingStrength(float acceleration, float vertical, bool& soft);

  // IGrenadeCooking: the pin is pulled; giving up cooking drops a readied throw too.
  bool IsCooking() const override { return m_cooking; }
  void StopCooking() override;

  static const State s_state_Idle;
  static const State s_state_Primed;
  static const State s_state_GetGrenade;

 private:
  static void Creator(BSObject* object, bool create);
  static const Transition s_idleTransitions[];
  static const Transition s_primedTransitions[];
  static const Transition s_getGrenadeTransitions[];
  static bool Guard_HasAmmo(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_CanCook(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_CheckCookingInHand(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsPlayerLiving(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ReadyThrow(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Cook(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ExplodeInHand(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Throw(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DrawNext(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DropThrow(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_AnswerOwner(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PutAway(IContext& context, const IEvent& event, const Transition& transition);
  // Takes the throw's strength once, when the throw starts (0 with no throw readied).
  void CalculateThrowStrength();
  // The fuse a grenade leaves the hand with: the rest of a cooked fuse (cooking ends),
  // else the whole fuse.
  float CalculateDetonationTime();
  // After a throw or a blast in the hand: the clip is refilled from the reserve, or,
  // with none left, the player is asked to switch weapons (false).
  bool ReloadWeapon();
  // The tuning's throw window (ticks); a window of 0 or less is refused once with a
  // message and every throw is then at full strength.
  static float ThrowWindow();

  PlayerWeaponObject* m_model = nullptr;
  float m_fuseTime = 0.0f;
  float m_throwStrength = 0.0f;
  float m_lastDetonationTime = 0.0f;
  bool m_throwTimerRunning = false;
  bool m_cooking = false;
  bool m_motionThrow = false;
  bool m_softThrow = false;
  ESM::Timer m_throwTimer;
  ESM::Timer m_drawTimer;
  ESM::Timer m_cookTimer;
};
