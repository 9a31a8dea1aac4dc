#pragma once
// The display list of a sprite, a movie instance, a button and of the runtime's root
// (the movie levels): the instance handles it shows, counted, ordered by depth.
// Placing a character makes (or reuses, or revives by name) a handle at a depth;
// removal takes it off and out of its parent's members; a frame jump merges the
// state its timeline should have into the live list; rendering draws the handles in
// depth order with their masks (at most 32 open at once: further masks are left
// out with a message). Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "vui/Vyx2D.h"
#include "vui/VyxMovieData.h"

class VyxCIH;
class VyxMarkStack;
class VyxRenderingContext;

// The state a timeline's frames give one depth, replayed by a frame jump.
struct VyxPseudoEntry {
  const VyxControlData* control = nullptr;
  bool remove = false;
  VyxCharacterRef character;
  uint32_t flags = 0;
  VyxMatrix matrix;
  VyxCXForm cxform;
  float ratio = 0.0f;
  const std::vector<VyxClipAction>* clipActions = nullptr;
  const char* name = nullptr;
  int32_t clipDepth = -1;
  int32_t frame = 0;
};
using VyxPseudoDisplayList = std::map<int32_t, VyxPseudoEntry>;

class VyxDisplayList {
 public:
  static constexpr int32_t kMaxMasks = 32;
  static constexpr int32_t kMaxNesting = 64;
  static constexpr int32_t kScriptDepthBase = 0x4000;  // depths of clips scripts make

  VyxDisplayList() = default;
  ~VyxDisplayList();
  VyxDisplayList(const VyxDisplayList&) = delete;
  VyxDisplayList& operator=(const VyxDisplayList&) = delete;

  const std::vector<VyxCIH*>& Items() const { return items_; }
  VyxCIH* Find(int32_t depth) const;

  struct Placement {
    VyxCharacterRef character;
    const char* name = nullptr;
    bool replace = false;
    int32_t clipDepth = -1;
    const VyxCXForm* cxform = nullptr;
    const VyxMatrix* matrix = nullptr;
    const std::vector<VyxClipAction>* clipActions = nullptr;
    float ratio = 0.0f;
    int32_t placementFrame = -1;  // -1: the parent's current frame
  };
  // Places a character at a depth under parent; the handle, or null when the
  // character cannot be placed (an empty slot or a kind that is never placed).
  VyxCIH* Place(VyxCIH* parent, int32_t depth, const Placement& p);
  // A frame's place-object control (place or move) under parent.
  void PlaceControl(VyxCIH* parent, const VyxControlData& control, const VyxMovieData& movie);
  void RemoveDepth(int32_t depth);
  void Remove(VyxCIH* handle);
  // Applies a jump's replayed state: the forward flag keeps live handles the state
  // does not name.
  void Merge(VyxCIH* parent, const VyxPseudoDisplayList& state, bool forward);
  void Tick();
  void Render(VyxRenderingContext& context, int32_t maskOperation);
  void Bounds(VyxRenderingContext& context, VyxRect& rect) const;
  // Removes every handle; with unload events the sprites hear them.
  void Clear(bool unloadEvents);
  void RegisterReferences(VyxMarkStack& marks) const;

 private:
  void Insert(VyxCIH* handle);
  std::vector<VyxCIH*> items_;  // counted, by depth
};

// Limits met while placing and drawing are said once a run of the player; the
// start-up clears this record.
struct VyxDisplayLimitsSaid {
  bool masks = false;
  bool nesting = false;
  bool stacks = false;
};
VyxDisplayLimitsSaid& VyxDisplayLimitsSaidRecord();

// Per-handle work the display lists call: one timeline step with its children,
// drawing with transforms, bounds, the button's state change, and the jump.
void VyxTickHandle(VyxCIH* handle);
void VyxDrawHandle(VyxCIH* handle, VyxRenderingContext& context, int32_t maskOperation);
void VyxButtonGotoState(VyxCIH* button, uint32_t state);
void VyxJumpToFrame(VyxCIH* clip, int32_t frame);
// Takes a handle off its list: unload events, names, queued actions and input.
void VyxClearHandle(VyxCIH* handle, bool unloadEvents);
// The handle kind a character is placed as; 0 for kinds never placed.
uint8_t VyxInstanceKindOf(VyxCharacterKind kind);
