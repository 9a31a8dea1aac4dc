#pragma once
// The placed sound (class "SoundDefTrigger"): while enabled and with the player inside
// its volume it plays one sound alias at its placed position, and stops it when the
// player leaves (unless it plays to its end) or the trigger is disabled. It can restart
// the sound at a fixed interval or on a restart message, can play only once, and shows
// the sound's subtitle when it starts. Its checkpoint holds its state, whether it is
// enabled and whether the player is inside; a restored trigger holds no sound. Main
// thread only.
//
// States: "AllStates" (the parent of) "Idle" and "Done" (a one-shot trigger after its
// play); the final "Complete" (the permanent-disable message).

#include <cstdint>
#include <span>

#include "audio/SoundEntry.h"
#include "core/NameCrc.h"
#include "game/Timer.h"
#include "script/presentation/SoundTriggerBase.h"
#include "scriptobjects/BSObjectClassInfo.h"

class SoundDefTrigger : public SoundTriggerBase {
 public:
  static constexpr uint32_t kClassId = NameCrc("SoundDefTrigger");
  // The handle held while no sound is.
  static constexpr int32_t kNoSound = -1;

  static const State s_state_AllStates, s_state_Idle, s_state_Done, s_state_Complete;

  // Start-up: the script class and its restore handler.
  static void InitClass();
  static bool SoundDefTriggerLifeManager(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static SoundDefTrigger* Of(BSObject* object) { return LSMContextBase::Of<SoundDefTrigger>(object, kClassId); }
  static ICheckpointable* FindByTriggerIndex(int32_t index) { return OfTrigger<SoundDefTrigger>(index, kClassId); }
  // The sound manager's notification of the trigger's sound: its start shows the
  // subtitle; its end frees a sound that plays to its end.
  static void SoundEventCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);

  // Reads the record; Idle without callbacks.
  explicit SoundDefTrigger(BSObject* object);
  // Leaves a playing sound playing, but without its notification to this trigger.
  ~SoundDefTrigger() override;

  int32_t GetSoundHandle() const { return m_soundHandle; }
  bool IsEnabled() const { return m_enabled; }
  bool IsPlayerInside() const { return m_playerInside; }
  const ESM::Timer& GetRepeatTimer() const { return m_repeatTimer; }

 private:
  std::span<const State* const> States() const override;
  uint32_t ClassId() const override { return kClassId; }
  void SerializeOwnValues() override;

  void PlaySound();
  void StopSound();
  static SoundDefTrigger& Self(IContext& context) { return static_cast<SoundDefTrigger&>(context); }
  static void Action_EnableSound(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DisableSound(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ChangeAlias(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_RepeatTime(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_allStatesTransitions[], s_idleTransitions[];

  ESM::Timer m_repeatTimer;
  // Read once, when the level places the trigger.
  uint32_t m_aliasId = 0;
  bool m_enabled = false;
  bool m_restartOnAliasMessage = false;
  bool m_ignoreProximity = false;
  bool m_oneShot = false;
  bool m_playToEnd = false;
  bool m_repeatSound = false;
  float m_repeatSeconds = 0.0f;
  // The sound it started (kNoSound: none) and whether the player counts as inside.
  int32_t m_soundHandle = kNoSound;
  bool m_playerInside = false;
};
