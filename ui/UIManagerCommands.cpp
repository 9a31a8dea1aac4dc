// The commands movies send the UI manager, and their registration.

#include <cstdio>
#include <cstring>

#include "audio/GameSoundEvents.h"
#include "audio/Music.h"
#include "audio/Sound.h"
#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/Keymap.h"
#include "ui/CHomeMenu.h"
#include "ui/CMoviePlayer.h"
#include "ui/CPauseMenu.h"
#include "ui/CUIManager.h"
#include "ui/FrontEndSteps.h"
#include "ui/UIActionTable.h"
#include "ui/UIManagerArguments.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"
#include "vui/Vyx.h"

namespace {

// Cheat bytes of g_cheats the front end offers: invincibility and unlimited ammunition,
// each an active byte followed by its locked byte.
constexpr int kUiCheatActive[2] = {SCheatFlags::kGodMode, SCheatFlags::kUnlimitedAmmo};

// The movie file of a command under the movie folder, refused (reported, naming the
// command and the name) when the name is empty, climbs out of the folder or does not
// fit.
bool UiMoviePath(const char* command, const char* name, char* path, size_t size) {
  // A ".." anywhere refuses the name, even inside a longer file name such as "a..b", and so does a
  // leading slash or backslash, so the path stays below the movie folder.
  const bool climbs = std::strstr(name, "..") != nullptr || name[0] == '/' || name[0] == '\\';
  // snprintf returns the length the whole path would have had, so a result of size or more means
  // the path was cut short. The folder prefix takes 19 characters: in a caller's 256-byte buffer a
  // name of 236 characters just fits with its terminator, and one of 237 gives 256 and is refused.
  const int written = std::snprintf(path, size, "data/shared/movies/%s", name);
  if (name[0] == '\0' || climbs || written < 0 || static_cast<size_t>(written) >= size) {
    VyxAuxZQGLVESK_DebugPrint("UIManager: movie %s: %s refuses the movie file \"%s\"\n", kestrel::ui::UiSendingMovie(),
                              command, name);
    return false;
  }
  return true;
}

SCoreGameSettings* UiCommandCore() { return g_GameSettings.GetCoreSettings(); }

void UiSetVolumes(URLDecoder& items) {
  SCoreGameSettings* core = UiCommandCore();
  if (core == nullptr) return;
  SPlayerProfile& profile = core->profile;
  // The profile's volumes: effects, music, movies.
  const int music = items.Int(0);
  const int movie = items.Int(1);
  const int effects = items.Int(2);
  // The profile's array has another order than the items: item 0 goes to index 1, item 1 to index
  // 2 and item 2 to index 0.
  if (music != -1) profile.volumes[1] = static_cast<float>(music) / 100.0f;
  if (movie != -1) profile.volumes[2] = static_cast<float>(movie) / 100.0f;
  if (effects != -1) profile.volumes[0] = static_cast<float>(effects) / 100.0f;
  // Effects and music are passed on from the stored values, so a volume skipped with -1 is sent
  // again unchanged. The movie volume is only stored here.
  SoundSetVolumes(profile.volumes[0], profile.volumes[1]);
}

struct UiCommandEntry {
  uint32_t key;
  MovieCommandMaps::CommandHandler handler;
};

// In the order the movies' table gives them.
const UiCommandEntry kUiCommands[] = {
    {NameCrc("playMovie"), CUIManager::PlayMovie},
    {NameCrc("setDifficulty"), CUIManager::SetDifficulty},
    {NameCrc("levelLoad"), CUIManager::LevelLoad},
    {NameCrc("playSound"), CUIManager::PlaySound},
    {NameCrc("fadeStopStreamSounds"), CUIManager::FadeStopStreamSounds},
    {NameCrc("playMusicEvent"), CUIManager::PlayMusicEvent},
    {NameCrc("stopMusic"), CUIManager::StopMusic},
    {NameCrc("fadeMusic"), CUIManager::FadeMusic},
    {NameCrc("setAVOptions"), CUIManager::SetAVOptions},
    {NameCrc("setGameSettings"), CUIManager::SetGameSettings},
    {NameCrc("setAudioVolume"), CUIManager::SetAudioVolume},
    {NameCrc("setLanguage"), CUIManager::SetLanguage},
    {NameCrc("unlockCheat"), CUIManager::UnlockCheat},
    {NameCrc("activateCheat"), CUIManager::ActivateCheat},
    {NameCrc("setSoundOptions"), CUIManager::SetSoundOptions},
    {NameCrc("unlockSPController"), CUIManager::UnlockSPController},
    {NameCrc("ForceVyxGarbageCollection"), CUIManager::ForceVyxGarbageCollection},
    {NameCrc("openMovie"), CUIManager::OpenMovie},
    {NameCrc("closeMovie"), CUIManager::CloseMovie},
    {NameCrc("autoSaveComplete"), CUIManager::AutoSaveComplete},
    {NameCrc("setLockOnNextCntlrPushX"), CUIManager::SetLockOnNextCntlrPushX},
    {NameCrc("setButtonMaps"), CUIManager::SetButtonMaps},
    {NameCrc("startDeadzoneConfig"), CUIManager::StartDeadzoneConfig},
    {NameCrc("endDeadzoneConfig"), CUIManager::EndDeadzoneConfig},
    {NameCrc("startPtrCalib"), CUIManager::StartPtrCalib},
    {NameCrc("advancePtrCalib"), CUIManager::AdvancePtrCalib},
    {NameCrc("cancelPtrCalib"), CUIManager::CancelPtrCalib},
    {NameCrc("setGestureOptions"), CUIManager::SetGestureOptions},
    {NameCrc("HBM_SetMenuMode"), CUIManager::HBM_SetMenuMode},
    {NameCrc("HBM_SetIconMode"), CUIManager::HBM_SetIconMode},
    {NameCrc("setCtrlDisconnectPause"), CUIManager::SetCtrlDisconnectPause},
    {NameCrc("setScreenDimEnabled"), CUIManager::SetScreenDimEnabled},
};

}  // namespace

