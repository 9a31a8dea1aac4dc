/*
 * Keeps the handles one parent shows in a vector sorted by depth, and makes every change to that
 * vector. Frame controls come in through PlaceControl and timeline jumps through Merge; both end
 * in Place, which builds or reuses a handle, or in Remove. Each entry holds one counted reference,
 * taken in Insert and dropped in Remove or Clear. Tick and Render walk the entries from low to
 * high depth and hand the work on each handle to VyxTickHandle and VyxDrawHandle, which come back
 * here for nested lists.
 */
#include "vui/VyxDisplayList.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vui/VyxCIH.h"
#include "vui/VyxFile.h"
#include "vui/VyxHost.h"
#include "vui/VyxInput.h"
#include "vui/VyxRenderingContext.h"
#include "vui/VyxValue.h"

namespace {

// Shared with the drawing code through VyxDisplayLimitsSaidRecord, so a limit hit on every frame
// prints its warning once and not once a frame.
VyxDisplayLimitsSaid s_limitsSaid;

// Built in memory from VyxMemAlloc, so it must end with an explicit destructor call and
// VyxMemFree, as in Place's failure path; plain delete would not match.
VyxCharacterInst* DisplayNewInstance() {
  void* memory = VyxMemAlloc(sizeof(VyxCharacterInst));
  return memory != nullptr ? new (memory) VyxCharacterInst() : nullptr;
}

// An index counts within its own movie: character 3 of one movie and character 3 of another are
// different characters.
bool DisplaySameCharacter(const VyxCharacterRef& a, const VyxCharacterRef& b) {
  return a.movie == b.movie && a.index == b.index;
}

// The parent's member table maps a placed name to its handle.
void DisplayNameInParent(VyxCIH* parent, VyxCIH* handle) {
  if (parent == nullptr || parent->data == nullptr || handle->name.IsEmpty()) return;
  parent->data->hash.Set(handle->name, handle);
}

// The entry is dropped only while it still points at this handle, since a later handle of the same
// name may have taken it over. Needs handle->parent, so it has to run before the parent is
// cleared.
void DisplayUnnameInParent(VyxCIH* handle) {
  VyxCIH* parent = handle->parent;
  if (parent == nullptr || parent->data == nullptr || handle->name.IsEmpty()) return;
  if (parent->data->hash.Lookup(handle->name) == handle) parent->data->hash.Unset(handle->name);
}

}  // namespace

VyxDisplayLimitsSaid& VyxDisplayLimitsSaidRecord() { return s_limitsSaid; }

// 0 doubles as the answer for kinds that cannot be placed; Place tests for it before it touches
// the list.
uint8_t VyxInstanceKindOf(VyxCharacterKind kind) {
  switch (kind) {
    case VyxCharacterKind::kShape: return kVyxKindShapeInst;
    case VyxCharacterKind::kEditText: return kVyxKindEditTextInst;
    case VyxCharacterKind::kButton: return kVyxKindButtonInst;
    case VyxCharacterKind::kSprite: return kVyxKindSpriteInst;
    case VyxCharacterKind::kMorph: return kVyxKindMorphInst;
    case VyxCharacterKind::kStaticText: return kVyxKindStaticTextInst;
    default: return 0;
  }
}

VyxDisplayList::~VyxDisplayList() { Clear(false); }

// Takes the first match in list order, and handles already marked removed do not count as
// occupying their depth.
VyxCIH* VyxDisplayList::Find(int32_t depth) const {
  for (VyxCIH* h : items_) {
    if (h->depth == depth && h->state != VyxCIH::kRemoved) return h;
  }
  return nullptr;
}

// Goes in before the first handle of greater depth, so the order holds without sorting: depth 3
// put into 1, 3, 5 lands after the existing 3. The reference taken here is the list's own.
void VyxDisplayList::Insert(VyxCIH* handle) {
  auto at = std::find_if(items_.begin(), items_.end(), [&](VyxCIH* h) { return h->depth > handle->depth; });
  handle->AddRef();
  items_.insert(at, handle);
}

