#pragma once
// The placed music trigger (class "SoundMusicTrigger"): the player walking in, or
// "Activate", changes the interactive music: its volume (at once or faded), a game
// music event, the music level and the latency, each when the record asks for it. A
// trigger that is not one-shot is ready again at once; a one-shot trigger waits for a
// "Deactivate" message. Its checkpoint holds its state only (the music keeps its own).
// Main thread only.
//
// States: "AllStates" (the parent of) "InActive" and "Active"; the final "Complete"
// (the permanent-disable message).

#include <cstdint>
#include <span>

#include "core/NameCrc.h"
#include "script/presentation/SoundTriggerBase.h"
#include "scriptobjects/BSObjectClassInfo.h"

class SoundMusicTrigger : public SoundTriggerBase {
 public:
  static constexpr uint32_t kClassId = NameCrc("SoundMusicTrigger");
  static const State s_state_AllStates, s_state_InActive, s_state_Active, s_state_Complete;

  static void InitClass();
  static bool SoundMusicTriggerLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static ICheckpointable* FindByTriggerIndex(int32_t index) { return OfTrigger<SoundMusicTrigger>(index, kClassId); }

  using SoundTriggerBase::SoundTriggerBase;

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  void DoMusicHelper();
  static void Action_DoMusic(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_allStatesTransitions[], s_inActiveTransitions[], s_activeTransitions[];
};