using kestrel::ui::UiCommandItems;
using kestrel::ui::UiCommandRange;

void CUIManager::RegisterCommands(bool on) {
  for (const UiCommandEntry& entry : kUiCommands) {
    if (on) {
      MovieCommandMaps::RegisterFSCommandHandler(entry.key, entry.handler);
    } else {
      MovieCommandMaps::UnregisterFSCommandHandler(entry.key);
    }
  }
}

// Plays a movie to its end or until it is skipped, and returns only then. Item 0 is the file name;
// the optional item 1 forbids skipping when it is 0, and leaving it out allows skipping.
void CUIManager::PlayMovie(URLDecoder& items) {
  if (!UiCommandItems(items, "playMovie", 1, 2)) return;
  char path[256];
  if (!UiMoviePath("playMovie", items.Text(0), path, sizeof path)) return;
  const bool skippable = !items.HasItem(1) || items.Int(1) != 0;
  CMoviePlayer player(false);
  player.SetMovieFilename(path);
  player.SetSkipAllowed(skippable);
  // The music and every sound wait while the movie plays.
  MUSIC_Pause(true);
  auto* const pauseAll = kestrel::game::g_services.soundPauseAll;
  if (pauseAll != nullptr) pauseAll(true);
  CHomeMenu* home = CHomeMenu::GetInstance();
  // The HOME menu's mode is borrowed for the length of the movie: MODE_MENU when it can be
  // skipped, MODE_ICON when not. The old mode is kept to be put back, as MovieContinueCallback can
  // open and draw the menu meanwhile.
  const CHomeMenu::Mode mode = home->GetMode();
  home->SetMode(skippable ? CHomeMenu::MODE_MENU : CHomeMenu::MODE_ICON);
  player.PlayMovie(nullptr, 0, MovieContinueCallback);
  home->SetMode(mode);
  if (pauseAll != nullptr) pauseAll(false);
  MUSIC_Pause(false);
}

void CUIManager::SetDifficulty(URLDecoder& items) {
  if (!UiCommandItems(items, "setDifficulty", 1, 1)) return;
  SCoreGameSettings* core = UiCommandCore();
  if (core == nullptr) return;
  const int difficulty = items.Int(0);
  // The movies count difficulties from 1 and the settings from 0, so 4 is stored as 3. A value
  // outside 1 to 4 leaves the setting alone, and the profile then gets the difficulty already in
  // force.
  if (difficulty >= 1 && difficulty <= 4) core->difficulty = difficulty - 1;
  g_GameSettings.SetProfileDifficulty(g_GameSettings.GetDifficulty());
}