// A live handle at the depth is reused if it has the same kind and p.replace is off; otherwise it
// is removed and a new one built. Null pointers in the placement leave the handle's present name,
// transform or clip actions alone. The result may be null, and no reference is added for the
// caller.
VyxCIH* VyxDisplayList::Place(VyxCIH* parent, int32_t depth, const Placement& p) {
  const VyxCharacterData* character = p.character.Get();
  const uint8_t kind = character != nullptr ? VyxInstanceKindOf(character->kind) : 0;
  if (kind == 0) return nullptr;  // an empty slot (an import not found) or a kind never placed
  // A sprite or button that shows itself, however indirectly, would nest without end.
  int32_t nesting = 0;
  // Counts the parent and all its ancestors: a chain of 64 still accepts a child, a chain of 65
  // refuses it.
  for (const VyxCIH* p = parent; p != nullptr; p = p->parent) {
    if (++nesting > kMaxNesting) {
      if (!s_limitsSaid.nesting) VyxPrint("<WARNING> Vyx: clips nest more than %d deep; the deeper ones are not placed\n", kMaxNesting);
      s_limitsSaid.nesting = true;
      return nullptr;
    }
  }
  VyxCIH* handle = Find(depth);
  bool fresh = true;
  if (handle != nullptr && p.replace) {
    Remove(handle);
    handle = nullptr;
  } else if (handle != nullptr && handle->Kind() == kind) {
    fresh = false;  // a live handle of that kind is reused
  } else if (handle != nullptr) {
    Remove(handle);
    handle = nullptr;
  }
  if (fresh) {
    VyxCharacterInst* data = DisplayNewInstance();
    if (data == nullptr) return nullptr;
    handle = new VyxCIH(kind, depth);
    // Nothing owns the instance data until it is attached to a handle, so it is destroyed here.
    if (handle == nullptr) {
      data->~VyxCharacterInst();
      VyxMemFree(data);
      return nullptr;
    }
    handle->data = data;
    handle->parent = parent;
    handle->movie = const_cast<VyxFile*>(p.character.movie->File());
    // Records which frame made the placement: the caller's value if given, else the frame the
    // parent's timeline is on, else -1 for a parent without a timeline. Merge compares it to tell
    // a surviving placement from a new one.
    data->placementFrame = p.placementFrame >= 0 ? p.placementFrame
                           : parent != nullptr && parent->data != nullptr && parent->data->timeline >= 0
                               ? parent->data->currentFrame
                               : -1;
    if (kind == kVyxKindSpriteInst || kind == kVyxKindButtonInst) {
      void* memory = VyxMemAlloc(sizeof(VyxDisplayList));
      data->children = memory != nullptr ? new (memory) VyxDisplayList() : nullptr;
    }
    if (kind == kVyxKindSpriteInst) {
      data->timeline = character->timeline;
      // One before the first frame, so the first tick steps to frame 0 and runs its controls.
      data->currentFrame = -1;
      data->loadPending = true;
    }
    if (kind == kVyxKindEditTextInst) {
      data->text = ZQStringC(character->initialText != nullptr ? character->initialText : "");
    }
    Insert(handle);
  }
  VyxCharacterInst& data = *handle->data;
  data.character = p.character;
  data.clipDepth = p.clipDepth;
  if (p.name != nullptr) {
    handle->name = ZQStringC(p.name);
    DisplayNameInParent(parent, handle);
  }
  if (p.cxform != nullptr) std::memcpy(data.colourTransform, p.cxform, sizeof data.colourTransform);
  if (p.matrix != nullptr) data.matrix = *p.matrix;
  if (p.clipActions != nullptr) data.clipActions = p.clipActions;
  data.ratio = p.ratio;
  // Comes after data.character is set, because the button finds its parts for the up state through
  // that character.
  if (kind == kVyxKindButtonInst && fresh) VyxButtonGotoState(handle, kVyxButtonUp);
  if (fresh) VyxJoinInputSets(handle);
  return handle;
}

