#include "ui/hud/HudObjectivesOverlay.h"

#include <cstdio>

namespace hud {

void HudObjectivesOverlay::Fill(int slot, int index, const char* text) {
  Line& line = m_lines[slot];
  std::snprintf(line.text, sizeof line.text, "%s", text);
  line.index = index;
  line.complete = false;
}

bool HudObjectivesOverlay::AddObjectiveText(int index, const char* text) {
  if (text == nullptr || m_numLines >= kMaxLines) return false;
  Fill(m_numLines++, index, text);
  return true;
}

void HudObjectivesOverlay::AddObjectiveTextFromCheckpoint(int index, const char* text, int32_t slot) {
  if (text == nullptr || slot < 0 || slot >= kMaxLines) return;
  Fill(slot, index, text);
  if (m_numLines <= slot) m_numLines = slot + 1;
}

void HudObjectivesOverlay::UpdateObjectiveText(int index, const char* text) {
  const int32_t slot = GetTextBufferPosition(index);
  if (slot != kNoLine && text != nullptr) std::snprintf(m_lines[slot].text, sizeof m_lines[slot].text, "%s", text);
}

void HudObjectivesOverlay::CompleteObjective(int index) {
  const int32_t slot = GetTextBufferPosition(index);
  if (slot != kNoLine) m_lines[slot].complete = true;
}

int32_t HudObjectivesOverlay::GetTextBufferPosition(int index) const {
  for (int slot = 0; slot < m_numLines; ++slot) {
    if (m_lines[slot].index == index && m_lines[slot].text[0] != '\0') return slot;
  }
  return kNoLine;
}

const char* HudObjectivesOverlay::GetText(int slot) const {
  return slot >= 0 && slot < kMaxLines ? m_lines[slot].text : "";
}

bool HudObjectivesOverlay::IsComplete(int slot) const { return slot >= 0 && slot < kMaxLines && m_lines[slot].complete; }

void HudObjectivesOverlay::Clear() {
  for (Line& line : m_lines) line = Line{};
  m_numLines = 0;
}

}  // namespace hud
