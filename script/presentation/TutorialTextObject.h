#pragma once
// The placed tutorial text (class "TutorialTextObject"): one tutorial pop-up, asked
// of the HUD when the player first walks into its volume or, when it waits for a
// message, on "Activate"; then never again. Its creation allows the level's tutorial
// pop-ups. Not checkpointed. Main thread only.
//
// States: "ActiveState" and the final "InactiveState".

#include <cstdint>

#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class TutorialTextObject : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("TutorialTextObject");

  static const State s_state_ActiveState;
  static const State s_state_InactiveState;

  static void InitClass();
  static bool CreateTutorialText(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static TutorialTextObject* Of(BSObject* object);

  explicit TutorialTextObject(BSObject* object);
  ~TutorialTextObject() override;

 private:
  static TutorialTextObject& Self(IContext& context) { return static_cast<TutorialTextObject&>(context); }
  static bool Guard_IsWaitingForMessage(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsWaitingForProximity(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisplayTutorial(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_activeTransitions[];
};
