#pragma once
// The in-flight table of the glare occlusion queries. A query issued in one frame is
// answered by the GPU's pixel counters some time later; its answer is read two frames
// after it was issued, so the CPU never waits for the GPU. Three frame slots keep a
// query, its answer and the next query apart; each holds one entry per glare pool
// slot and view. Main thread only.

#include <cstdint>

class GlareVisibilitySlots {
 public:
  static constexpr int kFrames = 3;
  static constexpr int kGlares = 64;
  static constexpr int kViews = 4;
  static constexpr int kEntries = kFrames * kGlares * kViews;

  // Reads a query's answer: true when it has arrived, with the pixels that passed the
  // depth test and the pixels drawn.
  using ResultReader = bool (*)(int entry, uint16_t& visible, uint16_t& total);

  // The entry of a glare pool slot and a view in the frame's slot; -1 when either is
  // out of range.
  static int Entry(uint32_t frameId, int glareSlot, int view);

  void Clear();
  bool InFlight(int entry) const { return entry >= 0 && entry < kEntries && m_inFlight[entry]; }
  // The entry's query went out in frame `frameId`.
  void MarkInFlight(int entry, uint32_t frameId);
  // True when the entry holds a query issued within the two frames up to `frameId`:
  // one still to be answered. An older query (its glare left the view before its
  // answer was read) is stale, and the entry takes a new one.
  bool QueryPending(int entry, uint32_t frameId) const;

  // The answer of the query issued two frames before `frameId` for the glare and view:
  // the fraction 0-1 of its pixels that were visible. With no query then, or in the
  // first two frames, 0; an answer the GPU has not given leaves the entry in flight.
  // An entry issued in another frame than the one two before is stale: dropped, 0.
  float ReadTwoFramesAgo(uint32_t frameId, int glareSlot, int view, ResultReader reader);

 private:
  bool m_inFlight[kEntries] = {};
  uint32_t m_issuedFrame[kEntries] = {};
};
