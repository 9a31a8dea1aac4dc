#pragma once
// A multiplayer class power-up: a placed script object ("ClassPowerUpTrigger") on a
// trigger volume of the current map variation. The first player who enters it while
// it is shown has his class upgraded (his class's upgrade weapons follow); the
// pick-up is hidden (the list groups hear the hide message) and shown again after the
// reactivation delay. Players who enter meanwhile wait inside, in arrival order, and
// the first of them is served as soon as it shows again; a player who leaves stops
// waiting. A player already upgraded is not seen by it at all. Times are ticks
// (1/59.94 s). Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "game/Timer.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"
#include "script/pickups/TriggerPlayerList.h"
#include "scriptobjects/LSMContextBase.h"
#include "scriptobjects/ScriptMessages.h"

class IMultiplayerPlayer;

class ClassPowerUpTrigger : public LSMContextBase<LeanStateMachine> {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ClassPowerUpTrigger");
  // Players waiting at once: one for each local player.
  static constexpr int kMaxPlayers = TriggerPlayerList::kMaxPlayers;
  // Events: the power-up is granted (48), the delay is over (50), start the delay
  // (52), permission refused (54), a player entered (80) or left (81) the volume.
  static constexpr uint32_t kGrantEvent = 48;
  static constexpr uint32_t kDelayOverEvent = 50;
  static constexpr uint32_t kStartDelayEvent = 52;
  static constexpr uint32_t kRefusedEvent = 54;
  // The messages the groups of the trigger's list field hear: show and hide the
  // pick-up.
  static constexpr uint32_t kShowMessage = ScriptMessage::kEnable;
  static constexpr uint32_t kHideMessage = ScriptMessage::kDisable;
  // The reactivation delay, seconds.
  static constexpr uint32_t kDelayField = NameCrc("Timer");

  static const State s_state_Active;
  static const State s_state_WaitingForPermission;
  static const State s_state_WaitingBeforeReactivate;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one starts Active.
  static void CreateClassPowerUpTrigger(BSObject* object, bool create);
  static ClassPowerUpTrigger* Of(BSObject* object);

  explicit ClassPowerUpTrigger(BSObject* object);
  ~ClassPowerUpTrigger() override;
  ClassPowerUpTrigger(const ClassPowerUpTrigger&) = delete;
  ClassPowerUpTrigger& operator=(const ClassPowerUpTrigger&) = delete;

  // Available: the player being served is granted the power-up now; otherwise he
  // waits.
  void DoRequestPermission();
  // The waiting list: appended (a fifth is refused), and the first occurrence removed
  // with the gap closed.
  void AddPlayerInTrigger(IMultiplayerPlayer* player) { m_waiting.Add(player); }
  void RemovePlayerFromTrigger(IMultiplayerPlayer* player) { m_waiting.Remove(player); }
  // The first waiting player, when there is one, is served now.
  void GrantToTopOfList();

  bool IsAvailable() const { return m_available; }
  float GetDelay() const { return m_delay; }
  IMultiplayerPlayer* GetServedPlayer() const;
  int GetNumWaiting() const { return m_waiting.Count(); }
  // Waiting player `index`; null outside the list or once he is gone.
  IMultiplayerPlayer* GetWaitingPlayer(int index) const { return m_waiting.Get(index); }

 private:
  static void Action_ResetPlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_RequestPermission(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_RemovePlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_AddPlayer(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StartDelay(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_UpgradeClass(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_PlayerNotUpgraded(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_activeTransitions[];
  static const Transition s_waitingForPermissionTransitions[];
  static const Transition s_waitingBeforeReactivateTransitions[];

  // The player an enter or leave event names (its data is the player's node).
  static IMultiplayerPlayer* EventPlayer(const IEvent& event);
  void SendToMyself(uint32_t event);
  void SendToListGroups(uint32_t message);

  WeakPtr<SceneNode, 8> m_served;
  bool m_available = true;
  ESM::Timer m_timer;
  float m_delay = 0.0f;  // ticks
  TriggerPlayerList m_waiting;
};
