#pragma once
// Multiplayer helpers: class start-up, the avatar set-up of the player fix-up phase,
// the winner when the match clock runs out, friendly fire, the kill messages, map
// variations, sounds every player hears and the objective timer every player's
// display shows. Main thread.

#include <cstdint>

#include "core/CMatrix.h"
#include "render/CColor.h"

class BSObject;
class CCamera;
class CVector3;
class IAvatarContext;
class ILocalPlayer;
class Player;
class TriggerObject;
struct PlayerStanding;

// 0: no team (a draw, or a player won); 1 and 2 the two sides.
enum ETeam : int32_t { ETEAM_NONE = 0, ETEAM_1 = 1, ETEAM_2 = 2 };

class MPUtilities {
 public:
  // The string-table texts of the kill messages (CRC-32 of their entry names). The
  // team-game line reads "%1 %2 %3" (killer, verb, victim), the free-for-all one
  // "%1 ... %2" (killer, victim), the victim's own line names the killer.
  static constexpr uint32_t kTextTeamKillLine = 0x3F6AB284;
  static constexpr uint32_t kTextKilledEnemyVerb = 0x385FA54B;
  static constexpr uint32_t kTextKilledTeamMateVerb = 0x6248D061;
  static constexpr uint32_t kTextKilledSelfVerb = 0x70296BCE;
  static constexpr uint32_t kTextFreeForAllKillLine = 0x6A631124;
  static constexpr uint32_t kTextKilledBy = 0x0BE08CCF;
  static constexpr uint32_t kTextYouKilledYourself = 0x01DD79E6;
  static constexpr const char* kYouKilledYourselfFallback = "You killed yourself";

  // Level start-up: the team colours of no side and of the Allies and all four player
  // colours become 0 (all four bytes); the HUD definition sets them.
  static void InitClass();
  // The colours by ETeam (0 to 2) and by player index (0 to 3). An index outside its
  // table (from a HUD definition) is ignored: nothing is stored and black is read.
  static constexpr int kTeamColors = 3;
  static constexpr int kPlayerColors = 4;
  static void SetTeamColor(int team, CColor color);
  static CColor GetTeamColor(int team);
  static void SetPlayerColor(int player, CColor color);
  static CColor GetPlayerColor(int player);
  // A colour as a 32-bit value: red in the top byte, then green, blue, alpha.
  static uint32_t PackColor(CColor color);
  // The split-screen layout of local player `index` (script classes and cameras read
  // render/CCamera.h's codes): 0 for a single player; with two, 1 + index (one above
  // the other), or 3 + index side by side when the match splits vertically; with
  // three, 5 + index; with four, 8 + index.
  static int SplitLayoutOfPlayer(int index, int localPlayers, bool verticalSplit);
  // Sets up local player `index`'s avatar as a match's level load makes it: his
  // controller on his own port, his player index, his creation, and the camera of his
  // share of the screen (with its own display where the front end gives one), added
  // to the scene after those of the players before him, so that Player::GetCamera
  // finds it. Returns that camera; null for a null player (ignored) or a camera that
  // cannot be made.
  static CCamera* InitializeAvatar(ILocalPlayer* player, int index);
  // Puts the mark of the number at the position on the compass of every camera of
  // the scene (a neutral bead, or a side's: team 1 Allied, 2 Axis), flashes it for
  // `frames` (negative: until stopped) in pulses of `periodFrames`, or takes it off
  // them all; nothing without the display's compass step.
  static void MarkOnEveryCompass(uint32_t number, const CVector3& position);
  static void MarkTeamOnEveryCompass(uint32_t number, int team, const CVector3& position);
  static void FlashOnEveryCompass(uint32_t number, float frames, float periodFrames, const CColor& colour);
  static void UnmarkOnEveryCompass(uint32_t number);
  // Where a dropped flag or item lies: the world's surface met by a ray from a little
  // above the position to far below it (world geometry only). The result is unrotated
  // with the ground point as its position; without a surface in reach, the ray's
  // start.
  static constexpr float kGroundRayAbove = 0.2f;
  static constexpr float kGroundRayBelow = 20.0f;
  static void RayCastToGround(const CVector3& position, CMatrix& ground);
  // The winner when the clock runs out (script/match/RoundStandings.h: the team scores in a
  // team game, the scene's avatars by round points and kills in a free-for-all; in a
  // team game the current mode's own rule first, ObjectiveBaseClass::DecideClockWinner);
  // ETEAM_NONE and null both for a tie.
  static void GetRoundWinner(ETeam* team, Player** player);
  // The round standings of the scene's avatars in avatar order, with each avatar
  // beside its standing; avatars whose player index has no statistics (outside 0 to
  // 3) are left out. The number filled, at most kMaxStandings.
  static constexpr int kMaxStandings = 4;
  static int GetRoundStandings(PlayerStanding (&standings)[kMaxStandings],
                               IAvatarContext* (&avatars)[kMaxStandings]);
  // The scene's avatar that is the player; null for none.
  static IAvatarContext* AvatarOfPlayer(const Player* player);
  // Shares `damage` between two team mates by the game's friendly-fire mode, and
  // gives each player who takes a share (or causes it, when the share is his) the
  // feedback of the hit.
  static void ProcessFriendlyFire(float damage, IAvatarContext* victim, IAvatarContext* attacker,
                                  float& victimDamage, float& attackerDamage);
  // Whether a placed multiplayer object exists in the map variation: its variation
  // list decides when it has one; else the first single-variation field it has; an
  // object with neither belongs to no variation.
  static bool IsObjectInMapVariation(const TriggerObject* object, int variation);
  // Whether the placed script object's trigger exists in the map variation being
  // played; false for none.
  static bool IsInCurrentMapVariation(const BSObject* object);
  // A sound heard by every player alike (no position): the alias (CRC-32 of its
  // name) at pitch 1.0; the handle of the started sound, 0 for none.
  static uint32_t PlayGlobalSound(uint32_t alias);
  static void StopGlobalSound(uint32_t handle);
  // The objective timer of every local player's display: shown or hidden, the ticks
  // it shows, its colour the side's colour (GetTeamColor; a side outside the table
  // reads black).
  static void SetObjectiveTimerVisibilityForAllPlayers(bool visible);
  static void SetObjectiveTimerTicksForAllPlayers(float ticks);
  static void SetObjectiveTimerTeamColorForAllPlayers(ETeam team);
  // A kill told on the views: every player but the victim reads who killed whom (in a
  // team game whether an enemy, a team mate or himself), the victim reads who killed
  // him. A line whose text the string table lacks is not shown. A suicide is victim =
  // killer. No statistic changes.
  static void UpdateKillStats(IAvatarContext* victim, IAvatarContext* killer);
};
