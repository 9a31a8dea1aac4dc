#pragma once
// The front end's manager: its game state, the screen it shows, and its per-frame
// update and draw. Main thread.
//
// The front end has no screens of its own: the manager keeps its game state and, while
// its UI runs (the shell level, the start-up's title), draws the movies the movie
// manager plays.
// The end-of-level autosave state (GS_AUTOSAVE_PROFILE) has no memory-card screen to
// save with, so on its next Update the manager reports, through the callback the game
// flow registers, that the autosave ended with nothing saved. It reports it there
// rather than inside SetGameStateInGame because the save loop marks the autosave
// active only after setting the state; a report from the next Update always comes
// after that. Likewise the tutorial state (GS_TUTORIAL) has no tutorial movie to
// play: on its next Update the manager ends the tutorial as the movie's end command
// does (TutorialManager::HideTutorial), so the pause logic resumes the game on its
// next frame. The tutorial stays marked as shown.

#include <cstdint>

class CDrawContextZQGL;

class CUIManager {
 public:
  enum GameState : int32_t {
    GS_NONE = 0,
    GS_WAIT_UI_MEMORY = 1,
    GS_BOOT = 2,
    GS_CAMPAIGN_MENU = 3,
    GS_CAMPAIGN_COMMUNIQUE = 5,
    GS_PAUSE = 7,
    GS_MEMORY_CARD = 12,
    GS_MP_STATS = 13,
    GS_MP_CREATE_GAME = 14,
    GS_PAUSE_OPTIONS = 15,
    GS_AUTOSAVE_PROFILE = 16,
    GS_TUTORIAL = 17,
  };

  // The front end's UI runs between Initialize and Shutdown: only then does Draw draw
  // the movies.
  static void Initialize();
  static void LoadScreen(const char* name);
  // dt in ticks.
  static void Update(float dt);
  // While the UI runs, draws the movies in the draw context, or without one in the
  // screen's orthographic draw context.
  static void Draw(CDrawContextZQGL* context, float dt);
  static void SetGameState(int32_t state);
  // The game state entered from inside a level.
  static void SetGameStateInGame(int32_t state);
  static int32_t GetGameState();
  // Back to GS_NONE; a pending autosave report or tutorial end is dropped.
  static void Shutdown();

  // Called when the end-of-level autosave has ended (the game flow's
  // Saveloop_AutoSaveComplete), saved: whether the profile was written. Null: nobody
  // is told.
  static void SetAutoSaveCompleteCallback(void (*callback)(bool saved));
};
