#pragma once
// The placed gag dialogue trigger (class "GagDialogueTrigger"): once the player and a
// soldier of its team (or of one of its tags) are both inside its volume while it is
// active, it runs its scripted sequence as that sequence's actor. The sequence's
// dialogue lines ask it for their speakers, whom it picks among the soldiers inside by
// the line's own team or tags. Group messages go out when the sequence starts and when
// it stops; the trigger is then active again, or, one-shot, done from the start (no
// messages). Waits in its sequence take no time. Only its state is checkpointed. Main
// thread only.
//
// States: "AllStates" (the parent of) "Inactive", "Active" and "Disabled".

#include <cstdint>

#include "game/ICheckpointable.h"
#include "game/LeanStateMachine.h"
#include "objects/CSoldierObject.h"
#include "objects/IGagActor.h"
#include "scene/ISubject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace Sound {

class GagDialogueTrigger : public IGagActor, public LSMContextBase<LeanStateMachine>, public ICheckpointable {
 public:
  static constexpr uint32_t kClassId = NameCrc("GagDialogueTrigger");
  static constexpr uint32_t kRestoreHandlerId = kClassId;
  static constexpr int kMaxSoldiers = 32;

  // Property fields (the rest are the dialogue fields, script/sequences/DialogueSpeaker.h).
  static constexpr uint32_t kOneShotField = PlacedTriggerField::kOneShot;  // bool
  static constexpr uint32_t kStartActiveField = PlacedTriggerField::kStartActive;  // bool

  // The trigger's own events.
  static constexpr uint32_t kGagStarted = 0xE6D0E1B8;
  static constexpr uint32_t kGagEnded = 0x66CCA673;

  static const State s_state_AllStates;
  static const State s_state_Inactive;
  static const State s_state_Active;
  static const State s_state_Disabled;

  // Start-up: registers the script class and its restore handler.
  static void InitClass();
  static bool GagDialogueTriggerCreator(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static GagDialogueTrigger* Of(BSObject* object);
  static ICheckpointable* FindByTriggerIndex(int32_t index);

  explicit GagDialogueTrigger(BSObject* object);
  // Lets its speaker's head go and leaves the event receivers.
  ~GagDialogueTrigger() override;

  // The restore event reads the checkpoint first; every event then goes to the machine.
  bool HandleEventOrMessage(IEvent& event) override;
  BSObject* GetBSObject() const override { return m_object; }
  const char* GetStateName() const override { return LeanStateMachine::GetStateName(); }

  // As the actor of its sequence.
  void StopGag() override;
  void NextAction() override;
  IEventReceiver* GetEventReceiver() override { return this; }
  void GetPosition(CVector3& position) override;
  void GetMatrix(CMatrix& matrix) override;
  // The delay is not waited for: the sequence goes on at once.
  void NextActionDelayed(float delay) override;

  void SaveState() override;
  void RestoreState(const Command& command) override;

  int GetSoldierCount() const { return m_soldierCount; }
  int GetPlayerCount() const { return m_playerCount; }
  CSoldierObject* GetSpeaker() const { return m_speaker.Get(); }
  bool DoesNpcMatchTrigger(const CSoldierObject& soldier) const;
  // The first live soldier inside matching the team, or the tags when the list is not
  // empty; null when none does.
  CSoldierObject* GetNPC(int32_t team, const propertydata::FlexPropList& tags) const;

 private:
  void OnInit();
  void AddNpc(CSoldierObject* soldier);
  void RemoveNpc(const CSoldierObject* soldier);
  bool TestAndStartGag();
  void StartGag();
  void ReleaseSpeaker();
  void ReadCheckpoint();

  static GagDialogueTrigger& Self(IContext& context) { return static_cast<GagDialogueTrigger&>(context); }
  static void Action_OnInit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_IncrementPlayerCount(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DecrementPlayerCount(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_IncrementNPCCount(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_DecrementNPCCount(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcOrSobEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcDie(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnSoundStart(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnSoundEnd(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnQueryDialogue(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_IsNotOneShot(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];
  static const Transition s_disabledTransitions[];

  bool m_oneShot = false;
  int m_soldierCount = 0;
  int m_playerCount = 0;
  int32_t m_team = 0;
  WeakPtr<CSoldierObject, 8> m_soldiers[kMaxSoldiers];
  // A weak pointer: the speaker may die before the trigger lets his head go.
  WeakPtr<CSoldierObject, 8> m_speaker;
};

}  // namespace Sound
