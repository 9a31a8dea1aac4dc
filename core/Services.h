#pragma once
// The calls core/ makes into folders above it. The program's GameMain fills the
// table before the first allocation; test programs fill the entries they need. An
// entry left empty is skipped: the caller then gets what it gets when that part of
// the program is absent (nothing installed, nothing done).

#include <cstdint>

#include "core/XmlRootHandler.h"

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
  // One pass of keeping the console alive while string archives are read, called before
  // each member: input update, HOME menu (activate, update, draw) and WaitScreen.
  // Empty: nothing is pumped (no input, menu or screen in the program).
  void (*stringLoadPump)() = nullptr;
  // The language word of the core settings block, for the string files (main
  // thread): 0 and 1 English, 2 French, 3 German, 4 Italian, 5 Spanish, 6 Czech, 7
  // Dutch, 8 Hungarian, 9 Polish, 10 Japanese; -1 counts as 0. Empty: 0.
  int (*currentLanguage)() = nullptr;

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
