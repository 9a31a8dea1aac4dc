#pragma once
// The weapon-expert tracking (which weapons the player has used). Cleared when a level
// loads and when it restarts; nothing is tracked, so there is nothing to clear.

class WeaponExpertTrigger {
 public:
  static void RemoveAllWeapons();
  static void OnRestartLevel();
};
