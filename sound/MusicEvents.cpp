// Music events: each project's queue of event copies and the interpreter that runs
// their action programs, one action at a time per event, until an action waits.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/Print.h"
#include "sound/MusicPrivate.h"

namespace Koru {

namespace {

// Copies map events into a per-project queue and runs their action programs a little on each pass.
// Queueing packs a copy at the end of the event buffer, clears its done marks and notes how deeply
// its actions are nested. A service pass releases an event that is finished, timed out or
// outranked, and otherwise moves its cursor forward until an action must wait, a loop ends the run
// or the program is over. Progress lives in the copies, as done bits and rewritten parameters, so
// the map's program can be queued again from its start.
enum : uint32_t {
  // Lives in the control word of a queued copy, where it lets the cursor pass an action without
  // running it.
  kActionDoneBit = 1u << 16,
  // Lives in the map's own event record, in the word at +16: filter actions write it and
  // KORU_event tests it.
  kEventFilteredBit = 1u << 14,
};

// The space a copy takes of the 4096 bytes, counted as the map's record sizes.
uint32_t KoruCopyBytes(uint32_t actions) { return kEventRecordBytes + kActionBytes * actions; }

// The actions lie directly behind their event's header in the buffer, so the two move together.
QueuedAction* KoruActions(QueuedEvent* e) { return reinterpret_cast<QueuedAction*>(e + 1); }
// The size a copy really takes in the buffer. It serves to place and move copies, while the limit
// on queueing is counted with KoruCopyBytes.
uint32_t KoruNativeBytes(uint32_t actions) { return sizeof(QueuedEvent) + sizeof(QueuedAction) * actions; }

int ActionType(const QueuedAction& a) { return static_cast<int>(MapBits(a.control, 17, 7)); }
bool ActionDone(const QueuedAction& a) { return (a.control & kActionDoneBit) != 0; }
void MarkDone(QueuedAction& a) { a.control |= kActionDoneBit; }
// Bits 3 to 5, written by KoruWriteDepths when the event is copied.
int ActionDepth(const QueuedAction& a) { return static_cast<int>(MapBits(a.control, 3, 3)); }
int SourceA(const QueuedAction& a) { return static_cast<int>(MapBits(a.control, 14, 2)); }
int SourceB(const QueuedAction& a) { return static_cast<int>(MapBits(a.control, 12, 2)); }
int FlowKind(const QueuedAction& a) { return static_cast<int>(MapBits(a.control, 9, 3)); }

// Copies are packed without gaps, so this sum is also the offset of the first free byte.
uint32_t KoruNativeUsed(const KWSTATE* p) {
  uint32_t used = 0;
  for (int i = 0; i < p->queueCount; ++i) used += KoruNativeBytes(p->queue[i]->actionCount);
  return used;
}

// Writes the nesting depth of every action of a fresh copy.
void KoruWriteDepths(QueuedEvent* e) {
  // An opener, its else branches and its end get the same depth, which is how they find each other
  // later. While, If, a plain action, End, End are stored as 0, 1, 2, 1, 0.
  int depth = 0;
  QueuedAction* actions = KoruActions(e);
  for (uint32_t i = 0; i < e->actionCount; ++i) {
    QueuedAction& a = actions[i];
    int stored = depth;
    if (ActionType(a) == kActionFlow) {
      switch (FlowKind(a)) {
        case kFlowWhile:
        case kFlowIf: stored = depth++; break;
        case kFlowElseIf:
        case kFlowElse: stored = std::max(depth - 1, 0); break;
        case kFlowEnd:
          // A stray end cannot take the depth below 0.
          depth = std::max(depth - 1, 0);
          stored = depth;
          break;
        default: break;
      }
    }
    // The field has three bits, so depths above 7 are stored as 7.
    a.control = (a.control & ~(7u << 3)) | (static_cast<uint32_t>(std::min(stored, 7)) << 3);
  }
}

// Closes the gap in the buffer and in the pointer table, then lowers the later pointers by the
// bytes removed: with copies at 0, 100 and 160, releasing the first leaves the others at 0 and 60.
// Pointers to later events held elsewhere go stale; earlier events do not move.
void KoruReleaseEvent(KWSTATE* p, int index) {
  QueuedEvent* e = p->queue[index];
  uint8_t* begin = reinterpret_cast<uint8_t*>(e);
  const uint32_t bytes = KoruNativeBytes(e->actionCount);
  // Has to be worked out before the table changes, since the sum runs over the queued events.
  uint8_t* bufferEnd = p->eventBuffer + KoruNativeUsed(p);
  std::memmove(begin, begin + bytes, static_cast<size_t>(bufferEnd - (begin + bytes)));
  for (int i = index; i + 1 < p->queueCount; ++i) p->queue[i] = p->queue[i + 1];
  --p->queueCount;
  p->queue[p->queueCount] = nullptr;
  for (int i = index; i < p->queueCount; ++i) {
    p->queue[i] = reinterpret_cast<QueuedEvent*>(reinterpret_cast<uint8_t*>(p->queue[i]) - bytes);
  }
}

uint32_t KoruMapBytesUsed(const KWSTATE* p) {
  uint32_t used = 0;
  for (int i = 0; i < p->queueCount; ++i) used += KoruCopyBytes(p->queue[i]->actionCount);
  return used;
}

}  // namespace

// Appends a copy at the end, so events already queued stay where they are, even one that is
// running. Returns kInUse when the slots or the counted bytes are used up, and then changes
// nothing.
int KORUI_queuemapevent(KWSTATE* p, uint32_t at) {
  const MusicMapView& map = p->map;
  const uint32_t count = map.U32(at + 12) & 0xFFu;
  if (p->queueCount >= kEventQueueSlots) return kInUse;
  if (KoruMapBytesUsed(p) + KoruCopyBytes(count) > kEventBufferBytes) return kInUse;
  QueuedEvent* e = reinterpret_cast<QueuedEvent*>(p->eventBuffer + KoruNativeUsed(p));
  const uint32_t now = KORUI_now();
  e->queuedAt = now;
  e->timeout = map.U32(at + 4);
  // Lets the event run on the next pass; from here on the field is the time that waits are
  // measured from.
  e->resumeAt = now;
  e->id = map.U32(at + 12) >> 8;
  // The low byte of the word at +12 is the action count, the upper 24 bits are the id.
  e->actionCount = count;
  e->cursor = 0;
  e->priority = MapSignedBits(map.U32(at + 16), 16, 4);
  e->mapOffset = at;
  QueuedAction* actions = KoruActions(e);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t a = at + kEventRecordBytes + kActionBytes * i;
    // The done bit is cleared in the copy, so the program starts with nothing passed.
    actions[i] = QueuedAction{map.U32(a), map.U32(a + 4) & ~kActionDoneBit, map.U32(a + 8)};
  }
  KoruWriteDepths(e);
  p->queue[p->queueCount++] = e;
  return 0;
}

