#pragma once
// The single player's objective list (the pause menu's objectives and the
// end-of-level screen's completed-objectives block), numbered from 1. Main thread.
//
// The program has no scripted objectives: the list is empty. Its state in the
// save data is then empty too: Serialize writes and reads nothing.

#include <cstdint>

class PlayerObjectives {
 public:
  // Never null.
  static PlayerObjectives* Instance();
  void Reset();
  // Writes or reads the list through the settings' serializer.
  void Serialize();
  int GetNumTotalObjectives() const;
  // Entry `index` (from 1). Past the last entry: "", type 0 (empty), not complete, no
  // sub-objectives.
  const char* GetObjectiveText(unsigned index) const;
  uint8_t GetObjectiveType(unsigned index) const;
  bool GetObjectiveStatus(unsigned index) const;
  void GetSubObjectiveStatus(unsigned index, int* total, int* completed) const;
};
