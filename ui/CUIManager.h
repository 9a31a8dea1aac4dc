#pragma once
// The front end's manager: its game state and the screen a movie opens for it, the
// commands, queries and extern variables through which movies act on and read the
// game, the controllers' buttons and pointer fed to the movies each frame, and the
// gate that freezes the movies while the game is paused for a system reason. Main
// thread.
//
// The movie manager runs from start-up (game/flow/StartUp.cpp), so Initialize only
// registers the handlers (and Shutdown removes them and unloads level 0); Update feeds
// input and advances the movies whenever the gate allows, and does nothing while the
// UI is not initialised.
//
// Inside a level the UI starts on demand: SetGameStateInGame marks a start-up pending
// and the next Update performs it (Initialize, the pending state, the in-game screen
// on level 0). The movie heap stays the movie manager's own block, so no world memory
// is borrowed and the start-up waits for nothing.
//
// While initialised, Draw draws the movies the movie manager plays (the start-up's
// title, the shell's menus) whenever the gate allows.
//
// The end-of-level autosave state (GS_AUTOSAVE_PROFILE) has no memory-card screen to
// save with, so on its next Update the manager reports, through the callback the game
// flow registers, that the autosave ended with nothing saved (the save loop marks the
// autosave active only after setting the state, so the report comes after that). The
// tutorial state (GS_TUTORIAL) has no tutorial movie to play: on its next Update the
// manager ends the tutorial as the movie's end command does
// (TutorialManager::HideTutorial), so the pause logic resumes the game on its next
// frame. The tutorial stays marked as shown.

#include <cstdint>

class CDrawContextZQGL;
class CVector3;
class CMoviePlayer;
class URLDecoder;
class URLEncoder;
struct SInputState;

class CUIManager {
 public:
  enum GameState : int32_t {
    GS_NONE = 0,
    GS_WAIT_UI_MEMORY = 1,
    GS_BOOT = 2,
    GS_CAMPAIGN_MENU = 3,
    GS_CAMPAIGN_COMMUNIQUE = 5,
    GS_PAUSE = 7,
    GS_MEMORY_CARD = 12,
    GS_MP_STATS = 13,
    GS_MP_CREATE_GAME = 14,
    GS_PAUSE_OPTIONS = 15,
    GS_AUTOSAVE_PROFILE = 16,
    GS_TUTORIAL = 17,
  };

  // Bits of the UI button word (GetInput) and the movie input types they queue.
  enum UiButton : int32_t {
    UB_UP = 0x1,
    UB_DOWN = 0x2,
    UB_LEFT = 0x4,
    UB_RIGHT = 0x8,
    UB_A = 0x10,
    UB_Z = 0x20,
    UB_C = 0x40,
    UB_B = 0x80,
    UB_PLUS = 0x100,
    UB_MINUS = 0x400,
    UB_TWO = 0x1000,
    UB_ONE = 0x2000,
  };
  static constexpr int32_t kInputControllerBack = 400;
  static constexpr int32_t kInputControllerLost = 401;
  // The pause reasons that freeze the movies.
  static constexpr uint16_t kMovieFreezeReasons = 0x792;
  // Evaluations of the gate the movies stay frozen after a save state ends.
  static constexpr int32_t kSaveStateFreeze = 20;
  // The wait between a level launch from the shell and the level change.
  static constexpr int32_t kLevelLaunchDelayMs = 750;
  static constexpr int32_t kChannels = 4;
  // The screen loaded on level 0 when the UI starts inside a level.
  static constexpr const char* kInGameScreen = "mainLite";

