// The script face of placed instances (MovieClip): the position, frame, visibility,
// alpha and name properties, read and stored, and the timeline and clip methods
// (play, stop, gotoAndPlay, gotoAndStop, nextFrame, prevFrame, attachMovie,
// removeMovieClip, getDepth). Clips scripts attach sit at the script depth plus
// 0x4000. Names are matched exactly.

#include "vui/VyxBuiltinClass.h"
#include "vui/VyxCIH.h"
#include "vui/VyxDisplayList.h"
#include "vui/VyxFile.h"
#include "vui/VyxTimeline.h"

namespace {

// Two ranges share one index: small values are properties answered by a switch, and values from
// kClipMethods up are methods, whose slot is the value less 100. Zero is left for unknown names.
enum MovieClipMember : int32_t {
  kClipX = 1,
  kClipY,
  kClipCurrentFrame,
  kClipTotalFrames,
  kClipAlpha,
  kClipVisible,
  kClipName,
  kClipMethods = 100,
};

// The numbers from 100 on are positions in kMovieClipRoutines and must follow its order: getDepth
// is 108 and so uses slot 8, the last of nine.
constexpr VyxMemberName kMovieClipNames[] = {
    {"_x", kClipX},           {"_y", kClipY},         {"_currentframe", kClipCurrentFrame},
    {"_totalframes", kClipTotalFrames}, {"_alpha", kClipAlpha}, {"_visible", kClipVisible},
    {"_name", kClipName},     {"play", 100},           {"stop", 101},
    {"gotoAndPlay", 102},     {"gotoAndStop", 103},    {"nextFrame", 104},
    {"prevFrame", 105},       {"attachMovie", 106},    {"removeMovieClip", 107},
    {"getDepth", 108},
};
const VyxMemberIndex sMovieClipIndex(kMovieClipNames);

// A script can keep a reference to a clip that has since been taken off the stage. Such a clip
// counts as no receiver, so the methods below give undefined and change nothing.
VyxCIH* MovieClipReceiver(VyxValue* receiver) {
  VyxCIH* clip = VyxAsClip(receiver);
  return clip != nullptr && clip->IsAlive() ? clip : nullptr;
}

// A clip with no movie data or no timeline of its own counts as one frame. The data pointer is
// used unchecked when there is a movie, so callers must have tested it, as objectMemberLookup does
// by resolving names only when data is set.
int32_t MovieClipFrameCount(const VyxCIH* clip) {
  const VyxMovieData* movie = clip->movie != nullptr ? clip->movie->Data() : nullptr;
  return movie != nullptr && clip->data->timeline >= 0 ? movie->Timeline(clip->data->timeline).FrameCount() : 1;
}

// A frame argument: a number counts from 1, a text is a label; -1 when neither names a frame.
int32_t MovieClipFrameOf(VyxCIH* clip, VyxValue* frame) {
  // Scripts count frames from 1 and the timeline from 0, so 1 becomes 0. A script's 0 becomes -1,
  // which MovieClipGoto takes as no frame.
  if (frame->IsNumber()) return frame->toInteger() - 1;
  if (frame->IsString()) return VyxClipLabelToFrame(clip, VyxTextOf(frame).c_str());
  return -1;
}

VyxValue* MovieClipPlay(VyxValue* receiver, int32_t) {
  if (VyxCIH* clip = MovieClipReceiver(receiver)) VyxClipSetPlaying(clip, true);
  return gpUndefinedValue;
}

VyxValue* MovieClipStop(VyxValue* receiver, int32_t) {
  if (VyxCIH* clip = MovieClipReceiver(receiver)) VyxClipSetPlaying(clip, false);
  return gpUndefinedValue;
}

// Shared by gotoAndPlay and gotoAndStop. The play state changes even when the argument names no
// frame: gotoAndStop with a number of 0 or less stops the clip where it is.
VyxValue* MovieClipGoto(VyxValue* receiver, int32_t argc, bool play) {
  VyxCIH* clip = MovieClipReceiver(receiver);
  if (clip == nullptr || argc < 1) return gpUndefinedValue;
  const int32_t frame = MovieClipFrameOf(clip, VyxArg(0, argc));
  VyxClipSetPlaying(clip, play);
  if (frame >= 0) VyxJumpToFrame(clip, frame);
  return gpUndefinedValue;
}

VyxValue* MovieClipGotoAndPlay(VyxValue* receiver, int32_t argc) { return MovieClipGoto(receiver, argc, true); }
VyxValue* MovieClipGotoAndStop(VyxValue* receiver, int32_t argc) { return MovieClipGoto(receiver, argc, false); }

// Shared by nextFrame and prevFrame. Both leave the clip stopped, whatever it was doing before;
// currentFrame already counts from 0, so the step is added without a shift.
VyxValue* MovieClipStep(VyxValue* receiver, int32_t step) {
  VyxCIH* clip = MovieClipReceiver(receiver);
  if (clip == nullptr) return gpUndefinedValue;
  VyxClipSetPlaying(clip, false);
  VyxJumpToFrame(clip, clip->data->currentFrame + step);
  return gpUndefinedValue;
}

VyxValue* MovieClipNextFrame(VyxValue* receiver, int32_t) { return MovieClipStep(receiver, 1); }
VyxValue* MovieClipPrevFrame(VyxValue* receiver, int32_t) { return MovieClipStep(receiver, -1); }

// attachMovie(export name, new name, depth): a new instance of the exported
// character at the script depth, or undefined.
VyxValue* MovieClipAttachMovie(VyxValue* receiver, int32_t argc) {
  VyxCIH* clip = MovieClipReceiver(receiver);
  // The new instance needs a child list to be placed in, and the clip's movie supplies the export
  // table, so a clip lacking either can't attach anything.
  if (clip == nullptr || argc < 3 || clip->data->children == nullptr || clip->movie == nullptr) return gpUndefinedValue;
  const VyxMovieData* movie = clip->movie->Data();
  if (movie == nullptr) return gpUndefinedValue;
  const ZQStringC exportName = VyxTextOf(VyxArg(0, argc));
  const ZQStringC name = VyxTextOf(VyxArg(1, argc));
  const int32_t depth = VyxArg(2, argc)->toInteger();
  // Script depths are shifted up by 0x4000 and the shifted depth must not pass 0xFFFF, so the
  // highest a script may ask for is 65535 - 16384 = 49151. A depth of 10 is placed at 16394.
  if (depth < 0 || depth > 0xFFFF - VyxDisplayList::kScriptDepthBase) return gpUndefinedValue;
  VyxDisplayList::Placement p;
  p.character = movie->Character(movie->ExportIndex(exportName.c_str()));
  p.name = name.c_str();
  p.replace = true;
  VyxCIH* placed = clip->data->children->Place(clip, depth + VyxDisplayList::kScriptDepthBase, p);
  if (placed == nullptr) return gpUndefinedValue;
  return placed;
}

VyxValue* MovieClipRemoveMovieClip(VyxValue* receiver, int32_t) {
  if (VyxCIH* clip = MovieClipReceiver(receiver)) VyxClipRemoveClone(clip);
  return gpUndefinedValue;
}

// Takes away the shift that attachMovie adds: a clip attached at 10 sits at 16394 and reports 10.
// A clip placed below the script range reports a negative number, such as -16383 for depth 1.
VyxValue* MovieClipGetDepth(VyxValue* receiver, int32_t) {
  VyxCIH* clip = MovieClipReceiver(receiver);
  if (clip == nullptr) return gpUndefinedValue;
  return VyxInteger::Make(clip->depth - VyxDisplayList::kScriptDepthBase);
}

constexpr VyxNativeRoutine kMovieClipRoutines[] = {
    MovieClipPlay,      MovieClipStop,      MovieClipGotoAndPlay, MovieClipGotoAndStop,     MovieClipNextFrame,
    MovieClipPrevFrame, MovieClipAttachMovie, MovieClipRemoveMovieClip, MovieClipGetDepth};
VyxMethodTable<9> sMovieClipMethods(kMovieClipRoutines);

}  // namespace

