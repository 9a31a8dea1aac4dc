#pragma once
// The movie player's host on the game's side: owns the movie heap, fills the player's
// callback table (the host of VyxAuxZQGLVESK.h and CVyxVeskFontManager, FS commands and
// the extern variables scripts set), starts and stops the player, advances it each
// frame and draws its movies centred on the screen. Main thread only.

#include <cstddef>
#include <cstdint>

class CDrawContext;

class CVyxManager {
 public:
  // The movie heap over the given block, or over a new 10 MiB block of the second
  // memory bank when the block is null. False when no heap could be made.
  static bool SetupSpecificVyxHeap(void* block, int32_t size);
  // Blocks of the movie heap (the aligned form of the game's heaps when it is full);
  // null when neither has room. Free accepts null.
  static void* VyxMemAlloc(size_t size);
  static void VyxMemFree(void* block);

  // Starts the host and the player and loads the start-up movie onto level 0; its
  // package is read and its first frame's actions run before this returns. False when
  // the player could not start.
  static bool Initialize();
  static void Shutdown();
  static bool IsInitialized();
  // Releases the package images the player let go of last frame, completes finished
  // package loads and advances the movies by the elapsed milliseconds; every 1000th
  // update first collects the values scripts no longer reach.
  static void Update(uint32_t milliseconds);
  // Draws every movie in the draw context's viewport, the 854 x 480 stage centred on
  // the screen; the viewport's view matrix is as it was afterwards.
  static void Render(CDrawContext* context);
  static void LoadScreen(const char* name, const char* level);
  // Loads the movie onto the level ("_level0" to "_level24"), reads its package and
  // links it before returning: the movie runs its first frame at the next tick, which
  // is a whole frame of level 0's movie away. False when the level holds no movie
  // afterwards (the package is missing or refused).
  static bool LoadScreenNow(const char* name, const char* level);
  // Collects the values scripts no longer reach now, so that the player holds only
  // what its movies still use (the UI manager asks at its shutdown, as a level ends).
  static void CollectGarbage();
  // The text a script last gave the extern variable (extern.name = value), or null.
  static const char* GetExternVariable(const char* name);
  // The last FS command a script sent ("command|arguments"), or null.
  static const char* GetLastFSCommand();

  // The screen's width scale, and its height over 480.
  static float GetScreenWidthScale();
  static float GetScreenHeightScale();

  static constexpr const char* kStartupMovie = "startup";
  static constexpr const char* kMovieFolder = "data/shared/ui/fe/";
  static constexpr int32_t kOwnedHeapBytes = 0xA00000;

  static int ms_iVyxMemClass;  // the movie heap's class id; 0 when there is none
  static void* ms_pMemory;     // the owned block; null when the memory is lent
  static int32_t m_iCurrentVyxWidth;
  static int32_t m_iCurrentVyxHeight;
  // The stage's offset on the screen, computed at every render.
  static float m_fCurrentVyxXOffset;
  static float m_fCurrentVyxYOffset;
};
