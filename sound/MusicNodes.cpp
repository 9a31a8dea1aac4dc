// How a track walks its map: branch choice by control value, repeat counter or random
// value, routing tables, logic nodes passed on the way, and the next segment queued
// on the back end, held back to the master track's beat where the section asks.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "core/Print.h"
#include "sound/MusicPrivate.h"
#include "sound/SndUtil.h"

namespace Koru {

uint32_t seedKORU[6] = {};

namespace {

// Logic nodes passed through on one entry before the walk counts as a loop that never
// reaches a segment.
constexpr int kMostLogicSteps = 256;

void KoruTellProgress(int track, int node) {
  if (songprogress) songprogress(kwstate->handle | (1u << track), node);
}

KORUTRACK* KoruNodeTrack(const MapNode& node) {
  return node.track < kMostTracks ? kwstate->tracks[node.track] : nullptr;
}

int KoruSegmentLength(const MapNode& node) {
  return node.kind > 0 ? static_cast<int>(kwstate->map.SegmentLength(node.kind - 1)) : 0;
}

}  // namespace

// The music's generator starts from the sound engine's own seeds.
uint32_t KORUI_random() {
  static bool seeded = false;
  if (!seeded) {
    std::copy(std::begin(SNDIrandseedorig), std::end(SNDIrandseedorig), seedKORU);
    seeded = true;
  }
  return SNDI_randomstep(seedKORU);
}

// A range that contains the value wins, the earlier one if ranges overlap. Otherwise the nearest
// bound decides: for ranges 0 to 10 and 20 to 30, value 14 lies 4 and 6 away and takes the first.
// Ties keep the earlier branch.
int KORUI_pickclosestbranch(const MusicMapView& map, const MapNode& node, int value) {
  if (node.branchCount == 0) return -1;
  for (int i = 0; i < node.branchCount; ++i) {
    const MapBranch b = map.Branch(node, i);
    if (b.lowest <= value && value <= b.highest) return b.destination;
  }
  int best = 0;
  int bestDistance = 127;
  for (int i = 0; i < node.branchCount; ++i) {
    const MapBranch b = map.Branch(node, i);
    const int distance = std::min(std::abs(b.lowest - value), std::abs(b.highest - value));
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return map.Branch(node, best).destination;
}

int KORUI_nextnode(int n, int value, bool commit) {
  MapNode node;
  if (!kwstate->map.Node(n, &node)) return -1;
  KORUTRACK* track = KoruNodeTrack(node);
  if (track && track->repeatNode == n) {
    // An armed repeat node chooses by its counter, not by the caller's value. A count of 2 yields
    // 2, 1, 0 on successive committed passes, and the 0 pass disarms it. A negative count does not
    // run down: -1 yields 127 on each pass.
    value = MapSignedBits(static_cast<uint32_t>(track->repeatCounter), 0, 5) & 0x7F;
    if (node.repeatCount > 0 && commit) {
      if (track->repeatCounter == 0) {
        track->repeatNode = -1;
      } else {
        --track->repeatCounter;
      }
    }
  }
  return KORUI_pickclosestbranch(kwstate->map, node, value);
}

int KORUI_routenode(int from, int to) {
  MapNode node;
  uint32_t first = 0;
  int count = 0;
  if (!kwstate->map.Node(from, &node) || !kwstate->map.RouteTable(node.routeTable, &first, &count)) return to;
  for (int i = 0; i < count; ++i) {
    const uint32_t entry = kwstate->map.U32(first + kRouteEntryBytes * static_cast<uint32_t>(i));
    // The scan goes on after a match, so 5 to 9 followed by 9 to 12 turns 5 into 12. The
    // replacement is unsigned: 0xFFFF becomes 65535, which fails the later node lookup because a
    // 16-bit node count cannot exceed it.
    if (MapSignedBits(entry, 16, 16) == to) to = static_cast<int>(entry & 0xFFFFu);
  }
  return to;
}

// Walks from node to node until a segment is found, using the routing table of the starting node
// at each hop. Without commit it leaves tracks, events and the random sequence alone, so the
// answer can differ from a committed walk.
int KORUI_enternode(int from, int to, int value, bool commit) {
  if (to < 0) return -1;
  const int callerValue = value;
  int target = KORUI_routenode(from, to);
  for (int step = 0; step < kMostLogicSteps; ++step) {
    MapNode node;
    if (!kwstate->map.Node(target, &node)) return -1;
    // The table is applied once more to the segment found: with entries 9 to 12 and then 5 to 9,
    // the first scan turns 5 into 9 and this one gives 12. KORUI_queuenode checks the result's
    // kind again.
    if (node.kind > 0) return KORUI_routenode(from, target);
    KORUTRACK* track = KoruNodeTrack(node);
    if (commit) {
      switch (node.kind) {
        case kNodeSection:
          if (track) track->sectionNode = target;
          if (node.onEnterMode == 1) value = static_cast<int>(KORUI_random() & 0x7F);
          KoruTellProgress(node.track, target);
          break;
        case kNodeRepeatSetter:
          // Arming again while this node is counting would restart the count on each pass, and the
          // repeat would not run out.
          if (track && node.repeatCount != 0 && track->repeatNode != target) {
            track->repeatCounter = node.repeatCount;
            track->repeatNode = target;
          }
          break;
        case kNodeRandomValue: value = static_cast<int>(KORUI_random() & 0x7F); break;
        case kNodeEventTrigger: {
          const uint32_t event = kwstate->map.FindEvent(node.eventId, false);
          if (event != 0) KORUI_queuemapevent(kwstate, event);
          break;
        }
        default: break;
      }
    }
    const int next = KORUI_nextnode(target, value, commit);
    if (next < 0) {
      MapNode origin;
      if (commit && kwstate->map.Node(from, &origin)) KoruTellProgress(origin.track, next);
      return -1;
    }
    target = KORUI_routenode(from, next);
    // A random draw steers the one choice made above; the next logic node starts from the caller's
    // value again.
    value = callerValue;
  }
  PRINT_string(PRINT_CHANNEL_ALERT, "music map %s: node %d leads round logic nodes that never reach a segment\n",
               kwstate->mapName, to);
  return -1;
}

bool KORUI_beatinfo(KORUTRACK* track, KORUBEATINFO* info) {
  if (track->backEnd == nullptr) return false;
  const KORUSTATUS& status = track->backEnd->GetKoruStatus();
  MapNode node;
  if (!kwstate->map.Node(status.currentNode, &node) || node.kind <= 0) return false;
  const int length = status.segmentLength > 0 ? status.segmentLength : KoruSegmentLength(node);
  KORUBEATINFO& i = *info;
  i.beatsPerBar = node.beatsPerBar;
  i.beatUnit = node.beatUnit;
  i.segmentLength = length;
  // For 8000 ms in 4 bars of 4 beats, a bar is 2000 and a beat 500. With 3300 ms left the next bar
  // is 1300 away, the next beat 300, and 4700 elapsed makes currentBeat 2.
  i.msPerBar = node.bars > 0 ? length / node.bars : length;
  i.msPerBeat = node.bars > 0 && node.beatsPerBar > 0 ? length / (node.bars * node.beatsPerBar) : i.msPerBar;
  i.timeToSegmentEnd = std::max(0, status.timeRemaining);
  i.timeToNextBar = i.msPerBar > 0 ? i.timeToSegmentEnd % i.msPerBar : 0;
  i.timeToNextBeat = i.msPerBeat > 0 ? i.timeToSegmentEnd % i.msPerBeat : 0;
  const int elapsed = length - i.timeToSegmentEnd;
  i.currentBeat = i.msPerBeat > 0 && i.beatsPerBar > 0 ? (elapsed / i.msPerBeat) % i.beatsPerBar + 1 : 1;
  return true;
}

int KORUI_timeremaining(KORUTRACK* track) {
  if (track->backEnd == nullptr) return 0;
  int total = 0;
  for (int i = 0;; ++i) {
    const int remaining = track->backEnd->TimeRemaining(i);
    // A negative answer is what ends the loop, so a zero entry does not cut the sum short.
    if (remaining < 0) return total;
    total += remaining;
  }
}

uint32_t KORUI_sampleoffset(int n) {
  MapNode node;
  if (!kwstate->map.Node(n, &node) || node.kind <= 0) return 0;
  return kwstate->map.SegmentLocation(node.kind - 1);
}

// Returns the beat to enter on and writes the time at which it falls. *startTime stays 0 when
// there is nothing to wait for, which KoruHoldForBeat turns into startPending.
int KORUI_choosesynchtime(int n, int section, const KORUBEATINFO& info, uint32_t* startTime) {
  *startTime = 0;
  MapNode node, sec;
  if (n < 0 || !kwstate->map.Node(n, &node) || !kwstate->map.Node(section, &sec) || sec.sectionIndex < 0) return 1;
  const int length = KoruSegmentLength(node);
  int beat = node.beatsPerBar != 0 && node.bars != 0 ? length / (node.beatsPerBar * node.bars) : length;
  if (sec.followMaster) beat = info.msPerBeat;
  const int bpb = std::max(1, node.beatsPerBar);
  const int remaining = info.timeToSegmentEnd;
  const int elapsed = info.segmentLength - remaining;
  if (beat <= 0) return 1;
  int wait = 0;
  int result;
  switch (sec.synchMode) {
    case 1:
    case 3: {
      const int k = elapsed / beat;
      // With 500 ms beats and 1200 ms elapsed, k is 2 and the wait 300; in 4-beat bars mode 1
      // enters on beat 4, while mode 3 enters on beat 1.
      wait = (k + 1) * beat - elapsed;
      result = sec.synchMode == 1 ? ((k + 1) % bpb) + 1 : 1;
      break;
    }
    case 2: {
      // Less than a beat left: the wait runs to the segment's end.
      const int k = remaining / beat;
      // With 3300 ms left and 500 ms beats, k is 6, the wait 300 and, in bars of 4, the entry beat
      // 3. A k of 0 is kept apart because the divisor would be 0.
      wait = k == 0 ? remaining : remaining % (k * beat);
      result = bpb - (k % bpb) + 1;
      break;
    }
    default: return -1;
  }
  if (wait > 0) *startTime = milliseconds + static_cast<uint32_t>(wait);
  return result;
}

// The wait runs to the next point of a grid laid over the bar. For beat unit 4, division 8, count
// 1, offset 0 and 500 ms beats, step is 250; 700 ms into a 2000 ms bar the next point is 750, so
// the wait is 50.
int KORUI_calcwaitbeat(int count, int division, int offset, const KORUBEATINFO& info) {
  if (info.msPerBeat <= 0 || info.msPerBar <= 0 || division <= 0) return 0;
  const double f = static_cast<double>(info.beatUnit) / static_cast<double>(division);
  const double beat = static_cast<double>(info.msPerBeat);
  int64_t step = static_cast<int64_t>(std::min(f * count * beat, 1e12));
  // A step of 0 would divide by zero below, so one beat stands in.
  if (step <= 0) step = info.msPerBeat;
  const int64_t first = static_cast<int64_t>(std::min(f * offset * beat, 1e12));
  const int64_t bar = info.msPerBar;
  const int64_t inBar = bar - info.timeToNextBar;
  // The first of first + k x step that lies beyond the time into the bar (or reaches
  // the bar's end).
  int64_t t = first;
  if (t <= inBar && t < bar) {
    const int64_t past = (inBar + 1 - first + step - 1) / step;
    const int64_t toEnd = (bar - first + step - 1) / step;
    t = first + std::min(past, toEnd) * step;
  }
  // A point beyond the bar gives way to the first point of the next one: in a 2000 ms bar with
  // offset 0, step 750 at 1600 ms reaches 2250, which becomes 2000 and a wait of 400.
  if (t > bar) t = bar + first;
  return static_cast<int>(std::clamp<int64_t>(t - inBar, INT32_MIN, INT32_MAX));
}

namespace {

// Holds a bank track's first segment back to the master's beat; true when the
// request waits (a start time or the next pass), with kNotYet in *result when it must
// be tried again.
bool KoruHoldForBeat(KORUTRACK* track, const MapNode& section, int* result) {
  const int m = kwstate->masterTrack;
  KORUTRACK* master = m >= 0 && m != track->index ? kwstate->tracks[m] : nullptr;
  const bool syncToMaster = master && section.followMaster;
  KORUBEATINFO info{};
  const bool haveInfo = master && master->currentNode >= 0 && KORUI_beatinfo(master, &info);
  // A negative entryBeat marks a track that has not picked its beat; once one is stored, the next
  // call goes past this block.
  if (track->entryBeat < 0 && section.synchMode != 0 && master) {
    uint32_t start = 0;
    track->entryBeat = KORUI_choosesynchtime(track->currentNode, track->sectionNode, info, &start);
    if (start > 5 * kTimerIntervalMs) {
      track->startTime = start - 5 * kTimerIntervalMs;
    } else {
      track->startPending = true;
    }
    *result = 0;
    return true;
  }
  // With 500 ms beats and a shorter timer interval, 200 ms to the next beat means trying again
  // later, while 300 goes on and schedules the start below.
  if (track->entryBeat >= 0 && syncToMaster && haveInfo && info.timeToNextBeat >= static_cast<int>(kTimerIntervalMs) &&
      info.timeToNextBeat < info.msPerBeat / 2) {
    *result = kNotYet;
    return true;
  }
  track->entryBeat = std::max(track->entryBeat, 1);
  track->startTime = 0;
  if (syncToMaster && haveInfo && info.msPerBeat > 0) {
    // A beat less than one timer interval away is passed over for the one after it. The sum below
    // is signed 64-bit so that taking off the task interval cannot wrap below zero.
    const int toBeat = info.timeToNextBeat + (info.timeToNextBeat < static_cast<int>(kTimerIntervalMs) ? info.msPerBeat : 0);
    const int64_t start = static_cast<int64_t>(milliseconds) + toBeat - static_cast<int>(kTaskIntervalMs);
    track->startTime = start > 0 ? static_cast<uint32_t>(start) : 0;
  }
  return false;
}

}  // namespace

int KORUI_queuenode(KORUTRACK* track) {
  MapNode node;
  // The end of a walk clears the track and returns 0, because KORUI_seeknextnode would treat a
  // negative result as a failure and bring the old node back.
  if (track->currentNode < 0 || !kwstate->map.Node(track->currentNode, &node) || node.kind <= 0) {
    track->currentNode = -1;
    track->playId = -1;
    track->entryBeat = -1;
    track->sectionNode = -1;
    return 0;
  }
  MapNode section;
  const bool hasSection = kwstate->map.Node(node.sectionIndex, &section);
  track->sectionNode = hasSection ? node.sectionIndex : track->currentNode;
  if (!hasSection) section = node;
  const int length = KoruSegmentLength(node);
  const int beats = node.bars * node.beatsPerBar;
  track->barLength = node.bars != 0 ? length / node.bars : length;
  track->beatLength = beats != 0 ? length / beats : length;
  int beat = -1;
  int requestLength = length;
  if (!track->timerServiced) {
    track->entryBeat = -1;
  } else {
    int result = 0;
    if (KoruHoldForBeat(track, section, &result)) return result;
    beat = track->entryBeat;
    if (section.beatByBeat) {
      ++track->entryBeat;
      // For 2 bars of 4, requesting beat 8 sets entryBeat to 0, which makes KORUI_seeknextnode
      // leave the node; requesting beat 7 leaves 8, which is still within the node.
      if (beat >= beats) track->entryBeat = 0;
      requestLength = beats != 0 ? length / beats : length;
    } else {
      track->entryBeat = 0;
    }
  }
  const int id = track->backEnd->Play(track->currentNode, KORUI_sampleoffset(track->currentNode), beat, 0, requestLength);
  track->playId = id;
  return id < 0 ? id : 0;
}

void KORUI_seeknextnode(KORUTRACK* track) {
  if (track->currentNode < 0) return;
  // The walk below commits counters, section and queued events before Play can fail, so the state
  // to return to is taken first.
  const int savedQueue = kwstate->queueCount;
  const KORUTRACK saved = *track;
  int beat = track->timerServiced ? 1 : -1;
  MapNode current;
  kwstate->map.Node(track->currentNode, &current);
  const int e = track->entryBeat;
  int next;
  if (e > 0 && current.beatByBeat && e <= current.bars * current.beatsPerBar) {
    next = track->currentNode;
    beat = e;
  } else {
    next = KORUI_nextnode(track->currentNode, track->control, true);
    // KORUI_enternode returns on a negative node without reporting it, so the end is reported
    // here.
    if (next < 0) {
      KoruTellProgress(track->index, next);
    } else {
      next = KORUI_enternode(track->currentNode, next, track->control, true);
    }
  }
  track->currentNode = next;
  track->entryBeat = next >= 0 ? beat : -1;
  track->startTime = 0;
  const int result = KORUI_queuenode(track);
  // kNotYet keeps the new node, so the request can be repeated without walking again. Other
  // failures cut the events back to the old count and restore this track; progress calls and
  // random draws already made stay.
  if (result < 0 && result != kNotYet) {
    KORUI_truncatequeue(kwstate, savedQueue);
    *track = saved;
  }
}

}  // namespace Koru
