#pragma once
// The save system's manager: keeps the player profile in the player's save data.
// No save device is used: its main-thread step,
// language choice and shutdown have nothing to do, and nothing is saved or loaded.

class CLoadSaveMgr {
 public:
  // Never null.
  static CLoadSaveMgr* GetSingleton();
  // The main-thread step, once per frame.
  void Update();
  // Picks the language of the multi-language save texts for the current language.
  void SetLanguageForMultiLangLOCFiles();
  void Shutdown();
};
