#pragma once
// The scripted tactic that carries a paratrooper from his seat in a transport aircraft
// to the ground: he takes a seat of the aircraft he is attached to and waits there;
// scripts move him up the line (seat by seat toward the door at the row's back), he
// jumps from the last seat through a free door, falls, opens his canopy, lands and
// stands where he landed. His progress is the state of his scripted-tactic request:
// scripts and his parachute's landing write it, each evaluation queues the state's step
// in the "AirDrop" package and writes the next state. One instance, made on first use
// and never freed; it keeps no per-soldier state. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "ai/tactics/PassengerSteps.h"
#include "anim/RigType.h"
#include "core/NameCrc.h"
#include "objects/CSoldierObject.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

namespace AI::Creative {

class AirDropTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:AirDropTactic";
  static constexpr uint32_t kRegistryKey = CSoldierObject::kHangingRequest1;
  // Rig types: the aircraft's seats, its doors, and a rig the jumper keeps falling.
  static constexpr uint32_t kSeatRigType = RigType::kAircraftSeat;
  static constexpr uint32_t kDoorRigType = RigType::kAircraftDoor;
  static constexpr uint32_t kKeptRigType = NameCrc("FixedFire");
  // The package of every step.
  static constexpr uint32_t kPackage = NameCrc("AirDrop");
  // The request's states and their steps.
  static constexpr uint32_t kSeated = 0x59FB7554;
  static constexpr uint32_t kSeatedStep = 0xB64D1E1B;
  static constexpr uint32_t kReady = 0xBBF20A45;
  static constexpr uint32_t kReadyStep = 0xA59B10F2;
  static constexpr uint32_t kMoveUp = 0x88E88828;
  static constexpr uint32_t kMoveUpStep = 0xA9C1E464;   // at the next seat
  static constexpr uint32_t kWaitStep = 0xD8B17D3D;     // the next seat is taken
  static constexpr uint32_t kJumpStep = 0x6425F8D0;     // at the door
  static constexpr uint32_t kJumped = CSoldierObject::kKeepHeadingRequest2;
  static constexpr uint32_t kJumpedStep = 0x6F663705;
  static constexpr uint32_t kFalling = CSoldierObject::kKeepHeadingRequest1;
  static constexpr uint32_t kFallStep = 0x2431A6ED;
  static constexpr uint32_t kCanopy = 0x115DCC3F;
  static constexpr uint32_t kLanding = CSoldierObject::kLandedRequest;  // written by his parachute's landing
  static constexpr uint32_t kLandStep = 0x9E95386C;  // "Land"
  static constexpr uint32_t kScriptedHold = 0x83C00BC6;  // set only by scripts
  static constexpr uint32_t kScriptedHoldStep = 0xD526D4AA;
  static constexpr uint32_t kLanded = 0x4A93A32F;
  static constexpr uint32_t kDone = CSoldierObject::kStillFacingRequest;
  // Where he stands once down.
  static constexpr uint32_t kStandStep = PassengerSteps::kStandStep;

  static AirDropTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  // Not while he is under this tactic's request, until he is done.
  bool IsInterruptible(SoldierAI* soldier) override;
  // A seat for the soldier: from the front of the first seat row of the aircraft he is
  // attached to, back past every locked seat; the seat must have a seat behind it (the
  // row's last seat is never given out). False for a soldier not attached to another
  // object, an object without seats, or no such seat.
  virtual bool SelectRig(SoldierAI* soldier, AI::RuntimeRig::IRigInstance*& seat);
  // The jump from the held seat when it is the row's last: through the aircraft's first
  // door nobody locks; the state becomes jumped. Nothing while a seat lies behind, or
  // no door is free.
  static void AddJumpActions(SoldierAI* soldier);

 protected:
  // A drop under the request's tactic id given.
  AirDropTactic(const char* name, uint32_t requestKey) : ITactic(name), m_requestKey(requestKey) {}
  uint32_t GetRequestKey() const { return m_requestKey; }
  // Whether the drop runs the state's step (the aircraft's drop runs them all).
  virtual bool RunsState(uint32_t) const { return true; }
  // Whether the rig SelectRig gives is locked for the soldier (a seat is).
  virtual bool LocksSelectedRig() const { return true; }
  // What the parachute is told as he lands.
  virtual uint32_t ParachuteLandingMessage() const;
  // The landed step, at a rig placed where he stands.
  virtual void StandLanded(SoldierAI* soldier);
  // The request's next state, under this drop's tactic id.
  void NextState(SoldierAI* soldier, uint32_t state) const;

 private:
  AirDropTactic() : AirDropTactic(kName, kRegistryKey) {}
  // Queues the step of the state (and writes the next state).
  void Act(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* held, uint32_t state);
  static void MoveUp(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* held);
  void Jumped(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* held);

  uint32_t m_requestKey;
};

}  // namespace AI::Creative
