#pragma once
// The placed variety bank trigger (class "SoundVarietyAsyncTrigger"): while enabled, the
// player walking in loads its variety sound bank ("L<number>.abk") in the background
// into the level's one variety bank slot; a one-shot trigger loads once and is then
// done. Its checkpoint holds its state, whether it is enabled and whether the player is
// inside. Main thread only.
//
// States: "AllStates" (the parent of) "Idle"; the final "Complete" (after a one-shot
// load, or the permanent-disable message).

#include <cstdint>
#include <span>

#include "core/NameCrc.h"
#include "script/presentation/SoundTriggerBase.h"
#include "scriptobjects/BSObjectClassInfo.h"

class SoundVarietyAsyncTrigger : public SoundTriggerBase {
 public:
  static constexpr uint32_t kClassId = NameCrc("SoundVarietyAsyncTrigger");
  static const State s_state_AllStates, s_state_Idle, s_state_Complete;

  static void InitClass();
  static bool SoundVarietyAsyncTriggerLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message,
                                                  void* data);
  static SoundVarietyAsyncTrigger* Of(BSObject* object) {
    return LSMContextBase::Of<SoundVarietyAsyncTrigger>(object, kClassId);
  }
  static ICheckpointable* FindByTriggerIndex(int32_t index) {
    return OfTrigger<SoundVarietyAsyncTrigger>(index, kClassId);
  }

  // Reads whether it starts enabled.
  explicit SoundVarietyAsyncTrigger(BSObject* object);

  bool IsEnabled() const { return m_enabled; }
  bool IsPlayerInside() const { return m_playerInside; }

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  void SerializeOwnValues() override;
  void LoadAsyncBank();
  static SoundVarietyAsyncTrigger& Self(IContext& context) { return static_cast<SoundVarietyAsyncTrigger&>(context); }
  static void Action_EnableAsyncTrigger(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisableAsyncTrigger(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_allStatesTransitions[], s_idleTransitions[];

  bool m_enabled = false;
  bool m_playerInside = false;
};
