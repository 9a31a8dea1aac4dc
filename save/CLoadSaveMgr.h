#pragma once
// The save system's manager: keeps the player profile in the player's save data.
// It holds the memory-card object (and through it the save-data library) from its
// first use until Shutdown. The game makes no save request: its main-thread step and
// language choice have nothing to do, and nothing is saved or loaded.

class CLoadSaveMgr {
 public:
  // Never null. Makes the memory-card object while there is none.
  static CLoadSaveMgr* GetSingleton();
  // The main-thread step, once per frame.
  void Update();
  // Picks the language of the multi-language save texts for the current language.
  void SetLanguageForMultiLangLOCFiles();
  // Destroys the memory-card object, which stops the save-data library.
  void Shutdown();
};
