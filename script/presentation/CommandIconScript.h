#pragma once
// The command-icon script: a placed script object that turns Active when the level
// starts and stays Active. There it takes its own on and off events and "Activate"
// and "Deactivate" without leaving the state; none of them changes what the player
// sees. Main thread only.
//
// States: "Inactive", "Active".

#include <cstdint>

#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"

class CommandIconScript : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = 0x2F157A14;

  static const State s_state_Inactive;
  static const State s_state_Active;

  static void InitClass();
  // The class's callback: creates the script of a script object or destroys it.
  static void CommandIconLifeManager(BSObject* object, bool create);
  static CommandIconScript* Of(BSObject* object);

  explicit CommandIconScript(BSObject* object);
  ~CommandIconScript() override;

 private:
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
};
