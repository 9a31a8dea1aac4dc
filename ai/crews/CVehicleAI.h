#pragma once
// The computer-controlled crew of a vehicle: it drives and fights the vehicle as its
// squad's vehicle behaviour and its tactics list ask. It has a side, health, a tank's
// targeting system (ai/crews/TankTargetingSystem.h) that looks from the vehicle's view as a
// target (ai/crews/TargetableVehicleObject.h, owned and listed from its making), six timers,
// an action queue and a membership of the squad its placed record names. Each AI
// update, once the squad has given it a place to go (its micro objective), its timers
// run, its targeting chooses, a tactic of its list fills an empty queue (ai/
// TacticVehiclePathFinder.h) and the first action runs: driving, the main gun or the
// hull machine gun, each writing the vehicle's crew input (vehicles/VehicleCrewInput.h).
// A vehicle without a record, or with a side that is neither Allied nor Axis, is on no
// side: it does nothing and nobody targets it (said once, at Init). Made for every
// vehicle through the step GlobalAI's class start-up installs (vehicles/VehicleSteps.h).
// Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "ai/agent/ISquadVehicleCrew.h"
#include "ai/agent/TimerController.h"
#include "ai/crews/TankTargetingSystem.h"
#include "ai/crews/TargetableVehicleObject.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "vehicles/IVehicleAgent.h"

class CVehicle;
class GpsMemberController;
class ITactic;
class TacticsList;

class CVehicleAI : public IVehicleAgent, public ISquadVehicleCrew {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The placed record's fields: the side, whether the crew may drive and may fire
  // (booleans), the targeting range in metres, the tactics list's name and the squad's
  // name.
  static constexpr uint32_t kTeamField = PlacedTriggerField::kTeam;
  static constexpr uint32_t kMayDriveField = 0x3543808E;
  static constexpr uint32_t kGunsEnabledField = 0x087EC7F5;
  static constexpr uint32_t kTargetingRangeField = 0xBBC50037;
  static constexpr uint32_t kTacticsListField = NameCrc("Tactics");
  static constexpr uint32_t kSquadNameField = NameCrc("Squad");
  // The tactics list of a record that names none.
  static constexpr uint32_t kDefaultTacticsList = 0x6F4B9BEE;
  // A range of 0 or less (or none, or no finite number) means this one.
  static constexpr float kDefaultTargetingRange = 50.0f;
  // The side before Init.
  static constexpr int32_t kTeamBeforeInit = 255;
  // The crew's health: full at Init.
  static constexpr float kMaxHealth = 100.0f;

  // The crew's switches (first byte).
  static constexpr uint8_t kHold = 0x01;            // turret forward while driving, no fire
  static constexpr uint8_t kMachineGunOn = 0x02;
  static constexpr uint8_t kMainGunOn = 0x04;
  static constexpr uint8_t kMayDrive = 0x08;
  static constexpr uint8_t kNemesis = 0x10;
  static constexpr uint8_t kDying = 0x20;
  static constexpr uint8_t kHit = 0x40;
  static constexpr uint8_t kSquadJoined = 0x80;
  // Second byte.
  static constexpr uint8_t kFireOrder = 0x20;       // one main-gun shot ordered
  static constexpr uint8_t kAutomaticFire = 0x40;   // the guns choose their own targets
  static constexpr uint8_t kAlternateSpeed = 0x80;
  static constexpr uint8_t kSwitchesAtStart = kMachineGunOn | kMainGunOn | kMayDrive;
  static constexpr uint8_t kOrdersAtStart = kAutomaticFire;

  // The crew's timers (seconds), their tactic id and count.
  enum Timer : unsigned int {
    kMainGunAimTimer = 0,
    kBurstTimer = 1,
    kMainGunTimer = 2,     // since the main gun's last action ended (or a drive leg began)
    kMachineGunTimer = 3,  // since the hull machine gun's last action ended
    kSettleTimer = 4,
    kShotTimer = 5,
  };
  static constexpr int32_t kTimerTacticId = 7;
  static constexpr unsigned int kTimerCount = 6;
  // The tunables the timers are held against (seconds), and the range under which the
  // coaxial machine gun is used instead of the main gun (metres).
  static constexpr float kMainGunAimLimit = 3.0f;
  static constexpr float kMainGunInterval = 3.0f;
  static constexpr float kMainGunSettleDelay = 1.0f;
  static constexpr float kMachineGunBurst = 3.0f;
  static constexpr float kMachineGunInterval = 2.0f;
  static constexpr float kMachineGunShotInterval = 0.2f;
  static constexpr float kMinMainGunRange = 15.0f;
  // The coaxial gun's attach point, where the crew's sight starts on a model with no
  // turret (the turret's is CVehicle::kTurretAttachPoint).
  static constexpr uint32_t kCoaxAttachPoint = NameCrc("JO_COAX_01");

