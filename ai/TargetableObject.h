#pragma once
// What an AI agent can perceive and aim at: the player, a soldier. The concrete forms
// are members of the objects they describe and live and go with them; a node gives its
// own as this kind (SceneNodeCast<TargetableObject>). Observers (weak references) hear
// when a target goes. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "scene/ISubject.h"
#include "scene/SceneNodeKind.h"

class SoldierAI;

class TargetableObject : public ISubject {
 public:
  // A scene node the AI can target answers this kind with its targetable view
  // (scene/SceneNodeKind.h).
  static constexpr SceneNodeKind kSceneNodeKind{"TargetableObject"};
  // Sides: 0 none (never a valid target), 1 Allied (the player's), 2 Axis.
  enum ETeam : int32_t { kNoTeam = 0, kAllied = 1, kAxis = 2 };

  // A target is a member of its owner and goes with it.
  void Destroy() override {}
  // Where an observing agent (null: no particular one) sees the target.
  virtual CVector3 GetVisualAimLocation(const SoldierAI* observer) const = 0;
  // Where a scripted view looks at the target; by default where it is seen.
  virtual CVector3 GetCinematicAimLocation(const SoldierAI* observer) const { return GetVisualAimLocation(observer); }
  // Where the target stands.
  virtual void GetGroundLocation(CVector3& out) const = 0;
  virtual ETeam GetTargetTeam() const = 0;
};
