/*
 * Serves the opcodes that steer clips, drag them and read the pointer. Functions that need frames
 * look the timeline up anew through ClipTimeline and do nothing, or report failure, when there is
 * none. Dragging and the pointer are single states shared by the whole player, held in s_drag and
 * s_pointer. Pointer moves enter through VyxSetWandPosition, which also passes them on as input.
 */
#include "vui/VyxTimeline.h"

#include <vector>

#include "vui/VyxActionInterpreter.h"
#include "vui/VyxDisplayList.h"
#include "vui/VyxInput.h"
#include "vui/VyxFile.h"
#include "vui/VyxPlayer.h"

namespace {

VyxDragState s_drag;

struct TimelinePointer {
  float x = 0.0f;
  float y = 0.0f;
};
TimelinePointer s_pointer;

}  // namespace

// This is the gate for the functions below: VyxClipCurrentFrame and VyxClipSetPlaying read
// clip->data unchecked, so they need a clip that came through here.
VyxCIH* VyxAsClip(VyxValue* value) {
  if (value == nullptr || !value->IsInstance() || value->Kind() == kVyxKindEmptyLevel) return nullptr;
  VyxCIH* clip = static_cast<VyxCIH*>(value);
  return clip->data != nullptr ? clip : nullptr;
}

int32_t VyxClipCurrentFrame(const VyxCIH* clip) { return clip->data->currentFrame; }

void VyxClipSetPlaying(VyxCIH* clip, bool playing) { clip->data->playing = playing; }

namespace {

const VyxTimelineData* ClipTimeline(const VyxCIH* clip) {
  const VyxMovieData* movie = clip->movie != nullptr ? clip->movie->Data() : nullptr;
  // A negative timeline index means the clip has none. The pointer returned leads into the movie's
  // own data, so it must not be kept while scripts run.
  if (movie == nullptr || clip->data == nullptr || clip->data->timeline < 0) return nullptr;
  return &movie->Timeline(clip->data->timeline);
}

}  // namespace

void VyxClipJumpToFrame(VyxCIH* clip, int32_t frame) {
  const VyxTimelineData* timeline = ClipTimeline(clip);
  if (timeline == nullptr || timeline->FrameCount() <= 0) return;
  const int32_t last = timeline->FrameCount() - 1;
  // With 12 frames, a request for 20 lands on 11 and one for -3 on 0.
  frame = frame < 0 ? 0 : (frame > last ? last : frame);
  VyxJumpToFrame(clip, frame);
}

int32_t VyxClipLabelToFrame(const VyxCIH* clip, const char* label) {
  const VyxTimelineData* timeline = ClipTimeline(clip);
  return timeline != nullptr ? timeline->LabelToFrame(label) : -1;
}

bool VyxClipRunFrameActions(VyxCIH* clip, int32_t frame) {
  const VyxTimelineData* timeline = ClipTimeline(clip);
  if (timeline == nullptr || frame < 0 || frame >= timeline->FrameCount()) return false;
  // The list is copied: the actions may load another movie.
  std::vector<uint32_t> streams;
  for (const VyxControlData& c : timeline->frames[static_cast<size_t>(frame)]) {
    if (c.type == kVyxControlAction) streams.push_back(c.stream);
  }
  VyxMovieActions* actions = clip->movie->Actions();
  for (uint32_t stream : streams) {
    // An abort skips the remaining streams, but the result is still true, since the frame exists.
    if (gVyxActionInterpreter.Aborted()) break;
    gVyxActionInterpreter.runStream(*actions, stream, clip, -1);
  }
  return true;
}

bool VyxClipRemoveClone(VyxCIH* clip) {
  // Only clips that scripts made (at script depths) are removed this way.
  if (clip->parent == nullptr || clip->depth < VyxDisplayList::kScriptDepthBase || clip->parent->data == nullptr ||
      clip->parent->data->children == nullptr) {
    return false;
  }
  clip->parent->data->children->Remove(clip);
  return true;
}

void VyxClipPosition(const VyxCIH* clip, float& x, float& y) {
  // A clip without instance data reports the origin.
  x = clip->data != nullptr ? clip->data->matrix.tx : 0.0f;
  y = clip->data != nullptr ? clip->data->matrix.ty : 0.0f;
}

VyxDragState& VyxDrag() { return s_drag; }

void VyxDragStart(VyxValue* target) {
  // Counted before the old drag is stopped: if target is already being dragged and that is its
  // last reference, VyxDragStop would let it go first. Stopping also resets the rectangle and
  // offsets, so a caller sets those after this call.
  VyxAddRef(target);
  VyxDragStop();
  s_drag.target = target;
}

void VyxDragStop() {
  VyxValue* old = s_drag.target;
  // Cleared before the release, so that anything the release sets off finds no drag in progress.
  s_drag = VyxDragState{};
  VyxRelease(old);
}

void VyxPointerPosition(float& x, float& y) {
  x = s_pointer.x;
  y = s_pointer.y;
}

void VyxSetWandPosition(int32_t x, int32_t y, int32_t controller) {
  if (controller != kVyxPointerController) {
    // Only the pointer controller's position is kept for the drag opcodes.
    if (controller >= 0 && controller < kVyxPointerControllers) VyxAddInput(VyxPointerInputWord(x, y, controller));
    return;
  }
  // Stored before the input is added, so the position is already current when that input is
  // handled.
  s_pointer.x = static_cast<float>(x);
  s_pointer.y = static_cast<float>(y);
  VyxAddInput(VyxPointerInputWord(x, y, controller));
}
