/*
 * Counts level statistics into fixed-layout records and keeps the names shown with them. Startup
 * fills the shared name tables that the static getters read, while Reset, Notify and the value
 * getters work on one record. Notify finds the record's counter array through Counters, then
 * raises the category total and, where there is one, the counter. CounterCapacity sets the index
 * limits for naming, counting and reading alike. MatchWeaponCRCToEnum supplies the kills index for
 * a weapon, so the weapon table and the kill names must keep the same order.
 */
#include "game/GameplayStatManager.h"

#include <cstring>
#include <iterator>

#include "core/Print.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"
#include "game/NameManager.h"
#include "game/PlayerWeaponIds.h"

constinit NameManager* GameplayStatManager::s_pNameManager = nullptr;

// Zero-filled before any code runs, so the getters return empty names and counts of 0 until
// Startup has run. Categories 10 and 14, which Startup skips, keep returning them.
constinit char GameplayStatManager::m_CategoriesName[kCategoryCount][kNameLength] = {};
constinit int32_t GameplayStatManager::m_SubCatCount[kCategoryCount] = {};
constinit char GameplayStatManager::m_ShotsName[kShotsCount][kNameLength] = {};
constinit char GameplayStatManager::m_HitsName[kHitsCount][kNameLength] = {};
constinit char GameplayStatManager::m_KillsName[kKillsCount][kNameLength] = {};
constinit char GameplayStatManager::m_RallyName[kRallyCount][kNameLength] = {};

namespace {

// The counters a record has for a category (the fixed layout), 0 for none.
int CounterCapacity(int category) {
  // The same four categories appear in the switches of SetDisplayName, GetDisplayName and
  // Counters; a category given counters has to be added to all of them.
  switch (category) {
    case GAMEPLAY_STAT_SHOTS_FIRED: return GameplayStatManager::kShotsCount;
    case GAMEPLAY_STAT_HITS: return GameplayStatManager::kHitsCount;
    case GAMEPLAY_STAT_KILLS: return GameplayStatManager::kKillsCount;
    case GAMEPLAY_STAT_RALLY: return GameplayStatManager::kRallyCount;
    default: return 0;
  }
}

bool ValidCategory(int category) {
  return category >= 0 && category < GameplayStatManager::kCategoryCount;
}

void CopyName(char (&destination)[GameplayStatManager::kNameLength], const char* name) {
  // Clearing all 32 bytes first supplies the terminator, since at most 31 characters are copied,
  // and removes the tail of a longer earlier name. "Vickers Machine-Gun Mk3 (Naval)" is exactly 31
  // characters and just fits.
  std::memset(destination, 0, sizeof destination);
  if (name == nullptr) return;
  const size_t length = strnlen(name, sizeof destination - 1);
  std::memcpy(destination, name, length);
}

struct WeaponEnum {
  uint32_t weaponId;  // the weapon's name CRC
  int index;          // its kills sub-category
};

// The index is a row of kKills in Startup: kStick maps to 27, which is "Stick Grenades" there.
// Indices 0, 1, 7, 10 and 30 have no entry, so a lookup gives 1 only as the fallback and never
// gives the other four.
constexpr WeaponEnum kWeaponEnums[] = {
    {PlayerWeaponId::kKills2, 2},        {0x19EFCB83u, 3},  {976395946u, 4},   {PlayerWeaponId::kKills5, 5},
    {0xF13B6367u, 6},                    {0xF509B477u, 8},  {0xCAA30F19u, 9},  {PlayerWeaponId::kScopedRifle, 11},
    {PlayerWeaponId::kKills12, 12},      {0x66933768u, 13}, {0x9EE3C6AAu, 14}, {PlayerWeaponId::kKills15, 15},
    {0x10736232u, 16},                   {0x8ABB7B20u, 17}, {0x963CC704u, 18}, {PlayerWeaponId::kKills19, 19},
    {PlayerWeaponId::kKills20, 20},      {PlayerWeaponId::kMountedGun, 21},    {0x8F73286Fu, 22},
    {0x9C4BB2DFu, 23},                   {0xABB2FE06u, 24}, {0x02F76426u, 25}, {0x54189559u, 26},
    {PlayerWeaponId::kStick, 27},        {PlayerWeaponId::kKills28, 28},       {0x1B347A87u, 29},
};

}  // namespace

void GameplayStatManager::InitClass() {
  if (s_pNameManager != nullptr) return;
  const char* previousLabel = VOP_getallocid();
  // The previous label is put back after the allocation, so later allocations are not filed under
  // this one.
  VOP_setallocid("GameplayStatManager:196");
  s_pNameManager = new NameManager;
  VOP_setallocid(previousLabel);
  if (s_pNameManager == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "GameplayStatManager: no memory for the name table\n");
    return;
  }
  Vantor::ResourceManager::Register(s_pNameManager, Vantor::ResourceManager::Id("NameTableType"));
}

