/*
 * Drives a parachute drop as a state machine whose state lives in the soldier's request words.
 * Eval first gives a soldier without a rig a seat through SelectRig; on later evaluations Act
 * queues the step of the current state and, for some states, writes the next one. MoveUp,
 * AddJumpActions and Jumped take him from seat to door to free fall, and the states after that
 * deal with parachute and landing. A state that writes no successor lasts until something outside
 * changes the request.
 */
#include "ai/tactics/AirDropTactic.h"

#include <new>

#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/tactics/PassengerSteps.h"
#include "game/IEvent.h"
#include "objects/CSoldierObject.h"
#include "scene/SceneNode.h"
#include "scriptobjects/ScriptMessages.h"

namespace AI::Creative {

using RuntimeRig::IRigInstance;

namespace {

// The key is borrowed from a CSoldierObject constant, so the build must fail if that constant
// stops matching the hash of this tactic's name.
static_assert(AirDropTactic::kRegistryKey == NameCrc("AirDropTactic"));
static_assert(AirDropTactic::kPackage == 0x229A398Eu);

void Step(SoldierAI* soldier, IRigInstance* rig, uint32_t step) {
  PassengerSteps::QueueStep(soldier, rig, step, AirDropTactic::kPackage);
}

// The aircraft's jump: the request of the drop from an aircraft.
void NextJumpState(SoldierAI* soldier, uint32_t state) {
  PassengerSteps::WriteRequest(soldier, AirDropTactic::kRegistryKey, state);
}

CSoldierObject* BodyOf(SoldierAI* soldier) {
  SceneNode* node = soldier->GetGameObject();
  return node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
}

// The soldier's parachute, if he has one, gets the message.
void TellParachute(SoldierAI* soldier, uint32_t message) {
  CSoldierObject* body = BodyOf(soldier);
  SceneNode* parachute = body != nullptr ? body->GetParachute() : nullptr;
  IEventReceiver* receiver = parachute != nullptr ? parachute->GetEventReceiver() : nullptr;
  if (receiver == nullptr) return;
  SimpleEvent event(message);
  receiver->HandleEventOrMessage(event);
}

}  // namespace

AirDropTactic* AirDropTactic::GetInstance() {
  alignas(AirDropTactic) static unsigned char storage[sizeof(AirDropTactic)];
  static AirDropTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) AirDropTactic();
  return instance;
}

bool AirDropTactic::SelectRig(SoldierAI* soldier, IRigInstance*& seat) {
  seat = nullptr;
  // This seat only identifies the row, so it may be a locked one; the search for a free seat
  // starts from the row's end below.
  IRigInstance* row = PassengerSteps::FirstRigOfType(PassengerSteps::RigsHeRides(soldier), kSeatRigType, false);
  // From the front of the row (its left end) back; the row's last seat is never given out.
  IRigInstance* first =
      PassengerSteps::FirstFreeFromEnd(row, IRigInstance::kLeftNeighbor, IRigInstance::kRightNeighbor);
  // In a row of three, a locked first seat yields the second. With the first two locked the third
  // is found, but it has no right neighbour and is refused.
  if (first == nullptr || first->GetNeighbor(IRigInstance::kRightNeighbor) == nullptr) return false;
  seat = first;
  return true;
}

// Writes the instance's own key, so a drop built with another tactic id stays under that id. The
// static jump path has no instance and writes kRegistryKey.
void AirDropTactic::NextState(SoldierAI* soldier, uint32_t state) const {
  PassengerSteps::WriteRequest(soldier, m_requestKey, state);
}

uint32_t AirDropTactic::ParachuteLandingMessage() const { return ScriptMessage::kPlay; }

void AirDropTactic::StandLanded(SoldierAI* soldier) { PassengerSteps::RigWhereHeStands(soldier, kStandStep); }

bool AirDropTactic::IsInterruptible(SoldierAI* soldier) {
  if (soldier == nullptr || soldier->GetRequestWord(0) != m_requestKey) return true;
  return soldier->GetRequestWord(1) == kDone;
}