// A move without a character changes the live handle in place; a control with neither move nor
// character does nothing; one with a character goes through Place, where a live handle of the same
// kind is reused.
void VyxDisplayList::PlaceControl(VyxCIH* parent, const VyxControlData& c, const VyxMovieData& movie) {
  const bool hasCharacter = (c.flags & kVyxPlaceHasCharacter) != 0;
  if (!hasCharacter && (c.flags & kVyxPlaceMove) != 0) {
    VyxCIH* handle = Find(c.depth);
    if (handle != nullptr && handle->data != nullptr) {
      VyxCharacterInst& data = *handle->data;
      // With scriptTransform set, the timeline's colour and matrix are ignored, while clip actions
      // and ratio still apply.
      if (!data.scriptTransform) {
        if (c.flags & kVyxPlaceHasCXForm) std::memcpy(data.colourTransform, &c.cxform, sizeof data.colourTransform);
        if (c.flags & kVyxPlaceHasMatrix) data.matrix = c.matrix;
      }
      // Stores a pointer into the control record, so the movie's control data must outlive the
      // handle.
      if (c.flags & kVyxPlaceHasClipActions) data.clipActions = &c.clipActions;
      data.ratio = c.ratio;
      return;
    }
  } else if (!hasCharacter) {
    return;
  }
  Placement p;
  p.character = movie.Character(c.character);
  if (!p.character) return;  // an empty slot: nothing to place
  p.name = (c.flags & kVyxPlaceHasName) ? c.name : nullptr;
  p.cxform = (c.flags & kVyxPlaceHasCXForm) ? &c.cxform : nullptr;
  p.matrix = (c.flags & kVyxPlaceHasMatrix) ? &c.matrix : nullptr;
  p.clipActions = (c.flags & kVyxPlaceHasClipActions) ? &c.clipActions : nullptr;
  p.clipDepth = c.clipDepth;
  p.ratio = c.ratio;
  Place(parent, c.depth, p);
}

// The handle leaves the vector first, so lookups made while it is being cleared no longer find it.
// Its name goes while the parent is still known, and Release comes last because it may free the
// handle. A handle that is not on this list is ignored.
void VyxDisplayList::Remove(VyxCIH* handle) {
  auto at = std::find(items_.begin(), items_.end(), handle);
  if (at == items_.end()) return;
  items_.erase(at);
  VyxClearHandle(handle, true);
  DisplayUnnameInParent(handle);
  handle->state = VyxCIH::kRemoved;
  handle->parent = nullptr;
  handle->Release();
}

void VyxDisplayList::RemoveDepth(int32_t depth) {
  VyxCIH* handle = Find(depth);
  if (handle != nullptr) Remove(handle);
}

// Works in two passes: live handles are removed or updated first, then entries without a live
// handle are placed. With live depths 1, 2 and 5 and a state naming an unchanged 2 and a new 7, a
// backward jump leaves 2 and 7, a forward one 1, 2, 5 and 7.
void VyxDisplayList::Merge(VyxCIH* parent, const VyxPseudoDisplayList& state, bool forward) {
  // Live handles of script depths are never touched; others follow the state.
  const std::vector<VyxCIH*> live = items_;
  // Remove drops the list's reference, so the copy holds its own until the pass is over.
  for (VyxCIH* h : live) h->AddRef();
  for (VyxCIH* h : live) {
    if (h->depth >= kScriptDepthBase || h->data == nullptr) continue;
    auto found = state.find(h->depth);
    if (found == state.end()) {
      if (!forward) Remove(h);
      continue;
    }
    const VyxPseudoEntry& e = found->second;
    if (e.remove) {
      Remove(h);
      continue;
    }
    const VyxCharacterData* c = e.character.Get();
    // The same character placed again by another frame counts as a new instance: a handle placed
    // in frame 2 is replaced when the state says frame 8.
    const bool replace = c != nullptr && (VyxInstanceKindOf(c->kind) != h->Kind() ||
                                          !DisplaySameCharacter(e.character, h->data->character) ||
                                          h->data->placementFrame != e.frame);
    if (replace) {
      Remove(h);
      continue;  // placed again below
    }
    if (!h->data->scriptTransform) {
      if (e.flags & kVyxPlaceHasCXForm) std::memcpy(h->data->colourTransform, &e.cxform, sizeof h->data->colourTransform);
      if (e.flags & kVyxPlaceHasMatrix) h->data->matrix = e.matrix;
    }
  }
  for (VyxCIH* h : live) h->Release();
  for (const auto& [depth, e] : state) {
    // An entry with an empty character, such as a move whose placement was not replayed, has
    // nothing to build from.
    if (e.remove || Find(depth) != nullptr || !e.character) continue;
    Placement p;
    p.character = e.character;
    p.name = e.name;
    p.replace = true;
    p.clipDepth = e.clipDepth;
    p.cxform = (e.flags & kVyxPlaceHasCXForm) ? &e.cxform : nullptr;
    p.matrix = (e.flags & kVyxPlaceHasMatrix) ? &e.matrix : nullptr;
    p.clipActions = e.clipActions;
    p.ratio = e.ratio;
    // The parent's current frame is already the jump's target by now. For a jump to frame 9 over a
    // placement in frame 4, 4 must be stored, or the next Merge would replace the handle
    // needlessly.
    p.placementFrame = e.frame;
    Place(parent, depth, p);
  }
}

