#include "vui/VyxTimeline.h"

#include <vector>

#include "vui/VyxActionInterpreter.h"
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

VyxCIH* VyxAsClip(VyxValue* value) {
  if (value == nullptr || !value->IsInstance() || value->Kind() == kVyxKindEmptyLevel) return nullptr;
  VyxCIH* clip = static_cast<VyxCIH*>(value);
  return clip->data != nullptr ? clip : nullptr;
}

int32_t VyxClipCurrentFrame(const VyxCIH* clip) { return clip->data->currentFrame; }

void VyxClipSetPlaying(VyxCIH* clip, bool playing) { clip->data->playing = playing; }

void VyxClipJumpToFrame(VyxCIH* clip, int32_t frame) {
  if (clip->movie == nullptr || clip->movie->FrameCount() <= 0) return;
  const int32_t last = clip->movie->FrameCount() - 1;
  frame = frame < 0 ? 0 : (frame > last ? last : frame);
  if (frame == clip->data->currentFrame) return;
  clip->data->currentFrame = frame;
  if (gpPool == nullptr) return;
  for (uint32_t stream : clip->movie->FrameActions(frame)) gpPool->QueueActions(clip, clip->movie->Actions(), stream);
}

int32_t VyxClipLabelToFrame(const VyxCIH*, const char*) { return -1; }

bool VyxClipRunFrameActions(VyxCIH* clip, int32_t frame) {
  if (clip->movie == nullptr || frame < 0 || frame >= clip->movie->FrameCount()) return false;
  // The list is copied: the actions may load another movie.
  const std::vector<uint32_t> streams = clip->movie->FrameActions(frame);
  VyxMovieActions* actions = clip->movie->Actions();
  for (uint32_t stream : streams) {
    if (gVyxActionInterpreter.Aborted()) break;
    gVyxActionInterpreter.runStream(*actions, stream, clip, -1);
  }
  return true;
}

bool VyxClipRemoveClone(VyxCIH*) { return false; }

void VyxClipPosition(const VyxCIH*, float& x, float& y) {
  // Level roots sit at the stage's origin.
  x = 0.0f;
  y = 0.0f;
}

VyxDragState& VyxDrag() { return s_drag; }

void VyxDragStart(VyxValue* target) {
  VyxAddRef(target);
  VyxDragStop();
  s_drag.target = target;
}

void VyxDragStop() {
  VyxValue* old = s_drag.target;
  s_drag = VyxDragState{};
  VyxRelease(old);
}

void VyxPointerPosition(float& x, float& y) {
  x = s_pointer.x;
  y = s_pointer.y;
}

void VyxSetWandPosition(int32_t x, int32_t y, int32_t) {
  s_pointer.x = static_cast<float>(x);
  s_pointer.y = static_cast<float>(y);
}
