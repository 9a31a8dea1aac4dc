#pragma once
// The current mission's objectives as the player sees them: fifteen entries numbered
// from 1 (1 is the mission's primary objective), each with the text the pause screen
// and the objective displays show, whether it is shown and complete, its sub-objective
// counter, its kind and its place in the world. Mission objective script objects fill
// and update it; the objective screens and the completed-objectives summary read it; a
// checkpoint keeps each entry's complete and visible flags. Main thread.
//
// An index outside 1 to 15 is ignored by the setters and reads as an empty entry.

#include <cstdint>

#include "core/CVector3.h"

class CGameSettings;

class PlayerObjectives {
 public:
  static constexpr int kMaxObjectives = 15;
  // Texts are cut to 64 characters (the terminating NUL not counted).
  static constexpr int kMaxTextLength = 64;
  // Objective kinds.
  enum ObjectiveType : int32_t {
    kTypeUnset = 0,
    kTypePrimary = 1,
    kTypeSecondary = 2,
    kTypeThird = 3,
  };
  // The checkpoint record: the entry count in 6 bits, then each entry's complete and
  // visible flags, one bit each.
  static constexpr int kCountBits = 6;
  static constexpr int kSerializedBits = kCountBits + 2 * kMaxObjectives;
  // Entry 1's text after a reset.
  static constexpr const char* kNoPrimaryText = "Error: No primary objective set";

  // Never null; reset when first made.
  static PlayerObjectives* Instance();
  // Every entry cleared, both counters 0, entry 1's text kNoPrimaryText.
  void Reset();
  // Fills the entry: its completed count is the total when `complete`, else 0; while
  // sub-objectives remain the text carries the counter "   completed/total\n". A null
  // text becomes "Error: String Table: (null)". The kind: third when `thirdKind`, else
  // primary or secondary. Counts one objective added with or without `countedApart`.
  void AddObjective(int index, const char* text, bool countedApart, bool visible, bool complete,
                    int32_t subObjectivesTotal, bool primary, bool thirdKind, const CVector3& position);
  // Whether entry 1 is a primary objective.
  bool AtLeastOnePrimaryObjectiveExists() const;
  void IncrementCompletedSubObjectives(int index);
  // Replaces the text (a null text empties it), with the counter as AddObjective adds it.
  void ChangeObjectivePrompt(int index, const char* text);
  void ShowObjective(int index);
  bool IsObjectiveVisible(int index) const;
  void SetObjectiveStatus(int index, bool complete);
  bool GetObjectiveStatus(int index) const;
  void GetSubObjectiveStatus(int index, int* total, int* completed) const;
  // The objectives added, counted apart or not.
  int GetNumTotalObjectives() const;
  // "" outside the table.
  const char* GetObjectiveText(int index) const;
  void GetObjectivePos(int index, CVector3& position) const;
  int32_t GetObjectiveType(int index) const;

  // Writes or reads the checkpoint record through the settings' serializer. A record
  // whose count is not 15 is refused (reported, false) and no flag is taken from it.
  bool Serialize(CGameSettings& settings);

 private:
  struct Entry {
    char text[kMaxTextLength + 1] = {};
    uint8_t textLength = 0;
    bool complete = false;
    bool countedApart = false;
    bool visible = false;
    int32_t subObjectivesTotal = 0;
    int32_t subObjectivesCompleted = 0;
  };
  // The entry of a 1-based index; null outside the table.
  Entry* Find(int index);
  const Entry* Find(int index) const;
  // The text, then the counter while sub-objectives remain, cut to 64 characters.
  static void ComposeText(Entry& entry, const char* text);

  Entry m_entries[kMaxObjectives];
  int32_t m_types[kMaxObjectives] = {};
  CVector3 m_positions[kMaxObjectives] = {};
  int32_t m_numObjectives = 0;
  int32_t m_numCountedApart = 0;
};
