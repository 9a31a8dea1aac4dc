/*
 * Keeps track of which occlusion queries are unanswered, in one flat table indexed by frame slot,
 * glare and view. MarkInFlight stamps an entry with its frame, and ReadTwoFramesAgo accepts an
 * answer only if the stamp matches, since entries are reused every three frames.
 */
#include "effects/GlareVisibilitySlots.h"

#include <algorithm>

int GlareVisibilitySlots::Entry(uint32_t frameId, int glareSlot, int view) {
  if (glareSlot < 0 || glareSlot >= kGlares || view < 0 || view >= kViews) return -1;
  // Frame 7, glare 5, view 2: slot 7 % 3 = 1, so 1 * 64 * 4 + 5 * 4 + 2 = 278.
  return static_cast<int>(frameId % kFrames) * kGlares * kViews + glareSlot * kViews + view;
}

void GlareVisibilitySlots::Clear() { std::fill(m_inFlight, m_inFlight + kEntries, false); }

void GlareVisibilitySlots::MarkInFlight(int entry, uint32_t frameId) {
  if (entry < 0 || entry >= kEntries) return;
  m_inFlight[entry] = true;
  m_issuedFrame[entry] = frameId;
}

bool GlareVisibilitySlots::QueryPending(int entry, uint32_t frameId) const {
  // Unsigned: a query stamped after `frameId` (a frame count started again) is stale.
  return InFlight(entry) && frameId - m_issuedFrame[entry] <= 2;
}

float GlareVisibilitySlots::ReadTwoFramesAgo(uint32_t frameId, int glareSlot, int view, ResultReader reader) {
  if (frameId < 2) return 0.0f;
  const int entry = Entry(frameId - 2, glareSlot, view);
  if (!InFlight(entry)) return 0.0f;
  if (m_issuedFrame[entry] != frameId - 2) {
    m_inFlight[entry] = false;
    return 0.0f;
  }
  uint16_t visible = 0;
  uint16_t total = 0;
  // The flag is cleared only after a successful read.
  if (reader == nullptr || !reader(entry, visible, total)) return 0.0f;
  m_inFlight[entry] = false;
  if (visible == 0 || total == 0) return 0.0f;
  return std::clamp(static_cast<float>(visible) / static_cast<float>(total), 0.0f, 1.0f);
}