  explicit CVehicleAI(CVehicle& vehicle);
  ~CVehicleAI() override;
  CVehicleAI(const CVehicleAI&) = delete;
  CVehicleAI& operator=(const CVehicleAI&) = delete;
  // Installs the step through which vehicles make their crews.
  static void Install();

  void Init() override;
  // Kept in order; the crew paces its guns and drive legs by its own tunables above,
  // not by these.
  void SetRanges(const float* ranges, int count) override;
  // The range at the index as handed over; 0 for an index never handed over.
  float GetRange(int index) const;
  void Update(float ticks) override;
  void VehicleDied() override;
  void* AsKind(const SceneNodeKind& kind) override;
  // The vehicle's orders set the crew's switches (may drive, both guns) and orders
  // (automatic fire, one shot).
  void Obey(Order order, bool on) override;

  CVehicle& GetVehicle() const { return m_vehicle; }
  SceneNode* GetGameObject() const;
  int32_t GetTeam() const override { return m_team; }
  float GetHealth() const { return m_health; }
  float GetMaxHealth() const { return kMaxHealth; }
  float GetAccuracy() const { return 0.0f; }
  bool GetIsNemesis() const { return false; }
  TankTargetingSystem& Targeting() { return m_targeting; }
  const TankTargetingSystem& Targeting() const { return m_targeting; }
  TargetableVehicleObject& GetTargetView() { return m_target; }
  AI::TimerController* GetTimerController() { return &m_timers; }
  AIActionList& Actions() { return m_actions; }
  TacticsList* Tactics() const { return m_tactics; }
  ITactic* GetCurrentTactic() const { return m_currentTactic; }
  // The squad membership, joining the squad of the record's "Squad" name on the first
  // call; null when the name names no squad (or it is full).
  GpsMemberController* GetSquadMemberController();
  // The squad's current objective point goes back to its first.
  void ResetObjectivePath();

  // The switches.
  bool HasSwitch(uint8_t flag) const { return (m_switches & flag) != 0; }
  bool HasOrder(uint8_t flag) const { return (m_orders & flag) != 0; }
  void SetSwitch(uint8_t flag, bool on) { m_switches = on ? (m_switches | flag) : (m_switches & ~flag); }
  void SetOrder(uint8_t flag, bool on) { m_orders = on ? (m_orders | flag) : (m_orders & ~flag); }
  void SetHold(bool hold) override { SetSwitch(kHold, hold); }
  void SetAlternateSpeed(bool alternate) override { SetOrder(kAlternateSpeed, alternate); }
  uint8_t GetSwitches() const { return m_switches; }
  uint8_t GetOrders() const { return m_orders; }
  void SetIsDying(bool dying) { SetSwitch(kDying, dying); }
  bool GetIsDying() const { return HasSwitch(kDying); }
  // A hit interrupts the crew (unless its tactic holds it).
  void SetHasBeenHit(bool hit);
  bool GetHasBeenHit() const { return HasSwitch(kHit); }
  // Empties the queue and answers true, unless (not forced) the current tactic may not
  // be interrupted.
  bool InterruptAI(bool force);

  // Where the crew looks from: the turret's attach point in the world, or the coaxial
  // gun's when the model has no turret point (the vehicle's position without either).
  CVector3 GetVisionPoint() const;
  CVector3 GetPosition() const;
  // Squared ground-plane distance to the micro objective (0 outside a squad).
  float GetDistanceToMicroObjectiveSquared();

 private:
  // The side of the placed record (none, with a message, when unusable) and its range.
  int32_t ReadTeam() const;
  float ReadTargetingRange() const;
  const char* VehicleName() const;
  uint32_t SquadId() const;
  void ChooseTactic();

  CVehicle& m_vehicle;
  TargetableVehicleObject m_target;
  TankTargetingSystem m_targeting;
  AI::TimerController m_timers;
  AIActionList m_actions;
  TacticsList* m_tactics = nullptr;
  ITactic* m_currentTactic = nullptr;
  GpsMemberController* m_squadMember = nullptr;
  int32_t m_team = kTeamBeforeInit;
  float m_health = kMaxHealth;
  uint8_t m_switches = kSwitchesAtStart;
  uint8_t m_orders = kOrdersAtStart;
  float m_ranges[kMaxRanges] = {};
};
