#pragma once
// The pause logic of a level: the set of active pause reasons that the rest of the
// game reads (non-zero while the game is paused). One instance, g_PauseScreen. Main
// thread.
//
// Of the checks a frame's update makes, the program has those of a single local
// player: while controller checks are armed and pausing is enabled, a game port 0
// whose remote is gone (no channel, or its channel without a remote) pauses the game
// for PT_CONTROLLER_LOST, a remote without its Nunchuk for PT_NUNCHUK_MISSING, and the
// reason clears when the remote is back; when the controller is fine, outside the
// shell level, the tutorial manager takes its frame (it pauses for PT_TUTORIAL and
// asks for the resume). A resume request resumes PT_TUTORIAL while the UI shows a
// tutorial, else the pause button's reason, once no controller problem holds the game.
// A press of the pause button (game port 0's event 62) pauses a running game and
// another resumes it while it is the only reason and the HUD pause menu shows its
// items; a game of one local player pauses into the HUD pause menu (its layer on, the
// rest of the HUD off), which asks for the resume. Other reasons come only from
// PauseGame. Pausing for PT_TUTORIAL puts the UI in its tutorial state; resuming it
// shuts the UI down. While the HUD's tutorial text holds the game paused, releasing the
// continue button (game port 0's event 0x11) or the skip button (0x49) ends the pause
// and hands the tutorial its end. A pause for a controller problem shows the
// controller-unplugged warning naming the port; a split-screen pause of the pause
// button prepares the pause notice.
//
// Sound follows the pause: a pause starts a countdown of two updates (with the HOME
// menu open in menu mode, 300 ms of frames and one more; in icon mode sound keeps
// playing), at whose end every sound, stream and the music pause; the resume that
// leaves no reason resumes them and stops a countdown still running.

#include <cstdint>

#include "game/PauseReasons.h"
#include "ui/hud/CUnplugged.h"

class CPauseMenu {
 public:
  // Pause reasons (bits; game/PauseReasons.h, where g_PauseScreen publishes them).
  enum PauseType : uint16_t {
    PT_PAUSE_BUTTON = kestrel::game::kPauseButton,
    PT_CONTROLLER_LOST = kestrel::game::kControllerLost,
    PT_TUTORIAL = kestrel::game::kTutorial,
    PT_HOME_MENU = kestrel::game::kHomeMenu,
    PT_NUNCHUK_MISSING = kestrel::game::kNunchukMissing,
  };

  // Controller checks and the pause button are armed (set when a level has loaded).
  static bool sm_bPauseCtrlDisconnect;

  constexpr CPauseMenu() = default;

  void Init();
  void Shutdown();
  // Both hide any tutorial (its request is cancelled, or the one showing ends).
  void EnablePauseGame();
  void DisablePauseGame();
  bool IsPauseEnabled() const { return m_pauseEnabled; }
  // dt in frames.
  void Update(float dt);
  void Draw();
  void PauseGame(uint16_t type, int port);
  void UnpauseGame(uint16_t type, int port);
  // The checks of one local player (above).
  void CheckPauseState();
  // The controller checks; true when they paused or resumed, or a controller problem
  // holds the game, which ends the frame's checks.
  bool CheckControllers();
  // Asks the next Update to resume the game (see above).
  void RequestResume() { m_resumeRequested = true; }
  bool IsResumeRequested() const { return m_resumeRequested; }

  // The port reported as bad; -1 none.
  int8_t GetProblemPort() const { return m_problemPort; }
  // The active reasons; 0 while the game runs.
  uint16_t GetPauseReasons() const { return m_activeReasons; }
  // Set while an unpause runs (the game loop covers a split screen meanwhile).
  bool IsUnpausing() const { return m_unpausing; }
  // The HUD's tutorial text's buttons: continue and skip all.
  static constexpr uint16_t kTutorialContinueEvent = 0x11;
  static constexpr uint16_t kTutorialSkipEvent = 0x49;
  static constexpr uint16_t kPauseButtonEvent = 62;
  // The reasons that show the controller-unplugged warning.
  static constexpr uint16_t kUnpluggedReasons = 0x412;
  const CUnplugged& GetUnplugged() const { return m_unplugged; }
  // Set when the players asked to replay a multiplayer level; the game loop clears it.
  bool IsReplayRequested() const { return m_replayRequested; }
  void ClearReplayRequest() { m_replayRequested = false; }

 private:
  // Changes the active reasons; g_PauseScreen also publishes them.
  void SetActiveReasons(uint16_t reasons);
  // The HUD's tutorial text's pause: ends on the release of its buttons.
  void CheckTutorialText();
  void CheckPauseButton();
  void ShowHudPauseMenu();
  void HideHudPauseMenu();
  // The sound countdown's step (see above).
  void CountDownToSoundPause();

  bool m_initialised = false;
  bool m_pauseEnabled = false;
  bool m_resumeRequested = false;
  bool m_unpausing = false;
  bool m_replayRequested = false;
  int8_t m_problemPort = -1;  // the port reported as bad, -1 none
  int8_t m_warningPort = 0;   // the port the unplugged warning names
  uint16_t m_activeReasons = 0;
  bool m_continueHeld = false;  // the tutorial text's buttons in the last update
  bool m_skipHeld = false;
  bool m_pauseButtonHeld = false;
  bool m_hudPauseMenuShown = false;  // holds one of the HUD's drawing disables
  int32_t m_soundCountdown = -1;     // updates left before sound pauses; -1 none
  CUnplugged m_unplugged;
};

extern constinit CPauseMenu g_PauseScreen;
