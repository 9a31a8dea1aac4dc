#pragma once
// Character instance handles: the collected values that stand for placed instances
// of a display list: the level roots (a movie instance or an empty level) and the
// shapes, sprites, buttons, text fields, static texts and morphs that timelines and
// scripts place. Each has its instance data (its character, transform, colour
// transform, clip depth, timeline position, own display list for sprites and
// buttons, and the member table that holds a clip's variables), a parent link (none
// for a level root), a depth, a name, and the zombie count that functions defined
// on it keep while they live. Main thread only.

#include <cstdint>
#include <vector>

#include "vui/Vyx2D.h"
#include "vui/VyxMovieData.h"
#include "vui/VyxObject.h"

class VyxFile;
class VyxDisplayList;

// A placed instance's data: its variables, character, transforms and timeline.
class VyxCharacterInst {
 public:
  VyxCharacterInst() : hash(8) {}
  ~VyxCharacterInst();
  VyxCharacterInst(const VyxCharacterInst&) = delete;
  VyxCharacterInst& operator=(const VyxCharacterInst&) = delete;
  VyxNativeHash hash;
  int32_t currentFrame = 0;
  bool playing = true;
  bool pointersDropped = false;
  uint32_t carryMilliseconds = 0;  // the level-0 movie's time left over, short of a frame

  // The character shown, and for sprites and movies the timeline of its movie.
  VyxCharacterRef character;
  int32_t timeline = -1;
  int32_t clipDepth = -1;       // the depth up to which this instance masks; -1: none
  int32_t placementFrame = -1;  // the parent's frame when placed
  VyxMatrix matrix;
  float ratio = 0.0f;
  const std::vector<VyxClipAction>* clipActions = nullptr;
  VyxDisplayList* children = nullptr;  // sprites, movies and buttons
  bool visible = true;
  bool loadPending = false;
  bool scriptTransform = false;  // scripts set the transform; frame jumps leave it
  uint32_t buttonState = 0;
  // Text fields: the text and the host's laid-out string (slot 18).
  ZQStringC text;
  void* hostString = nullptr;
  bool textAllocated = false;
  float textWidth = 0.0f;
  float textHeight = 0.0f;

  // The colour transform: the alpha, red, green and blue multipliers (1.0 = 100 %),
  // then their offsets (1.0 = 255).
  float colourTransform[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  // Set while a script's colour (Color.setRGB) tints the instance.
  bool scriptColour = false;
  // The procedural properties 8, 9 and 10: the red, green and blue offsets in units
  // of 0-255. Setting one also stores it, over 255, in the transform.
  static constexpr int32_t kRedOffsetProperty = 8;
  void setProceduralProperty(int32_t property, float value, bool scriptColourFlag);
  float getProceduralProperty(int32_t property) const;

 private:
  float colourOffsets_[3] = {};
};

class VyxCIH : public VyxValueGC {
 public:
  enum State : uint32_t { kNone = 0, kZombie = 1, kRemoved = 2 };
  VyxCIH(uint8_t kind, int32_t depth);
  ~VyxCIH() override;

  VyxNativeHash* GetNativeHashVirtual() override { return data != nullptr ? &data->hash : nullptr; }
  int ContainsNativeHashVirtual() const override { return data != nullptr ? 1 : 0; }
  void RegisterReferences(VyxMarkStack& marks) override;
  void DestroyGCPointers() override;
  // The MovieClip members: properties and methods answered by the class itself.
  VyxValue* objectMemberLookup(VyxValue* thisObject, const ZQStringC& name) override;
  int objectMemberSet(VyxValue* thisObject, const ZQStringC& name, VyxValue* value) override;
  static void CleanNativeFunctions();

  VyxCIH* getRootAnimation();
  void decZombieCount();

  VyxCIH* parent = nullptr;  // not counted: the parent's display list holds this one
  VyxCharacterInst* data = nullptr;
  VyxCIH* next = nullptr;
  int32_t depth;
  uint32_t state = kNone;
  uint32_t zombieCount = 0;
  ZQStringC name;
  VyxFile* movie = nullptr;  // the movie file that holds the instance's character
  bool IsAlive() const { return state == kNone && data != nullptr; }
};
