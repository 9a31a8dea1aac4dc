// What one placed handle does on the display side: its timeline step (frame
// controls, frame actions, clip events, children), a jump to a frame, a button's
// state, its drawing with its transforms, and taking it off its list.

#include <cstring>

#include "vui/VyxActionInterpreter.h"
#include "vui/VyxCIH.h"
#include "vui/VyxDisplayList.h"
#include "vui/VyxFile.h"
#include "vui/VyxHost.h"
#include "vui/VyxInput.h"
#include "vui/VyxPlayer.h"
#include "vui/VyxRenderingContext.h"

namespace {

constexpr uint32_t kClipEventLoad = 0x1;
constexpr uint32_t kClipEventEnterFrame = 0x2;

// Null also while the movie is not playable, so a handle of an unresolved movie has no timeline to
// run.
const VyxMovieData* HandleMovie(const VyxCIH* h) { return h->movie != nullptr ? h->movie->Data() : nullptr; }

const VyxTimelineData* HandleTimeline(const VyxCIH* h) {
  const VyxMovieData* movie = HandleMovie(h);
  if (movie == nullptr || h->data == nullptr || h->data->timeline < 0) return nullptr;
  return &movie->Timeline(h->data->timeline);
}

// Runs the stream at once instead of queueing it. CleanupAfterExecution needs the frame that
// PrepareForExecution returned, so the two calls stay paired round the run.
void HandleRunStream(VyxCIH* h, uint32_t stream) {
  VyxActionInterpreter& vm = gVyxActionInterpreter;
  VyxActionSetup setup;
  const VyxSavedFrame saved = vm.PrepareForExecution(&setup);
  vm.runStream(*h->movie->Actions(), stream, h, -1);
  vm.CleanupAfterExecution(saved, &setup);
}

// The first init action of frame 0 of the movie root for a sprite index, once.
void HandleInitAction(VyxCIH* h, int32_t sprite) {
  const VyxMovieData* movie = HandleMovie(h);
  if (movie == nullptr || sprite <= 0) return;
  for (const VyxControlData& c : movie->RootTimeline().frames[0]) {
    if (c.type == kVyxControlInitAction && c.sprite == sprite && !c.ran) {
      // Set before the run, so a script that leads back here cannot start the same action again.
      // The mark sits in the movie's control record and is therefore shared by all instances.
      c.ran = true;
      HandleRunStream(h, c.stream);
      return;
    }
  }
}

// Picks the clip actions whose event bits include the event and queues their streams on the pool.
// Without a pool nothing is queued. The caller must have checked that h is alive, as h->data is
// read at once.
void HandleQueueClipEvents(VyxCIH* h, uint32_t event) {
  const std::vector<VyxClipAction>* actions = h->data->clipActions;
  if (actions == nullptr || gpPool == nullptr) return;
  for (const VyxClipAction& a : *actions) {
    if (a.events & event) gpPool->QueueActions(h, h->movie->Actions(), a.stream, event == kClipEventEnterFrame);
  }
}

// Init actions go first in a pass of their own, wherever they stand in the frame, so that what
// they define is there before anything is placed. The second pass then applies the other controls
// in their order.
void HandleDoFrameControls(VyxCIH* h, const VyxTimelineData& timeline, int32_t frame) {
  const VyxMovieData& movie = *HandleMovie(h);
  const std::vector<VyxControlData>& controls = timeline.frames[static_cast<size_t>(frame)];
  for (const VyxControlData& c : controls) {
    if (c.type == kVyxControlInitAction && !c.ran) {
      c.ran = true;
      HandleRunStream(h, c.stream);
    }
  }
  VyxDisplayList* list = h->data->children;
  for (const VyxControlData& c : controls) {
    if (h->data == nullptr || h->data->children != list || list == nullptr) return;  // the scripts removed it
    switch (c.type) {
      case kVyxControlPlaceObject:
        // A sprite's init action has to run before its first instance appears.
        if (c.flags & kVyxPlaceHasCharacter) HandleInitAction(h, c.character);
        list->PlaceControl(h, c, movie);
        break;
      case kVyxControlRemoveObject:
        list->RemoveDepth(c.depth);
        break;
      case kVyxControlBackground:
        VyxSetBackgroundOnce(c.colour);
        break;
      case kVyxControlStartSound: {
        const VyxCharacterData* sound = movie.Character(c.sound).Get();
        // A sound the host gave no handle for is passed over silently here; the message came when
        // the movie was loaded.
        if (sound != nullptr && sound->kind == VyxCharacterKind::kSound && sound->host != nullptr &&
            gVyxFuncs.startSound != nullptr) {
          gVyxFuncs.startSound(sound->host, nullptr);
        }
        break;
      }
      default:
        break;
    }
  }
}

// Frame actions are queued, not run, so the frame's controls are all applied before its scripts
// start.
void HandleQueueFrameActions(VyxCIH* h, const VyxTimelineData& timeline, int32_t frame) {
  if (gpPool == nullptr) return;
  for (const VyxControlData& c : timeline.frames[static_cast<size_t>(frame)]) {
    if (c.type == kVyxControlAction) gpPool->QueueActions(h, h->movie->Actions(), c.stream);
  }
}

// Replays frames first..last into the state a jump merges.
void HandleReplay(const VyxCIH* h, const VyxTimelineData& timeline, int32_t first, int32_t last,
                  VyxPseudoDisplayList& state) {
  const VyxMovieData& movie = *HandleMovie(h);
  for (int32_t f = first; f <= last && f < timeline.FrameCount(); ++f) {
    for (const VyxControlData& c : timeline.frames[static_cast<size_t>(f)]) {
      if (c.type == kVyxControlRemoveObject) {
        VyxPseudoEntry e;
        e.control = &c;
        e.remove = true;
        // The removal is kept as an entry instead of erasing the depth, because on a forward jump
        // Merge leaves handles alone that the state does not name.
        state[c.depth] = e;
        continue;
      }
      if (c.type != kVyxControlPlaceObject) continue;
      auto found = state.find(c.depth);
      if (found != state.end() && !found->second.remove && !(c.flags & kVyxPlaceHasCharacter)) {
        // A move changes only the fields it carries. The entry's frame stays that of the
        // placement, by which Merge recognises the live handle.
        VyxPseudoEntry& e = found->second;
        if (c.flags & kVyxPlaceHasMatrix) e.matrix = c.matrix;
        if (c.flags & kVyxPlaceHasCXForm) e.cxform = c.cxform;
        if (c.flags & kVyxPlaceHasRatio) e.ratio = c.ratio;
        if (c.flags & kVyxPlaceHasClipActions) e.clipActions = &c.clipActions;
        e.control = &c;
        // Flags add up, so Merge sees a matrix or colour given by any of the replayed frames.
        e.flags |= c.flags;
        continue;
      }
      // Also reached by a move whose placement lies before the replayed range; its character stays
      // empty, and Merge applies the transform to the live handle.
      VyxPseudoEntry e;
      e.control = &c;
      if (c.flags & kVyxPlaceHasCharacter) e.character = movie.Character(c.character);
      e.flags = c.flags;
      e.matrix = c.matrix;
      e.cxform = c.cxform;
      e.ratio = (c.flags & kVyxPlaceHasRatio) ? c.ratio : 0.0f;
      e.clipActions = (c.flags & kVyxPlaceHasClipActions) ? &c.clipActions : nullptr;
      e.name = (c.flags & kVyxPlaceHasName) ? c.name : nullptr;
      e.clipDepth = c.clipDepth;
      e.frame = f;
      state[c.depth] = e;
    }
  }
}

// Brings the host's string in line with the text before a draw. A field tied to a variable takes
// the variable's value, looked up from the parent, whenever it is defined; otherwise the present
// text stays. The host string is rebuilt only when the text has changed.
void HandleEnsureText(VyxCIH* h) {
  VyxCharacterInst& data = *h->data;
  const VyxCharacterData* c = data.character.Get();
  if (c == nullptr) return;
  if (c->variable != nullptr && h->parent != nullptr) {
    VyxValue* value = gVyxActionInterpreter.getVariable(h->parent, nullptr, ZQStringC(c->variable), 1, 1, 0);
    if (value->IsDefined()) {
      char text[1024];
      value->toString(text, sizeof text);
      if (std::strcmp(text, data.text.c_str()) != 0) {
        data.text = ZQStringC(text);
        // Marks the host string as out of date; without this the old text would go on being drawn.
        data.textAllocated = false;
      }
    }
  }
  if (data.textAllocated) return;
  if (data.hostString != nullptr && gVyxFuncs.deallocateString != nullptr) gVyxFuncs.deallocateString(data.hostString, 2);
  data.hostString = nullptr;
  // Set before the early return, so that an empty text does not come through here again on every
  // draw.
  data.textAllocated = true;
  if (data.text.IsEmpty() || gVyxFuncs.allocateString == nullptr) return;
  const VyxCharacterData* font = h->movie->Data() != nullptr ? h->movie->Data()->Character(c->font).Get() : nullptr;
  VyxAllocateStringParameters p{};
  p.font = font != nullptr && font->kind == VyxCharacterKind::kFont && font->fontName != nullptr ? font->fontName : "";
  p.left = c->bounds.left;
  p.top = c->bounds.top;
  p.right = c->bounds.right;
  p.bottom = c->bounds.bottom;
  p.alignment = c->alignment;
  p.wordWrap = c->wordWrap ? 1 : 0;
  p.multiline = c->multiline ? 1 : 0;
  p.colour = c->colour;
  p.fontSize = c->fontSize;
  p.text = data.text.c_str();
  data.hostString = gVyxFuncs.allocateString(&p);
  // The host fills in the measured size during the call, so it is read only afterwards.
  data.textWidth = p.width;
  data.textHeight = p.height;
}

void HandleDrawShape(const VyxCharacterData* shape, int32_t maskOperation) {
  if (shape == nullptr || shape->kind != VyxCharacterKind::kShape || shape->host == nullptr) return;
  if (gVyxFuncs.drawRenderingUnit != nullptr) gVyxFuncs.drawRenderingUnit(shape->host, maskOperation);
}

void HandleDrawStaticText(const VyxCIH* h, const VyxCharacterData& text, VyxRenderingContext& context, int32_t op) {
  // Font and glyph indices count within the movie the text character belongs to, so the lookups go
  // through that movie.
  const VyxMovieData* movie = text.kind == VyxCharacterKind::kStaticText ? h->data->character.movie : nullptr;
  if (movie == nullptr || !context.pushVertexMatrix()) return;
  context.appendVertexMatrix(&text.textMatrix);
  float lastX = 0.0f, lastY = 0.0f, pen = 0.0f;
  bool first = true;
  for (const VyxTextRun& run : text.runs) {
    // Leaves only the loop, since the vertex matrix pushed above still has to be popped.
    if (!context.pushColourTransform()) break;
    context.appendColourTransform(&run.cxform);
    // Runs with the same origin continue one line. A run at x 10 with advances 200 and 100 moves
    // the pen by 10 + 5 = 15, so a second run at the same x and y starts at 25; a run at another
    // origin starts afresh.
    if (first || run.x != lastX || run.y != lastY) pen = 0.0f;
    first = false;
    lastX = run.x;
    lastY = run.y;
    const VyxCharacterData* font = movie->Character(run.font).Get();
    for (const VyxGlyphEntry& g : run.glyphs) {
      if (font != nullptr && font->kind == VyxCharacterKind::kFont && g.glyph >= 0 &&
          static_cast<size_t>(g.glyph) < font->glyphs.size() && context.pushVertexMatrix()) {
        const VyxMatrix m{run.scale, 0.0f, 0.0f, run.scale, run.x + pen, run.y};
        context.appendVertexMatrix(&m);
        HandleDrawShape(movie->Character(font->glyphs[static_cast<size_t>(g.glyph)]).Get(), op);
        context.popVertexMatrix();
      }
      // Advances are in twentieths of a unit. The pen moves on even if the glyph could not be
      // drawn, so the rest of the line keeps its place.
      pen += static_cast<float>(g.advance) / 20.0f;
    }
    context.popColourTransform();
  }
  context.popVertexMatrix();
}

void HandleDrawMorph(const VyxCIH* h, const VyxCharacterData& morph, VyxRenderingContext& context, int32_t op) {
  const VyxMovieData* movie = h->data->character.movie;
  if (!context.pushColourTransform()) return;
  VyxCXForm fade;
  fade.multiply[0] = 1.0f - h->data->ratio;
  context.appendColourTransform(&fade);
  HandleDrawShape(movie->Character(morph.morphStart).Get(), op);
  context.popColourTransform();
  if (!context.pushColourTransform()) return;
  fade.multiply[0] = h->data->ratio;
  context.appendColourTransform(&fade);
  HandleDrawShape(movie->Character(morph.morphEnd).Get(), op);
  context.popColourTransform();
}

}  // namespace

