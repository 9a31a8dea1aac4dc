#pragma once
// The movie player's host on the game's side: fills the player's callback table with
// what the game has today (memory from the game's heaps, movie files from the disc,
// the clock, messages, FS commands and the extern variables scripts set), starts
// and stops the player and advances it each frame. Main thread only.

#include <cstdint>

class CVyxManager {
 public:
  // Starts the player and loads the start-up movie onto level 0; its first frame's
  // actions run before this returns. False when the player could not start.
  static bool Initialize();
  static void Shutdown();
  static bool IsInitialized();
  // Advances the movies by the elapsed milliseconds; every 1000th update ends with a
  // collection of the values scripts no longer reach.
  static void Update(uint32_t milliseconds);
  static void LoadScreen(const char* name, const char* level);
  // Collects the values scripts no longer reach now, so that the player holds only
  // what its movies still use (the UI manager asks at its shutdown, as a level ends).
  static void CollectGarbage();
  // The text a script last gave the extern variable (extern.name = value), or null.
  static const char* GetExternVariable(const char* name);
  // The last FS command a script sent ("command|arguments"), or null.
  static const char* GetLastFSCommand();

  static constexpr const char* kStartupMovie = "startup";
  static constexpr const char* kMovieFolder = "data/shared/ui/fe/";
};
