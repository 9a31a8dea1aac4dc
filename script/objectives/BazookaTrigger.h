#pragma once
// A multiplayer pick-up volume that hands out the bazooka: a placed script object
// ("BazookaTrigger") on a trigger volume of the current map variation. Every player
// standing in it is offered an action prompt to take the bazooka while it is
// available; taking it hides the pick-up (the list groups hear the hide message),
// and when the bazooka comes back (its carrier switched away from it or died) the
// respawn delay runs before it shows again. In the elimination mode the trigger
// registers with the mode, starts hidden and hands the bazooka to the general.
//
// The bazooka itself is a weapon every multiplayer player holds in his bazooka slot:
// the trigger names its type (m_playerWeaponCrc) and the player takes that type
// whenever his initial weapons are given. Times are ticks (1/59.94 s). Main thread.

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

class BazookaTrigger : public LSMContextBase<LeanStateMachine>, public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("BazookaTrigger");
  // Players inside at once: one for each local player.
  static constexpr int kMaxPlayers = TriggerPlayerList::kMaxPlayers;
  // Events: the level start (1), the bazooka's carrier left it (2), the respawn
  // delay is over (48), a player entered (80) or left (81) the volume, a player used
  // the prompt (84).
  static constexpr uint32_t kBazookaLeftEvent = 2;
  static constexpr uint32_t kRespawnEvent = ScriptEvent::kTimer;
  static constexpr uint32_t kPromptUsedEvent = 84;
  // The messages the groups of the trigger's list field hear: show and hide the
  // pick-up.
  static constexpr uint32_t kShowMessage = ScriptMessage::kEnable;
  static constexpr uint32_t kHideMessage = ScriptMessage::kDisable;
  // Properties: the respawn delay (seconds) and the bazooka's weapon name.
  static constexpr uint32_t kRespawnDelayField = NameCrc("Timer");
  static constexpr uint32_t kWeaponField = NameCrc("PowerupType");
  // The prompt: its priority, text (string table) and type; its icon is
  // CSAEntry::kGunPromptIcon.
  static constexpr uint32_t kPromptPriority = 8;
  static constexpr uint32_t kPromptText = 0x0CCDCD4C;
  static constexpr int32_t kPromptType = 2;

  static const State s_state_Inactive;
  static const State s_state_Active;

  // The weapon type of the bazooka: the base name of the weapon property of the
  // bazooka trigger built last; 0 before any and again once the last one is gone, so
  // a level without a bazooka trigger hands out no bazooka.
  static inline uint32_t m_playerWeaponCrc = 0;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation.
  static void CreateBazookaTrigger(BSObject* object, bool create);
  static BazookaTrigger* Of(BSObject* object);

  // Reads the properties, names the bazooka type and joins the scene at its root.
  explicit BazookaTrigger(BSObject* object);
  ~BazookaTrigger() override;
  BazookaTrigger(const BazookaTrigger&) = delete;
  BazookaTrigger& operator=(const BazookaTrigger&) = delete;

  // The trigger belongs to its script object: the scene does not destroy it.
  void Destroy() override {}

  // Each frame: a player inside is offered the prompt while the pick-up is
  // available and he neither holds the bazooka nor lies prone; otherwise his prompt
  // goes.
  void BeginUpdate(float frames) override;
  // The player takes the bazooka, unless he lies prone: the pick-up is hidden and
  // the player switches to his bazooka.
  void RequestBazooka(IMultiplayerPlayer* player);
  // Shows the pick-up (available, the show message, a prompt for every player
  // inside) or hides it (unavailable, the hide message, the prompts gone).
  void ShowBazookaTriggerIcon(bool show);
  // The player's prompt to take the bazooka (its id is the trigger's script object).
  void AddPlayerCsa(IMultiplayerPlayer* player);
  // The list of players inside: appended (a fifth is refused), and the first
  // occurrence removed with the gap closed.
  void AddPlayerInTrigger(IMultiplayerPlayer* player) { m_playersInside.Add(player); }
  void RemovePlayerFromTrigger(IMultiplayerPlayer* player) { m_playersInside.Remove(player); }

  bool IsAvailable() const { return m_available; }
  float GetRespawnDelay() const { return m_respawnDelay; }
  const ESM::Timer& GetRespawnTimer() const { return m_respawnTimer; }
  int GetNumPlayersInside() const { return m_playersInside.Count(); }
  // Player `index` of the list; null outside it or once he is gone.
  IMultiplayerPlayer* GetPlayerInside(int index) const { return m_playersInside.Get(index); }
  // The prompt id: the script object's console address.
  int32_t GetPromptId() const;

 private:
  static void Action_Init(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_LevelStart(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_TimeOut(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_ActivateCsa(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_StartTimer(IContext& context, const IEvent& event, const Transition& transition);
  static bool Guard_HasSendingPlayer(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_activeTransitions[];

  // The player an enter or leave event names (its data is the player's node).
  static IMultiplayerPlayer* EnteringPlayer(const IEvent& event);
  // The player who used the prompt: a player inside whose chosen prompt is this
  // trigger's (the prompt is used inside his own update).
  IMultiplayerPlayer* PromptUser() const;
  void SendToListGroups(uint32_t message);

  bool m_available = true;
  ESM::Timer m_respawnTimer;
  float m_respawnDelay = 0.0f;  // ticks
  TriggerPlayerList m_playersInside;
};
