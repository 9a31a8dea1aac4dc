#pragma once
// The level's sky box. Sky box data comes with the world's rendering; until then no
// level has a sky box: CreateInstance makes none and GetInstance is null.

class CScreen;

class CSkyBox {
 public:
  static void InitClass();
  // Creates the level's sky box; returns it, or null when the level has none.
  static CSkyBox* CreateInstance(CScreen* screen);
  // The level's sky box, or null.
  static CSkyBox* GetInstance();
  static void DestroyInstance();

  // A restart clears the sky box's four state words.
  void ClearStateWords() {
    for (unsigned& word : m_stateWords) word = 0;
  }

 private:
  unsigned m_stateWords[4] = {};
};
