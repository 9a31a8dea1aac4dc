#pragma once
// The command-icon script: a placed script object with states and no effect yet. It
// follows its start event and "Activate" and "Deactivate" without changing anything
// the player sees. Main thread only.
//
// States: "Inactive", "Active".

#include <cstdint>

#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class CommandIconScript : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = 0x2F157A14;

  static const State s_state_Inactive;
  static const State s_state_Active;

  static void InitClass();
  static bool CommandIconLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static CommandIconScript* Of(BSObject* object);

  explicit CommandIconScript(BSObject* object);
  ~CommandIconScript() override;

 private:
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
};
