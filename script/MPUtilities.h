#pragma once
// Multiplayer helpers the game loop calls: class start-up, the avatar set-up of the
// player fix-up phase and the winner when the match clock runs out. Main thread.
//
// The program has no multiplayer modes: there are no team scores or avatars
// to compare, so a round the clock ends has no winner (a draw).

#include <cstdint>

class IAvatarContext;
class Player;
class TriggerObject;

// 0: no team (a draw, or a player won); 1 and 2 the two sides.
enum ETeam : int32_t { ETEAM_NONE = 0, ETEAM_1 = 1, ETEAM_2 = 2 };

class MPUtilities {
 public:
  static void InitClass();
  // Sets up local player `index`'s avatar.
  static void InitializeAvatar(Player* player, int index);
  // The winning team and player; ETEAM_NONE and null both for a draw.
  static void GetRoundWinner(ETeam* team, Player** player);
  // Shares `damage` between two team mates by the game's friendly-fire mode, and
  // gives each player who takes a share (or causes it, when the share is his) the
  // feedback of the hit.
  static void ProcessFriendlyFire(float damage, IAvatarContext* victim, IAvatarContext* attacker,
                                  float& victimDamage, float& attackerDamage);
  // Whether a placed multiplayer object exists in the map variation: its variation
  // list decides when it has one; else the first single-variation field it has; an
  // object with neither belongs to no variation.
  static bool IsObjectInMapVariation(const TriggerObject* object, int variation);
  // A sound heard by every player alike (no position): the alias (CRC-32 of its
  // name) at pitch 1.0; the handle of the started sound, 0 for none.
  static uint32_t PlayGlobalSound(uint32_t alias);
  static void StopGlobalSound(uint32_t handle);
};
