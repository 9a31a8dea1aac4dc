// The player profile's medals, bonuses and cheats, and the completed-objectives
// record.
//
// A mission without a finished-level entry of its own takes a free entry (keys -1
// or medal byte 0xFF) for its medals, head shots and died flag; when none is free
// they are not recorded. They never land in another mission's entry.

#include <algorithm>
#include <cstring>

#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/Services.h"

using kestrel::game::g_services;
using kestrel::game::CurrentPlayerTuning;

namespace {

// Passed unchanged with each medal notification; only the type and the second id vary with the
// medal.
constexpr uint32_t kMedalText = 0x21E99960;
constexpr uint32_t kNotificationDefault = 0x02D7046B;
constexpr float kNotificationSeconds = 3.0f;

// Both outputs are set to -1 before the service is asked, so without the service callers get -1
// for both. ValidCampaign and GetIndexIntoFinishedLevelData reject that pair, so nothing is
// stored.
void CurrentCampaignMission(int* campaign, int* mission) {
  *campaign = *mission = -1;
  if (g_services.currentCampaignMission != nullptr) g_services.currentCampaignMission(campaign, mission);
}

bool ValidCampaign(int campaign) { return campaign >= 0 && campaign < SPlayerProfile::kCampaigns; }

// Either mark alone makes an entry free: the unused medal byte or a campaign key of -1.
// FindOrClaimEntry relies on this to pick entries it may overwrite.
bool InUse(const SFinishedLevelData& entry) {
  return entry.medals != MEDAL_ENTRY_UNUSED && entry.campaign != -1;
}

// Saturates at 255. A plain ++ would wrap the byte to 0 and wipe out the bonuses or medal count
// earned so far.
void Increment(uint8_t& count) {
  if (count < 0xFF) ++count;
}

void ShowMedalNotification(uint8_t bits) {
  if (g_services.hudNotification == nullptr) return;
  int32_t type = 2;
  uint32_t id = kNotificationDefault;
  // The first match wins, so when several bits arrive together only one notification is shown, in
  // this order of priority. Bits that match none of the tests keep type 2 and the default id.
  if (bits & MEDAL_CAMPAIGN_4) type = 1;
  else if (bits & MEDAL_HEADSHOTS) type = 4, id = 0xB88A6D4A;
  else if (bits & MEDAL_MISSION_2) type = 3;
  else if (bits & MEDAL_CAMPAIGN_COUNT) type = 5, id = 0xA3DC5E00;
  g_services.hudNotification(kMedalText, type, kNotificationSeconds, id);
}

}  // namespace

bool CGameSettings::HasCheat(int cheat) const {
  // The mask brings any int into 0..63 and the bit < 32 test then guards the shift, since shifting
  // a 32-bit value by 32 or more is undefined. Cheat 65 is thus read as bit 1, while 40 and -1
  // (bit 63) give false.
  const int bit = cheat & 63;
  return bit < 32 && (m_core->profile.cheatsUnlocked & (1u << bit)) != 0;
}

// Reads the active mask alone and does not look at the unlocked mask; InitCheatsFromOptions
// combines the two.
bool CGameSettings::IsCheatActive(int cheat) const {
  const int bit = cheat & 63;
  return bit < 32 && (m_core->profile.cheatsActive & (1u << bit)) != 0;
}

void CGameSettings::InitCheatsFromOptions() {
  static constexpr struct {
    int cheat, flag;
  } kPairs[] = {{1, 2}, {2, 14}, {3, 12}, {4, 13}, {7, 15}, {8, 16}, {10, 0}, {11, 4}};
  for (const auto& pair : kPairs) {
    // The flag of a cheat that is not unlocked is left as it was, not cleared. An unlocked cheat
    // writes its flag either way, so switching it off in the options gives 0.
    if (HasCheat(pair.cheat)) g_cheats.flags[pair.flag] = IsCheatActive(pair.cheat) ? 1 : 0;
  }
}

void CGameSettings::SetCheatsUnlocked() {
  PRINT_string(PRINT_CHANNEL_SYSTEM,
               "SETCHEATSUNLOCKED - Unlocking cheats based on current performance...\n");
}

