// The game's texture constructor for "qor_tar" texture records: the image comes from
// the companion shape file first, and the record's own clamp, filter and mipmap
// settings are applied. Other textures go to the device's constructor.

#include <cstdio>
#include <cstring>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ZQGLLoader.h"
#include "gfxlib/ZQGLLoaderInitMap.h"

namespace ORVO {

namespace {

using ZQGL::DynamicLoader;
using ZQGL::TAR;

constexpr const char* kTextureType = "ZQGL::TAR";

// Both hold the registered pair between InstallTARConstructor and RestoreTARConstructor, and are
// null otherwise.
ZQGL::TypedConstructor oldTARConstructor = nullptr;
ZQGL::TypedDestructor oldTARDestructor = nullptr;

// The settings of a record, read before the texture is built over it. Offsets from
// the record's start, big-endian.
struct TextureSettings {
  char shapeName[4];
  float lodBias;  // 8
  int mipmapMode;  // 24
  int clampU;      // 28
  int clampV;      // 32
  int filterMode;  // 36
};

// Taking the array by reference fixes its length at compile time. The last field read ends at byte
// 40, so kRecordBytes must not be smaller.
TextureSettings ReadSettings(const uint8_t (&record)[TAR::kRecordBytes]) {
  TextureSettings s{};
  std::memcpy(s.shapeName, record + 4, 4);
  s.lodBias = kestrel::LoadBEFloat(record + 8);
  s.mipmapMode = static_cast<int32_t>(kestrel::LoadBE32(record + 24));
  s.clampU = static_cast<int32_t>(kestrel::LoadBE32(record + 28));
  s.clampV = static_cast<int32_t>(kestrel::LoadBE32(record + 32));
  s.filterMode = static_cast<int32_t>(kestrel::LoadBE32(record + 36));
  return s;
}

// The companion shape file, the global pool, the file's own "SHAPE" symbol, in that
// order; null when none has it.
const void* FindImage(const char* symbol, const DynamicLoader* loader) {
  bool found = false;
  if (g_pZQGLInitMap != nullptr) {
    void* image = g_pZQGLInitMap->Find(ZQGLLoaderHash(symbol), found);
    if (found && image != nullptr) return image;
  }
  // The pool gives a 32-bit console address, with 0 taken as absent, so it has to be converted to
  // a host pointer.
  const uint32_t pooled = DynamicLoader::gSymbolPool.Search(symbol, &found);
  if (found && pooled != 0) return kestrel::ToHost<uint8_t>(pooled);
  void* own = nullptr;
  if (loader == nullptr || !loader->GetAddr(DynamicLoader::ShapeType, symbol, own) || own == nullptr) return nullptr;
  // Only an address inside this model file is checked as a shape; one that lies elsewhere is
  // returned as it is.
  if (loader->ContainsObject(own, 1) && !loader->ContainsShape(own)) {
    ZQGL::PrintMessage(0, "ZQGLLoader: image %s of the model file is damaged; not used\n", symbol);
    return nullptr;
  }
  return own;
}

// A setting outside its enumeration keeps the texture's default, with a message.
bool InRange(int value, int low, int high, const char* what, const char* name) {
  if (value >= low && value <= high) return true;
  ZQGL::PrintMessage(0, "ZQGLLoader: texture %s has %s %d; left at its default\n", name, what, value);
  return false;
}

void ApplySettings(TAR& tar, const TextureSettings& s, const char* name) {
  // Each setting is tested separately, so one bad value does not stop the others from being
  // applied. The LOD bias is passed on with no range test.
  ZQGL::TARExtension& e = tar.Extension();
  if (InRange(s.clampU, ZQGL::GCCM_CLAMP, ZQGL::GCCM_MIRROR, "clamp mode in U", name))
    e.SetClampModeU(static_cast<ZQGL::GCClampMode>(s.clampU));
  if (InRange(s.clampV, ZQGL::GCCM_CLAMP, ZQGL::GCCM_MIRROR, "clamp mode in V", name))
    e.SetClampModeV(static_cast<ZQGL::GCClampMode>(s.clampV));
  // FM_UNAVAILABLE is let through by its own test, without the range check or its message.
  if (s.filterMode == ZQGL::FM_UNAVAILABLE ||
      InRange(s.filterMode, ZQGL::FM_POINT, ZQGL::FM_ANISOTROPIC, "filter mode", name))
    tar.SetFilterMode(static_cast<ZQGL::FilterMode>(s.filterMode));
  if (InRange(s.mipmapMode, ZQGL::MMM_OFF, ZQGL::MMM_LINEAR, "mipmap mode", name))
    tar.SetMIPMAPMode(static_cast<ZQGL::MIPMAPMode>(s.mipmapMode));
  tar.SetMIPMAPLODBias(s.lodBias);
}

}  // namespace

void ZQGLLoader::TARConstructor(void* object, DynamicLoader* loader, const char* name) {
  // While a file links, this stands in for the whole texture type, so names without the prefix,
  // and null names, are handed on to the constructor it replaced.
  if (name == nullptr || std::strncmp(name, "qor_tar", 7) != 0) {
    if (oldTARConstructor != nullptr) oldTARConstructor(object, loader, name);
    return;
  }
  // The full record is read below, so all of its bytes must lie inside the file, not just the
  // first.
  if (loader == nullptr || !loader->ContainsObject(object, TAR::kRecordBytes)) {
    ZQGL::PrintMessage(0, "ZQGLLoader: texture %s does not lie inside its model file; not built\n", name);
    return;
  }
  uint8_t saved[TAR::kRecordBytes];
  // The texture is constructed at the record's own address, so whatever is needed from the record
  // must be copied out first.
  std::memcpy(saved, object, sizeof saved);
  const TextureSettings settings = ReadSettings(saved);
  char symbol[16];
  // The precision stops the read after four characters, as shapeName has no terminator. Six prefix
  // characters, up to four of the name and the zero make at most 11 bytes of the 16.
  std::snprintf(symbol, sizeof symbol, "shape_%.4s", settings.shapeName);
  const void* image = FindImage(symbol, loader);
  // The texture is built even when no image is found, so the object at this address is a real TAR
  // either way.
  if (image == nullptr) image = ZQGL::PlaceholderShape();
  TAR* tar = new (object) TAR(image);
  ApplySettings(*tar, settings, name);
}

void ZQGLLoader::InstallTARConstructor() {
  // The old pair must be fetched before RemoveType drops it. The old destructor is registered
  // again beside the new constructor, so textures built here are destroyed the way the type's
  // others are.
  oldTARConstructor = DynamicLoader::gConsPool.FindConstructor(kTextureType);
  oldTARDestructor = DynamicLoader::gConsPool.FindDestructor(kTextureType);
  DynamicLoader::gConsPool.RemoveType(kTextureType);
  if (!DynamicLoader::gConsPool.AddType(kTextureType, &ZQGLLoader::TARConstructor, oldTARDestructor))
    ZQGL::PrintMessage(0, "ZQGLLoader: no memory to register the game's texture constructor\n");
}

void ZQGLLoader::RestoreTARConstructor() {
  DynamicLoader::gConsPool.RemoveType(kTextureType);
  // If the type had no constructor before, it is left unregistered, as it was found.
  if (oldTARConstructor != nullptr)
    DynamicLoader::gConsPool.AddType(kTextureType, oldTARConstructor, oldTARDestructor);
  oldTARConstructor = nullptr;
  oldTARDestructor = nullptr;
}

}  // namespace ORVO
