#pragma once
// A soldier agent's weapon expert: it answers the tactics' questions about the agent's
// weapons and target (is the clip empty, is a grenade throw due, may the agent fire
// from a crouch) and turns a tactic's decision to reload, fire, throw or aim into
// queued actions (ai/agent/AIActionList.h): the animations of the rig the agent occupies,
// the fire action that drives the fire controller and one-shot weapon actions. It owns
// the agent's fire controller, works out grenade arcs and checks them against the
// level. Weapon slots of the soldier: 0 the gun, 1 grenades, 2 a mounted or special
// weapon; the primary weapon is slot 2 when it holds one, else slot 0. Times are in
// seconds, steps in frames of 1/59.94 s. Main thread only.

#include <cstdint>

#include "ai/agent/FireController.h"
#include "core/CVector3.h"
#include "core/Gravity.h"
#include "core/MathFun.h"
#include "objects/AIVoiceCalls.h"

class CLocomotionAction;
class CStationaryAction;
class CWeapon;
class SoldierAI;
class TargetableObject;

class WeaponController {
 public:
  // What a tactic may ask (WeaponQuery).
  enum WEAPON_QUERY : int32_t {
    kClipEmpty = 0,             // the primary clip is empty
    kClipLow = 1,               // under a fifth of the primary clip is left
    kHasBullets = 2,            // the primary clip holds a bullet
    kThrowDue = 3,              // a grenade throw is due
    kThrowInsteadOfReload = 4,  // the clip is empty and a throw is due a reload's time early
    kFiresWhileMoving = 5,      // the primary weapon's class may fire on the move
    kMeleeAllowed = 6,          // the primary weapon's definition lets the soldier strike with it
    kCanCrouchFire = 7,  // the crouched line to the target is clear and long enough
    kTargetBelow = 8,
    kTargetInFront = 9,  // the target lies ahead of the body
  };
  // Selects the animations of a stationary weapon action (given by the tactic from the
  // rig and stance); values outside 0 to 6 play no aim, fire or throw animation and
  // the default reload.
  using WEAPON_USE_CONTEXT = int32_t;
  struct ContextProtocols {
    uint32_t aim, fire, throwDraw, throwRelease, reload;
  };
  static constexpr int kNumUseContexts = 7;
  // The animation protocol ids of a context.
  static const ContextProtocols& ProtocolsOf(WEAPON_USE_CONTEXT context);

  // Class rows: the property bits of a primary weapon class; a class not in the table
  // takes the first row.
  static constexpr uint8_t kClassFiresBursts = 0x80;
  static constexpr uint8_t kClassFiresWhileMoving = 0x10;
  static uint8_t WeaponTypePropertiesOf(uint32_t weaponClass);

  // Melee and mounted-gun protocols.
  static constexpr uint32_t kMeleeStrike = 0x12F795A4;
  static constexpr uint32_t kMeleeRecovery = 0xDDB9B520;
  static constexpr uint32_t kMountedGunFire = 0x6E4BE47B;    // "FIRE"
  static constexpr uint32_t kMountedGunReload = 0x524009D3;  // "RELOAD"
  // From the agent's position to the point a crouched shot is tested from.
  static constexpr CVector3 kAimLowWeaponOffset{0.0f, 0.0f, 0.5f};
  // A thrower stays this far (metres) beyond his grenade's blast radius from the target.
  static constexpr float kThrowClearance = 2.0f;
  // The weapon's reload time (seconds): query 4 lets a throw come this much early.
  static constexpr float kReloadTime = 1.75f;
  // Crouch fire: no nearer than 10 m; the decision timer is set to 16 s with a target
  // and allows crouch fire from 15 s.
  static constexpr float kCrouchFireMinDistanceSquared = 100.0f;
  static constexpr float kCrouchFireTimerWithTarget = 16.0f;
  static constexpr float kCrouchFireTimerNeeded = 15.0f;
  // The clear-shot ray tests at most the first 5 m of the line.
  static constexpr float kClearShotLengthSquared = 25.0f;
  static constexpr float kClearShotLength = 5.0f;
  // The target counts as below when it lies more than this angle (radians) under the
  // agent's horizontal.
  static constexpr float kTargetBelowAngle = 1.1235e-05f;
  // Fire orientation: within 30 degrees of the body's facing.
  static constexpr float kValidFireOrientationCosine = 0.866f;
  // Voice calls of the sequences (kNone: none) and their odds.
  static constexpr int32_t kNoVoiceCall = AI::VoiceCall::kNone;
  static constexpr int32_t kReloadCall = AI::VoiceCall::kReloading;
  static constexpr int32_t kThrowCall = AI::VoiceCall::kFireInTheHole;
  static constexpr float kReloadCallChance = 0.225f;
  static constexpr float kThrowCallChance = 0.5f;
  static constexpr int32_t kMeleeCall = AI::VoiceCall::kMeleeCharge;

