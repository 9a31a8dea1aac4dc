#pragma once
// What a smart object (vehicles/SmartObjectInstance.h) holds of its view as a target
// of the AI while its state lets the AI aim at it. The AI makes the view through the
// step it installs (vehicles/VehicleSteps.h), so the object holds it without knowing
// the AI; destroying the view takes it out of every targeting system. Main thread only.

struct SceneNodeKind;

class ISmartObjectTarget {
 public:
  virtual ~ISmartObjectTarget() = default;
  // The view as the target kind when the kind is the target's; null otherwise.
  virtual void* AsKind(const SceneNodeKind& kind) = 0;
};