// While data is null no built-in name is recognised and the lookup falls through to the base
// class; the property cases below rely on that when they read data unchecked.
VyxValue* VyxCIH::objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) {
  const int32_t member = data != nullptr ? sMovieClipIndex.Find(name) : 0;
  if (member == 0) return VyxValueGC::objectMemberLookup(thisObject, name);
  if (member >= kClipMethods) return sMovieClipMethods.Get(member - kClipMethods);
  switch (member) {
    case kClipX: return VyxFloat::Make(data->matrix.tx);
    case kClipY: return VyxFloat::Make(data->matrix.ty);
    // The stored frame counts from 0 and is shown from 1, so that the number can be handed back to
    // gotoAndPlay.
    case kClipCurrentFrame: return VyxInteger::Make(data->currentFrame + 1);
    case kClipTotalFrames: return VyxInteger::Make(MovieClipFrameCount(this));
    // Alpha is kept as a factor and shown as a percentage: 0.5 reads as 50.
    case kClipAlpha: return VyxFloat::Make(100.0f * data->colourTransform[0]);
    case kClipVisible: return VyxInteger::Make(data->visible ? 1 : 0);
    case kClipName: return VyxString::Make(name.c_str());
    default: return nullptr;
  }
}

// Returns 1 when the store was taken and 0 when the name isn't one that can be stored here. The
// frame counters and the method names end in the default case, so they give 0 as well.
int VyxCIH::objectMemberSet(VyxValue*, const ZQStringC& member, VyxValue* value) {
  const int32_t id = data != nullptr ? sMovieClipIndex.Find(member) : 0;
  switch (id) {
    case kClipX:
      data->matrix.tx = value->toFloat();
      // Position and alpha stores record that a script has changed the transform. Visibility is
      // kept apart from the matrix and the colour transform, and its store leaves this flag alone.
      data->scriptTransform = true;
      return 1;
    case kClipY:
      data->matrix.ty = value->toFloat();
      data->scriptTransform = true;
      return 1;
    case kClipAlpha: {
      const float alpha = value->toFloat() / 100.0f;
      // Negative alpha is raised to 0, but there is no upper limit: a store of 150 is kept as 1.5.
      data->colourTransform[0] = alpha < 0.0f ? 0.0f : alpha;
      data->scriptTransform = true;
      return 1;
    }
    case kClipVisible:
      data->visible = value->toBool();
      return 1;
    default:
      return 0;
  }
}

void VyxCIH::CleanNativeFunctions() { sMovieClipMethods.Clean(); }