int CGameSettings::GetIndexIntoFinishedLevelData(int campaign, int mission) const {
  // Free entries can carry -1 keys, so without this test a search for "no mission" could match a
  // free entry and return its index.
  if (campaign == -1 || mission == -1) return -1;
  for (int i = 0; i < SPlayerProfile::kFinishedLevels; ++i) {
    const SFinishedLevelData& entry = m_core->profile.finishedLevels[i];
    if (entry.campaign == campaign && entry.mission == mission) return i;
  }
  return -1;
}

// The result is a reference and cannot signal a miss: a pair without an entry gets entry 0, which
// may hold another mission's data. FindOrClaimEntry reports a miss with null instead.
SFinishedLevelData& CGameSettings::GetFinishedLevelDataFromProfile(int campaign, int mission) {
  const int index = GetIndexIntoFinishedLevelData(campaign, mission);
  return m_core->profile.finishedLevels[index < 0 ? 0 : index];
}

SFinishedLevelData& CGameSettings::GetCurrentFinishedLevelData() {
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  return GetFinishedLevelDataFromProfile(campaign, mission);
}

// Looks for the mission's own entry first and claims a free one only on a miss, so a mission does
// not end up with two entries. Callers must handle null, which means an invalid pair or a full
// table.
SFinishedLevelData* CGameSettings::FindOrClaimEntry(int campaign, int mission) {
  if (!ValidCampaign(campaign) || mission < 0) return nullptr;
  const int index = GetIndexIntoFinishedLevelData(campaign, mission);
  if (index >= 0) return &m_core->profile.finishedLevels[index];
  for (SFinishedLevelData& entry : m_core->profile.finishedLevels) {
    if (InUse(entry)) continue;
    // The whole entry is reset before the keys are set, so head shots, died and completed from an
    // earlier use do not pass to the new mission.
    entry = SFinishedLevelData{};
    entry.campaign = campaign;
    entry.mission = mission;
    entry.value = -1;
    return &entry;
  }
  PRINT_string(PRINT_CHANNEL_ALERT,
               "CGameSettings: no finished-level entry for campaign %d mission %d; not recorded\n",
               campaign, mission);
  return nullptr;
}

// Whether every entry of the campaign in use has all the medal bits (or, with
// completed, its completed byte set).
bool CGameSettings::CampaignEntriesAll(int campaign, uint8_t medalBits, bool completed) const {
  for (const SFinishedLevelData& entry : m_core->profile.finishedLevels) {
    if (!InUse(entry) || entry.campaign != campaign) continue;
    // With completed set, medalBits is ignored. Otherwise all the bits are needed at once: for
    // medalBits 0x13 an entry holding 0x11 fails.
    if (completed ? entry.completed == 0 : (entry.medals & medalBits) != medalBits) return false;
  }
  // Also reached when the campaign has no entry in use. Missions without an entry are not looked
  // at, so they cannot hold back a campaign medal.
  return true;
}

// Splits bits into a mission part, kept in the mission's entry, and a campaign part, kept in the
// campaign's byte. The result is true when at least one part gained a bit, even if the other could
// not be stored or was already held.
bool CGameSettings::AwardMedal(uint8_t bits, int campaign, int mission) {
  if (!ValidCampaign(campaign)) return false;
  bool awarded = false;
  const uint8_t missionBits = bits & MEDAL_MISSION_BITS;
  if (missionBits != 0) {
    SFinishedLevelData* entry = FindOrClaimEntry(campaign, mission);
    if (entry != nullptr && (entry->medals & missionBits) != missionBits) {
      entry->medals = entry->medals | missionBits;
      awarded = true;
    }
  }
  const uint8_t campaignBits = bits & static_cast<uint8_t>(~MEDAL_MISSION_BITS);
  uint8_t& campaignMedals = m_core->profile.campaignMedals[campaign];
  // Tests for any missing bit: with campaignBits 0x28 and 0x08 stored, the AND gives 0x08, so the
  // byte becomes 0x28 and the award counts. A repeat finds 0x28 and does nothing, which also ends
  // the recursion through AfterAward.
  if (campaignBits != 0 && (campaignMedals & campaignBits) != campaignBits) {
    campaignMedals |= campaignBits;
    awarded = true;
  }
  // Runs after both bytes are stored because AfterAward reads them back to decide on further
  // medals. It receives the full bits argument, including bits that were already held.
  if (awarded) AfterAward(bits, campaign);
  return awarded;
}

