#pragma once
// The player profile: settings, the record of finished missions with their medals,
// campaign medals and the bonuses they grant, cheats, and the eight multiplayer
// mini-profiles. It lives inside the core settings block (persistent across a
// console restart) and is copied whole, 2,552 bytes, into the player's save data,
// so it is a console record: fixed layout, words big-endian. Main thread only.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "game/GameplayStatManager.h"

// A controller's options (56 bytes): the single-player set in the profile and one
// per mini-profile.
struct SControllerOptions {
  kestrel::be_f32 analogSensitivity = {};  // 0 to 1
  kestrel::be_f32 secondSensitivity = {};  // 0 to 1
  uint8_t invertLook = 0;
  uint8_t vibration = 0;
  uint8_t dynamicAim = 0;
  uint8_t constrainView = 0;
  // The aiming calibration: the first calibration point (screen pixels) and the
  // scales that carry the second onto its target.
  kestrel::be_f32 calibrationOffsetX = {};
  kestrel::be_f32 calibrationOffsetY = {};
  kestrel::be_f32 calibrationScaleX = {};
  kestrel::be_f32 calibrationScaleY = {};
  // Fractions of half the screen: below the inner the pointer does not turn the view,
  // at the outer it turns it at full response.
  kestrel::be_f32 innerDeadZone = {};
  kestrel::be_f32 outerDeadZone = {};
  // The motion gestures that are on.
  uint8_t turnAroundGesture = 0;
  uint8_t stanceGesture = 0;
  uint8_t meleeGesture = 0;
  uint8_t reloadGesture = 0;
  uint8_t zoomGesture = 0;
  uint8_t aimingCalibrated = 0;  // a calibration has been stored
  uint8_t padB[2] = {};
  kestrel::be_f32 gestureSensitivity = {};  // lowers the motion detector's threshold
  uint8_t byteC = 0;  // a further option, copied as it stands
  uint8_t padC[7] = {};

  // The defaults of a fresh profile.
  void TotalReset();
};
static_assert(offsetof(SControllerOptions, calibrationOffsetX) == 12);
static_assert(offsetof(SControllerOptions, innerDeadZone) == 28);
static_assert(offsetof(SControllerOptions, turnAroundGesture) == 36);
static_assert(offsetof(SControllerOptions, aimingCalibrated) == 41);
static_assert(offsetof(SControllerOptions, gestureSensitivity) == 44);
static_assert(sizeof(SControllerOptions) == 56);

// A multiplayer player's name, control scheme and options (72 bytes).
struct SMiniProfile {
  static constexpr int kNameLength = 11;  // characters, without the terminator
  char name[kNameLength + 1] = {};
  uint8_t controlScheme = 0;
  uint8_t pad[3] = {};
  SControllerOptions controllerOptions;
};
static_assert(offsetof(SMiniProfile, controllerOptions) == 16);
static_assert(sizeof(SMiniProfile) == 72);

// Mission medal bits (finished-level entry) and campaign medal bits.
enum EMedal : uint8_t {
  MEDAL_HEADSHOTS = 0x01,        // mission
  MEDAL_MISSION_2 = 0x02,        // mission
  MEDAL_CAMPAIGN_4 = 0x04,       // campaign
  MEDAL_CAMPAIGN_COUNT = 0x08,   // campaign: the tuning's number of medals reached
  MEDAL_NO_DEATHS = 0x10,        // mission: finished without dying
  MEDAL_ALL_NO_DEATHS = 0x20,    // campaign: every mission without dying
  MEDAL_ALL_COMPLETED = 0x40,    // campaign: every mission completed
  MEDAL_CAMPAIGN_ALL = 0x80,     // campaign: every medal
  MEDAL_MISSION_BITS = 0x13,
  MEDAL_ENTRY_UNUSED = 0xFF,     // the medal byte of a finished-level entry not in use
};

// One mission's record (20 bytes); also the shape of the core block's current-level
// record.
struct SFinishedLevelData {
  kestrel::be_i32 campaign = {};  // -1: entry not in use
  kestrel::be_i32 mission = {};
  kestrel::be_i32 value = {};
  uint8_t completed = 0;
  uint8_t medals = 0;             // EMedal mission bits; 0xFF: entry not in use
  kestrel::be_u16 headshots = {};
  kestrel::be_u16 died = {};
  uint8_t pad[2] = {};
};
static_assert(offsetof(SFinishedLevelData, completed) == 12);
static_assert(offsetof(SFinishedLevelData, headshots) == 14);
static_assert(sizeof(SFinishedLevelData) == 20);

