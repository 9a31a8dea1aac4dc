#pragma once
// The HUD swap: a placed script object that, when "Activate" reaches it, shows one
// object of the active display and hides another (named by its "Show" and "Hide"
// texts; the CRC-32 of a name is the object's id). "Deactivate" only readies it for
// the next "Activate". Main thread only.
//
// States: "InActive", "Active".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"

class HudSwap : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("HudSwap");
  static constexpr uint32_t kShowField = NameCrc("Show");  // text: the object to show
  static constexpr uint32_t kHideField = NameCrc("Hide");  // text: the object to hide

  static const State s_state_InActive;
  static const State s_state_Active;

  static void InitClass();
  // The class's callback: creates the swap of a script object or destroys it.
  static void HudSwapLifeManager(BSObject* object, bool create);
  static HudSwap* Of(BSObject* object);

  explicit HudSwap(BSObject* object);
  ~HudSwap() override;

 private:
  static void Action_Activate(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inActiveTransitions[];
  static const Transition s_activeTransitions[];
};
