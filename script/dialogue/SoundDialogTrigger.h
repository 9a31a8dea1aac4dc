#pragma once
// The placed dialogue trigger (class "SoundDialogueTrigger"): once the player and a
// soldier of its team (or, with team 3, of one of its tags) are both inside its volume
// and it is armed, that soldier says its line, after its delay: at the soldier, with
// lip sync and the line's subtitle, his head turned to the player when asked. Group
// messages go out when the line starts and when it ends; the trigger then arms again,
// or, one-shot, is done. A line that cannot play still ends, 600 frames later. Its
// state and whether it is armed are checkpointed; who is inside is not (the enter and
// leave events after a restore count again). Main thread only.
//
// States: "AllStates" (the parent of) "Inactive", "Active" and "Disabled".

#include <cstdint>

#include "audio/SoundEntry.h"
#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "objects/CSoldierObject.h"
#include "scene/ISubject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace Sound {

class SoundDialogTrigger : public LSMContextBase<LeanStateMachine>,
                           public ICheckpointable,
                           public IHeadTrackingProvider {
 public:
  static constexpr uint32_t kClassId = NameCrc("SoundDialogueTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  static constexpr int kMaxSoldiers = 16;
  // The team value that matches soldiers by tags.
  static constexpr int32_t kTeamByTags = 3;
  // Frames after which a line that did not play counts as ended.
  static constexpr float kFailsafeFrames = 600.0f;

  // Property fields (the rest are the dialogue fields, script/sequences/DialogueSpeaker.h).
  static constexpr uint32_t kOneShotField = PlacedTriggerField::kOneShot;  // bool
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;  // bool

  // The trigger's own events.
  static constexpr uint32_t kLineStarted = 0x06B573DE;
  static constexpr uint32_t kLineEnded = 0xCD2C8E09;
  static constexpr uint32_t kPlayNow = 0x889E28A0;

  static const State s_state_AllStates;
  static const State s_state_Inactive;
  static const State s_state_Active;
  static const State s_state_Disabled;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  static bool SoundDialogTriggerCreator(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static SoundDialogTrigger* Of(BSObject* object);
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  explicit SoundDialogTrigger(BSObject* object);
  // Lets its speaker's head go and leaves the event receivers.
  ~SoundDialogTrigger() override;

  // The restore event reads the checkpoint first; every event then goes to the machine.
  bool HandleEventOrMessage(IEvent& event) override;
  BSObject* GetBSObject() const override { return m_object; }
  const char* GetStateName() const override { return LeanStateMachine::GetStateName(); }
  void SaveState() override;
  void RestoreState(const Command& command) override;
  // As its speaker's head-tracking provider: the point the player is seen at.
  void GetTrackingTargetPosition(CVector3& out) override;

  bool IsArmed() const { return m_armed; }
  bool IsActivated() const { return m_activated; }
  int GetSoldierCount() const { return m_soldierCount; }
  int GetPlayerCount() const { return m_playerCount; }
  CSoldierObject* GetSpeaker() const { return m_speaker.Get(); }
  CSoldierObject* GetPendingSpeaker() const { return m_pendingSpeaker.Get(); }
  const ESM::Timer& GetDelayTimer() const { return m_delayTimer; }
  const ESM::Timer& GetFailsafeTimer() const { return m_failsafeTimer; }
  bool DoesNpcMatchTrigger(const CSoldierObject& soldier) const;

 private:
  void OnInit();
  void AddSoldier(CSoldierObject& soldier);
  void RemoveSoldier(const CSoldierObject& soldier);
  void PlaySoundAliasWithDelay();
  void TestAndPlaySoundAlias(CSoldierObject& soldier);
  void PlayImmediately();
  void OnSoundEnd();
  void ReleaseSpeaker();
  void ReadCheckpoint();

  static SoundDialogTrigger& Self(IContext& context) { return static_cast<SoundDialogTrigger&>(context); }
  static void Action_OnInit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnDeactivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcOrSobEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcOrSobExit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcDie(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnSoundStart(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnSoundEnd(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlayImmediately(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsOneShot(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsNotOneShot(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_disabledTransitions[];

  bool m_oneShot = false;
  bool m_jaw = false;
  bool m_armed = false;
  bool m_activated = false;
  int m_soldierCount = 0;
  int m_playerCount = 0;
  int32_t m_team = 0;
  int32_t m_lookAtPlayer = 0;
  WeakPtr<CSoldierObject, 8> m_soldiers[kMaxSoldiers];
  WeakPtr<CSoldierObject, 8> m_speaker;
  WeakPtr<CSoldierObject, 8> m_pendingSpeaker;
  ESM::Timer m_delayTimer;
  ESM::Timer m_failsafeTimer;
};

// The notify callback of the trigger's lines (data word 1: the trigger's index in the
// trigger table): at the start the dialogue mix rises for speech and the subtitle
// shows; at the end the mix drops and the trigger hears that its line ended.
void SoundDialogEventCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code);

}  // namespace Sound