void AirDropTactic::AddJumpActions(SoldierAI* soldier) {
  IRigInstance* held = soldier != nullptr ? soldier->GetRigController().GetRig() : nullptr;
  if (held == nullptr || held->GetNeighbor(IRigInstance::kRightNeighbor) != nullptr) return;
  IRigInstance* door = PassengerSteps::FirstRigOfType(PassengerSteps::RigsHeRides(soldier), kDoorRigType, true);
  // Without a free door the request is left alone, so under kMoveUp a later evaluation tries the
  // jump again.
  if (door == nullptr) return;
  Step(soldier, door, kJumpStep);
  NextJumpState(soldier, kJumped);
}

// Neither moving nor waiting writes a state: kMoveUp stays in force, and later evaluations take
// him on seat by seat until no right neighbour is left and the jump is tried.
void AirDropTactic::MoveUp(SoldierAI* soldier, IRigInstance* held) {
  IRigInstance* next = held->GetNeighbor(IRigInstance::kRightNeighbor);
  if (next == nullptr) {
    AddJumpActions(soldier);
  } else if (next->GetLockedBy() == nullptr) {
    Step(soldier, next, kMoveUpStep);
  } else {
    Step(soldier, held, kWaitStep);
  }
}

// Out of the aircraft: the seat or door goes back (unless it is one a jumper keeps), he
// takes a rig where he is, leaves the aircraft and falls.
void AirDropTactic::Jumped(SoldierAI* soldier, IRigInstance* held) {
  auto& rigs = soldier->GetRigController();
  IRigInstance* falling = held;
  // A rig of the kept type stays his through the fall. Any other belongs to the aircraft, so its
  // lock is given up before he takes a rig of his own.
  if (held->GetType() != kKeptRigType) {
    rigs.UnLockRig(held);
    falling = PassengerSteps::RigWhereHeStands(soldier);
    if (falling != nullptr) rigs.ActionSetRig(falling, true);
  }
  if (SceneNode* body = soldier->GetGameObject()) body->Detach();
  Step(soldier, falling, kJumpedStep);
  NextState(soldier, kFalling);
}

void AirDropTactic::Act(SoldierAI* soldier, IRigInstance* held, uint32_t state) {
  if (!RunsState(state)) return;
  switch (state) {
    case kSeated:
      Step(soldier, held, kSeatedStep);
      break;
    case kReady:
      Step(soldier, held, kReadyStep);
      break;
    case kMoveUp:
      MoveUp(soldier, held);
      break;
    case kJumped:
      Jumped(soldier, held);
      break;
    case kFalling:
      // The next state is written in the same evaluation, so the deploy event is sent once.
      // kCanopy writes no successor and repeats its parachute message on each evaluation until the
      // landing is reported.
      Step(soldier, held, kFallStep);
      if (CSoldierObject* body = BodyOf(soldier)) body->TriggerScriptEvent(CSoldierObject::kDeployParachuteEvent, nullptr);
      NextState(soldier, kCanopy);
      break;
    case kCanopy:
      Step(soldier, held, kFallStep);
      TellParachute(soldier, ScriptMessage::kPlay);
      break;
    case kLanding:
      Step(soldier, held, kLandStep);
      // Undoes the hiding that Eval did when he took his seat.
      PassengerSteps::HideWeapon(soldier, false);
      TellParachute(soldier, ParachuteLandingMessage());
      NextState(soldier, kLanded);
      break;
    case kScriptedHold:
      Step(soldier, held, kScriptedHoldStep);
      break;
    case kLanded:
      StandLanded(soldier);
      // kDone ends the drop: Eval then returns false and IsInterruptible returns true.
      NextState(soldier, kDone);
      break;
    default:
      break;
  }
}

bool AirDropTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  const uint32_t tactic = soldier->GetRequestWord(0);
  const uint32_t state = soldier->GetRequestWord(1);
  // A request id of 0 passes, so a soldier without any request can still take a seat. Once he
  // holds a rig, Act runs only for this tactic's own key; with 0 he just keeps the rig.
  if ((tactic != 0 && tactic != m_requestKey) || state == kDone) return false;
  auto& rigs = soldier->GetRigController();
  IRigInstance* held = rigs.GetRig();
  if (held == nullptr) {
    IRigInstance* seat = nullptr;
    if (!SelectRig(soldier, seat)) return false;
    rigs.ActionSetRig(seat, true);
    if (LocksSelectedRig()) rigs.ActionLockRig(seat);
    PassengerSteps::HideWeapon(soldier, true);
    return true;
  }
  if (tactic == m_requestKey) Act(soldier, held, state);
  return true;
}

}  // namespace AI::Creative
