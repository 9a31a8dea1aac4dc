#pragma once
// 2D sprites: a picture loaded from a shape file, drawn over the screen. Loading and
// drawing come with the 2D drawing of the render core: until then a sprite is made
// "not loaded" (IsLoaded false) and drawing draws nothing.

#include "core/ClassAllocation.h"

class CScreen;
namespace ZQGL {
class TAR;
}

class CSprite {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static void InitClass(CScreen* screen);
  static void Startup();
  static void Reset();
  static void Shutdown();

  CSprite(const char* name, int loadType);
  ~CSprite() = default;
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  bool IsLoaded() const { return false; }
  // The loaded picture's texture object; null while not loaded.
  ZQGL::TAR* GetTextureObject() const { return nullptr; }
  // Draws an untextured polygon (vertices, count, primitive type).
  static void DrawPolyNoTex(const void* vertices, int count, int primitiveType);
};
