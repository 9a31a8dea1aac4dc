// The settings object's boot sequence and its access to the core settings block.

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/CConfigFile.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SMapCycleRecord.h"
#include "game/Services.h"
#include "platform/sc/SC.h"

using kestrel::game::CurrentLevelInfo;
using kestrel::game::g_services;

namespace {

// Indexed by ELanguages, so the order must match. A language added to the enum without a name here
// would leave a null entry.
constexpr const char* kLanguageDir[CGameSettings::LANGUAGE_COUNT] = {
    "us", "uk", "fre", "ger", "ita", "spa", "cze", "dut", "hun", "pol", "jp"};

// SetSkuType casts the index of the matching name to ESku, so the order must follow that enum.
constexpr const char* kSkuNames[] = {"us", "multi", "fre", "ger", "spa",
                                     "kr", "tw",    "jp",  "ita", "asiaeng"};

// False when the service is not installed or reports no level; callers use info only after true.
bool CurrentLevel(CurrentLevelInfo* info) {
  return g_services.currentLevel != nullptr && g_services.currentLevel(info);
}

// The level's section of the options file: "A_B" of its two numbers.
struct LevelSection {
  char name[32];
  // Numbers 3 and 1 give "3_1". The buffer has room for two full-range ints with their signs.
  explicit LevelSection(const CurrentLevelInfo& level) {
    std::snprintf(name, sizeof name, "%d_%d", level.numbers[0], level.numbers[1]);
  }
};

// The UI manager's game states set at boot.
constexpr int32_t kGameStateAfterLevel = 5;
constexpr int32_t kGameStateAfterRestart = 3;
constexpr int32_t kGameStateFromAttract = 2;

void SetUiGameState(int32_t state) {
  if (g_services.uiSetGameState != nullptr) g_services.uiSetGameState(state);
}

}  // namespace

// Both pointers are set together so that the region always belongs to the attached block; with
// null, StoreSaveData and RestoreSaveData do nothing.
void CGameSettings::AttachCoreSettings(SCoreGameSettings* core) {
  m_core = core;
  m_checkpointRegion = core != nullptr ? &core->checkpoint : nullptr;
}

const char* CGameSettings::LanguageFolder(int32_t language) {
  return language >= 0 && language < LANGUAGE_COUNT ? kLanguageDir[language] : "";
}

void CGameSettings::SetLanguage(int32_t language) {
  if (m_core != nullptr) m_core->language = language;
}

// The -1 for a missing block equals LANGUAGE_NOT_CHOSEN, which gives no folder.
int32_t CGameSettings::GetLanguage() const { return m_core != nullptr ? static_cast<int32_t>(m_core->language) : -1; }

// The order matters: the reset comes before anything that fills the block, the options file before
// the language, and the controller set-up after the quick start, whose multiplayer flag and player
// count it reads.
void CGameSettings::Init() {
  if (m_core == nullptr) AttachCoreSettings(static_cast<SCoreGameSettings*>(QorLoader::GameData()));
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  const bool gameDataValid = loader != nullptr && loader->IsGameDataValid();
  // A missing loader counts as a cold boot. With valid game data the block is kept, including its
  // language and match settings.
  if (!gameDataValid) {
    m_core->language = LANGUAGE_NOT_CHOSEN;
    m_core->TotalReset();
    m_mpPointLimit = -1;
    CopyFileNameIntoSettings("DEFAULT");
  }
  m_versionInfo.Init();
  LoadData();
  CurrentLevelInfo level;
  const bool haveLevel = CurrentLevel(&level);
  if (haveLevel) m_core->levelId = level.id;
  if (g_services.setLevelIsShell != nullptr) g_services.setLevelIsShell(false);
  {
    // One read of the file serves the multiplayer quick start and the product variant.
    CConfigFile config(kGameConfigFile);
    const LevelSection section(level);
    // SetSection stands last so that the section is selected only when the other tests pass, and
    // it is then the current one for the reads in ApplyMultiplayerQuickStart.
    if (!gameDataValid && haveLevel && level.type == kLevelTypeMultiplayer &&
        config.SetSection(section.name)) {
      ApplyMultiplayerQuickStart(config, section.name);
    }
    // Runs after the quick start because it makes "game" the current section, and before
    // ChooseLanguage, which branches on the variant.
    SetSkuType(config);
  }
  ChooseLanguage();
  // A completed level takes precedence over a plain restart; a cold boot without that flag leaves
  // the UI state alone.
  if (m_core->checkpoint.savePoint & SCoreGameSettings::kLevelCompleted) {
    SetUiGameState(kGameStateAfterLevel);
  } else if (gameDataValid) {
    SetUiGameState(kGameStateAfterRestart);
  }
  // Checked last so that its state replaces the one set above. Clearing the mark keeps the next
  // Init from acting on it again.
  if (loader != nullptr && loader->IsReturnFromAttract()) {
    SetUiGameState(kGameStateFromAttract);
    loader->SetReturnFromAttract(false);
  }
  InitControllerFromOptions();
  // From here the backup does not count until StoreSaveData or a completed checkpoint save fills
  // it again.
  InvalidateSlotBackup();
}

