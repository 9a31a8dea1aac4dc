#pragma once
// What an AI agent can perceive, aim at and attack: the player, a soldier, a fake
// point. The concrete forms are members of the objects they describe and live and go
// with them; a node gives its own as this kind (SceneNodeCast<TargetableObject>).
// Observers (weak references) hear when a target goes.
//
// Every real target is listed in one level-wide list of at most kMaxTargets, in
// registration order, which the targeting systems walk. Taking a target out of play
// (DisableTarget) first makes every targeting system that holds it let go, then
// unlists it, then tells its observers it is destroyed. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "scene/ISubject.h"
#include "scene/SceneNodeKind.h"
#include "scriptobjects/FlexPropDatabase.h"

class SceneNode;
class SoldierAI;
class TargetingSystem;
namespace AI::RuntimeRig {
class RigController;
}

namespace AI {
// What a threat did to an agent, the kinds its targeting system weighs: a noise heard
// from it, a near miss by its bullet, damage taken from it, being singled out by it as
// a target, it coming within close range.
enum ThreatType : int32_t { kNoiseHeard = 0, kNearMiss = 1, kDamageTaken = 2, kSingledOut = 3, kCloseEnemy = 4 };
}  // namespace AI

class TargetableObject : public ISubject {
 public:
  // A scene node the AI can target answers this kind with its targetable view
  // (scene/SceneNodeKind.h).
  static constexpr SceneNodeKind kSceneNodeKind{"TargetableObject"};
  // Sides: 0 none (never a valid target), 1 Allied (the player's), 2 Axis. Compared
  // as 8-bit values.
  enum ETeam : int32_t { kNoTeam = 0, kAllied = 1, kAxis = 2 };
  // The list's places.
  static constexpr int kMaxTargets = 200;
  // Scores run from 0 (at or past this distance) to 100 (at the observer).
  static constexpr float kScoreRange = 100.0f;

  // Listed at once when the flag is set (smart objects choose; fake points never are).
  explicit TargetableObject(bool listed);
  // Takes the target out of play.
  ~TargetableObject() override;
  // A target is a member of its owner and goes with it.
  void Destroy() override {}

  // Where an observing agent (null: no particular one) sees the target.
  virtual CVector3 GetVisualAimLocation(const SoldierAI* observer) const = 0;
  // Where a shooting agent (null: none) aims its weapon.
  virtual CVector3 GetWeaponAimLocation(const SoldierAI* shooter) const = 0;
  // Where a scripted view looks at the target; by default where it is seen.
  virtual CVector3 GetCinematicAimLocation(const SoldierAI* observer) const { return GetVisualAimLocation(observer); }
  // Where the target stands.
  virtual void GetGroundLocation(CVector3& out) const = 0;
  virtual ETeam GetTargetTeam() const = 0;
  // Above 0 while alive.
  virtual float GetHealth() const = 0;
  // A melee blow of the amount by the attacking agent.
  virtual void HandleMeleeHit(SoldierAI* attacker, float amount) = 0;
  // How attractive the target is to the observer (0 to 100, more is better).
  virtual float EvaluateScore(const TargetableObject* observer) const = 0;
  // The same as a tank's crew rates it.
  virtual float EvaluateScoreVersusTanks(const TargetableObject* observer) const = 0;
  // How threatening an act of the kind by this target is (0 to 100).
  virtual float EvaluateThreat(AI::ThreatType) const { return 0.0f; }
  // The target's own targeting system; null for none.
  virtual TargetingSystem* GetTargetingSystem() const { return nullptr; }
  // The AI level of detail of the target's agent (0 full to 2 off).
  virtual int32_t GetAILOD() const = 0;
  // The groups the target belongs to; empty for none.
  virtual propertydata::FlexPropList GetGroupList() const { return {}; }
  virtual bool CanMelee() const { return true; }
  // The rig controller of the target's agent; null for none.
  virtual AI::RuntimeRig::RigController* GetRigController() const = 0;
  virtual bool IsInRig() const { return false; }
  // Whether the shooter aims ahead of the moving target, and by how much.
  virtual bool ShouldLeadTarget(const SoldierAI*) const { return false; }
  virtual CVector3 GetAimLeadOffset() const { return CVector3(0.0f, 0.0f, 0.0f); }
  virtual bool IsFake() const { return false; }

  // The 3D distance between the two ground locations (+infinity for a not-a-number
  // or subnormal result).
  float GetDistance(const TargetableObject& other) const;

  // Lists the target again when it is not listed (the player when it resets).
  void ResetTarget();
  // Takes the target out of play: no targeting system holds it any more, it is no
  // longer listed, and every weak reference to it reads null.
  void DisableTarget();
  bool IsInTargetList() const { return GetTargetIndex(this) >= 0; }

  // The list's life: made at power-on, emptied at every restart and at the level's end.
  static void InitClass();
  static void Reset();
  static void ShutdownClass();
  // The i-th listed target; null at or past the count.
  static TargetableObject* GetTarget(int index);
  // -1 for a null or unlisted target.
  static int GetTargetIndex(const TargetableObject* target);
  static int GetTargetCount();

  // The "Group" list of the owner's placed record; empty without a script object.
  static propertydata::FlexPropList GroupListOf(const SceneNode* owner);

 protected:
  // Appends the target; a full list refuses it with a message and leaves it unlisted.
  void AddToTargetList();
  // The score of a target at the distance: 100 - min(d, 100), so 0 at infinity.
  static float ScoreAtDistance(float distance) {
    return kScoreRange - (distance < kScoreRange ? distance : kScoreRange);
  }
};
