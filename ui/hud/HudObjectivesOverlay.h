#pragma once
// The display's mission-objectives overlay: a line for each objective given, in the
// order they were given, with the objective's index and whether it is complete. The
// display has no art: the overlay keeps its lines and draws nothing. Main thread.

#include <cstdint>

namespace hud {

class HudObjectivesOverlay {
 public:
  static constexpr int kMaxLines = 14;
  static constexpr int kMaxTextLength = 255;  // longer texts are cut
  static constexpr int kNoLine = -1;

  // Fills the next slot with the objective's text, not complete; false (nothing added)
  // without a text or once the overlay holds kMaxLines lines.
  bool AddObjectiveText(int index, const char* text);
  // The same at the slot a checkpoint kept; a slot outside the overlay adds nothing.
  // The line count covers the slot.
  void AddObjectiveTextFromCheckpoint(int index, const char* text, int32_t slot);
  // The objective's line, if it has one, takes the text.
  void UpdateObjectiveText(int index, const char* text);
  void CompleteObjective(int index);
  void SetObjectiveCompleteFromCheckpoint(int index) { CompleteObjective(index); }
  // The slot of the objective's line; kNoLine when it has none.
  int32_t GetTextBufferPosition(int index) const;
  int GetNumLines() const { return m_numLines; }
  // A slot's text ("" for an empty one) and complete mark.
  const char* GetText(int slot) const;
  bool IsComplete(int slot) const;
  void Clear();

 private:
  struct Line {
    char text[kMaxTextLength + 1] = {};
    int index = 0;
    bool complete = false;
  };
  void Fill(int slot, int index, const char* text);

  Line m_lines[kMaxLines];
  int m_numLines = 0;
};

}  // namespace hud
