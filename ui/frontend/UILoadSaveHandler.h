#pragma once
// The front end's side of saving: the movie commands that start the save memory's
// jobs (start-up, create, save, autosave, load, scan, delete), answer its storage
// messages and switch autosave and the dialogs, and the queries that report the
// shown message, the profile's name and the completed levels.
//
// Every job runs on the load/save manager (save/, above ui/), reached through
// g_loadSaveJobs, which the game fills in. When a job ends, the manager calls the
// handler's result callback on the main thread: it restores the UI game state,
// updates the settings and calls back the movie function the command named.
//
// Initialize registers the commands and queries with the movies' command maps by the
// CRC-32 of their names (the UI manager's start-up does so while it runs); the
// movies reach them as they reach every front-end handler. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "game/SPlayerProfile.h"

class StorageMessages;

// What the handler needs of the load/save manager.
struct LoadSaveJobs {
  using ResultCallback = void (*)(const char* name, const char* result);
  bool (*isBusy)() = nullptr;
  void (*setBusy)(bool busy) = nullptr;
  void (*startUp)(bool onInteractive, const char* name, ResultCallback callback) = nullptr;
  void (*saveProfile)(const SPlayerProfile& profile, bool autosave, const char* name, ResultCallback callback) = nullptr;
  void (*loadProfile)(const char* fileName, uint32_t device, const char* name, ResultCallback callback) = nullptr;
  void (*deleteProfile)(const char* fileName, uint32_t device, const char* name, ResultCallback callback) = nullptr;
  void (*scanProfiles)(int16_t maximum, bool quiet, const char* name, ResultCallback callback) = nullptr;
  // The manager's copy of the profile (the loaded one) and its file name.
  const SPlayerProfile* (*profile)() = nullptr;
  const char* (*fileName)() = nullptr;
  void (*setCreatingProfile)(bool creating) = nullptr;
  void (*setAutosave)(bool enabled) = nullptr;
  StorageMessages* (*messages)() = nullptr;
  uint32_t (*defaultDevice)() = nullptr;
  // The UI game state (the UI manager's): entering the memory-card state answers the
  // state it leaves; whether the memory-card state is on; setting a state back.
  int32_t (*enterMemoryCardState)() = nullptr;
  bool (*inMemoryCardState)() = nullptr;
  void (*setGameState)(int32_t state) = nullptr;
  // The UI manager's mark that the start-up check of the save memory runs.
  void (*setMemoryCardStartup)(bool running) = nullptr;
  // The level id of a campaign's mission (the level table).
  uint32_t (*levelId)(int campaign, int mission) = nullptr;
};
extern LoadSaveJobs g_loadSaveJobs;

class CUILoadSaveHandler {
 public:
  using Items = std::vector<std::string>;
  // Calls a movie's script function with texts (the movie player's, by default).
  using MovieFunction = void (*)(const char* function, const Items& arguments);

  // Registers the commands and queries; Shutdown removes them.
  static void Initialize();
  static void Shutdown();

  // Applies a profile's audio options to the settings and the sound engine.
  static void LoadPlayerSettings(const SPlayerProfile& profile);
  // Fills the finished-level records, one per campaign mission of the level table.
  static void InitializeProfileFinishedLevelData(SPlayerProfile& profile, bool completed, int32_t difficulty);
  static void SetMovieFunction(MovieFunction function);
  // Gives a new profile's mini-profiles their names; the UI manager sets the
  // multiplayer menus' (CMPUIHandler::InitMiniProfileNames) as it starts. Null: none.
  using MiniProfileNamer = void (*)(SPlayerProfile& profile);
  static void SetMiniProfileNamer(MiniProfileNamer namer);

  // The UI game state saved while a job runs.
  static int32_t m_ePreviousState;
};
