// The opcodes that drive clips and the stream itself: frame navigation, the
// with-object slot (SetTarget, SetTarget2, With), branches, movie loads and host
// commands through URLs, clip duplication and removal, dragging, and the trace,
// random and timer utilities. The clip to drive is the with-object when it is a
// clip, else the target when it is one. a is the top operand, b the second.

#include <cstdint>
#include <cstring>

#include "vui/ActionHotPaths.h"
#include "vui/ActionRules.h"
#include "vui/StringPool.h"
#include "vui/Vyx.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxPlayer.h"
#include "vui/VyxRand.h"
#include "vui/VyxTimeline.h"

namespace {

using VM = VyxActionInterpreter;

// URLs are worked on in a buffer of this size, terminator included.
constexpr uint32_t kTimelineUrlBuffer = 256;

VyxCIH* TimelineClipToDrive(const VyxExecutionContext& c) {
  VyxCIH* with = VyxAsClip(c.withObject);
  return with != nullptr ? with : VyxAsClip(c.target);
}

// Replaces the with-object slot: the new object gains a reference, the old loses
// one. end: where the block ends, or 0 when the slot stays until replaced.
void TimelineSetWith(VyxExecutionContext& c, VyxValue* object, uint32_t end) {
  VyxAddRef(object);
  VyxValue* old = c.withObject;
  c.withObject = object;
  c.withEnd = end;
  VyxRelease(old);
}

// A frame named by a value: a label (a string, split into a context and a name) in
// the context's movie, or an integer as stored; -1 for none. clipsOnly: the context
// must be a sprite or movie root.
int32_t TimelineFrameOf(VM& vm, const VyxExecutionContext& c, VyxValue* a, bool clipsOnly) {
  if (a->IsString()) {
    ZQStringC text, label;
    a->toString(text);
    VyxValue* context = nullptr;
    vm.getContext(c.target, c.withObject, text, context, label);
    VyxCIH* clip = VyxAsClip(context);
    if (clip == nullptr) return -1;
    if (clipsOnly && !clip->IsKind(kVyxKindSpriteInst) && !clip->IsKind(kVyxKindMovieInst)) return -1;
    return VyxClipLabelToFrame(clip, label.c_str());
  }
  if (VyxIsDefinedInteger(a)) return a->toInteger();
  return -1;
}

// A URL that names a movie file: it ends with "." and s, w, f in either case.
bool TimelineNamesMovie(const char* url, size_t length) {
  if (length < 4 || url[length - 4] != '.') return false;
  const char* tail = url + length - 3;
  return (tail[0] | 0x20) == 's' && (tail[1] | 0x20) == 'w' && (tail[2] | 0x20) == 'f';
}

bool TimelineUrlFits(const VyxExecutionContext& c, size_t length) {
  if (length < kTimelineUrlBuffer) return true;
  VyxPrint("<WARNING> Vyx: movie \"%s\": a URL of %zu bytes at opcode offset 0x%x is past the limit of %u; it is "
           "ignored\n",
           c.movie->Name(), length, c.opcodeOffset, kTimelineUrlBuffer - 1);
  return false;
}

}  // namespace

void VM::_FunctionVyxActionNextFrame(VM&, VyxExecutionContext& c) {
  if (VyxCIH* clip = VyxAsClip(c.target)) {
    VyxClipJumpToFrame(clip, VyxClipCurrentFrame(clip) + 1);
    VyxClipSetPlaying(clip, false);
  }
}

void VM::_FunctionVyxActionPrevFrame(VM&, VyxExecutionContext& c) {
  if (VyxCIH* clip = VyxAsClip(c.target)) {
    VyxClipJumpToFrame(clip, VyxClipCurrentFrame(clip) - 1);
    VyxClipSetPlaying(clip, false);
  }
}

void VM::_FunctionVyxActionPlay(VM&, VyxExecutionContext& c) {
  if (c.target == nullptr || !c.target->IsDefined() || c.target->Kind() == kVyxKindEmptyLevel) return;
  if (VyxCIH* clip = TimelineClipToDrive(c)) VyxClipSetPlaying(clip, true);
}

void VM::_FunctionVyxActionStop(VM&, VyxExecutionContext& c) {
  if (VyxCIH* clip = VyxAsClip(c.target)) VyxClipSetPlaying(clip, false);
}