bool CGameSettings::AwardMedal(uint8_t bits) {
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  return AwardMedal(bits, campaign, mission);
}

// Bonuses, notification, and the campaign medals a new medal can complete.
void CGameSettings::AfterAward(uint8_t bits, int campaign) {
  SPlayerProfile& profile = m_core->profile;
  if (bits & MEDAL_NO_DEATHS) Increment(profile.sprintBonusCount);
  if (bits & MEDAL_ALL_NO_DEATHS) Increment(profile.healthRegenBonusCount);
  if (bits & MEDAL_CAMPAIGN_COUNT) Increment(profile.totalHealthBonusCount);
  if (bits & 0x0F) ShowMedalNotification(bits);
  // One step per successful award call, however many bits it carried. Awards made from within this
  // method come back here and count as well.
  Increment(profile.campaignMedalCounts[campaign]);
  // Equality makes this fire as the count reaches the threshold. The nested award raises the count
  // past it, and since each step is compared in the call that made it, nested awards cannot jump
  // over the threshold. Mission -1 is enough because a campaign-wide bit needs no entry.
  if (profile.campaignMedalCounts[campaign] == CurrentPlayerTuning().medalsForCampaignMedal) {
    AwardMedal(MEDAL_CAMPAIGN_COUNT, campaign, -1);
  }
  if ((bits & MEDAL_NO_DEATHS) && CampaignEntriesAll(campaign, MEDAL_NO_DEATHS, false)) {
    AwardMedal(MEDAL_ALL_NO_DEATHS, campaign, -1);
  }
  // Campaign 1 does without bit 0x04, the one difference between the two masks. The compare below
  // is for equality, so any further bit in the campaign byte makes it fail.
  const uint8_t everyMedal = campaign == 1 ? 0x68 : 0x6C;
  if (profile.campaignMedals[campaign] == everyMedal &&
      CampaignEntriesAll(campaign, MEDAL_MISSION_BITS, false)) {
    AwardMedal(MEDAL_CAMPAIGN_ALL, campaign, -1);
  }
  // The nested awards above have already run, so their effects are signalled before those of the
  // medal that caused them. Bits outside 0x38 trigger no effect.
  if (g_services.localPlayerMedalEffects != nullptr && (bits & 0x38)) {
    g_services.localPlayerMedalEffects((bits & 0x28) != 0, (bits & MEDAL_NO_DEATHS) != 0);
  }
}

void CGameSettings::CountHeadshot() {
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  SFinishedLevelData* entry = FindOrClaimEntry(campaign, mission);
  if (entry == nullptr) return;
  // The sum is made in int and clamped, so the 16-bit counter stays at 65535 instead of wrapping
  // to 0 and falling below the target again.
  entry->headshots = static_cast<uint16_t>(std::min<int>(entry->headshots + 1, 0xFFFF));
  kestrel::game::CurrentLevelInfo level;
  if (g_services.currentLevel != nullptr && g_services.currentLevel(&level) &&
      level.headshotTarget > 0 && entry->headshots >= level.headshotTarget) {
    AwardMedal(MEDAL_HEADSHOTS, campaign, mission);
  }
}

void CGameSettings::CountPlayerDeath() {
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  // A flag, not a count: one death is enough for AwardCampaignMedals to withhold the no-deaths
  // medal until ResetPlayerDeathCount clears it.
  if (SFinishedLevelData* entry = FindOrClaimEntry(campaign, mission)) entry->died = 1;
}

void CGameSettings::ResetHeadshotCount() {
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  // Looks the entry up without claiming one, so a reset does not use up a free entry. Medals
  // already earned stay.
  const int index = GetIndexIntoFinishedLevelData(campaign, mission);
  if (index >= 0) m_core->profile.finishedLevels[index].headshots = 0;
}

