#pragma once
// Level statistics of one local player: a total per category (shots fired, hits,
// kills, deaths, documents collected, ...) and, for shots, hits, kills and rally
// events, a counter per sub-category (weapon class, body part, weapon, rally event).
// Four records live in the core settings block and more in the player profile; both
// are persistent, so a record is a console record: fixed 300-byte layout, words
// big-endian. The category and sub-category names are static tables shared by every
// record, filled by Startup for the statistics screens. Main thread only.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"

class NameManager;

enum EGameplayStatCategory : int32_t {
  GAMEPLAY_STAT_SHOTS_FIRED = 0,
  GAMEPLAY_STAT_HITS = 1,
  GAMEPLAY_STAT_KILLS = 2,
  GAMEPLAY_STAT_NEMESIS_ELIMINATED = 3,
  GAMEPLAY_STAT_SECONDARY_OBJECTIVE_SUCCEEDED = 4,
  GAMEPLAY_STAT_HITS_TAKEN = 5,
  GAMEPLAY_STAT_MELEE_KILL = 6,
  GAMEPLAY_STAT_RALLY_BAR_FILLED = 7,
  GAMEPLAY_STAT_RALLY = 8,
  GAMEPLAY_STAT_ALLY_DEATHS = 9,
  GAMEPLAY_STAT_UNUSED_10 = 10,  // has a total but no name
  GAMEPLAY_STAT_PLAYER_SQUAD_DEATHS = 11,
  GAMEPLAY_STAT_PLAYER_DEATHS = 12,
  GAMEPLAY_STAT_DOCUMENT_COLLECTED = 13,
  GAMEPLAY_STAT_CATEGORY_COUNT = 15,  // totals in a record (14 has no name either)
};

class GameplayStatManager {
 public:
  static constexpr int kCategoryCount = GAMEPLAY_STAT_CATEGORY_COUNT;
  static constexpr int kNameLength = 32;  // characters per name, terminator included
  static constexpr int kShotsCount = 5;
  static constexpr int kHitsCount = 8;
  // The hits sub-category of a single player's hit on a tank: the last hit counter,
  // which has no display name.
  static constexpr int kTankHits = kHitsCount - 1;
  static constexpr int kKillsCount = 31;
  static constexpr int kRallyCount = 8;
  // Kills sub-category of a weapon that MatchWeaponCRCToEnum does not know.
  static constexpr int kDefaultWeaponEnum = 1;

  // Creates the name manager and registers it as the "NameTableType" handler. Once
  // per run; later calls do nothing.
  static void InitClass();
  // Fills the category names, sub-category counts and sub-category display names.
  static void Startup();
  // Empties the name table (record count, first index and flag).
  static void Shutdown();

  // Setting up the static tables. Names longer than 31 characters are cut. False
  // (nothing changed) for a category outside 0 .. 14, a count larger than the
  // record has counters for, or a display name outside the category's counters.
  static bool SetupCategory(int category, const char* name, int count);
  static bool SetDisplayName(int category, int index, const char* name);

  // "" for a category or index out of range or never named.
  static const char* GetCategoryName(int category);
  static const char* GetDisplayName(int category, int index);
  // 0 for a category out of range or not set up.
  static int GetSubCategoryCount(int category);

  // The kills sub-category of a weapon (its name CRC); 1 for any other id.
  static int MatchWeaponCRCToEnum(uint32_t weaponId);

  // On a record. The record must lie in console memory (the core settings block,
  // the profile, the arena): its sub-category slots hold console addresses of its
  // own counter arrays. Points the four sub-category slots into the record, clears
  // every total and counter, and clears the name manager's flag.
  void Reset();
  // Adds amount to the category's total (16-bit, wraps) and, for the four categories
  // with sub-categories, to the sub-category's counter (32-bit, wraps). A category
  // outside 0 .. 14, or a sub-category outside the category's counters, is reported
  // and counts nothing: false.
  bool Notify(int category, int subCategory, int amount);

  // 0 for indices out of range.
  uint32_t GetTotal(int category) const;
  uint32_t GetSubCategoryValue(int category, int index) const;

  static NameManager* s_pNameManager;

  // The record, in its console layout.
  kestrel::be_u16 m_Totals[kCategoryCount] = {};
  uint8_t m_Padding[2] = {};
  // Per category: the console address of its counters inside this record; set by
  // Reset for categories 0, 1, 2 and 8, left alone for the others.
  kestrel::ConsolePtr<kestrel::be_u32> m_SubCategories[kCategoryCount] = {};
  kestrel::be_u32 m_Shots[kShotsCount] = {};
  kestrel::be_u32 m_Hits[kHitsCount] = {};
  kestrel::be_u32 m_Kills[kKillsCount] = {};
  kestrel::be_u32 m_Rally[kRallyCount] = {};

 private:
  // This record's counters of a category, and how many; null and 0 for categories
  // without sub-categories.
  kestrel::be_u32* Counters(int category, int* count);
  const kestrel::be_u32* Counters(int category, int* count) const;

  static char m_CategoriesName[kCategoryCount][kNameLength];
  static int32_t m_SubCatCount[kCategoryCount];
  static char m_ShotsName[kShotsCount][kNameLength];
  static char m_HitsName[kHitsCount][kNameLength];
  static char m_KillsName[kKillsCount][kNameLength];
  static char m_RallyName[kRallyCount][kNameLength];
};

static_assert(offsetof(GameplayStatManager, m_Totals) == 0);
static_assert(offsetof(GameplayStatManager, m_SubCategories) == 32);
static_assert(offsetof(GameplayStatManager, m_Shots) == 92);
static_assert(offsetof(GameplayStatManager, m_Hits) == 112);
static_assert(offsetof(GameplayStatManager, m_Kills) == 144);
static_assert(offsetof(GameplayStatManager, m_Rally) == 268);
static_assert(sizeof(GameplayStatManager) == 300);
static_assert(alignof(GameplayStatManager) == 1);