// Advances the handle by one frame, queues its clip events and then ticks its children. Children
// placed by this very frame are ticked in the same pass, and the parent's actions are queued ahead
// of theirs.
void VyxTickHandle(VyxCIH* h) {
  if (!h->IsAlive()) return;
  // Scripts run during the step may take the handle off its list; this reference keeps it valid
  // until the last check.
  h->AddRef();
  VyxCharacterInst* data = h->data;
  if (h->Kind() == kVyxKindButtonInst) {
    if (data->children != nullptr) data->children->Tick();
    h->Release();
    return;
  }
  const VyxTimelineData* timeline = HandleTimeline(h);
  if (timeline != nullptr && data->playing) {
    const int32_t frames = timeline->FrameCount();
    const int32_t next = data->currentFrame + 1;
    // A one-frame timeline stays on frame 0: its controls and actions ran when it got there and
    // are not repeated.
    if (next == 1 && frames == 1) {
      data->currentFrame = 0;
    } else if (next >= frames) {
      // Past the last frame the clip loops: with 10 frames, next is 10 after frame 9. The jump
      // compares the state of frame 0 with the live list, so handles that frame 0 placed and that
      // are still there survive the loop.
      VyxJumpToFrame(h, 0);
    } else {
      // Set before the controls run, because Place stores the parent's current frame as the
      // placement frame.
      data->currentFrame = next;
      HandleDoFrameControls(h, *timeline, next);
      if (h->IsAlive()) HandleQueueFrameActions(h, *timeline, next);
    }
  }
  if (h->IsAlive()) {
    // On its first tick a sprite gets only the load event, and enter-frame events from the second
    // tick on. A movie instance gets both at once, enter-frame first.
    if (!data->loadPending || h->Kind() == kVyxKindMovieInst) HandleQueueClipEvents(h, kClipEventEnterFrame);
    if (data->loadPending) {
      HandleQueueClipEvents(h, kClipEventLoad);
      data->loadPending = false;
    }
    if (data->children != nullptr) data->children->Tick();
  }
  h->Release();
}

