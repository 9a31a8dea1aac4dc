/*
 * Plays table-driven animation chains for a soldier at his held rig: Eval finds the link for the
 * request's state, queues its step and, unless the link loops, rewrites the request for the next
 * evaluation.
 */
#include "ai/tactics/AirDropCharacterTactic.h"

#include <new>

#include "ai/agent/SoldierAI.h"
#include "ai/tactics/AirDropTactic.h"
#include "ai/tactics/PassengerSteps.h"

namespace AI::Creative {

AirDropCharacterTactic* AirDropCharacterTactic::GetInstance() {
  alignas(AirDropCharacterTactic) static unsigned char storage[sizeof(AirDropCharacterTactic)];
  static AirDropCharacterTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) AirDropCharacterTactic();
  return instance;
}

const AirDropCharacterTactic::Link* AirDropCharacterTactic::LinkOf(uint32_t state) {
  for (const Link& link : kChains) {
    if (link.state == state) return &link;
  }
  return nullptr;
}

bool AirDropCharacterTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr || soldier->GetRequestWord(0) != kRegistryKey) return false;
  AI::RuntimeRig::IRigInstance* seat = soldier->GetRigController().GetRig();
  const Link* link = LinkOf(soldier->GetRequestWord(1));
  if (seat == nullptr || link == nullptr) return false;
  // State 0x189357C9 queues 0xE32EE113 and writes 0x31A8424A; the next evaluation queues
  // 0xCA15F490 and hands over to AirDropTactic in kReady. From then on word 0 holds the other
  // tactic's key, so this Eval returns false.
  PassengerSteps::QueueStep(soldier, seat, link->step, kPackage);
  switch (link->then) {
    case Then::kNext:
      PassengerSteps::WriteRequest(soldier, kRegistryKey, link->next);
      break;
    case Then::kHandOver:
      PassengerSteps::WriteRequest(soldier, AirDropTactic::kRegistryKey, AirDropTactic::kReady);
      break;
    case Then::kLoop:
      break;
  }
  return true;
}

}  // namespace AI::Creative