// Releases from the end, so the events that stay do not move. KoruBranchTo uses it to take back
// events queued by a failed attempt.
void KORUI_truncatequeue(KWSTATE* p, int count) {
  while (p->queueCount > std::max(count, 0)) KoruReleaseEvent(p, p->queueCount - 1);
}

void KORUI_releaseallevents(KWSTATE* p) {
  while (p->queueCount > 0) KoruReleaseEvent(p, 0);
}

namespace {

// The interpreter's view of one action running on one track (or on none).
struct KoruActionRun {
  KWSTATE* project;
  QueuedEvent* event;
  QueuedAction* action;
  // Null when the action runs without a track; code that needs one must test it.
  KORUTRACK* track;
  uint32_t now;
};

// Attributes 5, 6, 18 and 19 need no track. The others give back `operand` when there is no track,
// as an unknown number does.
int KoruReadAttribute(const KoruActionRun& r, int number, int operand) {
  KORUTRACK* t = r.track;
  MapNode node;
  const bool haveNode = t && r.project->map.Node(t->currentNode, &node);
  KORUBEATINFO info{};
  // Beat information is asked for just for the attributes that report it.
  const bool haveBeat = t && ((number >= 20 && number <= 22) || number == 25 || number == 26) && KORUI_beatinfo(t, &info);
  switch (number) {
    case 5: return static_cast<int>(r.event->timeout);
    case 6: return r.event->priority;
    case 18: return static_cast<int>((KORUI_random() / 23u) & 0xFFFFu);
    case 19: return static_cast<int>(KORUI_now());
    default: break;
  }
  if (t == nullptr) return operand;
  switch (number) {
    case 1: return t->control;
    case 2: return t->currentNode;
    case 3: return haveNode ? node.sectionIndex : -1;
    case 4: {
      MapNode section;
      return haveNode && r.project->map.Node(node.sectionIndex, &section) ? section.sectionId : -1;
    }
    case 7: return t->fxBus;
    case 8: return t->backEnd ? t->backEnd->GetDryLevel() : t->dryLevel;
    case 9: return t->backEnd ? t->backEnd->GetFXSendLevel() : t->sendLevel;
    case 10: return t->primary ? 1 : 0;
    case 11: return t->currentNode >= 0 ? KORUI_nextnode(t->currentNode, t->control, false) : -1;
    case 12: return t->branchLocked ? 1 : 0;
    // A kind above 0 is a segment number counted from 1: kind 3 reads the length of segment 2.
    case 13: return haveNode && node.kind > 0 ? static_cast<int>(r.project->map.SegmentLength(node.kind - 1)) : 0;
    case 14: return t->paused ? 1 : 0;
    case 15: return t->backEnd ? t->backEnd->GetPitchMult() : 1;
    case 16: return t->backEnd ? t->backEnd->GetKoruStatus().currentNode : -1;
    case 17: return KORUI_trackstatus(t);
    case 20: return haveBeat ? info.timeToNextBeat : 0;
    case 21: return haveBeat ? info.timeToNextBar : 0;
    case 22: return haveBeat ? info.timeToSegmentEnd : 0;
    case 23: return t->fades[kFadeVolume].curve >= 0 && t->backEnd ? t->backEnd->GetVolume() : t->volume;
    case 24: return t->backEnd ? t->backEnd->GetStretchMult() : 1;
    case 25: return haveBeat ? info.msPerBar : 0;
    case 26: return haveBeat ? info.msPerBeat : 0;
    default: return operand;
  }
}

// The main voice: this track primary and its namesakes in the other projects not,
// or the other way round (this one stays primary when it has no namesake).
void KoruSetMainVoice(const KoruActionRun& r, int value) {
  KORUTRACK* t = r.track;
  KORUTRACK* other = nullptr;
  for (KWSTATE* p : kwstates) {
    if (p == nullptr || p == r.project || p->tracks[t->index] == nullptr) continue;
    if (value != 0) {
      p->tracks[t->index]->primary = false;
    } else if (other == nullptr) {
      // The first other project in slot order that has this track index takes over.
      other = p->tracks[t->index];
    }
  }
  if (value != 0) {
    t->primary = true;
  } else if (other != nullptr) {
    t->primary = false;
    other->primary = true;
  }
}

// Attributes 5 and 6 belong to the event and are written even without a track. Numbers with no
// case here, such as 2 for the current node, can be read but not written.
void KoruWriteAttribute(const KoruActionRun& r, int number, int value) {
  if (number == 5) r.event->timeout = static_cast<uint32_t>(value);
  if (number == 6) r.event->priority = std::clamp(value, -7, 7);
  KORUTRACK* t = r.track;
  if (t == nullptr) return;
  switch (number) {
    case 1: t->control = std::clamp(value, 0, 127); break;
    // Three bits are kept, so 9 becomes bus 1.
    case 7: t->fxBus = value & 7; break;
    case 8:
      t->dryLevel = std::clamp(value, 0, 127);
      if (t->backEnd) t->backEnd->SetDryLevel(t->dryLevel);
      break;
    case 9:
      t->sendLevel = std::clamp(value, 0, 127);
      if (t->backEnd) t->backEnd->SetFXSendLevel(t->fxBus, t->sendLevel);
      break;
    case 10: KoruSetMainVoice(r, value); break;
    case 12: t->branchLocked = value != 0; break;
    case 14:
      t->paused = value != 0;
      if (t->backEnd) t->backEnd->Pause(t->paused);
      break;
    case 15:
      if (t->backEnd) t->backEnd->SetPitchMult(std::clamp(value, 0, kPitchMost));
      break;
    case 23: KORUI_volume(t, value); break;
    case 24:
      if (t->backEnd) t->backEnd->SetStretchMult(std::clamp(value, kStretchLeast, kStretchMost));
      break;
    default: break;
  }
}

// Source 1 takes `operand` as an attribute number and source 2 as a map variable, a missing one
// reading as 0. With the other sources the operand is the value itself.
int KoruValue(const KoruActionRun& r, int source, int operand) {
  if (source == 1) return KoruReadAttribute(r, operand, operand);
  if (source == 2) {
    int32_t value = 0;
    return r.project->map.Variable(operand, &value) ? value : 0;
  }
  return operand;
}

void KoruWriteTarget(const KoruActionRun& r, int source, int number, int value) {
  if (source == 1) {
    KoruWriteAttribute(r, number, value);
  } else if (source == 2) {
    // Writes to each loaded copy with the same project number, so a variable has one value across
    // the copies.
    for (KWSTATE* p : kwstates) {
      if (p && p->map.projectNumber == r.project->map.projectNumber) p->map.SetVariable(number, value);
    }
  }
}

bool KoruCompare(int comparison, int a, int b) {
  switch (comparison) {
    case 1: return a == b;
    case 2: return a != b;
    case 3: return a > b;
    case 4: return a < b;
    case 5: return a >= b;
    case 6: return a <= b;
    // A comparison of 0 or 7 counts as true, so a flow action can be unconditional.
    default: return true;
  }
}

// Marks the actions after `from` done as a flow action's result skips them.
void KORUI_conditiondone(QueuedEvent* e, uint32_t from, bool result) {
  QueuedAction* actions = KoruActions(e);
  const int depth = ActionDepth(actions[from]);
  // With If, A, Else, B, End a true result leaves A to run and marks Else, B and End. A false one
  // marks A and returns at Else, which then gets its turn. Nested actions inside a skipped part
  // are marked with it.
  bool skipping = !result;
  for (uint32_t j = from + 1; j < e->actionCount; ++j) {
    QueuedAction& a = actions[j];
    const bool flowHere = ActionType(a) == kActionFlow && ActionDepth(a) == depth;
    if (flowHere && FlowKind(a) == kFlowEnd) {
      // Marking the end also keeps a While whose condition failed from jumping back.
      MarkDone(a);
      return;
    }
    if (flowHere && (FlowKind(a) == kFlowElseIf || FlowKind(a) == kFlowElse)) {
      if (!result) return;  // it runs
      skipping = true;
    }
    if (skipping) MarkDone(a);
  }
}

// A flow action; returns whether it is done and where the cursor goes next.
bool KoruRunFlow(const KoruActionRun& r, uint32_t index, uint32_t* next, bool* stop) {
  QueuedAction& a = *r.action;
  QueuedAction* actions = KoruActions(r.event);
  // The two operands are the signed halves of the parameter word, the upper one on the left.
  const int left = KoruValue(r, SourceA(a), MapSignedBits(a.params, 16, 16));
  const int right = KoruValue(r, SourceB(a), MapSignedBits(a.params, 0, 16));
  const bool result = KoruCompare(static_cast<int>(MapBits(a.control, 6, 3)), left, right);
  *next = index + 1;
  switch (FlowKind(a)) {
    case kFlowWhile:
      if (result) {
        *stop = true;  // into the block, on the next run
        // The While stays undone, yet `stop` lets KORUI_serviceevent move the cursor into the
        // block.
        return false;
      }
      KORUI_conditiondone(r.event, index, false);
      break;
    case kFlowIf:
    case kFlowElseIf: KORUI_conditiondone(r.event, index, result); break;
    case kFlowEnd:
      MarkDone(a);
      // Searches back for the While or If at the same depth, passing over else branches. For an If
      // there is nothing more to do.
      for (int j = static_cast<int>(index) - 1; j >= 0; --j) {
        const QueuedAction& opener = actions[j];
        if (ActionType(opener) != kActionFlow || ActionDepth(opener) != ActionDepth(a)) continue;
        if (FlowKind(opener) != kFlowWhile && FlowKind(opener) != kFlowIf) continue;
        if (FlowKind(opener) == kFlowWhile) {
          // Clears the marks from the While to this end, nested blocks included, so the whole body
          // runs again.
          for (uint32_t k = static_cast<uint32_t>(j); k <= index; ++k) actions[k].control &= ~kActionDoneBit;
          *next = static_cast<uint32_t>(j);
          r.event->resumeAt = r.now + 1;  // a loop without a wait runs once a millisecond
          *stop = true;
        }
        break;
      }
      return true;
    default: break;
  }
  MarkDone(a);
  return true;
}

// Branch to a node; true when the node was queued (or there was nothing to do).
bool KoruBranchTo(const KoruActionRun& r) {
  // Returning false leaves the action undone, so the next pass tries again; a branch that can't
  // apply to this track returns true and is over.
  const QueuedAction& a = *r.action;
  KWSTATE* p = r.project;
  KORUTRACK* t = r.track;
  int n = KoruValue(r, SourceA(a), MapSignedBits(a.params, 16, 16));
  const int s = KoruValue(r, SourceB(a), MapSignedBits(a.params, 8, 8));
  if (n < -1 || n >= p->map.nodeCount) {
    if (debugchannels & 0x20) {
      PRINT_string(PRINT_CHANNEL_SOUND, "( %.8s )  KORUACTION_BRANCHTO bad node ID = %d, \n", t->displayName, n);
    }
    // A bad node number is treated as -1, which stops the track.
    n = -1;
  }
  if (n == -1) {
    t->backEnd->Stop();
    t->currentNode = -1;
    t->sectionNode = -1;
    return true;
  }
  int target = n;
  // With a section id given, `n` counts the section nodes carrying that id from 1: n = 2 and s = 5
  // pick the second one. If there is none, the action ends without effect.
  if (s >= 0) {
    target = -1;
    int seen = 0;
    for (int i = 0; i < p->map.nodeCount && target < 0; ++i) {
      MapNode node;
      if (p->map.Node(i, &node) && node.kind == kNodeSection && node.sectionId == s && ++seen == n) target = i;
    }
    if (target < 0) return true;
  }
  MapNode node;
  // A node belongs to one track, so with several tracks selected the others pass here.
  if (!p->map.Node(target, &node) || node.track != t->index) return true;
  if (t->branchLocked) return false;
  // Bit 0x80 stops what is playing before the back end is asked whether it can take a request.
  if (a.params & 0x80u) t->backEnd->Stop();
  if (!t->backEnd->ReadyForNewRequest()) return false;
  // Entering the node changes the track and may queue events. If the node can't be queued, the
  // record and the queue length are both put back, so a retry doesn't add the same events again.
  const KORUTRACK saved = *t;
  const int savedQueue = p->queueCount;
  t->entryBeat = -1;
  t->startTime = 0;
  t->startPending = false;
  t->currentNode = KORUI_enternode(-1, target, t->control, true);
  if (t->currentNode >= 0 && KORUI_queuenode(t) >= 0) return true;
  *t = saved;
  KORUI_truncatequeue(p, savedQueue);
  return false;
}

bool KoruRunOnTrack(const KoruActionRun& r) {
  QueuedAction& a = *r.action;
  KORUTRACK* t = r.track;
  const uint32_t w = a.params;
  switch (ActionType(a)) {
    case kActionWaitTime: {
      const int operand = MapSignedBits(w, 16, 16);
      int v = KoruValue(r, SourceB(a), operand);
      const int cap = MapSignedBits(w, 0, 16);
      if (SourceB(a) == 1 && operand >= 20 && operand <= 22) {
        // The time to the next beat, bar or end counts down and jumps back up once
        // passed: the wait ends at zero or when it has grown again.
        if (v <= 0 || (cap > 0 && v > cap)) return true;
        // The last reading is kept in the low half as the next limit. Readings of 300, 290 and 480
        // wait, wait and then finish, because 480 is above 290.
        a.params = (w & 0xFFFF0000u) | (static_cast<uint32_t>(v) & 0xFFFFu);
        return false;
      }
      if (cap > 0 && cap < v) v = cap;
      // resumeAt is when the previous action was passed: with 1000 there and a wait of 500, this
      // is done from 1500 on.
      return static_cast<int>(r.now - r.event->resumeAt) >= v;
    }
    case kActionWaitBeat: {
      int stored = MapSignedBits(w, 16, 16);
      if (stored == 0) {
        if (t == nullptr) return true;
        t->backEnd->CheckStatus();
        KORUBEATINFO info{};
        if (!KORUI_beatinfo(t, &info)) return true;
        const int wait = KORUI_calcwaitbeat(static_cast<int>(MapBits(w, 12, 4)), 1 << MapBits(w, 8, 4),
                                            static_cast<int>(MapBits(w, 4, 4)), info);
        // A wait of 500 is stored as 501 and one of 0 as 1. The clamp keeps the sum within 0x7FFF,
        // the most a signed 16-bit field holds.
        stored = std::clamp(wait, 0, 0x7FFE) + 1;  // stored one up: 0 marks a wait still to work out
        a.params = (w & 0xFFFFu) | (static_cast<uint32_t>(stored) << 16);
      }
      if (static_cast<int>(r.now - r.event->resumeAt) < stored - 1) return false;
      // Clearing the stored wait makes a loop work it out anew on its next round.
      a.params &= 0xFFFFu;
      return true;
    }
    case kActionBranchTo: return t == nullptr || KoruBranchTo(r);
    case kActionVolumeFade:
    case kActionDryLevelFade:
    case kActionSendFade: {
      if (t == nullptr) return true;
      // Indexed by the distance from kActionVolumeFade, so the three action numbers must stay
      // consecutive and in this order.
      static constexpr int kWhat[3] = {kFadeVolume, kFadeDry, kFadeSend};
      const int duration = KoruValue(r, SourceB(a), static_cast<int>(w & 0xFFFFu));
      KORUI_rampfunc(t, kWhat[ActionType(a) - kActionVolumeFade], MapSignedBits(w, 24, 8), duration,
                     MapSignedBits(w, 17, 7));
      return true;
    }
    case kActionSetValue:
      KoruWriteTarget(r, SourceA(a), static_cast<int>(MapBits(w, 8, 8)),
                      KoruValue(r, SourceB(a), MapSignedBits(w, 16, 16)));
      return true;
    case kActionQueueEvent: {
      const bool indirect = SourceA(a) == 1 || SourceA(a) == 2;
      // With source 1 or 2 the upper 24 bits name an attribute or variable that holds the id;
      // otherwise they are the id.
      const uint32_t id = indirect ? static_cast<uint32_t>(KoruValue(r, SourceA(a), static_cast<int>(w >> 8))) : w >> 8;
      const uint32_t at = r.project->map.FindEvent(id, indirect);
      if (at == 0) return true;
      // Projects loaded from the same image each get a copy. The result is not looked at, so a
      // full queue simply misses the event.
      for (KWSTATE* p : kwstates) {
        if (p && p->map.image == r.project->map.image) KORUI_queuemapevent(p, at);
      }
      return true;
    }
    case kActionFilterEvent:
    case kActionFilterEventB:
    case kActionFilterEventC: {
      const MusicMapView& map = r.project->map;
      const uint32_t id = w >> 8;
      const bool on = (w & 0x80u) != 0;
      for (int i = 0; i < map.eventCount; ++i) {
        const uint32_t at = map.EventOffset(i);
        if (at == 0 || (id != 0 && (map.U32(at + 12) >> 8) != id)) continue;
        const uint32_t word = map.U32(at + 16);
        // Id 0 selects all events and always clears the bit; with another id, bit 0x80 chooses
        // between setting and clearing.
        map.SetU32(at + 16, id != 0 && on ? word | kEventFilteredBit : word & ~kEventFilteredBit);
      }
      return true;
    }
    case kActionHostCall:
      if (eventaction) {
        // Without a track the callback gets the bare project handle as its mask.
        eventaction(t ? KORUI_trackmask(r.project, t) : r.project->handle,
                    KoruValue(r, SourceA(a), MapSignedBits(w, 16, 16)),
                    KoruValue(r, SourceB(a), static_cast<int>(w & 0xFFFFu)));
      }
      return true;
    case kActionArithmetic: {
      const int target = static_cast<int>(MapBits(w, 24, 8));
      // The target is also the left operand: with source 2, variable 4 holding 10, operation 2 and
      // y = 3, variable 4 becomes 7.
      const int x = KoruValue(r, SourceA(a), target);
      const int y = KoruValue(r, SourceB(a), MapSignedBits(w, 0, 16));
      int result = x;
      switch (MapBits(w, 16, 8)) {
        case 1: result = x + y; break;
        case 2: result = x - y; break;
        case 3: result = x * y; break;
        case 4: result = y != 0 ? x / y : x; break;  // no divisor: unchanged
        case 5: result = y != 0 ? x % y : x; break;
        default: break;
      }
      KoruWriteTarget(r, SourceA(a), target, result);
      return true;
    }
    case kActionPauseResume: {
      if (t == nullptr) return true;
      const int delay = KoruValue(r, SourceB(a), static_cast<int>(w >> 16));
      const bool pause = (w & 0x8000u) != 0;
      // Without a delay the change is made at once; otherwise just the due time is noted in the
      // track.
      if (delay <= 0) {
        t->backEnd->Pause(pause);
        t->paused = pause;
      } else if (pause) {
        t->pauseAt = r.now + static_cast<uint32_t>(delay);
      } else {
        t->resumeAt = r.now + static_cast<uint32_t>(delay);
      }
      return true;
    }
    case kActionPitchFade:
    case kActionStretchFade: {
      if (t == nullptr) return true;
      const int duration = KoruValue(r, SourceB(a), static_cast<int>(w & 0x3FFFFu));
      KORUI_rampfunc(t, ActionType(a) == kActionPitchFade ? kFadePitch : kFadeStretch, static_cast<int>(w >> 18),
                     duration, MapSignedBits(w, 15, 3));
      return true;
    }
    default: return true;  // sub-banks: stream tracks have none
  }
}

// One action of an event; true when it is done. `next` is the cursor's next place and
// `stop` ends this run.
bool KORUI_serviceaction(KWSTATE* p, QueuedEvent* e, uint32_t index, uint32_t now, uint32_t* next, bool* stop) {
  QueuedAction& a = KoruActions(e)[index];
  *next = index + 1;
  const int type = ActionType(a);
  // Numbers outside the known range are passed over, so they can't hold up the event.
  if (type == kActionNothing || type > kActionStretchFade) {
    MarkDone(a);
    return true;
  }
  KoruActionRun run{p, e, &a, nullptr, now};
  const uint32_t trackBits = a.mask & kMaskTracks;
  // Bit 0x10000000 limits the action to primary tracks, and one of the higher three bits, without
  // it, to the others. With none of the four both kinds are taken.
  const bool wantPrimary = (a.mask & 0x10000000u) != 0;
  const bool wantOthers = !wantPrimary && (a.mask & 0xE0000000u) != 0;
  // A mask naming other projects selects no track here, so the action runs without one.
  const bool otherProject = (a.mask & kMaskProjects) != 0 && (a.mask & p->handle & kMaskProjects) == 0;
  for (int t = 0; t < kMostTracks && !otherProject; ++t) {
    KORUTRACK* track = p->tracks[t];
    // Tracks without a back end are left out, which lets the track actions use the pointer without
    // testing it.
    if (!(trackBits & (1u << t)) || track == nullptr || track->backEnd == nullptr) continue;
    if ((wantPrimary && !track->primary) || (wantOthers && track->primary)) continue;
    // A flow action is evaluated once, with the first matching track as the source of its
    // attributes.
    if (run.track == nullptr && type == kActionFlow) run.track = track;
    if (type == kActionFlow) break;
    run.track = track;
    // The action runs on each matching track, and one of them reporting done is enough to mark it.
    if (KoruRunOnTrack(run)) MarkDone(a);
  }
  // The result is passed on directly because a loop's end has just cleared its own done bit.
  if (type == kActionFlow) return KoruRunFlow(run, index, next, stop);
  // An action no track took (a wait, a value, a host call) runs once on its own.
  if (run.track == nullptr && KoruRunOnTrack(run)) MarkDone(a);
  return ActionDone(a);
}

// Returns how many actions the cursor passed. The signed difference keeps the test right when the
// clock wraps; a loop set to resume at 1001 does nothing at 1000.
int KORUI_serviceevent(KWSTATE* p, QueuedEvent* e, uint32_t now) {
  if (static_cast<int32_t>(e->resumeAt - now) > 0) return 0;
  int passed = 0;
  while (e->cursor < e->actionCount) {
    QueuedAction& a = KoruActions(e)[e->cursor];
    uint32_t next = e->cursor + 1;
    bool stop = false;
    // A waiting action breaks out before the cursor and resumeAt change, so its wait goes on from
    // the same start time.
    if (!ActionDone(a) && !KORUI_serviceaction(p, e, e->cursor, now, &next, &stop) && !stop) break;
    ++passed;
    const bool looped = next <= e->cursor;
    e->cursor = next;
    // Gives the next action its starting time. After a jump back the value set by the loop's end,
    // one millisecond ahead, must stay.
    if (!looped) e->resumeAt = now;
    if (stop) break;
  }
  return passed;
}

// Whether the event at `index` keeps its place against the later events; later
// events it outranks are released.
bool KORUI_eventtakespriority(KWSTATE* p, int index) {
  // Odd ranks also win against equals: 3 releases a later 3, while 4 leaves a later 4 alone. An
  // event of rank 2 gives way to a later 5. A negative rank never releases later events, but can
  // make an earlier one give way.
  const int pr = p->queue[index]->priority;
  for (int j = index + 1; j < p->queueCount;) {
    const int q = p->queue[j]->priority;
    if (q == 0) {
      ++j;
      continue;
    }
    if (pr > 0 && std::abs(q) < pr + (pr % 2)) {
      // The following event moves into place `j`, so the index must not advance.
      KoruReleaseEvent(p, j);
      continue;
    }
    if ((q < 0 || std::abs(q) > std::abs(pr)) && std::abs(pr) < std::abs(q) + (std::abs(q) % 2)) return false;
    ++j;
  }
  return true;
}

}  // namespace