void CUIManager::LevelLoad(URLDecoder& items) {
  // Both items or neither.
  if (kestrel::ui::UiItemCount(items) != 0 && !UiCommandItems(items, "levelLoad", 2, 2)) return;
  // Without items the campaign and mission set earlier stay, so a movie can launch the level
  // already chosen.
  if (!items.IsEmpty()) {
    s_campaign = items.Int(0);
    s_mission = items.Int(1);
  }
  if (SCoreGameSettings* core = UiCommandCore()) {
    const int32_t difficulty = g_GameSettings.GetProfileDifficulty();
    // -1 means the profile holds no difficulty; the current one then stays and s_difficultyChosen
    // is not touched.
    if (difficulty != -1) {
      s_difficultyChosen = true;
      core->difficulty = difficulty;
    }
  }
  auto* const levelId = kestrel::ui::g_frontEndSteps.campaignLevelId;
  // s_campaign and s_mission count from 1 and the lookup from 0, so campaign 2, mission 3 asks for
  // (1, 2). Without a lookup the shell's own level comes next.
  const uint32_t level = levelId != nullptr ? levelId(s_campaign - 1, s_mission - 1) : kestrel::game::kShellLevelCrc;
  g_GameSettings.SetNextLevelCrc(level);
  auto* const shell = kestrel::game::g_services.levelIsShell;
  // On the shell the launch waits: the music fade and the countdown get the same delay, so the
  // fade fills the time before the level changes. Elsewhere the change is requested at once.
  if (shell != nullptr && shell()) {
    MUSIC_Fade(0.0f, kLevelLaunchDelayMs);
    StartLevelChangeCountdown(kLevelLaunchDelayMs);
  } else if (auto* change = kestrel::game::g_services.requestLevelChange) {
    change(level);
  }
  CPauseMenu::sm_bPauseCtrlDisconnect = false;
}

void CUIManager::PlaySound(URLDecoder& items) {
  if (!UiCommandItems(items, "playSound", 1, 1)) return;
  const char* alias = items.Text(0);
  SoundAliasEvent event(ZQ::CRC32::CalcString(alias), PositionSoundEmitter{});
  if (event.SendEvent() == 0) VyxAuxZQGLVESK_DebugPrint("CUIManager::PlaySound SendEvent failed %s!\n", alias);
  // The remotes' speakers are off on this host: the sound has no echo there.
}

void CUIManager::SetAVOptions(URLDecoder& items) {
  const int32_t count = kestrel::ui::UiItemCount(items);
  // Seven items are accepted ahead of the check for five, so both forms work; the last two of
  // seven are not read.
  if (count != 7 && !UiCommandItems(items, "setAVOptions", 5, 5)) return;
  UiSetVolumes(items);
  SCoreGameSettings* core = UiCommandCore();
  if (core == nullptr) return;
  if (items.Int(3) > 0) {
    core->profile.profileFlags |= SPlayerProfile::kFlagMultiLanguageSubtitles;
  } else {
    core->profile.profileFlags &= static_cast<uint8_t>(~SPlayerProfile::kFlagMultiLanguageSubtitles);
  }
  const int mode = items.Int(4);
  // A mode outside 0 to 2 is passed over, while the volumes and the subtitle choice from the same
  // command still hold.
  if (mode >= 0 && mode <= 2) g_GameSettings.SetSoundModeValue(mode);
}

void CUIManager::SetAudioVolume(URLDecoder& items) {
  if (UiCommandItems(items, "setAudioVolume", 3, 3)) UiSetVolumes(items);
}

void CUIManager::SetSoundOptions(URLDecoder& items) { UiCommandItems(items, "setSoundOptions", 0, 0); }

void CUIManager::SetLanguage(URLDecoder& items) {
  if (!UiCommandItems(items, "setLanguage", 1, 1)) return;
  const int language = items.Int(0);
  if (!UiCommandRange("setLanguage", 0, language, 0, 10)) return;
  g_GameSettings.SetLanguage(language);
  // The shared texts reload in the new language.
  System::StringTable::LoadPlinthStringTables(1);
}

void CUIManager::PlayMusicEvent(URLDecoder& items) {
  if (UiCommandItems(items, "playMusicEvent", 1, 1)) MUSIC_SendEvent(items.Int(0));
}

void CUIManager::UnlockSPController(URLDecoder& items) {
  if (!UiCommandItems(items, "unlockSPController", 0, 0)) return;
  if (SCoreGameSettings* core = UiCommandCore()) core->lockedPort = SCoreGameSettings::kNoLockedPort;
  g_inputMgr.SetKeymap(0, g_keymap.data());
  g_inputMgr.CheckControllers(false);
}

void CUIManager::UnlockCheat(URLDecoder& items) {
  if (!UiCommandItems(items, "unlockCheat", 1, 1)) return;
  const int cheat = items.Int(0);
  // kUiCheatActive gives a cheat's active byte and its locked byte follows, hence the + 1. The
  // range check has to come first, as it keeps the index within the two entries.
  if (UiCommandRange("unlockCheat", 0, cheat, 0, 1)) g_cheats.flags[kUiCheatActive[cheat] + 1] = 0;
}