// Does nothing for the present frame or one out of range. The next frame is played like an
// ordinary step; any other is replayed and merged. Only the target frame's actions are queued, not
// those of the frames passed over.
void VyxJumpToFrame(VyxCIH* h, int32_t frame) {
  const VyxTimelineData* timeline = HandleTimeline(h);
  if (timeline == nullptr || !h->IsAlive()) return;
  VyxCharacterInst& data = *h->data;
  if (frame < 0 || frame >= timeline->FrameCount() || frame == data.currentFrame) return;
  if (frame == data.currentFrame + 1) {
    data.currentFrame = frame;
    HandleDoFrameControls(h, *timeline, frame);
  } else if (data.children != nullptr) {
    const bool forward = frame > data.currentFrame;
    VyxPseudoDisplayList state;
    // A backward jump has to rebuild the list from frame 0, a forward one only from where the clip
    // stands. From frame 4, a jump to 12 replays 4 to 12 and a jump to 2 replays 0 to 2.
    HandleReplay(h, *timeline, forward ? data.currentFrame : 0, frame, state);
    data.currentFrame = frame;
    data.children->Merge(h, state, forward);
  }
  if (h->IsAlive()) HandleQueueFrameActions(h, *timeline, frame);
}

// Throws away the children of the old state and places the parts whose state bits include the new
// one. Asking for the present state changes nothing, so the children keep their progress.
void VyxButtonGotoState(VyxCIH* button, uint32_t state) {
  VyxCharacterInst* data = button->data;
  if (data == nullptr || data->buttonState == state || data->children == nullptr) return;
  data->buttonState = state;
  data->children->Clear(false);
  const VyxCharacterData* c = data->character.Get();
  if (c == nullptr) return;
  const VyxMovieData* movie = data->character.movie;
  for (size_t i = 0; i < c->parts.size(); ++i) {
    const VyxButtonPart& part = c->parts[i];
    if ((part.states & state) == 0) continue;
    VyxDisplayList::Placement p;
    p.character = movie->Character(part.character);
    p.matrix = &part.matrix;
    p.cxform = &part.cxform;
    // The part's index serves as its depth, so depths never clash and later parts lie over earlier
    // ones. If only parts 1 and 2 match, they get depths 1 and 2.
    data->children->Place(button, static_cast<int32_t>(i), p);
  }
}