  // Registers the commands, queries and extern-variable handlers and installs the
  // dispatch into the movie player's callback table; nothing while initialised.
  static void Initialize();
  // The movie on level 0 (the empty name unloads it).
  static void LoadScreen(const char* name);
  // dt in frames (1.0 = one 60 Hz frame).
  static void Update(float dt);
  // Evaluates the gate; while initialised and the gate allows, draws the movies in the
  // draw context, or without one in the screen's orthographic draw context.
  static void Draw(CDrawContextZQGL* context, float dt);
  // previous = current; current = target = state.
  static void SetGameState(int32_t state);
  // The game state entered from inside a level: with the UI already in the level, the
  // in-game screen reloads in that state; otherwise the state waits (current becomes
  // GS_WAIT_UI_MEMORY) for the start-up the next Update performs.
  static void SetGameStateInGame(int32_t state);
  static int32_t GetGameState();
  static int32_t GetPreviousGameState();
  // The state a pending start-up enters.
  static int32_t GetTargetGameState();
  static bool IsStartPending();
  static bool IsInGame();
  // Unloads level 0 and removes the handlers; a pending start-up is dropped; every
  // state becomes GS_NONE; a pending autosave report or tutorial end is dropped.
  static void Shutdown();
  static bool IsInitialized();

  // Called when the end-of-level autosave has ended, saved: whether the profile was
  // written. Null: nobody is told.
  static void SetAutoSaveCompleteCallback(void (*callback)(bool saved));

  // The screen a movie opens first in that state (the extern variable a movie reads).
  static const char* GetStartScreen(int32_t state);

  // The gate: false while a pause reason of kMovieFreezeReasons is active (except in
  // GS_MEMORY_CARD) and for kSaveStateFreeze evaluations after a save state ends. Each
  // call counts.
  static bool IsSafeToUpdateMovies();

  // Input to the movies: the UI button word of a device state (null: none); the
  // channel's new presses and releases against its previous word (which it then
  // becomes); the pointer's stage position (unchanged without a state).
  static int32_t ButtonWord(const SInputState* state);
  static void GetInput(int channel, int& released, int& pressed);
  static void ProcessDPD(int& x, int& y, int channel);
  // A pointer position (0 to 1024 by 0 to 768) on the 854-pixel stage centred on the
  // screen.
  static void PointerToStage(float px, float py, int& x, int& y);
  // One frame of input to the movies: for each active channel (the locked port alone
  // once one is locked), its button changes, and its pointer when it moved since the
  // position last sent; while a freezing pause reason is active, only the lost and
  // back connection changes.
  static void DoInput(float dt);
  // The next frame sends every channel's pointer, moved or not (the UI's start does
  // this; so does whoever loads a movie that must learn where the pointers are).
  static void ForgetPointers();
  // The movie controller id of a remote port (2 to 5).
  static int32_t ControllerId(int port);
  static void LockSPController(int port);
  static int32_t GetLastActivePort();

  // Starts the wait before the level change of a launch from the shell; -1: none.
  static void StartLevelChangeCountdown(int32_t milliseconds);
  static int32_t GetLevelChangeCountdown();

  // The front end's campaign and mission numbers (1-based; 0: none chosen) and
  // whether the player chose the difficulty of the level to launch.
  static int32_t s_campaign;
  static int32_t s_mission;
  static bool s_difficultyChosen;
  static bool s_bLockPortOnNextCntlrPushX;
  static bool s_bMemoryCardStarup;
  // The options the settings record has no place for, kept as the movies set them:
  // the HUD shown, the second controller, grenade cooking, and whether the screen may
  // dim (the host's own system dims it).
  static bool s_hudShown;
  static bool s_secondController;
  static bool s_grenadeCooking;
  static bool s_screenDimEnabled;
  // The movie opened inside a movie control ("openMovie"), or null.
  static CMoviePlayer* s_pMoviePlayer;
  // Each channel's UI button word of the last frame.
  static int32_t nPrevPadState[8];