void GameplayStatManager::Startup() {
  SetupCategory(GAMEPLAY_STAT_SHOTS_FIRED, "Shots Fired", kShotsCount);
  SetupCategory(GAMEPLAY_STAT_HITS, "Hits", kHitsCount);
  SetupCategory(GAMEPLAY_STAT_KILLS, "Kills", kKillsCount);
  SetupCategory(GAMEPLAY_STAT_NEMESIS_ELIMINATED, "Nemesis Eliminated", 0);
  SetupCategory(GAMEPLAY_STAT_SECONDARY_OBJECTIVE_SUCCEEDED, "Secondary Objective Succeeded", 0);
  SetupCategory(GAMEPLAY_STAT_HITS_TAKEN, "Hits Taken", 0);
  SetupCategory(GAMEPLAY_STAT_MELEE_KILL, "Melee Kill", 0);
  SetupCategory(GAMEPLAY_STAT_RALLY_BAR_FILLED, "Rally Bar Filled", 0);
  SetupCategory(GAMEPLAY_STAT_RALLY, "Rally", kRallyCount);
  SetupCategory(GAMEPLAY_STAT_ALLY_DEATHS, "Ally Deaths", 0);
  SetupCategory(GAMEPLAY_STAT_PLAYER_SQUAD_DEATHS, "Player Squad Deaths", 0);
  SetupCategory(GAMEPLAY_STAT_PLAYER_DEATHS, "Player Deaths", 0);
  SetupCategory(GAMEPLAY_STAT_DOCUMENT_COLLECTED, "Document Collected", 0);

  static constexpr const char* kShots[] = {"Pistol Shots", "MMG Shots", "Grenade Shots",
                                           "Melee Shots", "Other Shots"};
  // Every hit counter but the tank's has a name.
  static constexpr const char* kHits[] = {"Head Shots",      "Left Arm Shots", "Right Arm Shots",
                                          "Left Leg Shots",  "Right Leg Shots", "Groin Shots",
                                          "Torso Shots"};
  static constexpr const char* kKills[] = {
      "Melee",
      "Webley Mk IV",
      "M1911A1 Automatic",
      "Pistole P08",
      "Toakrev TT-33",
      "Karabiner 98",
      "Enfield No 1 Mk III",
      "Enfield No 4 Mk I",
      "Moisan-Nagant Model 1891/30",
      "Moison-Nagant Sniper",
      "M1D Garand Sniper",
      "M1 Garand",
      "Thompson M1928A1",
      "Sten Mk II",
      "MP28",
      "MP40",
      "PPSh-41",
      "Bren Gun Mk1",
      "Degtyarev DP Model 1928",
      "BAR M1918A2",
      "StG 44",
      "Maschinengewehr 42",
      "Vickers Machine-Gun Mk3 (Naval)",
      "M1910",
      "Browning M1919A4",
      "Lewis Gun",
      "50 Cal",
      "Stick Grenades",
      "M1 Bazooka",
      "Boys Antitank Rifle MkI",
      "Number of Tanks Killed",
  };
  static constexpr const char* kRally[] = {"Headshots",    "Melee Attacks",   "Double Kills",
                                           "Triple Kills", "Quadruple Kills", "Quintuple Kills",
                                           "Nemesis Kills", "Tank Kills"};
  // Ties each list to its loop bound below, so a counter added without a name stops the build
  // instead of reading past the list. Hits are held to kTankHits, 7, so row 7 of m_HitsName stays
  // empty while GetSubCategoryCount still reports 8.
  static_assert(std::size(kShots) == kShotsCount && std::size(kKills) == kKillsCount &&
                std::size(kRally) == kRallyCount && std::size(kHits) == kTankHits);

  for (int i = 0; i < kShotsCount; ++i) SetDisplayName(GAMEPLAY_STAT_SHOTS_FIRED, i, kShots[i]);
  for (int i = 0; i < kTankHits; ++i) SetDisplayName(GAMEPLAY_STAT_HITS, i, kHits[i]);
  for (int i = 0; i < kKillsCount; ++i) SetDisplayName(GAMEPLAY_STAT_KILLS, i, kKills[i]);
  for (int i = 0; i < kRallyCount; ++i) SetDisplayName(GAMEPLAY_STAT_RALLY, i, kRally[i]);
}

void GameplayStatManager::Shutdown() {
  // The manager is not deleted here, so a later InitClass finds the pointer set and creates
  // nothing.
  if (s_pNameManager != nullptr) s_pNameManager->Clear();
}

bool GameplayStatManager::SetupCategory(int category, const char* name, int count) {
  // ValidCategory has to pass before the tables are indexed below. The capacity test lets shots
  // have 0 to 5 sub-categories, while Hits Taken, with no counters, takes only 0.
  if (!ValidCategory(category) || count < 0 || count > CounterCapacity(category)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "GameplayStatManager: category %d with %d sub-categories refused\n", category,
                 count);
    return false;
  }
  CopyName(m_CategoriesName[category], name);
  m_SubCatCount[category] = count;
  return true;
}

