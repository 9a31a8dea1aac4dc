#pragma once
// The end-of-round sequence of a multiplayer level (winner announced, players on a
// static end camera). Main thread.
//
// The sequence is not part of the program: a round end that a mode object or the
// spawn manager asks for starts nothing (the match plays on), so the static end
// camera is never in use and the round end never counts as started.

#include "script/MPUtilities.h"

class MultiPlayerLevelEnder {
 public:
  // At each level start-up.
  static void InitClass();
  // Starts the round end: winner (team, player), delay in ticks, freeze the players,
  // mark the round completed.
  static void AddToSceneGraph(ETeam team, Player* player, float delay, bool freezePlayers,
                              bool roundCompleted);
  // True while the sequence shows its static end camera.
  static bool IsUsingStaticCam();
  // True once the round end has started in this level (its sequence is in the scene).
  static bool IsAddedToSceneGraph();
};