bool CGameSettings::ApplyLevelMapCycleOptions() {
  CurrentLevelInfo level;
  if (m_core == nullptr || !CurrentLevel(&level)) return false;
  CConfigFile config(kGameConfigFile);
  const LevelSection section(level);
  if (!config.SetSection(section.name)) return false;
  // Also sets the objective from FlowType. The function returns true even when the rotation file
  // number is refused, since the section was found.
  ApplyMapCycleOptions(config, section.name);
  return true;
}

void CGameSettings::SetSkuType(const CConfigFile& constConfig) {
  // Choosing the section changes only which section is current.
  CConfigFile& config = const_cast<CConfigFile&>(constConfig);
  m_sku = SKU_US;
  char text[32] = {};
  // A missing section or key keeps SKU_US silently; the message is for a text that matches no
  // name.
  if (!config.SetSection("game") || !config.GetString("sku", text, sizeof text)) return;
  for (int sku = 0; sku < static_cast<int>(std::size(kSkuNames)); ++sku) {
    if (strcasecmp(text, kSkuNames[sku]) == 0) {
      m_sku = static_cast<ESku>(sku);
      return;
    }
  }
  PRINT_string(PRINT_CHANNEL_ALERT, "Invalid SKU in game.cfg!\n");
}

// A language chosen once, on the first boot: Japanese for the Japanese variant; the
// multi-language variant follows the console (Dutch, else UK English).
void CGameSettings::ChooseLanguage() {
  // A language already in the block, such as one kept over a restart, is never replaced here.
  if (m_core->language != LANGUAGE_NOT_CHOSEN) return;
  if (m_sku == SKU_JP) {
    m_core->language = LANGUAGE_JP;
    m_core->profile.profileFlags &= static_cast<uint8_t>(~SPlayerProfile::kFlagMultiLanguageSubtitles);
  } else if (m_sku == SKU_MULTI) {
    m_core->language = SCGetLanguage() == SC_LANG_DUTCH ? LANGUAGE_DUT : LANGUAGE_UK;
    m_core->profile.profileFlags &= static_cast<uint8_t>(~SPlayerProfile::kFlagMultiLanguageSubtitles);
  } else {
    // The single-language variants, the French and German ones for example, also start in US
    // English, with the subtitle flag untouched.
    m_core->language = LANGUAGE_US;
  }
}

const char* CGameSettings::GetLocalizedFolder(char* buffer, int size, int mode) const {
  if (buffer == nullptr || size < 1) return "";
  buffer[0] = '\0';
  const int32_t language = GetLanguage();
  // An empty result means "not localised". US, UK and an unchosen language have no folder, nor has
  // any variant but the multi-language one.
  if (m_sku != SKU_MULTI || language < LANGUAGE_FRE || language >= LANGUAGE_COUNT) return buffer;
  // Mode 1 localises less: Czech, Dutch, Hungarian and Polish are left out, as are multiplayer and
  // shell levels. Dutch gives "dut/" in mode 0 and "" in mode 1.
  if (mode == 1) {
    if (language >= LANGUAGE_CZE && language <= LANGUAGE_POL) return buffer;
    CurrentLevelInfo level;
    if (CurrentLevel(&level) && (level.type == kLevelTypeMultiplayer || level.type == kLevelTypeShell)) {
      return buffer;
    }
  }
  std::snprintf(buffer, static_cast<size_t>(size), "%s/", LanguageFolder(language));
  return buffer;
}

