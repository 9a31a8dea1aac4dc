#pragma once
// The one game object: the two worker threads ("Background" runs the level load's
// fix-up jobs, "MemoryCard" the save-data jobs), the flow flags, the level table and
// the campaign grid. Main thread only, except for the workers' own jobs.

#include "core/Thread.h"
#include "game/flow/Campaign.h"
#include "game/flow/GameFlow.h"
#include "game/flow/LevelInfo.h"

class Game {
 public:
  static constexpr uint32_t kWorkerStackBytes = 98'304;

  // Constructed before main: the members' constructors only clear fields. The exit
  // chain calls Shutdown; the destructor leaves everything alone.
  Game() = default;
  ~Game() = default;
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Starts both workers, each with one job record; the title is not kept. False when
  // a worker cannot be started.
  bool Init(const char* title);
  // Destroys the campaign, stops both workers and frees the level table.
  void Shutdown();

  static Game s_Game;

  Thread background;
  Thread memoryCard;
  GameFlow gameFlow;
  LevelInfo levelInfo;
  Campaign campaign;
};

// Points the hooks of core/Services.h and game/Services.h that the level table and
// the campaign answer (the readers of "data/game.xml", the current level for the
// string archives, the current campaign cell) at the game object.
void FillLevelTableServices();
