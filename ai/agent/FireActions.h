#pragma once
// The queued actions that drive an agent's fire controller (ai/agent/FireController.h):
// one burst or one grenade toss, bursts fired while the agent walks, and one instant
// weapon chore. Frame times are in frames of 1/59.94 s. Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "ai/agent/FireController.h"

class CWeapon;

// One burst of bullets from a weapon slot, or, from the grenade slot, one toss that
// waits for a clear arc: a bounce throw first, a direct throw next; a toss that finds
// neither is abandoned and the grenade hidden again. Ends when the burst or toss is
// over and the weapon may fire again.
class CFireAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("STAF");
  CFireAction(int bullets, int slot, AI::Weapon::EFireDirectionBase base = AI::Weapon::kFireDirectionBase0)
      : m_bullets(bullets), m_slot(slot), m_base(base) {}
  // Stops the burst still in progress.
  ~CFireAction() override;
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  int GetBullets() const { return m_bullets; }
  int GetSlot() const { return m_slot; }

 private:
  SoldierAI* m_agent = nullptr;
  CWeapon* m_weapon = nullptr;
  FireController* m_fireController = nullptr;
  int m_bullets;
  int m_slot;
  AI::Weapon::EFireDirectionBase m_base;
};

// Bursts while the agent walks: chained to a locomotion action, it ends with it. A
// burst starts when the target is ahead, visible and there are bullets, and stops when
// the target leaves the front; after each start it waits LOCOMOTION_FIRE_DELAY_TIME.
class CLocomotionFireAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("LOCF");
  // Units of the delay's count-down: each run takes dt x 59.94 from it, dt in frames,
  // so the 0.5 passes within the first frame.
  static constexpr float LOCOMOTION_FIRE_DELAY_TIME = 0.5f;
  ~CLocomotionFireAction() override;
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  float GetDelay() const { return m_delay; }

 private:
  SoldierAI* m_agent = nullptr;
  float m_delay = 0.0f;
};

// One weapon chore on the first run, then the action ends: 1 the primary weapon is
// reloaded, 2 the grenade is shown in the hand, 3 the melee impact.
class CWeaponAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("WEAA");
  enum EKind : int32_t { kReload = 1, kShowThrownWeapon = 2, kMeleeImpact = 3 };
  explicit CWeaponAction(int32_t kind) : m_kind(kind) {}
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  int32_t GetKind() const { return m_kind; }

 private:
  int32_t m_kind;
  bool m_done = false;
};