  // Commands (UIManagerCommands.cpp) and queries and extern variables
  // (UIManagerQueries.cpp) of the movies.
  static void PlayMovie(URLDecoder& items);
  // Once per frame of a movie "playMovie" plays: input and the HOME menu serviced; false
  // (the movie stops) on a skip press while the movie may be skipped and the menu is
  // closed or in icon mode (UIManagerMovieContinue.cpp).
  static bool MovieContinueCallback(CMoviePlayer* player);
  static void SetDifficulty(URLDecoder& items);
  static void LevelLoad(URLDecoder& items);
  static void PlaySound(URLDecoder& items);
  static void SetAVOptions(URLDecoder& items);
  static void SetAudioVolume(URLDecoder& items);
  static void SetLanguage(URLDecoder& items);
  static void PlayMusicEvent(URLDecoder& items);
  static void UnlockSPController(URLDecoder& items);
  static void UnlockCheat(URLDecoder& items);
  static void ActivateCheat(URLDecoder& items);
  static void OpenMovie(URLDecoder& items);
  static void CloseMovie(URLDecoder& items);
  static void AutoSaveComplete(URLDecoder& items);
  static void SetLockOnNextCntlrPushX(URLDecoder& items);
  static void SetButtonMaps(URLDecoder& items);
  static void HBM_SetMenuMode(URLDecoder& items);
  static void HBM_SetIconMode(URLDecoder& items);
  static void SetCtrlDisconnectPause(URLDecoder& items);
  static void ForceVyxGarbageCollection(URLDecoder& items);
  // UIManagerOptionCommands.cpp.
  static void FadeStopStreamSounds(URLDecoder& items);
  static void StopMusic(URLDecoder& items);
  static void FadeMusic(URLDecoder& items);
  static void SetGameSettings(URLDecoder& items);
  static void StartDeadzoneConfig(URLDecoder& items);
  static void EndDeadzoneConfig(URLDecoder& items);
  static void StartPtrCalib(URLDecoder& items);
  static void AdvancePtrCalib(URLDecoder& items);
  static void CancelPtrCalib(URLDecoder& items);
  static void SetGestureOptions(URLDecoder& items);
  static void SetScreenDimEnabled(URLDecoder& items);
  static void SetSoundOptions(URLDecoder& items);

  static URLEncoder GetExternVar(const char* name);
  static void SetExternVar(const char* name, const char* value);
  static URLEncoder LoadVarMissionInfo(URLDecoder& query);
  static URLEncoder LoadVarAVOptions(URLDecoder& query);
  static URLEncoder LoadVarGetCampaignName(URLDecoder& query);
  static URLEncoder LoadVarGetMissionName(URLDecoder& query);
  static URLEncoder LoadVarGetCheatsList(URLDecoder& query);
  static URLEncoder LoadVarGetString(URLDecoder& query);
  static URLEncoder LoadVarRegularStats(URLDecoder& query);
  static URLEncoder LoadVarCampaignMedalStats(URLDecoder& query);
  static URLEncoder LoadVarMemoryCardStartup(URLDecoder& query);
  static URLEncoder LoadVarGetButtonActionLabels(URLDecoder& query);
  // UIManagerLevelQueries.cpp.
  static URLEncoder LoadVarLevelObjectives(URLDecoder& query);
  static URLEncoder LoadVarMapInfo(URLDecoder& query);
  static URLEncoder LoadVarMissionObjectives(URLDecoder& query);
  // The overhead map's heading of a world direction, in degrees: 180 along +y, 90
  // along +x, 0 along -y.
  static float MapDirectionDegrees(const CVector3& forward);
  // UIManagerButtonQueries.cpp.
  static URLEncoder LoadVarGetButtonActions(URLDecoder& query);
  static URLEncoder LoadVarButtonConfigTexts(URLDecoder& query);
  // UIManagerOptionQueries.cpp.
  static URLEncoder LoadVarGameSettings(URLDecoder& query);
  static URLEncoder LoadVarGetGestureOptions(URLDecoder& query);
  static URLEncoder LoadVarPtrCalibState(URLDecoder& query);
  static URLEncoder LoadVarGetOpenMovieFrame(URLDecoder& query);
  // The placeholder label of a controller action's or key's string id, for when the
  // string tables lack its text; "zzz Not Found" for an id it does not know.
  static const char* UIManagerStringTableLookup(uint32_t id);

  // The handlers' registrations (UIManagerCommands.cpp, UIManagerQueries.cpp).
  static void RegisterCommands(bool on);
  static void RegisterQueries(bool on);
};
