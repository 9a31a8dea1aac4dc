#pragma once
// A vehicle's computer-controlled crew as the vehicle holds it: made by the step the
// AI installs (vehicles/VehicleSteps.h) when the vehicle is built, so the vehicle
// holds its crew without knowing the AI. The crew owns the vehicle's view as a
// target of the AI, listed from the vehicle's building until it dies, and answers
// that view when the vehicle is asked for the target kind. Main thread only.

#include <cstdint>

struct SceneNodeKind;

class IVehicleAgent {
 public:
  virtual ~IVehicleAgent() = default;
  // Reads the vehicle's placed record: its side and how far the crew looks.
  virtual void Init() = 0;
  // One AI update of the elapsed ticks (1/59.94 s).
  virtual void Update(float ticks) = 0;
  // The ranges of the vehicle's tuning record, in the record's order (six for a
  // wheeled vehicle, seven for a tracked one), handed over when the vehicle's
  // behaviour is set up; a count beyond kMaxRanges keeps the first kMaxRanges. A
  // crew that has no use for them ignores them.
  static constexpr int kMaxRanges = 7;
  virtual void SetRanges(const float* /*ranges*/, int /*count*/) {}
  // The crew's side (1 allied, 2 axis; another value before Init).
  virtual int32_t GetTeam() const = 0;
  // The vehicle was killed: the crew has no health left, its target is let go, and
  // the vehicle's view leaves every targeting system and the level's target list.
  virtual void VehicleDied() = 0;
  // The crew's view of the vehicle as the kind when the kind is the target's; null
  // otherwise.
  virtual void* AsKind(const SceneNodeKind& kind) = 0;

  // What the vehicle's messages order its crew: whether it may drive, whether both
  // guns may fire, whether the main gun fires at will (else only when ordered), and
  // one main-gun shot.
  enum class Order { kMayDrive, kGunsMayFire, kFireAtWill, kFireOnce };
  virtual void Obey(Order /*order*/, bool /*on*/) {}
};