// A statistics record per local player (4 x 300 bytes).
struct SGameplayStats {
  GameplayStatManager players[4];

  void Reset() {
    for (GameplayStatManager& record : players) record.Reset();
  }
};
static_assert(sizeof(SGameplayStats) == 1200);

struct SPlayerProfile {
  static constexpr uint32_t kNoDevice = 0xBAD;
  static constexpr int kButtonCount = 22;
  static constexpr int kMiniProfiles = 8;
  static constexpr int kFinishedLevels = 25;
  static constexpr int kCampaigns = 5;
  static constexpr int kMissionsPerCampaign = 5;  // a finished level's mission index is below this
  static constexpr uint8_t kFlagMultiLanguageSubtitles = 0x80;  // in profileFlags

  kestrel::be_u32 deviceIndex = {};  // save device; kNoDevice: none chosen yet
  char saveName[9] = {};             // at most 8 characters
  uint8_t settingsFlags = 0;
  uint8_t profileFlags = 0;          // 0x80 subtitles (multi-language release), 0x18
  uint8_t controlScheme = 0;         // schemes above 3 use the stored button arrays
  kestrel::be_i32 difficulty = {};   // -1: not set
  kestrel::be_f32 volumes[3] = {};   // effects, music, movies; 0 to 1
  uint8_t soundMode = 0;             // stored: 0 stereo, 1 surround, 2 mono
  uint8_t pad0[3] = {};
  SControllerOptions controllerOptions;  // single player
  kestrel::be_u16 buttonArrays[2][kButtonCount] = {};  // remote button masks per action
  SMiniProfile miniProfiles[kMiniProfiles];
  SGameplayStats stats;
  kestrel::be_u32 cheatsUnlocked = {};  // bit n: cheat n
  kestrel::be_u32 cheatsActive = {};
  SFinishedLevelData finishedLevels[kFinishedLevels];
  uint8_t campaignMedals[kCampaigns] = {};       // EMedal campaign bits
  uint8_t campaignMedalCounts[kCampaigns] = {};  // medals won in the campaign
  uint8_t sprintBonusCount = 0;
  uint8_t healthRegenBonusCount = 0;
  uint8_t totalHealthBonusCount = 0;
  uint8_t reserved[60] = {};
  uint8_t tutorialShown[7] = {};  // per tutorial type: 1 once the tutorial has been shown
  kestrel::be_u32 words[2] = {};

  // A fresh profile (see the .cpp for the values).
  void TotalReset();
};
// The subtitles bit is bit 7 of core block byte 18 and the movie volume the float at
// core block byte 32 (the profile follows the 4-byte language word).
static_assert(offsetof(SPlayerProfile, profileFlags) == 14);
static_assert(offsetof(SPlayerProfile, volumes) + 8 == 28);
static_assert(offsetof(SPlayerProfile, controllerOptions) == 36);
static_assert(offsetof(SPlayerProfile, miniProfiles) == 180);
static_assert(offsetof(SPlayerProfile, stats) == 756);
static_assert(offsetof(SPlayerProfile, finishedLevels) == 1964);
static_assert(offsetof(SPlayerProfile, campaignMedals) == 2464);
static_assert(offsetof(SPlayerProfile, words) == 2544);
static_assert(sizeof(SPlayerProfile) == 2552);

// The cheat flags the game systems read. Not persistent.
struct SCheatFlags {
  // The player's health never falls below 5 and the low-health effects never start.
  static constexpr int kGodMode = 0;
  // Weapons of the player's avatar use no ammunition.
  static constexpr int kUnlimitedAmmo = 2;
  // Switches read by grenades: bounce at full restitution and without friction.
  static constexpr int kRubberGrenades = 13;
  // The player's guns fire grenades, and those grenades go off on their first impact.
  static constexpr int kFireGrenades = 17;
  static constexpr int kExplodeOnImpactGrenades = 18;
  // Switches read by soldiers: every hit kills; only head hits hurt; soldiers are
  // not drawn; every hit pops the helmet and the player may wound Allied soldiers.
  static constexpr int kOneShotKills = 14;
  static constexpr int kHeadShotsOnly = 15;
  static constexpr int kInvisibleSoldiers = 16;
  static constexpr int kHelmetsPop = 19;
  // Sprinting does not drain the player's sprint points.
  static constexpr int kUnlimitedSprint = 21;

  uint8_t flags[22] = {};
  float value = 0.0f;

  void Reset();
};
extern SCheatFlags g_cheats;
