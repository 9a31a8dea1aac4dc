#pragma once
// The calls core/ makes into folders above it. The program's GameMain fills the
// table before the first allocation; test programs fill the entries they need. An
// entry left empty is skipped: the caller then gets what it gets when that part of
// the program is absent (nothing installed, nothing done).

#include <cstdint>

#include "core/XmlRootHandler.h"

struct GXRenderModeObj;
class Level;
namespace Xml {
enum class LevelField : uint32_t;
struct LevelFieldValue;
}  // namespace Xml

namespace kestrel::core {

// The level table (game/flow's LevelInfo), as the readers of "data/game.xml" fill it
// (main thread). Empty entries: there is no table, and the document changes nothing.
struct LevelTableServices {
  // Whether the table has been set up already.
  bool (*isSetUp)() = nullptr;
  // Sets the table up for count levels; false when there is no memory for it.
  bool (*setUp)(uint32_t count) = nullptr;
  // Selects the level with that name CRC (0: the first level) as the current one.
  void (*selectLevel)(uint32_t levelCrc) = nullptr;
  // The level of that name, added when the table has none; null when it is full.
  Level* (*addLevel)(const char* name) = nullptr;
  // Sets one field of a level from a child element of its LEVEL element.
  void (*setField)(Level* level, Xml::LevelField field, const Xml::LevelFieldValue& value) =
      nullptr;
  // Whether the table holds a level of that name CRC.
  bool (*hasLevel)(uint32_t levelCrc) = nullptr;
};

struct Services {
  // The screen's memory start-up: routes the graphics library's allocation, release
  // and abort hooks to the game's allocator.
  void (*screenMemInit)() = nullptr;

  // Game audio's per-frame housekeeping, SoundSync (time step in ticks): advances
  // sound-bank loads, music and the master-volume fade. Blocking waits (the packed
  // archive reader's) call it with 0 on every pass. Empty: no sound to synchronise.
  void (*soundSync)(float timeStep) = nullptr;

  // The current level, for the string archives (LoadPlinthStringTables, main thread).
  // Its type: 3 is a multiplayer level. Empty: 0, the single-player text set.
  int (*currentLevelType)() = nullptr;
  // Its data folder ("data\3\3_2"). Empty, or a null result: there is no level, so
  // no level string archive is loaded.
  const char* (*currentLevelDataPath)() = nullptr;
  // Its multiplayer variety sound bank's file ("L%d.abk"-style name in its sound
  // folder). Empty, or a null or empty result: the level names none.
  const char* (*currentLevelMPAsyncFile)() = nullptr;
  // One pass of keeping the console alive while string archives are read, called before
  // each member: input update, HOME menu (activate, update, draw) and WaitScreen.
  // Empty: nothing is pumped (no input, menu or screen in the program).
  void (*stringLoadPump)() = nullptr;
  // The language word of the core settings block, for the string files (main
  // thread): 0 and 1 English, 2 French, 3 German, 4 Italian, 5 Spanish, 6 Czech, 7
  // Dutch, 8 Hungarian, 9 Polish, 10 Japanese; -1 counts as 0. Empty: 0.
  int (*currentLanguage)() = nullptr;

  // Disc-error screens (DiscServices.h), main thread. Every entry may be empty.
  // Polls the reset and power buttons and acts on a press; called on every pass of a
  // disc wait and by UpdateVESK (every frame and every other blocking wait).
  void (*pollResetAndPower)() = nullptr;
  // Counts one pass of a disc-change wait (a frame of its message) towards the run's
  // frame limit (--frames), ending the run when it is reached.
  void (*countWaitFrame)() = nullptr;
  // The HOME menu: its mode (-1 none), and setting it back.
  int (*homeMenuMode)() = nullptr;
  void (*setHomeMenuMode)(int mode) = nullptr;
  // When the HOME menu is open in mode 0: one frame of it alone (sound paused by the
  // caller; input and menu update, the menu drawn over a cleared screen); true. False
  // when it is not open.
  bool (*homeMenuServiceOpen)() = nullptr;
  // Controllers checked without prompting, input updated, the menu opened when a
  // HOME input is down, the menu updated.
  void (*homeMenuUpdate)() = nullptr;
  // Draws the HOME menu over the frame being drawn.
  void (*homeMenuDraw)() = nullptr;
  // Shows the frame drawn into the embedded frame buffer and waits for the screen
  // (WaitScreen). Empty: the disc services copy it to a frame buffer of their own and
  // show it at the next retrace.
  void (*waitScreen)() = nullptr;
  // The screen's render mode. Empty or null: the TV format's standard mode.
  const GXRenderModeObj* (*screenRenderMode)() = nullptr;
  // Pause states of effects (bit 0), streams (bit 1) and music (bit 2), and setting
  // them (7 pauses all sound).
  int (*soundPauseStates)() = nullptr;
  void (*setSoundPauseStates)(int states) = nullptr;
  // Pauses a playing movie (true: one was playing and is paused now) or resumes it.
  bool (*moviePause)(bool pause) = nullptr;
  // Stops the rumble of every controller.
  void (*stopAllRumble)() = nullptr;
  // Whether the loading screen is up.
  bool (*loadingScreenUp)() = nullptr;

  // Level resources (ResourceTypeHandlers.h), main thread.
  // Registers the textures of a shared-texture file held in an asset
  // (SharedTextures::RegisterTextures). Empty: they are not registered.
  void (*sharedTexturesRegister)(void* data, uint32_t size) = nullptr;
  // Loads an animation-graph state from embedded data and releases the temporary
  // reference the load returns (ORVO::Character::State::Load). Empty: nothing loaded.
  void (*animationGraphLoad)(const void* data, uint32_t size, const char* fileName) = nullptr;

  // The level table that "data/game.xml" fills.
  LevelTableServices levelTable;

  // Readers of XML root elements that live in later folders, reached through the
  // root element table (core/XmlDataHandler.h). An empty entry means the program has
  // no reader for that root element: the element is skipped as unknown.
  // GAME_VERSION, "data/version.xml": the game data version (settings object).
  Xml::RootHandler xmlGameVersionHandler;
  // HUD: the HUD art and layout files (HUD).
  Xml::RootHandler xmlHudHandler;
  // VEHICLE: the vehicles' physical tuning records (vehicles).
  Xml::RootHandler xmlVehicleHandler;
  // MAPCYCLE: the multiplayer map rotation files (multiplayer modes).
  Xml::RootHandler xmlMapCycleHandler;
  // MULTIPLAYERUI: the multiplayer menus' cycle and objective lists (front end).
  Xml::RootHandler xmlMultiPlayerUIHandler;
};

extern constinit Services g_services;

}  // namespace kestrel::core
