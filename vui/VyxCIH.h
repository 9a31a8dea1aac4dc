#pragma once
// Character instance handles: the collected values that stand for placed instances
// of a display list, here the level roots (a movie root or an empty level). Each has
// its instance data, whose member table holds the clip's variables, a parent link
// (none for a level root), a depth, a name, and the zombie count that functions
// defined on it keep while they live. Main thread only.

#include <cstdint>

#include "vui/VyxObject.h"

class VyxFile;

// A placed instance's data: its variables and its timeline position.
class VyxCharacterInst {
 public:
  VyxCharacterInst() : hash(8) {}
  VyxNativeHash hash;
  int32_t currentFrame = 0;
  bool playing = true;
  bool pointersDropped = false;
  uint32_t carryMilliseconds = 0;  // the level-0 movie's time left over, short of a frame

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

  VyxCIH* getRootAnimation();
  void decZombieCount();

  VyxCIH* parent = nullptr;  // not counted: the parent's display list holds this one
  VyxCharacterInst* data = nullptr;
  VyxCIH* next = nullptr;
  int32_t depth;
  uint32_t state = kNone;
  uint32_t zombieCount = 0;
  ZQStringC name;
  VyxFile* movie = nullptr;  // the movie a movie root plays
};
