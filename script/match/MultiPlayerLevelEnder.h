#pragma once
// The end-of-round sequence of a multiplayer level. A mode object that sees its win
// rule, the spawn manager that sees a side eliminated, or the match clock running out
// starts it with the winner (a side, a player, or nobody) and a delay. It settles a
// tie the clock left with the tie-break, then, on its first frame, adds the round's
// scores to the match totals (not in deathmatch and team deathmatch, whose kills
// count there already), has the announcer name the winner, wakes the winner's list
// of the mode object, turns every player's view to the mode's end camera for that
// winner and tells every player the result. Every frame of the sequence the bloom is
// off and the players stand frozen. When the delay has passed it records the round
// completed and the winning team in the persistent block, switches the HUD off,
// fades the screen in from dark and leaves the scene. A round end starts once per
// level. Times are ticks (1/59.94 s). Main thread.
//
// One level ender serves every level: made at the first round end, it joins the
// scene at each round end and leaves it when its delay has passed (or with the
// level's scene).

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/GameTicks.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"

class MultiPlayerLevelEnder : public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  // The delay of a round end started by a mode's win rule or the match clock.
  static constexpr float kRoundEndDelayTicks = 5.0f * kTicksPerSecond;
  // The announcer's messages of the winner: a side, a player.
  static constexpr int32_t kTeamMessageWins = 16;
  static constexpr int32_t kPlayerMessageWins = 8;
  // The result told to every player (CRC-32 of the string-table entries); a player's
  // win is formatted with his name.
  static constexpr uint32_t kTextTied = 0x5F41C9D3;       // "MP_Tied"
  static constexpr uint32_t kTextAlliesWin = 0x04A602BC;  // "MP_Allies_Wins"
  static constexpr uint32_t kTextAxisWins = 0x599162A9;   // "MP_Axis_Wins"
  static constexpr uint32_t kTextPlayerWins = 0x7DDA8959;
  static constexpr int32_t kResultMessageType = 0;
  // The mode object's lists of objects woken (sent the activate message) when the
  // round ends on the end camera of team 1, of team 2.
  static constexpr uint32_t kTeam1WinsListField = 0x291CB0A5;
  static constexpr uint32_t kTeam2WinsListField = 0x73502CD5;
  // The closing fade over the whole screen: from black at this alpha, in ticks.
  static constexpr uint8_t kClosingFadeAlpha = 200;
  static constexpr float kClosingFadeTicks = 300.0f;

  // At each level start-up: no round end has started.
  static void InitClass();
  // Starts the round end: winner (team, player), delay in ticks, freeze the players,
  // mark the round completed. Ignored outside multiplayer and once started.
  static void AddToSceneGraph(ETeam team, Player* player, float delay, bool freezePlayers,
                              bool roundCompleted);
  // The round end a mode's win rule starts: after kRoundEndDelayTicks, the players
  // frozen, the round completed.
  static void StartRoundEnd(ETeam team, Player* player) {
    AddToSceneGraph(team, player, kRoundEndDelayTicks, true, true);
  }
  // True while the sequence shows its static end camera.
  static bool IsUsingStaticCam();
  // The frame of a world that stands still behind the end cameras (the scene is not
  // updated then): the sequence alone goes on counting to its close.
  static void UpdateBehindStaticCam(float ticks);
  // True once the round end has started in this level.
  static bool IsAddedToSceneGraph() { return s_bAddedToSceneGraph; }
  // While the tie-break flag of the settings is raised: decides the round by kills
  // (see script/match/RoundStandings.h), lowering the flag when it finds a winner.
  static void DecideTieBreaker();
  // The round end of this level; null before it started.
  static MultiPlayerLevelEnder* GetInstance() { return s_bAddedToSceneGraph ? s_mpLevelEnder : nullptr; }

  // The one level ender lives as long as the program: the scene never destroys it.
  void Destroy() override {}
  void BeginUpdate(float ticks) override;

  ETeam GetWinningTeam() const { return m_winningTeam; }
  IAvatarContext* GetWinningAvatar() const { return m_winningAvatar; }
  bool IsRoundCompleted() const { return m_roundCompleted; }
  float GetDelay() const { return m_delay; }
  // The result text the players were told; empty before the first frame.
  const char* GetResultText() const { return m_resultText; }
  // The end camera the players were turned to; -1 before the first frame.
  int32_t GetEndCamera() const { return m_endCamera; }

 private:
  static inline bool s_bAddedToSceneGraph = false;
  static inline MultiPlayerLevelEnder* s_mpLevelEnder = nullptr;

  MultiPlayerLevelEnder() = default;
  void FirstUpdate();
  void AddRoundToMatchTotals() const;
  void AnnounceWinner() const;
  void ChooseEndCamera();
  void ShowEndCamera();
  void FreezeEveryone() const;
  void TellResult();
  void Finish();

  ETeam m_winningTeam = ETEAM_NONE;
  IAvatarContext* m_winningAvatar = nullptr;
  bool m_roundCompleted = false;
  bool m_freezePlayers = false;
  float m_delay = 0.0f;
  bool m_staticCameraInUse = false;
  bool m_firstUpdatePending = false;
  float m_elapsed = 0.0f;
  bool m_finished = false;
  int32_t m_endCamera = -1;
  char m_resultText[128] = {};
};