bool GameplayStatManager::SetDisplayName(int category, int index, const char* name) {
  // Points at rows of 32 characters, so names[index] is a whole name. It stays null for categories
  // without counters and for numbers that are no category, which is why ValidCategory is not
  // called.
  char(*names)[kNameLength] = nullptr;
  switch (category) {
    case GAMEPLAY_STAT_SHOTS_FIRED: names = m_ShotsName; break;
    case GAMEPLAY_STAT_HITS: names = m_HitsName; break;
    case GAMEPLAY_STAT_KILLS: names = m_KillsName; break;
    case GAMEPLAY_STAT_RALLY: names = m_RallyName; break;
    default: break;
  }
  if (names == nullptr || index < 0 || index >= CounterCapacity(category)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "GameplayStatManager: display name %d of category %d refused\n", index,
                 category);
    return false;
  }
  CopyName(names[index], name);
  return true;
}

const char* GameplayStatManager::GetCategoryName(int category) {
  return ValidCategory(category) ? m_CategoriesName[category] : "";
}

const char* GameplayStatManager::GetDisplayName(int category, int index) {
  // An unknown category has capacity 0, so this test turns away every index for it.
  if (index < 0 || index >= CounterCapacity(category)) return "";
  switch (category) {
    case GAMEPLAY_STAT_SHOTS_FIRED: return m_ShotsName[index];
    case GAMEPLAY_STAT_HITS: return m_HitsName[index];
    case GAMEPLAY_STAT_KILLS: return m_KillsName[index];
    case GAMEPLAY_STAT_RALLY: return m_RallyName[index];
    default: return "";
  }
}

int GameplayStatManager::GetSubCategoryCount(int category) {
  return ValidCategory(category) ? m_SubCatCount[category] : 0;
}

int GameplayStatManager::MatchWeaponCRCToEnum(uint32_t weaponId) {
  for (const WeaponEnum& entry : kWeaponEnums) {
    if (entry.weaponId == weaponId) return entry.index;
  }
  return kDefaultWeaponEnum;
}

kestrel::be_u32* GameplayStatManager::Counters(int category, int* count) {
  *count = CounterCapacity(category);
  switch (category) {
    case GAMEPLAY_STAT_SHOTS_FIRED: return m_Shots;
    case GAMEPLAY_STAT_HITS: return m_Hits;
    case GAMEPLAY_STAT_KILLS: return m_Kills;
    case GAMEPLAY_STAT_RALLY: return m_Rally;
    default: return nullptr;
  }
}

const kestrel::be_u32* GameplayStatManager::Counters(int category, int* count) const {
  // The other overload only picks an array and writes *count, never the record, so the cast breaks
  // no const promise.
  return const_cast<GameplayStatManager*>(this)->Counters(category, count);
}

void GameplayStatManager::Reset() {
  for (int category = 0; category < kCategoryCount; ++category) {
    // Cleared before the null test below, so categories that have only a total are reset as well.
    m_Totals[category] = 0;
    int count = 0;
    kestrel::be_u32* counters = Counters(category, &count);
    if (counters == nullptr) continue;
    // The slot holds an address inside this very record, so a copied record's slots still name the
    // old arrays until Reset runs on the copy, which also clears its counts.
    m_SubCategories[category] = counters;
    for (int i = 0; i < count; ++i) counters[i] = 0;
  }
  // The flag belongs to the one shared name table, so resetting any record clears it for all of
  // them.
  if (s_pNameManager != nullptr) s_pNameManager->SetFlag(0);
}

// Counting writes this record's own counters, the arrays the slots name after Reset;
// a record whose bytes were copied, or that was never reset, still counts into
// itself.
bool GameplayStatManager::Notify(int category, int subCategory, int amount) {
  int count = 0;
  kestrel::be_u32* counters = ValidCategory(category) ? Counters(category, &count) : nullptr;
  // subCategory is checked only where counters exist: Notify(GAMEPLAY_STAT_HITS_TAKEN, 99, 1)
  // still counts and ignores the 99. The checks come before the writes, so a refused call changes
  // neither total nor counter.
  if (!ValidCategory(category) || (counters != nullptr && (subCategory < 0 || subCategory >= count))) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "GameplayStatManager: statistic %d/%d out of range; not counted\n", category,
                 subCategory);
    return false;
  }
  // The sum is cut to 16 bits: 65535 plus 1 gives 0. A negative amount subtracts, as 5 plus -1
  // wraps round to 4. The 32-bit counter goes on past 65535, so a total can end up smaller than
  // the sum of its counters.
  m_Totals[category] = static_cast<uint16_t>(m_Totals[category] + static_cast<uint32_t>(amount));
  if (counters != nullptr) {
    counters[subCategory] = counters[subCategory] + static_cast<uint32_t>(amount);
  }
  return true;
}

uint32_t GameplayStatManager::GetTotal(int category) const {
  return ValidCategory(category) ? static_cast<uint32_t>(m_Totals[category]) : 0;
}

uint32_t GameplayStatManager::GetSubCategoryValue(int category, int index) const {
  int count = 0;
  const kestrel::be_u32* counters = Counters(category, &count);
  if (counters == nullptr || index < 0 || index >= count) return 0;
  return counters[index];
}