// Events appended during the pass are reached too, as the count is read again on each round. A
// finished event is released on the pass after its last action.
int KORUI_serviceeventqueue(KWSTATE* p) {
  const uint32_t now = KORUI_now();
  int ran = 0;
  for (int i = 0; i < p->queueCount;) {
    QueuedEvent* e = p->queue[i];
    const bool finished = e->cursor >= e->actionCount;
    // A timeout of 0 means none. Queued at 1000 with a timeout of 500, an event still runs at 1500
    // and is dropped at 1501.
    const bool timedOut = e->timeout != 0 && static_cast<int32_t>(e->queuedAt + e->timeout - now) < 0;
    // The priority check releases later events alone, so `e` stays valid for the run below.
    if (finished || timedOut || (e->priority != 0 && !KORUI_eventtakespriority(p, i))) {
      KoruReleaseEvent(p, i);
      continue;
    }
    ran += KORUI_serviceevent(p, e, now);
    ++i;
  }
  for (int i = p->queueCount; i < kEventQueueSlots; ++i) p->queue[i] = nullptr;
  return ran;
}

}  // namespace Koru

using namespace Koru;

// The project must match both the mask and the project bits of `code`, whose low 24 bits name the
// event. With several matches, the last project that has the event decides the result.
int KORU_event(uint32_t mask, uint32_t code) {
  if (!KORUI_lock(0x7FFFFFFF)) return kLockFailed;
  int result = kBadArgument;
  for (KWSTATE* p : kwstates) {
    if (p == nullptr || !KORUI_maskmatches(mask, p->handle) || (p->handle & code & kMaskProjects) == 0) continue;
    kwstate = p;
    const uint32_t at = p->map.FindEvent(code & 0xFFFFFFu, false);
    if (at == 0) continue;
    if (p->map.U32(at + 16) & kEventFilteredBit) {
      result = kBadArgument;
      continue;
    }
    result = KORUI_queuemapevent(p, at);
  }
  KORUI_unlock();
  return result;
}

// A matching project with an empty queue counts as success; kBadArgument means that no project
// matched.
int KORU_clearallevents(uint32_t mask) {
  if (!KORUI_lock(0x7FFFFFFF)) return kLockFailed;
  bool any = false;
  for (KWSTATE* p : kwstates) {
    if (p == nullptr || !KORUI_maskmatches(mask, p->handle)) continue;
    KORUI_releaseallevents(p);
    any = true;
  }
  KORUI_unlock();
  return any ? 0 : kBadArgument;
}
