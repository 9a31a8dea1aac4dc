#pragma once
// A training score: a placed script object (class "TrainingJumpScoreTrigger") that
// reports its score to the gameplay statistics of the scene's first player the first
// time he enters its volume while it is switched on. It starts switched on when its
// placed object says so; the generic activate and deactivate messages switch it, and
// the stop message ends it without a score. It keeps nothing in checkpoints. Main
// thread only.
//
// States: "Listening", the parent of "Active" and "InActive"; "Done".

#include <cstdint>

#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

namespace TrainingJumpScoreTrigger {

class TrainingJumpScoreTrigger : public LSMContextBase<LeanStateMachine> {
 public:
  // The script class "TrainingJumpScoreTrigger" (its CRC-32).
  static constexpr uint32_t kClassId = NameCrc("TrainingJumpScoreTrigger");

  // Events and messages.
  static constexpr uint32_t kSwitchOnMessage = ScriptMessage::kActivate;
  static constexpr uint32_t kSwitchOffMessage = ScriptMessage::kDeactivate;
  // Properties of the placed object.
  static constexpr uint32_t kScoreField = NameCrc("Score");  // int
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;  // bool
  // The gameplay statistic the score goes to.
  static constexpr int kScoreStatistic = 14;

  static const State s_state_Listening;
  static const State s_state_Active;
  static const State s_state_InActive;
  static const State s_state_Done;

  // Start-up: registers the script class.
  static void InitClass();
  // The class's create and destroy callback.
  static void CreateTrainingJumpScoreTrigger(BSObject* object, bool create);
  static TrainingJumpScoreTrigger* Of(BSObject* object);

  explicit TrainingJumpScoreTrigger(BSObject* object);
  ~TrainingJumpScoreTrigger() override;

  int32_t GetScore() const { return m_score; }

 private:
  static void Action_Score(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_inactiveTransitions[];

  int32_t m_score = 0;
};

}  // namespace TrainingJumpScoreTrigger
