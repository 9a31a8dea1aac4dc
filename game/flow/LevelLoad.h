#pragma once
// Loading one level while the loading screen stays alive. The main thread steps the
// load state machine (sound banks, the level resource stream, animation banks,
// compartments); the "Background" worker runs the eleven fix-up phases that bring
// up every level manager. The two share g_GameLoop: the main thread writes the load
// state, the worker reads it and advances the fix-up index.
//
// LevelLoad.cpp holds the state machine and the worker's job, LevelLoadSetUp.cpp
// Gameloop_LoadLevel with its set-up and movies, LevelLoadFixups.cpp the fix-up phases.

#include <atomic>
#include <cstdint>

class CStaticScreen;
struct ThreadJob;

enum ELoadState : int32_t {
  LOAD_STATE_START = 0,
  LOAD_STATE_SOUND_STARTED = 1,
  LOAD_STATE_SOUND_BANKS = 2,
  LOAD_STATE_OPEN_STREAM = 3,
  LOAD_STATE_READ_STREAM = 4,
  LOAD_STATE_FIXUPS = 5,
  LOAD_STATE_ANIMATION_BANKS = 6,
  LOAD_STATE_COMPARTMENTS = 7,
  LOAD_STATE_DONE = 8,
};

struct SGameLoopLoad {
  std::atomic<int32_t> fixupIndex{0};  // the next fix-up to run, 0 to 11
  std::atomic<int32_t> loadState{LOAD_STATE_START};
};
extern SGameLoopLoad g_GameLoop;

// One fix-up phase and the side that runs it.
struct SFixupCallback {
  uint8_t runOnBackground;
  void (*function)();
};
constexpr int kFixupCount = 11;
extern const SFixupCallback g_FixupCallbacks[kFixupCount];
// The table the next load runs (null: g_FixupCallbacks). Set it only while no load
// runs; tests give their own phases.
void Gameloop_SetFixupTable(const SFixupCallback* table);
// The shape of the level data's specular-map texture asset, bound at level start; null
// when the level names none or its asset is unsound (reported naming the field).
const void* Gameloop_LevelSpecularMapShape();
// The level data's dropped-item capacity, 0 for the default. A capacity below 0 or
// above the container's most is refused (said, naming the level's stream) and gives 0.
int32_t Gameloop_LevelDroppedItemCapacity();
// The same check of a capacity read from the named level stream.
int32_t Gameloop_CheckDroppedItemCapacity(int32_t capacity, const char* streamPath);
// The resource stream of the level loaded last, as the game opened it; empty before
// the first load.
const char* Gameloop_LevelStreamPath();

class CMoviePlayer;

// Before each load: the animation bank class and the level's world object.
void Gameloop_PreloadLevel();
void Gameloop_LoadLevel(CStaticScreen* screen);
void Gameloop_SetupControllers();
void Gameloop_LoadLevelPlayIntroMovie(CStaticScreen* screen);
void Gameloop_WaitLoadLevelDone(CStaticScreen* screen, bool firstFrameOnly, void* heap,
                                int heapSize);
// One loading picture drawn inside the given heap (a resumed level shows it at once).
void DrawFirstLoadingPicture(CStaticScreen* screen, void* heap, int heapSize);
// Fix-up index and load state back to the start.
void Gameloop_ResetLoadState();
// One step of the load state machine (main thread).
void LoadLevelPlayMovie_ForegroundThread();
// The worker's job: runs the fix-ups flagged for it until the load is done.
void LoadLevelPlayMovie_BackgroundThread(ThreadJob* job);

// Called by the movie player every frame: true to go on, false to stop the movie.
bool MovieCallBack(CMoviePlayer* player);
// The level's outro movie, when its movie settings name one and it can be played.
bool PlayLevelOuttroMovie();

// A level whose resource stream cannot be opened or read cannot be played: the load
// then ends (state 8) with this set, naming the file and what went wrong.
bool Gameloop_LevelLoadFailed();
const char* Gameloop_LevelLoadError();
