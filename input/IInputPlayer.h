#pragma once
// What the input layer asks of the local player a port drives: the port its controller
// reads, whether it may make motions now, and the run a gesture simulates for it. The
// player fills it in and its scene node answers this kind (SceneNodeCast<IInputPlayer>),
// so neither the input layer nor the scene names the player's class. Main thread.

#include <cstdint>

#include "scene/SceneNodeKind.h"

// A run a gesture started: the player runs while frames remain.
struct SimulatedRun {
  bool active = false;
  int32_t frames = 0;
  int16_t motionType = 2;
};

class IInputPlayer {
 public:
  static constexpr SceneNodeKind kSceneNodeKind{"IInputPlayer"};

  virtual ~IInputPlayer() = default;
  // The port of the player's first controller (-1 without one).
  virtual int GetControllerID() const = 0;
  // Gives the player's first controller the port of the player's own index.
  virtual void TellControllerOfPlayerIndex() = 0;
  virtual bool IsDead() const = 0;
  // Whether the view is the locked free look (the stick then looks).
  virtual bool IsInLockedFreeLook() const = 0;
  // Whether the player holds its grenade.
  virtual bool IsHoldingGrenade() const = 0;
  // Whether the player's turn limit is on (a turn-around then turns no further).
  virtual bool IsTurnLimitOn() const = 0;
  virtual SimulatedRun& GetSimulatedRun() = 0;
};
