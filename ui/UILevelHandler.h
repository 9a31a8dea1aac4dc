#pragma once
// The front end's level commands and queries: list the levels (their display names
// and types), launch one by its index, quit, restart or resume the running level, and
// return from the options screen to the HUD's pause menu; and the tutorial movies'
// end. Registered while the UI manager runs. Main thread.

class URLDecoder;
class URLEncoder;

class CUILevelHandler {
 public:
  static void Initialize();
  static void Shutdown();

  static void LevelLoadLevel(URLDecoder& items);
  static void LevelQuitLevel(URLDecoder& items);
  static void LevelRestartLevel(URLDecoder& items);
  static void LevelResumeLevel(URLDecoder& items);
  static void LevelReturnToHudPause(URLDecoder& items);
  static URLEncoder LoadLevelNames(URLDecoder& query);
  static URLEncoder LoadLevelTypes(URLDecoder& query);
};

class UITutorialHandler {
 public:
  static void Initialize();
  static void Shutdown();
  static void BeginTutorial(URLDecoder& items);
  // Ends the tutorial being shown.
  static void EndTutorial(URLDecoder& items);
};
