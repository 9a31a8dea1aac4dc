#pragma once
// The link between the single-player player and the AI squad he leads: one instance
// for the whole game. Squads are not made in this program, so the player leads none:
// the squad has no soldiers and no soldier is in it. Class lifecycle steps run by
// start-up, the level load, restart and shutdown; with no squad linked each has
// nothing to create, clear or free.

class CSoldierObject;

class PlayerSquad {
 public:
  static PlayerSquad* Instance();

  static void InitClass();
  static void Startup();
  static void Reset();
  static void Shutdown();

  // 0 without a squad, else the squad's member count.
  int GetNumSoldiersInSquad() const { return 0; }
  // Whether the soldier is a member of the player's squad.
  bool IsSoldierInSquad(const CSoldierObject& soldier) const;
  // Squad orders: off while the player looks through a scope.
  void SetSquadOrdersEnabled(bool enabled) { m_ordersEnabled = enabled; }
  bool AreSquadOrdersEnabled() const { return m_ordersEnabled; }

 private:
  bool m_ordersEnabled = true;
};
