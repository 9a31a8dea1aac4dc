#pragma once
// The scripted tactic that carries a soldier as a passenger of a vehicle (or another
// object with seats): he takes a free seat of the object he is attached to, rides it
// until a script orders him off, then gets off, steps down and stands where he
// landed. Seats are rigs of the object's rig collection chained front to back; they
// fill from the back. His progress is the state of his scripted-tactic request, which
// scripts write (dismount) and the tactic advances. One instance, made on first use and
// never freed; it keeps no per-soldier state. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "ai/tactics/PassengerSteps.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

namespace AI::Creative {

class VehicleSOBTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:VehicleSOBTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("VehicleSOBTactic");
  // The seats' rig type, which is also the package of the seat's animations.
  static constexpr uint32_t kSeatRigType = 0x03C7EBBC;
  // The request's states.
  static constexpr uint32_t kRiding = 0x4C5EF139;
  static constexpr uint32_t kDismountOrdered = 0x3EE8D46B;
  static constexpr uint32_t kDismounting = 0x9BD66983;
  static constexpr uint32_t kWaiting = 0x851CB0C4;  // set only by scripts; nothing is queued
  static constexpr uint32_t kDone = 0x350631B8;
  // The seat's steps: riding, and getting off.
  static constexpr uint32_t kRideStep = 0x2A93C6AE;
  static constexpr uint32_t kDismountStep = 0xDACAD8AF;
  // Where he stands once off.
  static constexpr uint32_t kStandStep = PassengerSteps::kStandStep;

  static VehicleSOBTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  // Not while he rides under this tactic's request, until he is done.
  bool IsInterruptible(SoldierAI* soldier) override;
  // The seat for the soldier: from the back of the first seat row of the object he is
  // attached to, forward past every locked seat. False for a soldier not attached to
  // another object, an object without seats, or a full row.
  virtual bool SelectRig(SoldierAI* soldier, AI::RuntimeRig::IRigInstance*& seat);

 private:
  VehicleSOBTactic() : ITactic(kName) {}
  // Queues the step at the seat; false when it could not be queued.
  static bool QueueStep(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* seat, uint32_t step);
};

}  // namespace AI::Creative