void VM::_FunctionVyxActionGotoFrame(VM& vm, VyxExecutionContext& c) {
  const int32_t frame = static_cast<int32_t>(c.ReadAlignedWord());
  if (VyxCIH* clip = TimelineClipToDrive(c)) {
    VyxClipJumpToFrame(clip, frame);
    VyxClipSetPlaying(clip, false);
  }
  vm.StatementSweep();
}

void VM::_FunctionVyxActionGotoLabel(VM&, VyxExecutionContext& c) {
  const char* label = c.Text(c.ReadAlignedWord());
  VyxCIH* clip = TimelineClipToDrive(c);
  if (clip == nullptr || label == nullptr) return;
  const int32_t frame = VyxClipLabelToFrame(clip, label);
  if (frame < 0) return;
  VyxClipJumpToFrame(clip, frame);
  VyxClipSetPlaying(clip, false);
}

void VM::_FunctionVyxActionGotoFrame2(VM& vm, VyxExecutionContext& c) {
  const uint32_t play = c.ReadAlignedWord();
  const int32_t frame = TimelineFrameOf(vm, c, vm.Peek(0), true);
  VyxCIH* clip = TimelineClipToDrive(c);
  if (frame != -1 && clip != nullptr) {
    VyxClipJumpToFrame(clip, frame);
    VyxClipSetPlaying(clip, play != 0);
  }
  vm.PopN(1);
}

void VM::_FunctionVyxActionCallFrame(VM& vm, VyxExecutionContext& c) {
  const int32_t frame = TimelineFrameOf(vm, c, vm.Peek(0), false);
  vm.PopN(1);
  VyxCIH* clip = VyxAsClip(c.target);
  if (frame != -1 && clip != nullptr) VyxClipRunFrameActions(clip, frame);
}

void VM::_FunctionVyxActionSetTarget(VM& vm, VyxExecutionContext& c) {
  const char* text = c.Text(c.ReadAlignedWord());
  if (text == nullptr || text[0] == 0) {
    TimelineSetWith(c, nullptr, 0);
    return;
  }
  VyxValue* object = nullptr;
  if (text[0] == '/' || text[0] == '.') {
    // Only leading parent steps count: each ".." goes up one level from the target.
    object = c.target;
    for (const char* p = text; p[0] == '.' && p[1] == '.'; p += 2) {
      VyxCIH* clip = object != nullptr && object->IsInstance() ? static_cast<VyxCIH*>(object) : nullptr;
      if (clip != nullptr && clip->parent != nullptr) object = clip->parent;
    }
  } else {
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == '/') --length;
    object = vm.getObject(c.target, nullptr, ZQStringC(text, static_cast<uint32_t>(length)));
  }
  TimelineSetWith(c, object, 0);
}

void VM::_FunctionVyxActionSetTarget2(VM& vm, VyxExecutionContext& c) {
  ZQStringC text;
  vm.Peek(0)->toString(text);
  VyxValue* object = text.IsEmpty() ? nullptr : vm.getObject(c.target, c.withObject, text);
  TimelineSetWith(c, object, 0);
  vm.PopN(1);
}

void VM::_FunctionVyxActionWith(VM& vm, VyxExecutionContext& c) {
  const uint32_t end = c.ReadAlignedWord();
  VyxValue* a = vm.Peek(0);
  if (!a->IsDefined()) {
    TimelineSetWith(c, nullptr, 0);
    c.position = end;
  } else {
    VyxValue* object = nullptr;
    vm.valueToObject(c.target, nullptr, a, object);
    TimelineSetWith(c, object, end);
  }
  vm.PopN(1);
}

void VM::_FunctionVyxActionBranchAlways(VM& vm, VyxExecutionContext& c) { vm.RunBranch(c, 0); }

void VM::_FunctionVyxActionBranchIfTrue(VM& vm, VyxExecutionContext& c) { vm.RunBranch(c, 1); }

void VM::_FunctionVyxActionBranchIfFalse(VM& vm, VyxExecutionContext& c) { vm.RunBranch(c, -1); }

void VM::_FunctionVyxActionGetUrl(VM&, VyxExecutionContext& c) {
  const char* url = c.Text(c.ReadAlignedWord());
  const char* target = c.Text(c.ReadWord());
  if (url == nullptr) url = "";
  if (target == nullptr) target = "";
  const size_t length = std::strlen(url);
  if (!TimelineUrlFits(c, length)) return;
  if (isFSCommand(url)) {
    doFSCommand(url, target, c.movie->Name());
  } else if (TimelineNamesMovie(url, length)) {
    VyxLoadAnimation(ZQStringC(url, static_cast<uint32_t>(length - 4)).c_str(), target);
  } else if (length == 0) {
    VyxLoadAnimation("", target);
  }
}

