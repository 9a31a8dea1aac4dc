#pragma once
// The steps of the rooms above script/ that the script classes run at fixed places:
// the heads-up displays' compasses and text messages and the front end's full-screen
// movies, filled by the front end with its other hooks (ui/UiServices.h). An empty
// step is skipped: nothing is shown. Main thread only.

#include <cstdint>

#include "render/CColor.h"

class CCamera;
class CVector3;
class IAvatarContext;

namespace kestrel::script {

// A text a sequence fades in and out on the active display's narrative layer. Times
// are frames; the position is in screen units.
struct NarrativeTextRequest {
  const char* text = "";  // shown as it is (a localised text already looked up)
  uint32_t id = 0;        // CRC-32 of the sequence's own text
  bool rich = false;      // a single line with inline icons
  uint32_t fontType = 0;
  int32_t fontSize = 0;
  CColor colour;
  float x = 0.0f;
  float y = 0.0f;
  uint32_t alignment = 0;
  float fadeIn = 0.0f;
  float hold = 0.0f;
  float fadeOut = 0.0f;
};

struct Steps {
  // A new camera for a player's view with its own display; empty: a camera without one.
  CCamera* (*newPlayerCamera)() = nullptr;
  // A neutral bead on the compass of the camera's display for the numbered marker
  // (an objective's number) at the position; taking the marker's beads off.
  void (*markOnCompass)(CCamera& camera, uint32_t number, const CVector3& position) = nullptr;
  void (*unmarkOnCompass)(CCamera& camera, uint32_t number) = nullptr;
  // The same marker as a side's bead (team 1 Allied, 2 Axis, 0 neutral); flashing its
  // bead for `frames` (negative: until stopped) in pulses of `periodFrames`.
  void (*markTeamOnCompass)(CCamera& camera, uint32_t number, int team, const CVector3& position) = nullptr;
  void (*flashOnCompass)(CCamera& camera, uint32_t number, float frames, float periodFrames,
                         const CColor& colour) = nullptr;
  // A text message of the type on the camera's display, under the text's id.
  void (*showCameraMessage)(CCamera& camera, int32_t type, const char* text, uint32_t id) = nullptr;
  // A text message of the type to one player, and to every player but one (none: all).
  void (*showPlayerMessage)(IAvatarContext* avatar, int32_t type, const char* text) = nullptr;
  void (*showAllPlayersMessage)(int32_t type, const char* text, IAvatarContext* excluded) = nullptr;
  // Tutorial pop-ups: a level's tutorial-text objects allow them, and ask for one of
  // three string and sprite ids, shown at most once per level.
  void (*allowTutorialTexts)() = nullptr;
  void (*showTutorialText)(uint32_t firstId, uint32_t secondId, uint32_t spriteId) = nullptr;
  // The active display's mission-objectives overlay (none without an active display):
  // a line for the objective (false when none was added), the line at a slot a
  // checkpoint kept, its text replaced, marked complete, and the slot of its line (-1
  // for none).
  bool (*addObjectiveLine)(int index, const char* text) = nullptr;
  void (*addObjectiveLineAt)(int index, const char* text, int32_t slot) = nullptr;
  void (*updateObjectiveLine)(int index, const char* text) = nullptr;
  void (*completeObjectiveLine)(int index) = nullptr;
  int32_t (*objectiveLineSlot)(int index) = nullptr;
  // The objective timer of the camera's display: shown or hidden, the ticks it shows,
  // its colour.
  void (*showObjectiveTimer)(CCamera& camera, bool visible) = nullptr;
  void (*setObjectiveTimerTicks)(CCamera& camera, float ticks) = nullptr;
  void (*setObjectiveTimerColour)(CCamera& camera, const CColor& colour) = nullptr;
  // The pause screen lets the player pause the game, or not.
  void (*setPauseGameEnabled)(bool enabled) = nullptr;
  // The active display's object of the id (the CRC-32 of its name) shown or hidden; an
  // id the display lacks is ignored.
  void (*setHudObjectVisible)(uint32_t id, bool visible) = nullptr;
  // The camera's display's object of the id made visible, a running fade stopped first;
  // or, when it shows and is not fading already, a one-shot fade over `ticks` started that hides
  // it. An id the display lacks is ignored.
  void (*showCameraHudObject)(CCamera& camera, uint32_t id) = nullptr;
  void (*fadeOutCameraHudObject)(CCamera& camera, uint32_t id, float ticks) = nullptr;
  // The letterbox of the camera's display as a sequence's player lock leaves it: a lock
  // opens it over the seconds (marked as the sequence's when it is to be kept); an
  // unlock closes it and clears the mark unless it is to be kept.
  void (*lockLetterBox)(CCamera& camera, bool locked, bool keep, float seconds) = nullptr;
  // The active display's narrative layer switched on or off; its black-out panel sized
  // to `width` x `height` screen units in opaque black, run through a fade cycle of
  // the frames (the layer is switched on even when the display has no panel); a text
  // added to it, its fade cycle started and the layer switched on.
  void (*setNarrativeHudEnabled)(bool enabled) = nullptr;
  void (*startBlackOut)(float fadeIn, float hold, float fadeOut, int32_t width, int32_t height) = nullptr;
  void (*showNarrativeText)(const NarrativeTextRequest& request) = nullptr;
  // The level's end text on the local player's display, for the seconds.
  void (*showEndText)(const char* text, float seconds) = nullptr;
  // The front end's statistics screen of the match's round, showing only the final
  // statistics when asked.
  void (*openRoundStatistics)(bool finalStatsOnly) = nullptr;
  // A full-screen movie of the movie folder (data/shared/movies), played as the front
  // end's movie command plays it: the music and sounds wait, and the call returns when
  // the movie ends or, when it may be skipped, the player skips it.
  void (*playMovie)(const char* name, bool skippable) = nullptr;
};

extern constinit Steps g_steps;

// The type of the game modes' text messages: the first.
inline constexpr int32_t kModeMessageType = 0;

}  // namespace kestrel::script
