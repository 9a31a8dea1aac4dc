#pragma once
// The placed animation action trigger (class "AnimationActionTrigger"): computer
// soldiers of its team (or of its filter groups) who walk into its volume are held,
// up to 32, until they leave, die or go; once active it makes them play an animation
// package at their fixed-fire rig (enter, action and exit steps), either each at once
// as he walks in or all held ones on "Play". Not checkpointed. Main thread only.
//
// States: "AllStates" (the parent of) "Inactive", "Active" and the final "Disabled".

#include <cstdint>

#include "game/LeanStateMachine.h"
#include "scene/ISubject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class CSoldierObject;

class AnimationActionTrigger : public LSMContextBase<LeanStateMachine> {
 public:
  static constexpr uint32_t kClassId = NameCrc("AnimationActionTrigger");
  static constexpr int kMaxSoldiers = 32;
  // The team filter's value for every team.
  static constexpr uint32_t kAnyTeam = 3;

  static const State s_state_AllStates;
  static const State s_state_Inactive;
  static const State s_state_Active;
  static const State s_state_Disabled;

  static void InitClass();
  static bool AnimationActionTriggerCreator(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message,
                                            void* data);
  static AnimationActionTrigger* Of(BSObject* object);

  explicit AnimationActionTrigger(BSObject* object);
  ~AnimationActionTrigger() override;

  bool DoesNpcMatchTrigger(const CSoldierObject* soldier) const;
  void AddNpc(CSoldierObject* soldier);
  void RemoveNpc(const CSoldierObject* soldier);
  void PlayAnimationAction(CSoldierObject& soldier);
  void OnPlayMessage();
  // The soldiers held now (slots whose soldier is gone no longer count).
  int GetHeldCount() const;
  bool IsHeld(const CSoldierObject* soldier) const;

 private:
  void OnInit();
  void OnNpcEnter(CSoldierObject* soldier, const State& state);
  static CSoldierObject* GetNpcFromEvent(const IEvent& event);

  static AnimationActionTrigger& Self(IContext& context) { return static_cast<AnimationActionTrigger&>(context); }
  static void Action_OnInit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnActivate(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlay(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcOrSobEnterWhileInactive(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcOrSobEnterWhileActive(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcOrSobExit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnNpcDie(IContext& context, const IEvent& event, const Transition& transition);

  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];

  WeakPtr<CSoldierObject, 8> m_soldiers[kMaxSoldiers];
  uint32_t m_team = kAnyTeam;
  uint32_t m_animPackage = 0;
  int32_t m_playCount = 0;
  float m_holdSeconds = 0.0f;
  bool m_waitForPlay = false;
};
