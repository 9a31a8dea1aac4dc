#pragma once
// The tutorials the game shows the first time the player does what they explain, and
// the request the game's events make for one (the tutorial manager, ui/TutorialManager.h,
// decides whether the moment suits and shows it). Main thread only.

#include <cstdint>

#include "input/InputSteps.h"

struct Tutorials {
  enum TutorialType : int32_t {
    TUTORIAL_GRENADE = 0,     // a weapon switch to the grenade
    TUTORIAL_RELOAD = 1,      // a reload starts; with the reload gesture on
    TUTORIAL_PARACHUTE = 2,   // a parachute drop starts
    TUTORIAL_MELEE = 3,       // a melee strike from idle; with the melee gesture on
    TUTORIAL_ABOUT_FACE = 4,  // the about-face gesture; with it on
    TUTORIAL_CROUCH = 5,      // a stance change; with the stance gesture on
    TUTORIAL_ZOOM = 6,        // aiming through a scope; with the zoom gesture on
  };
  static constexpr int kTutorialTypes = 7;
};

// Asks for the tutorial for a local player (nothing without the front end's step).
inline void RequestTutorial(Tutorials::TutorialType type, int player) {
  if (kestrel::input::g_steps.requestTutorial != nullptr) kestrel::input::g_steps.requestTutorial(type, player);
}
