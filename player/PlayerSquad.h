#pragma once
// The link between the single-player player and the AI squad he leads: one instance
// for the whole game. A squad's attach event links it (the squad hears of the scene's
// player), its detach event unlinks it; the link goes at a restart and at the level's
// end, when the squads go. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. Main thread only.

class CSoldierObject;
class Gps;

class PlayerSquad {
 public:
  static PlayerSquad* Instance();

  static void InitClass();
  static void Startup();
  static void Reset();
  static void Shutdown();

  // Links the squad and registers the scene's first player with it.
  void AttachPlayerToSquad(Gps* squad);
  // Unlinks the squad when it is the linked one; the squad forgets the player.
  void DetachPlayerFromSquad(Gps* squad);
  Gps* GetSquad() const { return m_squad; }

  // 0 without a squad, else the squad's member count.
  int GetNumSoldiersInSquad() const;
  // Whether the soldier is a member of the player's squad.
  bool IsSoldierInSquad(const CSoldierObject& soldier) const;
  // Squad orders: off while the player looks through a scope.
  void SetSquadOrdersEnabled(bool enabled) { m_ordersEnabled = enabled; }
  bool AreSquadOrdersEnabled() const { return m_ordersEnabled; }

 private:
  Gps* m_squad = nullptr;
  bool m_ordersEnabled = true;
};
