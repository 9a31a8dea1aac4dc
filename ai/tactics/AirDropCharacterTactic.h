#pragma once
// The scripted tactic of a featured paratrooper: at his held seat he plays the
// scripted animation chain the request's state names, one step an evaluation; a chain
// ends in a loop (the step repeats until a script writes another state) or in the
// hand-over to the air drop (ai/tactics/AirDropTactic.h) in its ready state. One instance, made
// on first use and never freed; it keeps no per-soldier state. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "core/NameCrc.h"

namespace AI::Creative {

class AirDropCharacterTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:AirDropCharacterTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("AirDropCharacterTactic");
  // The package of the featured steps.
  static constexpr uint32_t kPackage = 0x24422C53;
  // What follows a step: the next state, the same state again, or the air drop.
  enum class Then : uint8_t { kNext, kLoop, kHandOver };
  struct Link {
    uint32_t state;
    uint32_t step;
    Then then;
    uint32_t next;  // for kNext
  };
  static constexpr Link kChains[15] = {
      {0xDB52C003, 0xB3BDB6A5, Then::kNext, 0x28D3393D}, {0x28D3393D, 0x54361851, Then::kLoop, 0},
      {0xA9B3DDC2, 0xB745B9C8, Then::kNext, 0x1BD4DCD7}, {0x1BD4DCD7, 0xF7080D54, Then::kLoop, 0},
      {0xD91D8809, 0x22A03ED3, Then::kNext, 0x9124F0BC}, {0x9124F0BC, 0x86F1421B, Then::kLoop, 0},
      {0x189357C9, 0xE32EE113, Then::kNext, 0x31A8424A}, {0x31A8424A, 0xCA15F490, Then::kHandOver, 0},
      {0x683D0202, 0x76CB6608, Then::kNext, 0xF13453B8}, {0xF13453B8, 0xEFC237B2, Then::kNext, 0x8633632E},
      {0x8633632E, 0x98C50724, Then::kNext, 0x1857F68D}, {0x1857F68D, 0x06A19287, Then::kNext, 0x41061781},
      {0x41061781, 0x5FF0738B, Then::kHandOver, 0},      {0x1ADC1FC3, 0x72336965, Then::kNext, 0x33E70A40},
      {0x33E70A40, 0x5B087CE6, Then::kHandOver, 0},
  };

  static AirDropCharacterTactic* GetInstance();

  // False without a held seat, with a request of another tactic, or a state of no
  // chain; otherwise the state's step is queued and what follows it written.
  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }
  // The chain link of a state; null for none.
  static const Link* LinkOf(uint32_t state);

 private:
  AirDropCharacterTactic() : ITactic(kName) {}
};

}  // namespace AI::Creative