void VM::_FunctionVyxActionGetUrl2(VM& vm, VyxExecutionContext& c) {
  VyxValue* a = vm.Peek(0);
  VyxValue* b = vm.Peek(1);
  ZQStringC url, target;
  b->toString(url);
  a->toString(target);
  if (!TimelineUrlFits(c, url.Size())) {
    vm.PopN(2);
    return;
  }
  if (isFSCommand(url.c_str())) {
    doFSCommand(url.c_str(), target.c_str(), c.movie->Name());
    vm.PopN(2);
    return;
  }
  if (url.IsEmpty() || TimelineNamesMovie(url.c_str(), url.Size())) {
    const ZQStringC name = url.Size() >= 4 ? url.Left(static_cast<int32_t>(url.Size() - 4)) : url;
    if (VyxCIH* clip = VyxAsClip(vm.getVariable(c.target, c.withObject, target, 1, 1, 0))) vm.getName(clip, target);
    vm.PopN(2);
    VyxLoadAnimation(name.c_str(), target.c_str());
    return;
  }
  VyxValue* destination = a->IsString() ? vm.getVariable(c.target, c.withObject, target, 1, 1, 0) : a;
  destination->AddRef();
  b->AddRef();
  vm.loadVariables(destination, c.withObject, b);
  vm.PopN(2);
  b->Release();
  destination->Release();
}

// This runtime makes no clones: the operands go.
void VM::_FunctionVyxActionCloneSprite(VM& vm, VyxExecutionContext&) { vm.PopN(3); }

void VM::_FunctionVyxActionRemoveSprite(VM& vm, VyxExecutionContext& c) {
  VyxValue* a = vm.Peek(0);
  if (a->IsDefined()) {
    VyxValue* object = nullptr;
    vm.valueToObject(c.target, c.withObject, a, object);
    if (VyxCIH* clip = VyxAsClip(object)) VyxClipRemoveClone(clip);
  }
  vm.PopN(1);
}

void VM::_FunctionVyxActionStartDragMovie(VM& vm, VyxExecutionContext& c) {
  VyxValue* a = vm.Peek(0);
  VyxValue* clip = a;
  if (a->IsString()) {
    ZQStringC text, name;
    a->toString(text);
    VyxValue* context = nullptr;
    vm.getContext(c.target, c.withObject, text, context, name);
    clip = vm.getVariable(context, c.withObject, name, 1, 1, 0);
  }
  VyxDragStart(clip);
  VyxDragState& drag = VyxDrag();
  if (!VyxIsDefinedInteger(vm.Peek(1))) {
    // Not centred: the clip keeps its distance to the pointer.
    float px, py, cx = 0.0f, cy = 0.0f;
    VyxPointerPosition(px, py);
    if (VyxCIH* instance = VyxAsClip(clip)) VyxClipPosition(instance, cx, cy);
    drag.offsetX = px - cx;
    drag.offsetY = py - cy;
  }
  if (VyxIsDefinedInteger(vm.Peek(2))) {
    drag.bottom = vm.Peek(3)->toFloat();
    drag.right = vm.Peek(4)->toFloat();
    drag.top = vm.Peek(5)->toFloat();
    drag.left = vm.Peek(6)->toFloat();
    vm.PopN(7);
  } else {
    vm.PopN(3);
  }
}

void VM::_FunctionVyxActionStopDragMovie(VM&, VyxExecutionContext&) { VyxDragStop(); }

void VM::_FunctionVyxActionTrace(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  ZQStringC text("VyxTrace: ");
  ZQStringC scratch;
  text += VyxUndefinedByVersion7(a) ? StringPool::Constant(kStrundefined) : a->TextIn(scratch);
  text += "\n";
  VyxPrint("%s", text.c_str());
  vm.PopN(1);
}

// A range of 0 gives 0, as an undefined range does.
void VM::_FunctionVyxActionRandom(VM& vm, VyxExecutionContext&) {
  VyxValue* a = vm.Peek(0);
  const uint32_t range = a->IsDefined() ? static_cast<uint32_t>(a->toInteger()) : 0;
  const uint32_t value = range != 0 ? VyxRand() % range : 0;
  vm.ReplaceN(1, VyxInteger::Make(static_cast<int32_t>(value)));
}

void VM::_FunctionVyxActionGetTimer(VM& vm, VyxExecutionContext&) {
  vm.Push(VyxInteger::Make(static_cast<int32_t>(gnCurTick)));
}