void CGameSettings::ResetPlayerDeathCount() {
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  const int index = GetIndexIntoFinishedLevelData(campaign, mission);
  if (index >= 0) m_core->profile.finishedLevels[index].died = 0;
}

void CGameSettings::AwardCampaignMedals() {
  PRINT_string(PRINT_CHANNEL_ALERT, "AWARDCAMPAIGNMEDALS - Awarding campaign medals!\n");
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  if (!ValidCampaign(campaign)) return;
  const int index = GetIndexIntoFinishedLevelData(campaign, mission);
  // A mission without an entry has no recorded death and counts as survived; AwardMedal then tries
  // to claim an entry for it.
  const bool died = index >= 0 && m_core->profile.finishedLevels[index].died != 0;
  if (!died) AwardMedal(MEDAL_NO_DEATHS, campaign, mission);
  // The mission just played counts as completed only once RecordLevelCompletion has set its byte,
  // so that call has to come first.
  if (CampaignEntriesAll(campaign, 0, true)) AwardMedal(MEDAL_ALL_COMPLETED, campaign, mission);
}

// Takes a snapshot that RestoreCachedLevelMedals can put back, undoing medals and bonuses gained
// in between. An invalid campaign leaves the snapshot marked not valid, which turns the restore
// into a no-op.
void CGameSettings::CacheLevelMedals() {
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  m_cachedMedals = CachedMedals{};
  if (!ValidCampaign(campaign)) return;
  const SPlayerProfile& profile = m_core->profile;
  const int index = GetIndexIntoFinishedLevelData(campaign, mission);
  // 0xEC here and 0x13 below are complements: the first selects the campaign-wide bits, the second
  // the bits kept per mission. Both must match the masks in RestoreCachedLevelMedals.
  m_cachedMedals.campaignMedals = profile.campaignMedals[campaign] & 0xEC;
  m_cachedMedals.missionMedals = index >= 0 ? profile.finishedLevels[index].medals & 0x13 : 0;
  m_cachedMedals.medalCount = profile.campaignMedalCounts[campaign];
  m_cachedMedals.sprint = profile.sprintBonusCount;
  m_cachedMedals.healthRegen = profile.healthRegenBonusCount;
  m_cachedMedals.totalHealth = profile.totalHealthBonusCount;
  m_cachedMedals.valid = true;
}

// The snapshot does not store its campaign and mission, so the current mission must still be the
// one that was cached. Head shots, died and completed are not rolled back, and the snapshot stays
// valid for another restore.
void CGameSettings::RestoreCachedLevelMedals() {
  int campaign, mission;
  CurrentCampaignMission(&campaign, &mission);
  if (!m_cachedMedals.valid || !ValidCampaign(campaign)) return;
  SPlayerProfile& profile = m_core->profile;
  profile.campaignMedals[campaign] =
      static_cast<uint8_t>((profile.campaignMedals[campaign] & ~0xEC) | m_cachedMedals.campaignMedals);
  const int index = GetIndexIntoFinishedLevelData(campaign, mission);
  if (index >= 0) {
    uint8_t& medals = profile.finishedLevels[index].medals;
    // Replaces the mission bits and keeps the rest: 0x11 now with 0x01 cached gives 0x01. An entry
    // claimed since the snapshot was cached as 0 and loses its mission medals.
    medals = static_cast<uint8_t>((medals & ~0x13) | m_cachedMedals.missionMedals);
  }
  profile.campaignMedalCounts[campaign] = m_cachedMedals.medalCount;
  profile.sprintBonusCount = m_cachedMedals.sprint;
  profile.healthRegenBonusCount = m_cachedMedals.healthRegen;
  profile.totalHealthBonusCount = m_cachedMedals.totalHealth;
}

float CGameSettings::GetHealthRegenBonus() const {
  const uint8_t count = m_core->profile.healthRegenBonusCount;
  // Multiplayer ignores profile bonuses; 0 is the neutral value here, whereas GetSprintBonus
  // returns 1 because its result is a factor.
  if ((m_core->mpGameFlags & SCoreGameSettings::kMultiplayer) || count == 0) return 0.0f;
  return CurrentPlayerTuning().healthRegenBonus * static_cast<float>(count);
}

