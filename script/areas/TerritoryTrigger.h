#pragma once
// A multiplayer area that belongs to one side: a placed script object
// ("TerritoryTrigger") on a proximity volume of the current map variation. A player
// who enters the volume is told the side whose territory he stands in; one who leaves
// it is told he stands on neutral ground, even when he is still inside another,
// overlapping volume. The player turns the side into his own or the enemy's territory
// from his own team. No scene node and no checkpoint state. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/LSMContextBase.h"

class IMultiplayerPlayer;

class TerritoryTrigger : public LSMContextBase<LeanStateMachine> {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("TerritoryTrigger");
  // The placed object's side: 0 or 1; any other value reads as side 0.
  static constexpr uint32_t kSideField = 0x6B85BBC5;
  // What a player leaving the volume is told.
  static constexpr int32_t kNeutralSide = 2;

  static const State s_state_Active;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation. Answers true.
  static bool CreateTerritoryTrigger(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  static TerritoryTrigger* Of(BSObject* object);

  explicit TerritoryTrigger(BSObject* object);
  ~TerritoryTrigger() override;
  TerritoryTrigger(const TerritoryTrigger&) = delete;
  TerritoryTrigger& operator=(const TerritoryTrigger&) = delete;

  int32_t GetSide() const { return m_side; }
  // The multiplayer player an enter or leave event names (its data is the player's
  // node); null for anything else.
  static IMultiplayerPlayer* GetSendingPlayer(const IEvent& event);

 private:
  static void Action_PlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_PlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_activeTransitions[];

  int32_t m_side = 0;
};
