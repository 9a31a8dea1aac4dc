#pragma once
// The tutorial manager: the first time the player does something a tutorial explains
// (switches to a grenade, reloads, drops by parachute, strikes in melee, turns about,
// crouches, zooms), the game pauses for that tutorial through the pause logic and
// resumes when the tutorial ends. One request at a time; a request is dropped unless
// the moment suits (tutorials allowed, this one never seen before, pausing possible and
// nothing paused, a single-player level or the shell, the player present and not
// under a parachute except for the parachute tutorial, and the player using the
// gesture the tutorial explains). A tutorial is marked seen in the profile when it
// starts, so it is never asked for again. Main thread.
//
// States: idle -> show requested (ShowTutorial) -> showing (Update pauses the game for
// PT_TUTORIAL) -> hide requested (HideTutorial, at the tutorial's end) -> idle (Update
// asks the pause logic to resume). HideTutorial before the tutorial starts cancels
// the request; enabling or disabling pausing hides any tutorial.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "input/Tutorials.h"

// Set: every tutorial request is refused.
extern bool g_bDisableAllTutorials;

// The print channel of the manager's debug lines (requests and hides that collide
// with the current state); off unless a developer enables it.
inline constexpr int kTutorialDebugChannel = 38;

// The tutorial types are input's (input/Tutorials.h), where the game's events ask for
// them.
class TutorialManager : public Tutorials {
  CORE_CLASS_ALLOCATION(0x400)

 public:

  enum State : int32_t {
    TS_IDLE = 0,
    TS_SHOW_REQUESTED = 1,
    TS_SHOWING = 2,
    TS_HIDE_REQUESTED = 3,
  };

  // The one manager, made on first use (the pause logic's Init makes it); null only
  // when there is no memory for it.
  static TutorialManager* GetTutorialManager();

  // Asks for the tutorial for a local player (see the header comment for when it is
  // dropped); a request that meets another one waiting or showing prints a debug line
  // and changes nothing.
  void ShowTutorial(TutorialType type, int player);
  // Ends the tutorial showing (the next Update resumes the game) or cancels the one
  // requested.
  void HideTutorial();
  // Once a frame, from the single-player pause check.
  void Update();

  State GetState() const { return static_cast<State>(m_state); }
  // The tutorial requested or showing; -1 when there is none.
  int32_t GetCurrentTutorial() const { return m_tutorial; }

 private:
  TutorialManager() = default;
  // Whether the moment suits a request (the seven tests, in order).
  static bool RequestAllowed(TutorialType type, int player);

  int32_t m_state = TS_IDLE;  // State
  int32_t m_tutorial = -1;    // TutorialType, -1 none
};