// With German, "data/text/menu.txt" splits after 10 characters and becomes
// "data/text/ger/menu.txt". Callers must use the returned pointer, which may be path itself, and
// not assume that buffer was filled.
const char* CGameSettings::GetLocalizedFileName(const char* path, char* buffer, int size,
                                                int mode) const {
  char folder[16];
  if (path == nullptr || buffer == nullptr || GetLocalizedFolder(folder, sizeof folder, mode)[0] == '\0') {
    return path;
  }
  const char* slash = std::strrchr(path, '/');
  const int directory = slash != nullptr ? static_cast<int>(slash - path + 1) : 0;
  const int written = std::snprintf(buffer, static_cast<size_t>(size), "%.*s%s%s", directory, path,
                                    folder, path + directory);
  // snprintf returns the length it needed without the terminator, so a result equal to size was
  // already cut.
  if (written < 0 || written >= size) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CGameSettings: localised name of %s too long\n", path);
    return path;
  }
  return buffer;
}

int32_t CGameSettings::GetDifficulty() const {
  if (m_core == nullptr) return 1;
  const int32_t difficulty = m_core->difficulty;
  // A stored -1 reads as difficulty 1, the same as having no block.
  return difficulty == -1 ? 1 : difficulty;
}

void CGameSettings::SetProfileDifficulty(int32_t difficulty) { m_core->profile.difficulty = difficulty; }

int32_t CGameSettings::GetProfileDifficulty() const { return m_core->profile.difficulty; }

// The profile numbers the modes differently: stored 1 is mono, 2 is stereo and anything else
// surround. SetSoundModeValue is the inverse, so mode 2 is stored as 1 and reads back as 2; an
// unknown mode reads back as surround.
int32_t CGameSettings::GetSoundModeValue() const {
  switch (m_core->profile.soundMode) {
    case 1: return 2;
    case 2: return 0;
    default: return 1;
  }
}

void CGameSettings::SetSoundModeValue(int32_t mode) {
  uint8_t stored = 0;
  if (mode == 0) stored = 2;
  else if (mode == 2) stored = 1;
  m_core->profile.soundMode = stored;
}

bool CGameSettings::CurrentLevelIsShell() const {
  return g_services.levelIsShell != nullptr && g_services.levelIsShell();
}

// Goes by the level's type, not by the kMultiplayer flag in the core block, so the two can differ.
bool CGameSettings::CurrentLevelIsMultiplayer() const {
  CurrentLevelInfo level;
  return CurrentLevel(&level) && level.type == kLevelTypeMultiplayer;
}

// The block may come back from a resume or save file: an entry index past the
// rotation's entries plays the default variation.
int32_t CGameSettings::GetMapVariation() const {
  // Flags of 0x35 give variation 3.
  const int32_t defaultVariation = m_core->checkpoint.checkpointFlags >> 4;
  const uint8_t entry = m_core->mpMapCycleIndex;
  if (!(m_core->mpSessionFlags & SCoreGameSettings::kMapCycleInUse) || entry >= SMapCycleRecord::kLevels) {
    return defaultVariation;
  }
  const uint8_t variation = m_core->mpMapCycle.levels[entry].variation;
  return variation != SMapCycleRecord::kNoVariation ? variation : defaultVariation;
}

void CGameSettings::PerformLevelReset() {
  uint8_t& savePoint = m_core->checkpoint.savePoint;
  // Below 4 the save point ID is 0, and only bit 0 survives: 3 becomes 1. A value of 6 holds ID 1
  // and is kept whole.
  if (savePoint < 4) savePoint &= 0x01;
  CurrentLevelInfo level;
  // Statistics survive a reset in the shell; when the level is unknown they are cleared.
  if (!CurrentLevel(&level) || level.type != kLevelTypeShell) ResetStats();
}

void CGameSettings::ResetStats() {
  for (GameplayStatManager& record : m_core->levelStats) record.Reset();
}

GameplayStatManager* CGameSettings::GetLevelStats(int player) {
  if (player < 0 || player >= SCoreGameSettings::kLocalPlayers) return nullptr;
  return &m_core->levelStats[player];
}

void CGameSettings::CopyFileNameIntoSettings(const char* name) {
  char* saveName = m_core->profile.saveName;
  // Clears the old name first, then at most 8 characters are copied; "DEFAULT" fits with one to
  // spare.
  std::memset(saveName, 0, sizeof m_core->profile.saveName);
  if (name != nullptr) std::memcpy(saveName, name, strnlen(name, 8));
}

// The low two bits are flags and the ID sits above them: 13 gives ID 3.
int32_t CGameSettings::GetCurrentSavePointID() const { return m_core->checkpoint.savePoint >> 2; }
