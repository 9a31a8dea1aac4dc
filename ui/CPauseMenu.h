#pragma once
// The pause logic of a level: the set of active pause reasons that the rest of the
// game reads (non-zero while the game is paused). One instance, g_PauseScreen. Main
// thread.
//
// Of the checks a frame's update makes, the program has the controller checks of a
// single local player: while controller checks are armed and pausing is enabled, a
// game port 0 whose remote is gone (no channel, or its channel without a remote)
// pauses the game for PT_CONTROLLER_LOST, a remote without its Nunchuk for
// PT_NUNCHUK_MISSING, and the reason clears when the remote is back. There is no
// pause button or pause menu screen; other reasons come only from PauseGame.

#include <cstdint>

class CPauseMenu {
 public:
  // Pause reasons (bits).
  enum PauseType : uint16_t {
    PT_PAUSE_BUTTON = 0x001,
    PT_CONTROLLER_LOST = 0x002,
    PT_TUTORIAL = 0x040,
    PT_HOME_MENU = 0x200,
    PT_NUNCHUK_MISSING = 0x400,
  };

  // Controller checks and the pause button are armed (set when a level has loaded).
  static bool sm_bPauseCtrlDisconnect;

  constexpr CPauseMenu() = default;

  void Init();
  void Shutdown();
  void EnablePauseGame() { m_pauseEnabled = true; }
  void DisablePauseGame() { m_pauseEnabled = false; }
  bool IsPauseEnabled() const { return m_pauseEnabled; }
  // dt in frames.
  void Update(float dt);
  void Draw();
  void PauseGame(uint16_t type, int port);
  void UnpauseGame(uint16_t type, int port);
  // The controller checks of one local player (above).
  void CheckControllers();

  // The active reasons; 0 while the game runs.
  uint16_t GetPauseReasons() const { return m_activeReasons; }
  // Set while an unpause runs (the game loop covers a split screen meanwhile).
  bool IsUnpausing() const { return m_unpausing; }
  // Set when the players asked to replay a multiplayer level; the game loop clears it.
  bool IsReplayRequested() const { return m_replayRequested; }
  void ClearReplayRequest() { m_replayRequested = false; }

 private:
  bool m_initialised = false;
  bool m_pauseEnabled = false;
  bool m_unpausing = false;
  bool m_replayRequested = false;
  int8_t m_problemPort = -1;  // the port reported as bad, -1 none
  uint16_t m_activeReasons = 0;
};

extern constinit CPauseMenu g_PauseScreen;