void VyxDrawHandle(VyxCIH* h, VyxRenderingContext& context, int32_t maskOperation) {
  VyxCharacterInst& data = *h->data;
  if (!data.visible) return;
  if (!context.pushColourTransform() || !context.pushVertexMatrix()) {
    if (!VyxDisplayLimitsSaidRecord().stacks) VyxPrint("<WARNING> Vyx: clips nest deeper than the drawing stacks; the deeper ones are left out\n");
    VyxDisplayLimitsSaidRecord().stacks = true;
    context.popColourTransform();
    return;
  }
  VyxCXForm cx;
  // The instance keeps its colours as a raw block with the layout of VyxCXForm; both sizes must
  // stay equal.
  std::memcpy(&cx, data.colourTransform, sizeof cx);
  context.appendColourTransform(&cx);
  // Checked on each draw, so a changed variable shows without anyone telling the field.
  if (h->Kind() == kVyxKindEditTextInst) HandleEnsureText(h);
  context.appendVertexMatrix(&data.matrix);
  const VyxCharacterData* c = data.character.Get();
  switch (h->Kind()) {
    case kVyxKindSpriteInst:
    case kVyxKindMovieInst:
      if (data.children != nullptr) data.children->Render(context, maskOperation);
      break;
    case kVyxKindButtonInst:
      // Called once the button's own matrix has been appended, so the matrix passed on is where
      // the button is drawn. Buttons that are hidden, or inside a hidden clip, return earlier and
      // are not added.
      VyxAppendButtonToBIL(h, context.currentMatrix());
      if (data.children != nullptr) data.children->Render(context, maskOperation);
      break;
    case kVyxKindEditTextInst:
      if (data.hostString != nullptr && gVyxFuncs.drawString != nullptr) gVyxFuncs.drawString(data.hostString, maskOperation);
      break;
    case kVyxKindStaticTextInst:
      if (c != nullptr) HandleDrawStaticText(h, *c, context, maskOperation);
      break;
    case kVyxKindMorphInst:
      if (c != nullptr && c->kind == VyxCharacterKind::kMorph) HandleDrawMorph(h, *c, context, maskOperation);
      break;
    case kVyxKindShapeInst:
      HandleDrawShape(c, maskOperation);
      break;
    default:
      break;
  }
  context.popVertexMatrix();
  context.popColourTransform();
}

// Lets go of what the handle holds outside itself: input sets, children and the host string. The
// input sets are left first, even if there is no instance data. The data block and the children's
// list object stay allocated; taking the handle off its list is the work of Remove and Clear.
void VyxClearHandle(VyxCIH* h, bool unloadEvents) {
  VyxLeaveInputSets(h);
  VyxCharacterInst* data = h->data;
  if (data == nullptr) return;
  if (data->children != nullptr) data->children->Clear(unloadEvents);
  if (data->hostString != nullptr && gVyxFuncs.deallocateString != nullptr) gVyxFuncs.deallocateString(data->hostString, 2);
  data->hostString = nullptr;
  // Goes with the null string: should the text be needed again, it is allocated anew.
  data->textAllocated = false;
}