  // Grenade arcs. The three launch angles (22.5, 45, 67.5 degrees) and their cosine
  // squared, tangent, sine and cosine, as single-precision values.
  static constexpr int kNumThrowAngles = 3;
  static constexpr int kNoThrowArc = 3;
  static constexpr float afAngleInRadians[kNumThrowAngles] = {
      kestrel::core::kQuarterPi * 0.5f, kestrel::core::kQuarterPi, kestrel::core::kQuarterPi * 1.5f};
  static constexpr float afCosSquared[kNumThrowAngles] = {0.853553f, 0.5f, 0.146447f};
  static constexpr float afTan[kNumThrowAngles] = {0.414214f, 1.0f, 2.414214f};
  static constexpr float afSin[kNumThrowAngles] = {0.382683f, 0.707107f, 0.923880f};
  static constexpr float afCos[kNumThrowAngles] = {0.923880f, 0.707107f, 0.382683f};
  static constexpr float fTrueGravity = -kestrel::core::kGravity;
  // A bounce throw lands at this fraction of the distance, at the target's feet
  // (this far below its aim point), and rolls on.
  static constexpr float fBounceOffset = 0.9f;
  static constexpr float fTorsoToFeet = 1.2f;
  // The arc checks' last legs: a bounce's roll toward the feet, a direct throw's
  // descent from the apex.
  static constexpr float kBounceRollFraction = 0.3f;
  static constexpr float kDirectDescentFraction = 0.2f;
  // Block flags of an arc check.
  static constexpr int kFlightBlocked = 1;
  static constexpr int kBounceBlocked = 2;

  // An arc: unit launch direction, launch speed (m/s), landing point, and the angle
  // index (0 to 2; kNoThrowArc when no arc reaches the target).
  struct ThrowInfo {
    CVector3 direction{0.0f, 0.0f, 0.0f};
    float speed = 0.0f;
    CVector3 landing{0.0f, 0.0f, 0.0f};
    int angleIndex = kNoThrowArc;
  };
  // The arc of the kind from `from` to `to`; throwing from a cover rig raises the
  // lowest angle to 45 degrees. A target straight above or below (no horizontal
  // distance) has no arc.
  static void CalcThrowInformation(AI::Weapon::THROW_DISTANCE kind, const CVector3& from, const CVector3& to,
                                   bool fromCoverRig, ThrowInfo& info);
  // Three points of the flight (half-way to the apex, the apex, the descent) and, for
  // a bounce, the roll toward the feet, each line tested against the level: bit 0 the
  // flight is blocked, bit 1 the roll; 0 clear. At most four rays.
  int CheckClearThrow2(AI::Weapon::THROW_DISTANCE kind, const CVector3& from, const CVector3& to,
                       const ThrowInfo& info) const;


  virtual ~WeaponController() = default;

  // Binds the agent, readies the fire controller and draws the first throw interval.
  void Init(SoldierAI* agent);
  // One agent update of dt frames: the throw and crouch-fire timers run and the fire
  // controller updates.
  void Update(float dt);
  bool WeaponQuery(WEAPON_QUERY query);
  bool IsValidFireOrientation(const TargetableObject* target) const;
  // True when nothing blocks the first 5 m of the line; always true below full AI
  // detail.
  bool CheckClearShot(const CVector3& from, const CVector3& to) const;
  // 1, or for a weapon class that fires bursts a random length between the
  // archetype's burst minimum and maximum; never more than the slot-0 clip holds.
  int GenerateNumBulletsForBurst();
  int GenerateNumBulletsForMMGBurst();
  // A gun under half a clip is topped up at once (half a clip, two in reserve).
  void DoCheatReload();

  // Action builders (each queues on the agent's action list; false when the queue
  // could not take the sequence).
  bool AddStationaryReloadAction(WEAPON_USE_CONTEXT context, AI::RuntimeRig::IRigInstance* rig);
  // The burst length queued (0 when nothing was queued).
  int AddStationaryFireAction(WEAPON_USE_CONTEXT context, const TargetableObject* target,
                              AI::RuntimeRig::IRigInstance* rig);
  bool AddStationaryThrowAction(WEAPON_USE_CONTEXT context, const TargetableObject* target,
                                AI::RuntimeRig::IRigInstance* rig);
  bool AddStationaryAimingAction(WEAPON_USE_CONTEXT context, const TargetableObject* target,
                                 AI::RuntimeRig::IRigInstance* rig, float seconds);
  bool AddLocomotionFireAction(CLocomotionAction* locomotion, const TargetableObject* target);
  // The strike and the recovery at the rig, the melee impact beside the recovery.
  bool AddMeleeAttack(const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig);
  // A mounted-gun burst (twice the archetype's burst lengths) with its looping fire
  // animation beside it; the fire controller marks the burst as the rig's.
  int AddMMGFireAction(const TargetableObject* target, AI::RuntimeRig::IRigInstance* rig);
  bool AddMMGReloadAction(AI::RuntimeRig::IRigInstance* rig);

  FireController& GetFireController() { return m_fireController; }
  float GetTimeSinceThrow() const { return m_fTimeSinceThrow; }
  // The wait for the next grenade starts again (a throw given up).
  void RestartThrowInterval() { m_fTimeSinceThrow = 0.0f; }
  // The soldier set off to a new place: no crouched fire until the timer allows it
  // again or he has a target.
  void RestartCrouchFireTimer() { m_fCrouchFireTimer = 0.0f; }
  float GetThrowInterval() const { return m_fThrowInterval; }
  // The primary weapon (slot 2 when it holds one, else slot 0); null without one.
  CWeapon* PrimaryWeapon() const;

 private:
  // A grenade throw is due, the interval shortened by `early` seconds.
  bool IsThrowDue(float early);
  bool UpdateCanCrouchFire();
  void DrawThrowInterval();
  // A stationary action on the rig (the rig's own package) with the protocol and the
  // target, queued.
  CStationaryAction* QueueStationary(AI::RuntimeRig::IRigInstance* rig, uint32_t protocol,
                                     const TargetableObject* target);

  SoldierAI* m_pAgent = nullptr;
  FireController m_fireController;
  float m_fTimeSinceThrow = 0.0f;
  float m_fThrowInterval = 0.0f;
  float m_fCrouchFireTimer = 0.0f;
  bool m_bCrouchFireChecked = false;
  bool m_bCanCrouchFire = false;
};
