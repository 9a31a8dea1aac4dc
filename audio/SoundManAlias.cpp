// The sound manager's alias resolution: an alias's rows in the alias table become the
// entries to play now (random groups, play probability, banks present, voice limits).

#include <algorithm>
#include <iterator>

#include "audio/BankMan.h"
#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "audio/UberColumns.h"
#include "core/Print.h"
#include "platform/arena/ByteSwap.h"

namespace Vantor {

namespace {

constexpr int kMostGroupMembers = 128;
constexpr int kWeightBankMissing = -2;


// The running-bounds walk of a weighted choice over `count` members.
int AliasWalkWeights(const int* weights, int count, int roll) {
  // The roll must lie between 1 and the sum of the weights. With weights 50, 30, 20 and roll 60,
  // the span above 0 up to 50 misses and the span above 50 up to 80 holds it, so member 1 is
  // returned. A weight of 0 makes an empty span that no roll can hit.
  int low = 0;
  int high = weights[0];
  for (int i = 1; i < count; ++i) {
    if (low < roll && roll <= high) return i - 1;
    low = high;
    high += weights[i];
  }
  // The loop does not test the last member's span, so a roll that fits no earlier one belongs
  // here.
  return count - 1;
}

}  // namespace

uint8_t* SoundMan::RowCell(int row, int column) const {
  if (row < 0 || row >= m_alias.rowCount || column < 0 || column >= m_alias.columnCount) return nullptr;
  return UberRow(m_alias, row) + static_cast<uint32_t>(m_alias.columns[column].offset);
}

// Needs the row keys in ascending order. An alias may own several adjacent rows and the halving
// can land on any of them, so a hit steps back to the first: keys 5, 9, 9, 9, 12 searched for 9
// hit row 2 and return row 1.
int SoundMan::SearchForAlias(uint32_t crc) const {
  int low = 0;
  int high = m_alias.rowCount - 1;
  while (low <= high) {
    const int middle = (low + high) / 2;
    const uint32_t key = RowKey(middle);
    if (key == crc) {
      int first = middle;
      while (first > 0 && RowKey(first - 1) == crc) --first;
      return first;
    }
    if (key < crc) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

// Besides a table weight, weight can come back as -1 (shuffled group) or -2 (bank not loaded).
// Without a readable probability column the caller's value stays, so callers must set it
// beforehand.
int SoundMan::GetMultSettings(int row, int& weight, int& probability) const {
  weight = 0;
  int group = 0;
  uint32_t mask = 0;
  int found = 0;
  for (int c = 0; c < m_alias.columnCount && found < 4; ++c) {
    const uint32_t crc = m_alias.columns[c].crc;
    bool read = false;
    const int32_t v = ReadAliasCell(RowCell(row, c), m_alias.columns[c].type, read);
    if (!read) continue;
    if (crc == kColumnGroup) {
      // The cell's top bit is the recently played flag, not part of the number: 0x85 is group 5,
      // played.
      group = v & 0x7F;
    } else if (crc == kColumnWeight) {
      weight = static_cast<int8_t>(v) < 0 ? -1 : static_cast<int8_t>(v);
    } else if (crc == kColumnProbability) {
      probability = static_cast<int8_t>(v) <= 0 ? 100 : static_cast<int8_t>(v);
    } else if (crc == kColumnBankMask) {
      mask = static_cast<uint32_t>(v);
    } else {
      continue;
    }
    ++found;
  }
  // The mask's top bit marks a stream, which needs no loaded bank.
  if ((mask & 0x80000000u) == 0 && !m_pBankMan->IsBankLoaded(mask)) weight = kWeightBankMissing;
  return group;
}

bool SoundMan::GetMultGroupMemberRecentPlayed(int row) const {
  const uint8_t* cell = RowCell(row, FindUberColumn(m_alias, kColumnGroup, 0));
  return cell != nullptr && (cell[0] & 0x80) != 0;
}

void SoundMan::SetMultGroupMemberRecentPlayed(int row, int group, bool played) {
  const uint8_t value = static_cast<uint8_t>((group & 0x7F) | (played ? 0x80 : 0));
  UpdateAliasRowParameter(row, kColumnGroup, &value, sizeof value);
}

void SoundMan::UpdateAliasRowParameter(int row, uint32_t columnCrc, const uint8_t* value, size_t bytes) {
  if (value == nullptr) return;
  for (int c = 0; c < m_alias.columnCount; ++c) {
    if (m_alias.columns[c].crc == columnCrc) WriteUberCell(RowCell(row, c), m_alias.columns[c].type, value, bytes);
  }
}

// When the weights add up to 0, for instance because each member sits out as just played, the
// first member is used. The roll starts at 1 because 0 lies in no span.
int SoundMan::SelectGroupEntry(const int* weights, int count) {
  if (count <= 1) return 0;
  int total = 0;
  for (int i = 0; i < count; ++i) total += weights[i];
  if (total <= 0) return 0;
  return AliasWalkWeights(weights, count, RandomInRange(1, total));
}

// Works in rounds: members still to play weigh 1 and played ones 0, so total is the number left.
// If B and then A of three have played, the weights are 0, 0, 1: C is chosen, all flags are
// cleared and C alone is flagged again, which keeps it from opening the next round.
int SoundMan::SelectShuffleGroupEntry(const int* weights, int count, const int* rows, int group) {
  if (count <= 1) return 0;
  int total = 0;
  for (int i = 0; i < count; ++i) total += weights[i];
  const int roll = total > 1 ? RandomInRange(1, total) : 1;
  const int chosen = AliasWalkWeights(weights, count, roll);
  if (total == 1) {
    for (int i = 0; i < count; ++i) SetMultGroupMemberRecentPlayed(rows[i], group, false);
  }
  SetMultGroupMemberRecentPlayed(rows[chosen], group, true);
  return chosen;
}

int SoundMan::GetAssetType(int row) {
  // The column index is kept between calls so the search is not repeated; it must be back at 0
  // before another table is used.
  for (; m_cachedBankMaskColumn < m_alias.columnCount; ++m_cachedBankMaskColumn) {
    const ColumnMap& column = m_alias.columns[m_cachedBankMaskColumn];
    if (column.crc == kColumnBankMask && column.type == 5u) {
      return (kestrel::LoadBE32(RowCell(row, m_cachedBankMaskColumn)) >> 31) != 0 ? 1 : 0;
    }
  }
  return -1;
}

int SoundMan::GetVoiceLimitByte(int row) const {
  const uint8_t* cell = RowCell(row, FindUberColumn(m_alias, kColumnVoiceLimit, 0));
  return cell != nullptr ? cell[0] : 0;
}

// The low four bits hold the limit and the high four the voices counted. 0x23 is two of three: it
// becomes 0x33 and 0 is returned, and the next call returns 1 without counting. A zero byte means
// no limit and gives -1.
int SoundMan::IncrementVoiceLimit(int row) {
  uint8_t* cell = RowCell(row, FindUberColumn(m_alias, kColumnVoiceLimit, 0));
  if (cell == nullptr || cell[0] == 0) return -1;
  const int limit = cell[0] & 0x0F;
  const int count = cell[0] >> 4;
  if (count == limit) return 1;
  // A count already above the limit (only from the file) keeps counting up to 15.
  if (count == 15) return 1;
  cell[0] = static_cast<uint8_t>(((count + 1) << 4) | limit);
  return 0;
}

void SoundMan::DecrementVoiceLimit(int row) {
  uint8_t* cell = RowCell(row, FindUberColumn(m_alias, kColumnVoiceLimit, 0));
  if (cell == nullptr || cell[0] == 0) return;
  const int limit = cell[0] & 0x0F;
  const int count = cell[0] >> 4;
  if (count > 0) cell[0] = static_cast<uint8_t>(((count - 1) << 4) | limit);
}

void SoundMan::ReportMissingBank(uint32_t alias, uint32_t mask) {
  for (int i = 0; i < m_reportedAliasCount; ++i) {
    if (m_reportedAliases[i] == alias) return;
  }
  if (m_reportedAliasCount == static_cast<int>(std::size(m_reportedAliases))) return;
  m_reportedAliases[m_reportedAliasCount++] = alias;
  PRINT_string(PRINT_CHANNEL_ALERT, "alias %08X: no bank of its mask %08X is loaded; it plays nothing\n", alias, mask);
}

int SoundMan::GetSoundEntries(SoundEntryPool& pool, uint32_t crc) {
  pool.Clear();
  int row = SearchForAlias(crc);
  if (row < 0) return -1;
  int result = -1;
  int added = 0;
  int probability = 100;
  bool bankMissing = false;
  int weights[kMostGroupMembers];
  int rows[kMostGroupMembers];
  while (row < m_alias.rowCount && RowKey(row) == crc && added < kMostPooledEntries) {
    int weight = 0;
    const int group = GetMultSettings(row, weight, probability);
    // A group counts its voices in its first row, whichever member is chosen, so all members share
    // one limit.
    const int limitRow = row;
    int chosen = -1;
    if (group > 0) {
      const bool shuffle = weight == -1;
      int kept = 0;
      int member = row;
      for (; member < m_alias.rowCount && RowKey(member) == crc; ++member) {
        int memberWeight = 0;
        int memberProbability = probability;
        if (GetMultSettings(member, memberWeight, memberProbability) != group) break;
        if (memberWeight == kWeightBankMissing) bankMissing = true;
        if (memberWeight == kWeightBankMissing || kept >= kMostGroupMembers) continue;
        // The group's single roll below therefore uses the probability of the last member kept.
        probability = memberProbability;
        const bool recent = GetMultGroupMemberRecentPlayed(member);
        if (shuffle) {
          memberWeight = recent ? 0 : 1;
        } else if (recent) {
          // A member just played sits out one selection. Its flag is cleared before the
          // probability roll, so a declined roll uses up that turn too.
          memberWeight = 0;
          SetMultGroupMemberRecentPlayed(member, group, false);
        }
        weights[kept] = memberWeight;
        rows[kept] = member;
        ++kept;
      }
      // The draw has 101 outcomes: 100 never declines, and 50 passes on 0 to 50. A decline does
      // not undo the 1 of an entry added earlier.
      if (RandomInRange(0, 100) > probability) {
        if (result != 1) result = 0;
      } else if (kept > 0) {
        int index = shuffle ? SelectShuffleGroupEntry(weights, kept, rows, group) : SelectGroupEntry(weights, kept);
        if (index < 0 || index >= kept) index = 0;
        chosen = rows[index];
        SetMultGroupMemberRecentPlayed(chosen, group, true);
      }
      row = member;
    } else {
      if (weight != kWeightBankMissing) chosen = row;
      else bankMissing = true;
      ++row;
    }
    if (chosen < 0) continue;
    const int assetType = GetAssetType(chosen);
    const int count = IncrementVoiceLimit(limitRow);
    const uint8_t* cells = UberRow(m_alias, chosen);
    if (assetType == 0) {
      SoundEntryBank entry;
      entry.SetSoundEntry(cells, m_alias.columns, m_alias.columnCount);
      entry.SetBankHandle(m_pBankMan->GetBankHandle(entry));
      entry.ResolveSlotNum(m_alias.slotOffsets, m_alias.slotOffsetCount);
      entry.SetVoiceLimit(count == 1);
      // At the limit the entry carries the row as well, because it takes over the voice of the
      // entry that the schedule drops for it.
      entry.SetVoiceLimitRow(count >= 0 ? limitRow : -1);
      pool.AddEntry(entry);
    } else {
      SoundEntryStream entry;
      entry.SetSoundEntry(cells, m_alias.columns, m_alias.columnCount);
      entry.SetPriority(entry.GetCategory());
      entry.SetVoiceLimit(count == 1);
      entry.SetVoiceLimitRow(count >= 0 ? limitRow : -1);
      pool.AddEntry(entry);
    }
    result = 1;
    ++added;
  }
  if (result == -1 && bankMissing) {
    const int column = FindUberColumn(m_alias, kColumnBankMask, 5);
    // The row variable has moved past the alias by now, so its first row is looked up again for
    // the mask to print.
    const uint8_t* cell = RowCell(SearchForAlias(crc), column);
    ReportMissingBank(crc, cell != nullptr ? kestrel::LoadBE32(cell) : 0);
  }
  return result;
}

}  // namespace Vantor
