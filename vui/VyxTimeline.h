#pragma once
// What the timeline, target and drag opcodes ask of clip instances: their frame and
// playing flag, jumps, labels, running a frame's actions, clones, positions and the
// drag state with the pointer it follows. The placed instances here are the level
// roots, whose timelines are their movies' frames; movies carry no frame labels and
// no clones are made, so label lookups find nothing and clone requests do nothing.
// Main thread only.

#include <cstdint>

#include "vui/VyxCIH.h"

// A clip the opcodes can drive: an instance with instance data, or null.
VyxCIH* VyxAsClip(VyxValue* value);

int32_t VyxClipCurrentFrame(const VyxCIH* clip);
void VyxClipSetPlaying(VyxCIH* clip, bool playing);
// Jumps to frame (0 = the first; past either end: the nearest frame) and queues the
// actions of the frame reached.
void VyxClipJumpToFrame(VyxCIH* clip, int32_t frame);
// The frame of a label in the clip's movie, or -1.
int32_t VyxClipLabelToFrame(const VyxCIH* clip, const char* label);
// Runs the actions of frame for clip at once; false when the clip has no such frame.
bool VyxClipRunFrameActions(VyxCIH* clip, int32_t frame);
// Removes a clone from its parent's display list; level roots are no clones.
bool VyxClipRemoveClone(VyxCIH* clip);
// The clip's position on the stage, in pixels.
void VyxClipPosition(const VyxCIH* clip, float& x, float& y);

// The drag state: the dragged value (counted; undefined when nothing is dragged),
// the constraint rectangle (kNoConstraint in all four: none) and the grab offset.
struct VyxDragState {
  static constexpr float kNoConstraint = -9999.0f;
  VyxValue* target = nullptr;
  float left = kNoConstraint;
  float top = kNoConstraint;
  float right = kNoConstraint;
  float bottom = kNoConstraint;
  float offsetX = 0.0f;
  float offsetY = 0.0f;
};

VyxDragState& VyxDrag();
// Replaces the dragged value (undefined for none) with the rectangle cleared.
void VyxDragStart(VyxValue* target);
void VyxDragStop();

// The pointer position of the controller whose input is being handled.
void VyxPointerPosition(float& x, float& y);
