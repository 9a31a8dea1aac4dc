#pragma once
// The slow-motion trigger: a placed script object that starts global slow motion
// (script/services/SlowMotion.h) when "Activate" reaches it, optionally with frame blur, and
// stops it on "Deactivate". It returns to Inactive by itself when the slow motion it
// asked for runs out or another requester takes it over (the service tells it). Its
// times are in seconds, its scale and blur in percent. Main thread only.
//
// States: "Inactive", "Active".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/LSMContextBase.h"

class SlowQor : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("SlowQor");
  static constexpr uint32_t kRampInField = NameCrc("RampIn");  // float seconds
  static constexpr uint32_t kHoldField = NameCrc("Duration");  // float seconds
  static constexpr uint32_t kRampOutField = NameCrc("RampOut");  // float seconds
  static constexpr uint32_t kScalePercentField = 0x88EEDF25;  // float: the time scale in percent
  static constexpr uint32_t kBlurField = 0xAC76A16D;  // bool: blur the frames too
  static constexpr uint32_t kBlurPercentField = LogicTriggerField::kShakeMagnitude;  // float: the blur in percent

  static const State s_state_Inactive;
  static const State s_state_Active;

  static void InitClass();
  // The class's callback: creates the trigger of a script object or destroys it.
  static void SlowQorLifeManager(BSObject* object, bool create);
  static SlowQor* Of(BSObject* object);

  explicit SlowQor(BSObject* object);
  ~SlowQor() override;

 private:
  static void Action_Start(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_Stop(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
};