float CGameSettings::GetTotalHealthBonus() const {
  const uint8_t count = m_core->profile.totalHealthBonusCount;
  if ((m_core->mpGameFlags & SCoreGameSettings::kMultiplayer) || count == 0) return 0.0f;
  // The tuning value is in percent: 5 with three bonuses gives 0.01 * 5 * 3 = 0.15.
  return 0.01f * CurrentPlayerTuning().totalHealthBonus * static_cast<float>(count);
}

float CGameSettings::GetSprintBonus() const {
  const uint8_t count = m_core->profile.sprintBonusCount;
  if ((m_core->mpGameFlags & SCoreGameSettings::kMultiplayer) || count == 0) return 1.0f;
  // Only the part above 1 is multiplied, so bonuses add up and do not compound: a factor of 1.1
  // with three bonuses gives 1.3.
  return 1.0f + (CurrentPlayerTuning().sprintFactor - 1.0f) * static_cast<float>(count);
}

void CGameSettings::RecordLevelCompletion(int campaign, int mission) {
  if (m_core == nullptr) return;
  if (SFinishedLevelData* entry = FindOrClaimEntry(campaign, mission)) entry->completed = 1;
  // Stored one higher than the arguments: campaign 0, mission 4 becomes 1 and 5. This happens even
  // when no finished-level entry was free.
  m_core->currentLevel.campaign = campaign + 1;
  m_core->currentLevel.mission = mission + 1;
  CompileCompletedObjectivesInfo();
}

bool CGameSettings::IsMultiplayer() const {
  return m_core != nullptr && (m_core->mpGameFlags & SCoreGameSettings::kMultiplayer) != 0;
}

int CGameSettings::GetLocalPlayerCount() const {
  if (!IsMultiplayer()) return 1;
  // The upper clamp keeps loops over the local players within arrays of kLocalPlayers elements.
  return m_core->mpPlayerCount < SCoreGameSettings::kLocalPlayers ? m_core->mpPlayerCount
                                                                   : SCoreGameSettings::kLocalPlayers;
}

bool CGameSettings::IsLevelCompleted() const {
  return m_core != nullptr && (m_core->checkpoint.savePoint & SCoreGameSettings::kLevelCompleted) != 0;
}

void CGameSettings::SetLevelCompleted(bool completed) {
  if (m_core == nullptr) return;
  if (completed) {
    m_core->checkpoint.savePoint |= SCoreGameSettings::kLevelCompleted;
  } else {
    // The completed mark is one bit of the save point byte, so both branches leave the other bits
    // alone.
    m_core->checkpoint.savePoint &= static_cast<uint8_t>(~SCoreGameSettings::kLevelCompleted);
  }
}

void CGameSettings::SetCurrentLevelId(uint32_t levelCrc) {
  if (m_core != nullptr) m_core->levelId = levelCrc;
}

void CGameSettings::CompileCompletedObjectivesInfo() {
  // Cleared before the service check, so no objectives of an earlier level remain when there is no
  // service or the new level has fewer.
  std::memset(static_cast<void*>(m_core->completedObjectives), 0, sizeof m_core->completedObjectives);
  if (g_services.playerObjective == nullptr) return;
  kestrel::game::ObjectiveInfo info;
  // Objective ids start at 1 and records at 0. The first id the service refuses ends the list, so
  // objectives after a gap are not recorded.
  for (int i = 1; i <= SCoreGameSettings::kCompletedObjectives && g_services.playerObjective(i, &info); ++i) {
    SCompletedObjective& record = m_core->completedObjectives[i - 1];
    record.type = info.type;
    record.status = info.status;
    record.subObjectivesDone = info.subObjectivesDone;
    record.subObjectivesTotal = info.subObjectivesTotal;
    // strncpy needs a valid source, so a null text is copied as an empty string.
    std::strncpy(record.text, info.text != nullptr ? info.text : "", SCompletedObjective::kTextLength);
  }
}