void CUIManager::ActivateCheat(URLDecoder& items) {
  if (!UiCommandItems(items, "activateCheat", 2, 2)) return;
  const int cheat = items.Int(0);
  if (UiCommandRange("activateCheat", 0, cheat, 0, 1)) g_cheats.flags[kUiCheatActive[cheat]] = items.Int(1) != 0 ? 1 : 0;
}

void CUIManager::OpenMovie(URLDecoder& items) {
  if (!UiCommandItems(items, "openMovie", 3, 3)) return;
  char path[256];
  // The name is checked before the open movie is deleted, so a refused name leaves that movie as
  // it was.
  if (!UiMoviePath("openMovie", items.Text(0), path, sizeof path)) return;
  // A movie still open is closed first: one movie control plays at a time.
  delete s_pMoviePlayer;
  s_pMoviePlayer = new CMoviePlayer(false);
  if (!s_pMoviePlayer->SetMovieFilename(path)) {
    VyxAuxZQGLVESK_DebugPrint("Warning: Unable to locate movie file \"%s\"\n", path);
    delete s_pMoviePlayer;
    // Null stands for no open movie: LoadVarGetOpenMovieFrame then reports frame 0, and the next
    // delete does nothing.
    s_pMoviePlayer = nullptr;
  }
}

void CUIManager::CloseMovie(URLDecoder& items) {
  if (!UiCommandItems(items, "closeMovie", 0, 0)) return;
  delete s_pMoviePlayer;
  s_pMoviePlayer = nullptr;
}

void CUIManager::SetLockOnNextCntlrPushX(URLDecoder& items) {
  if (UiCommandItems(items, "setLockOnNextCntlrPushX", 0, 1)) s_bLockPortOnNextCntlrPushX = items.Int(0) == 1;
}

void CUIManager::SetButtonMaps(URLDecoder& items) {
  // Device-state flag of each button the movie lists, in its order.
  static constexpr uint16_t kButtonFlags[16] = {0,    0,      0,      0,      0x80,  0x100, 0x40, 0x20,
                                                0x2000, 0x2, 0x4000, 0x8, 0x1, 0x4, 0, 0};
  if (!UiCommandItems(items, "setButtonMaps", 1, 17)) return;
  SCoreGameSettings* core = UiCommandCore();
  const int slot = items.Int(0);
  if (core == nullptr || slot < 0 || slot >= 2) {
    VyxAuxZQGLVESK_DebugPrint("UIManager: movie %s: setButtonMaps refuses map slot %d\n", kestrel::ui::UiSendingMovie(),
                              slot);
    return;
  }
  kestrel::be_u16* map = core->profile.buttonArrays[slot];
  // Cleared first, so an action that no button names in this command ends with no button rather
  // than its old one.
  for (int i = 0; i < SPlayerProfile::kButtonCount; ++i) map[i] = 0;
  for (int button = 0; button < 16; ++button) {
    const int action = items.Int(button + 1);
    // Zero or less gives the button no action and is passed over without a report;
    // LoadVarGetButtonActions also sends 0 for an action missing from the table.
    if (action <= 0) continue;
    const int entry = kestrel::ui::UiActionSlot(action);
    if (entry < 0 || entry >= SPlayerProfile::kButtonCount) {
      VyxAuxZQGLVESK_DebugPrint("UIManager: movie %s: setButtonMaps refuses action %d\n",
                                kestrel::ui::UiSendingMovie(), action);
      continue;
    }
    // The map is indexed by action and holds the button: if item 5 names an action whose slot is
    // 3, the flag of button 4, 0x80, goes to map[3]. When two buttons name the same action, the
    // later one stays.
    map[entry] = kButtonFlags[button];
  }
}

void CUIManager::HBM_SetMenuMode(URLDecoder& items) {
  if (UiCommandItems(items, "HBM_SetMenuMode", 0, 0)) CHomeMenu::GetInstance()->SetMode(CHomeMenu::MODE_MENU);
}

void CUIManager::HBM_SetIconMode(URLDecoder& items) {
  if (UiCommandItems(items, "HBM_SetIconMode", 0, 0)) CHomeMenu::GetInstance()->SetMode(CHomeMenu::MODE_ICON);
}

void CUIManager::SetCtrlDisconnectPause(URLDecoder& items) {
  // LevelLoad sets this flag back to false, so the choice does not outlast a level load.
  if (UiCommandItems(items, "setCtrlDisconnectPause", 1, 1)) CPauseMenu::sm_bPauseCtrlDisconnect = items.Int(0) > 0;
}

void CUIManager::ForceVyxGarbageCollection(URLDecoder& items) {
  if (UiCommandItems(items, "ForceVyxGarbageCollection", 0, 0)) VyxPartialGarbageCollection();
}
