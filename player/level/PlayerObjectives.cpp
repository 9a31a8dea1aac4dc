/*
 * Keeps the level's objectives in a fixed table, with entries, types and positions in parallel
 * arrays. Callers use indices from 1, and Find turns them into array places and rejects the rest,
 * so a bad index gives a default answer or no change. AddObjective fills a slot and the other
 * calls alter its flags, counts or text. Serialize carries only the two flags of each entry, so
 * the objectives themselves have to be added by the level.
 */
#include "player/level/PlayerObjectives.h"

#include <cstdio>
#include <cstring>

#include "core/Print.h"
#include "game/CGameSettings.h"

// The table is constant-initialized and gets its real starting state from Reset on the first call,
// so it depends on no start-up order.
PlayerObjectives* PlayerObjectives::Instance() {
  static constinit PlayerObjectives s_objectives;
  static constinit bool s_reset = false;
  if (!s_reset) {
    s_objectives.Reset();
    s_reset = true;
  }
  return &s_objectives;
}

// Index 1 is entry 0 and kMaxObjectives is the last entry; 0, negative and larger values give
// null.
PlayerObjectives::Entry* PlayerObjectives::Find(int index) {
  return index >= 1 && index <= kMaxObjectives ? &m_entries[index - 1] : nullptr;
}

const PlayerObjectives::Entry* PlayerObjectives::Find(int index) const {
  return index >= 1 && index <= kMaxObjectives ? &m_entries[index - 1] : nullptr;
}

void PlayerObjectives::Reset() {
  for (int i = 0; i < kMaxObjectives; ++i) {
    m_entries[i] = Entry();
    m_types[i] = kTypeUnset;
    m_positions[i] = CVector3(0.0f, 0.0f, 0.0f);
  }
  m_numObjectives = 0;
  m_numCountedApart = 0;
  // Until an objective is added at index 1, its text reads as this placeholder.
  std::snprintf(m_entries[0].text, sizeof m_entries[0].text, "%s", kNoPrimaryText);
}

// The count is shown only while sub-objectives remain: total 3 and completed 1 add "1/3" and a
// line break after the text, while 3 of 3 or a total of 0 leave the text plain. The counts must
// therefore be set before this is called, and long text is cut to the buffer.
void PlayerObjectives::ComposeText(Entry& entry, const char* text) {
  const int32_t total = entry.subObjectivesTotal;
  const int32_t completed = entry.subObjectivesCompleted;
  if (total > 0 && completed != total) {
    std::snprintf(entry.text, sizeof entry.text, "%s   %d/%d\n", text, completed, total);
  } else {
    std::snprintf(entry.text, sizeof entry.text, "%s", text);
  }
}

void PlayerObjectives::AddObjective(int index, const char* text, bool countedApart, bool visible, bool complete,
                                    int32_t subObjectivesTotal, bool primary, bool thirdKind,
                                    const CVector3& position) {
  Entry* entry = Find(index);
  if (entry == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "objectives: index %d is not one of 1-%d; the objective is not added\n", index,
                 kMaxObjectives);
    return;
  }
  entry->subObjectivesTotal = subObjectivesTotal;
  // A objective added as complete starts with all its sub-objectives done, so ComposeText leaves
  // the count off.
  entry->subObjectivesCompleted = complete ? subObjectivesTotal : 0;
  if (text != nullptr) {
    ComposeText(*entry, text);
  } else {
    std::snprintf(entry->text, sizeof entry->text, "Error: String Table: %s", "(null)");
  }
  entry->textLength = static_cast<uint8_t>(std::strlen(entry->text));
  entry->complete = complete;
  entry->countedApart = countedApart;
  entry->visible = visible;
  // The third kind wins over `primary` when both are set.
  m_types[index - 1] = thirdKind ? kTypeThird : primary ? kTypePrimary : kTypeSecondary;
  m_positions[index - 1] = position;
  // Exactly one counter goes up, and a refused index has returned before this point.
  ++(countedApart ? m_numCountedApart : m_numObjectives);
}

// Looks at the slot of index 1 alone.
bool PlayerObjectives::AtLeastOnePrimaryObjectiveExists() const { return m_types[0] == kTypePrimary; }

void PlayerObjectives::IncrementCompletedSubObjectives(int index) {
  // The stored text keeps its old count; ChangeObjectivePrompt composes it anew with the current
  // numbers.
  if (Entry* entry = Find(index)) ++entry->subObjectivesCompleted;
}

void PlayerObjectives::ChangeObjectivePrompt(int index, const char* text) {
  Entry* entry = Find(index);
  if (entry == nullptr) return;
  if (text == nullptr) {
    entry->text[0] = '\0';
  } else {
    ComposeText(*entry, text);
  }
}

void PlayerObjectives::ShowObjective(int index) {
  if (Entry* entry = Find(index)) entry->visible = true;
}

bool PlayerObjectives::IsObjectiveVisible(int index) const {
  const Entry* entry = Find(index);
  return entry != nullptr && entry->visible;
}

// Sets the flag alone; the sub-objective counts and the text stay as they are.
void PlayerObjectives::SetObjectiveStatus(int index, bool complete) {
  if (Entry* entry = Find(index)) entry->complete = complete;
}

bool PlayerObjectives::GetObjectiveStatus(int index) const {
  const Entry* entry = Find(index);
  return entry != nullptr && entry->complete;
}

void PlayerObjectives::GetSubObjectiveStatus(int index, int* total, int* completed) const {
  // Both pointers are written in every case, so neither may be null; a bad index gives 0 and 0.
  const Entry* entry = Find(index);
  *total = entry != nullptr ? entry->subObjectivesTotal : 0;
  *completed = entry != nullptr ? entry->subObjectivesCompleted : 0;
}

int PlayerObjectives::GetNumTotalObjectives() const { return m_numObjectives + m_numCountedApart; }

// The pointer leads into the table, so its text changes with a later prompt change or Reset.
const char* PlayerObjectives::GetObjectiveText(int index) const {
  const Entry* entry = Find(index);
  return entry != nullptr ? entry->text : "";
}

void PlayerObjectives::GetObjectivePos(int index, CVector3& position) const {
  position = Find(index) != nullptr ? m_positions[index - 1] : CVector3(0.0f, 0.0f, 0.0f);
}

int32_t PlayerObjectives::GetObjectiveType(int index) const {
  return Find(index) != nullptr ? m_types[index - 1] : kTypeUnset;
}

// One path serves saving and loading, so the order of the fields is the stream's format. The entry
// count goes first; on loading, a different count stops before any flag is read and leaves the
// table unchanged.
bool PlayerObjectives::Serialize(CGameSettings& settings) {
  int count = kMaxObjectives;
  settings.SerializeValue(count, kCountBits);
  if (settings.SerializingIn() && count != kMaxObjectives) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "objectives: the checkpoint stream holds %d entries, not %d; no objective flag is taken\n", count,
                 kMaxObjectives);
    return false;
  }
  for (Entry& entry : m_entries) {
    settings.SerializeValue(entry.complete);
    settings.SerializeValue(entry.visible);
  }
  return true;
}