void VyxDisplayList::Tick() {
  // Ticking may place and remove handles of this list: each handle is held.
  const std::vector<VyxCIH*> live = items_;
  for (VyxCIH* h : live) h->AddRef();
  for (VyxCIH* h : live) {
    // An earlier handle's tick may have taken this one off, hence the check. Handles placed during
    // the pass are not in the copy and wait for the next tick.
    if (h->IsAlive() && (h->Kind() == kVyxKindSpriteInst || h->Kind() == kVyxKindMovieInst ||
                         h->Kind() == kVyxKindButtonInst)) {
      VyxTickHandle(h);
    }
  }
  for (VyxCIH* h : live) h->Release();
}

// Open masks are kept with the greatest clipDepth at the bottom, so the one ending soonest is on
// top. Masks ending at 10 and 5 are held as 10, 5; a handle at depth 5 is still inside both, one
// at 6 closes the second, one at 11 the first. A mask is drawn with 1 to open it and again with -1
// to close it.
void VyxDisplayList::Render(VyxRenderingContext& context, int32_t maskOperation) {
  VyxCIH* masks[kMaxMasks];
  int32_t open = 0;
  for (VyxCIH* h : items_) {
    if (!h->IsAlive() || h->Kind() == kVyxKindEmptyLevel) continue;
    if (h->data->clipDepth >= 0) {
      if (open == kMaxMasks) {
        if (!s_limitsSaid.masks) VyxPrint("<WARNING> Vyx: more than %d masks open at once; the others are left out\n", kMaxMasks);
        s_limitsSaid.masks = true;
        continue;
      }
      int32_t at = open;
      while (at > 0 && masks[at - 1]->data->clipDepth < h->data->clipDepth) {
        masks[at] = masks[at - 1];
        --at;
      }
      masks[at] = h;
      ++open;
      VyxDrawHandle(h, context, 1);
      continue;
    }
    while (open > 0 && masks[open - 1]->data->clipDepth < h->depth) VyxDrawHandle(masks[--open], context, -1);
    VyxDrawHandle(h, context, maskOperation);
  }
  // Masks reaching past the last handle are still open and must be closed, or they would clip
  // whatever is drawn after this list.
  for (int32_t i = 0; i < open; ++i) VyxDrawHandle(masks[i], context, -1);
}

// Takes handles from the highest depth down and rereads the vector each round, so changes made
// while clearing are noticed. Each handle goes through the same order of steps as in Remove.
void VyxDisplayList::Clear(bool unloadEvents) {
  while (!items_.empty()) {
    VyxCIH* h = items_.back();
    items_.pop_back();
    VyxClearHandle(h, unloadEvents);
    DisplayUnnameInParent(h);
    h->state = VyxCIH::kRemoved;
    h->parent = nullptr;
    h->Release();
  }
}

// A collection deletes unmarked values whatever their reference count, so handles on the list have
// to be marked too.
void VyxDisplayList::RegisterReferences(VyxMarkStack& marks) const {
  for (VyxCIH* h : items_) marks.Visit(h);
}
