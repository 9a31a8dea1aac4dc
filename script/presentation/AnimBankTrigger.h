#pragma once
// The placed animation-bank trigger (class "AnimBankTrigger"): while enabled, each
// time the player walks into its volume or it hears "Activate" it asks for its
// streamed animation bank to be loaded, so a scripted scene finds its clips resident.
// Its state and bank are checkpointed. Main thread only.
//
// States: "Listening" (the parent of) "Enabled" and "Disabled", and the final "Deaf".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

namespace AnimationBank {

class AnimBankTrigger : public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("AnimBankTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;

  static const State s_state_Listening;
  static const State s_state_Enabled;
  static const State s_state_Disabled;
  static const State s_state_Deaf;

  // Enabled by the start-active field, else Disabled; the bank is read now.
  explicit AnimBankTrigger(BSObject* object);
  ~AnimBankTrigger() override;

  static AnimBankTrigger* Of(BSObject* object);
  int32_t GetBankId() const { return m_bankId; }

  bool HandleEventOrMessage(IEvent& event) override;
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByTriggerIndex(int32_t index);

 private:
  void ReadCheckpoint();

  static AnimBankTrigger& Self(IContext& context) { return static_cast<AnimBankTrigger&>(context); }
  static void Action_LoadAnimBank(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisablePermanently(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_listeningTransitions[];
  static const Transition s_enabledTransitions[];
  static const Transition s_disabledTransitions[];

  int32_t m_bankId = 0;
};

void InitAnimBankTriggerClass();
bool CreateAnimBankTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);

}  // namespace AnimationBank
