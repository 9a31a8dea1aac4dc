// Texture objects built by the model loader: texture records inside model files,
// rebuilt in place when the file is linked, and run-time texture arrays described by
// a property text in a symbol's name.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TextureObjects.h"
#include "gfxlib/ZQGLMemory.h"

namespace ZQGLInternal {

namespace {

using ZQGL::DynamicLoader;
using ZQGL::TAR;
using kestrel::LoadBE32;

// "shape_" + the first four characters of `name`: the global symbol pool first, then
// the file's own "SHAPE" symbols. Null when neither has a usable image.
const void* FindShape(const char* name, const DynamicLoader* loader) {
  char symbol[16];
  // The precision of 4 lets callers pass a four-byte name with no terminator. The result takes at
  // most 11 bytes with its terminator, so it fits the buffer.
  std::snprintf(symbol, sizeof symbol, "shape_%.4s", name);
  bool found = false;
  void* shape = DynamicLoader::GetRegisteredVar(symbol, found);
  if (found && shape != nullptr) return shape;
  if (loader == nullptr || !loader->GetAddr(DynamicLoader::ShapeType, symbol, shape) || shape == nullptr)
    return nullptr;
  // The whole-image check applies only when the address lies inside this model file; an address
  // elsewhere is returned as it is.
  if (loader->ContainsObject(shape, 1) && !loader->ContainsShape(shape)) {
    ZQGL::PrintMessage(0, "ZQGL::TAR: image %s of the model file is damaged; not used\n", symbol);
    return nullptr;
  }
  return shape;
}

// A palette named by four characters: an image of a palette type is the palette
// itself, any other image lends its own palette.
void ApplyPalette(TAR& tar, const char* name, const DynamicLoader* loader) {
  const void* image = FindShape(name, loader);
  // An unknown name keeps the palette that the texture image brought with it.
  if (image == nullptr) return;
  const uint8_t type = static_cast<const uint8_t*>(image)[0];
  const void* palette = (type >= 0x30 && type <= 0x32) ? image : SHAPE_clut(const_cast<void*>(image));
  // SetClut ignores the palette when the texture's own image is not a colour-index type.
  if (palette != nullptr) tar.Extension().SetClut(palette);
}

void ApplyClampFlag(TAR& tar, bool vertical, bool wrap) {
  ZQGL::TARExtension& e = tar.Extension();
  // A wrap flag is honoured only on an axis whose size is a power of two. The field is written
  // directly, replacing what the constructor chose for both axes together.
  const int mode = (wrap && e.AxisIsPowerOfTwo(vertical)) ? ZQGL::CM_WRAP : ZQGL::CM_CLAMP;
  (vertical ? e.mClampV : e.mClampU) = mode;
  GXInitTexObjWrapMode(&e.mTexObj, static_cast<GXTexWrapMode>(static_cast<int>(e.mClampU)),
                       static_cast<GXTexWrapMode>(static_cast<int>(e.mClampV)));
}

}  // namespace

// The record as the tools write it: bytes 4-7 the image name, 28-31 and 32-35 the
// clamp flags (0 clamp, else wrap), 40-43 non-zero when 44-47 name a palette.
void TARConstructor(void* object, ZQGL::DynamicLoader* loader, const char* name) {
  // Checked before the first read, since the fields below are taken from fixed offsets within the
  // 88 bytes.
  if (loader == nullptr || !loader->ContainsObject(object, TAR::kRecordBytes)) {
    ZQGL::PrintMessage(0, "ZQGL::TAR %s: record does not lie inside its model file; not built\n", name);
    return;
  }
  const auto* record = static_cast<const uint8_t*>(object);
  char imageName[4], paletteName[4];
  // The names and flags must be copied out before the object is built, because it occupies the
  // same bytes: the image name lies where mShape goes, the clamp flags where mClampU and mClampV
  // go, and the palette fields inside mTexObj.
  std::memcpy(imageName, record + 4, 4);
  std::memcpy(paletteName, record + 44, 4);
  const bool wrapU = LoadBE32(record + 28) != 0, wrapV = LoadBE32(record + 32) != 0;
  const bool hasPalette = LoadBE32(record + 40) != 0;

  const void* shape = FindShape(imageName, loader);
  if (shape == nullptr) ZQGL::PrintMessage(11, "Shape %4.4s not found. Using dummy texture!\n", imageName);
  // A null shape makes the constructor take the placeholder image. The first word of the record
  // survives, as the constructor does not initialise mReserved.
  TAR* tar = new (object) TAR(shape);
  ApplyClampFlag(*tar, false, wrapU);
  ApplyClampFlag(*tar, true, wrapV);
  // Applied after construction because SetClut depends on the palette flag set from the image.
  if (hasPalette) ApplyPalette(*tar, paletteName, loader);
}

// The record's memory belongs to the model file, so only the remembered address is dropped and
// nothing is freed.
void TARDestructor(void* object) { ForgetTextureObjects(object, TAR::kRecordBytes); }

// ---- run-time texture arrays ----

namespace {

struct Property {
  std::string name;
  std::vector<std::string> values;
};

// "name=v1,v2;name=v;..." Leading ';', ',' and '=' of a property are skipped; a
// property without '=' is ignored; empty values are dropped.
std::vector<Property> ParseProperties(std::string_view text) {
  // For example, "SHAPENAME=abcd,3;UID=;x" yields SHAPENAME with the values "abcd" and "3", then
  // UID with no values; "x" has no '=' and is dropped.
  std::vector<Property> properties;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(at, end - at);
    at = end + 1;
    while (!piece.empty() && (piece[0] == ',' || piece[0] == '=')) piece.remove_prefix(1);
    const size_t equals = piece.find('=');
    if (piece.empty() || equals == std::string_view::npos) continue;
    Property p{std::string(piece.substr(0, equals)), {}};
    std::string_view values = piece.substr(equals + 1);
    while (!values.empty()) {
      // With no comma left, find returns npos and the minimum becomes the full length, so the last
      // value is taken whole. "a,,b" gives "a" and "b".
      const size_t comma = std::min(values.find(','), values.size());
      if (comma > 0) p.values.emplace_back(values.substr(0, comma));
      // After the last value, comma + 1 is one more than what remains, hence the limit.
      values.remove_prefix(std::min(comma + 1, values.size()));
    }
    properties.push_back(std::move(p));
  }
  return properties;
}

// Searching backwards from position 0 can match only at the start of the string.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// An enumerator spelled as the property texts spell it; 0 (with a message) otherwise.
int EnumValue(const std::string& value) {
  struct Name {
    const char* text;
    int value;
  };
  // Two of the filter names map to FM_UNAVAILABLE, which SetFilterMode then refuses, leaving the
  // stored filter alone.
  static const Name kNames[] = {
      {"ZQGL::GCCM_CLAMP", ZQGL::GCCM_CLAMP}, {"ZQGL::GCCM_WRAP", ZQGL::GCCM_WRAP},
      {"ZQGL::GCCM_MIRROR", ZQGL::GCCM_MIRROR}, {"ZQGL::CM_CLAMP", ZQGL::CM_CLAMP},
      {"ZQGL::CM_WRAP", ZQGL::CM_WRAP}, {"ZQGL::CM_MIRROR", ZQGL::CM_MIRROR},
      {"ZQGL::FM_POINT", ZQGL::FM_POINT}, {"ZQGL::FM_BILINEAR", ZQGL::FM_BILINEAR},
      {"ZQGL::FM_ANISOTROPIC", ZQGL::FM_ANISOTROPIC}, {"ZQGL::FM_QUINCUNX", ZQGL::FM_UNAVAILABLE},
      {"ZQGL::FM_GAUSSIANCUBIC", ZQGL::FM_UNAVAILABLE}, {"ZQGL::MMM_OFF", ZQGL::MMM_OFF},
      {"ZQGL::MMM_NEAREST", ZQGL::MMM_NEAREST}, {"ZQGL::MMM_LINEAR", ZQGL::MMM_LINEAR},
  };
  for (const Name& n : kNames)
    if (value == n.text) return n.value;
  if (StartsWith(value, "ZQGL::GCCM_")) ZQGL::PrintMessage(0, "INTERNAL ERROR: Invalid TAR value %s\n", value.c_str());
  else ZQGL::PrintMessage(0, "INTERNAL ERROR: Invalid TAR api function parameter '%s'\n", value.c_str());
  // For the clamp modes 0 means clamp, and for the mipmap mode it means off.
  return 0;
}

// The texture count of a SHAPENAME property, or 0 when it is outside 1..limit.
int TextureCount(const std::string& text) {
  // strtol gives 0 for text without leading digits, which then falls outside the range. 256 is
  // accepted and 257 gives 0.
  const long count = std::strtol(text.c_str(), nullptr, 10);
  return (count >= 1 && count <= kMaxRuntimeTextureCount) ? static_cast<int>(count) : 0;
}

TAR* BuildFirstTexture(const Property& p, const DynamicLoader* loader, const char* symbolName, int& count) {
  // Reads the second value, so the caller must have checked that there are two. On either failure
  // count goes back as 0 along with a null result.
  count = TextureCount(p.values[1]);
  if (count == 0) {
    ZQGL::PrintMessage(0, "ZQGL::TAR %s: texture count %s outside 1..%d; no textures built\n", symbolName,
                       p.values[1].c_str(), kMaxRuntimeTextureCount);
    return nullptr;
  }
  // Sized by the 96-byte stride, not the 88-byte record: 3 textures take 288 bytes.
  const unsigned long bytes = static_cast<unsigned long>(count) * TAR::kArrayStride;
  auto* array = static_cast<uint8_t*>(ZQGLMalloc(bytes, nullptr));
  if (array == nullptr) {
    ZQGL::PrintMessage(0, "ZQGL::TAR %s: no memory for %d textures\n", symbolName, count);
    count = 0;
    return nullptr;
  }
  // The constructor leaves the reserved word alone and never reaches the 8 bytes between records,
  // so zeroing gives both a known value.
  std::memset(array, 0, bytes);
  // Only element 0 is constructed; the caller copies it to the others once its settings are
  // complete.
  return new (array) TAR(FindShape(p.values[0].c_str(), loader));
}

void ApplyProperty(TAR& tar, const Property& p, const DynamicLoader* loader) {
  // Needs at least one value, which the caller ensures. Names not matched below are ignored
  // without a message.
  const std::string& value = p.values[0];
  ZQGL::TARExtension& e = tar.Extension();
  if (p.name == "CLUTNAME") ApplyPalette(tar, value.c_str(), loader);
  else if (p.name == "GCEXTOBJ_SetLODBiasClamp") e.mLODBiasClamp = value == "true" ? 1 : 0;
  else if (p.name == "GCEXTOBJ_SetClampModeU") e.SetClampModeU(static_cast<ZQGL::GCClampMode>(EnumValue(value)));
  else if (p.name == "GCEXTOBJ_SetClampModeV") e.SetClampModeV(static_cast<ZQGL::GCClampMode>(EnumValue(value)));
  else if (p.name == "SetClampMode") tar.SetClampMode(static_cast<ZQGL::ClampMode>(EnumValue(value)));
  else if (p.name == "SetFilterMode") tar.SetFilterMode(static_cast<ZQGL::FilterMode>(EnumValue(value)));
  else if (p.name == "SetMIPMAPLODBias") tar.SetMIPMAPLODBias(static_cast<float>(std::atof(value.c_str())));
  else if (p.name == "SetMIPMAPMode") tar.SetMIPMAPMode(static_cast<ZQGL::MIPMAPMode>(EnumValue(value)));
}

}  // namespace

void* RuntimeAllocTARConstructor(const char* text, ZQGL::DynamicLoader* loader, int& size, bool& destroy,
                                 const char* symbolName) {
  TAR* first = nullptr;
  int count = 0;
  // Properties apply in text order, so settings placed before SHAPENAME are skipped because there
  // is no texture yet to receive them.
  for (const Property& p : ParseProperties(text ? text : "")) {
    if (p.name == "UID") {
      // The flag is only ever raised here; without a UID property the caller's value stands.
      destroy = true;
    } else if (p.name == "SHAPENAME") {
      // Once an array is built, later SHAPENAME properties are ignored. After a failed build count
      // is 0 again, so a later one may still succeed.
      if (first == nullptr && count == 0 && p.values.size() >= 2)
        first = BuildFirstTexture(p, loader, symbolName ? symbolName : "", count);
    } else if (first != nullptr && p.values.size() == 1) {
      ApplyProperty(*first, p, loader);
    }
  }
  // The size is reported as 1 even when nothing was built, so callers must test the returned
  // pointer.
  size = count > 0 ? count : 1;
  auto* array = reinterpret_cast<uint8_t*>(first);
  for (int i = 1; first != nullptr && i < count; ++i) {
    // Copying happens after the loop so that each element carries the finished settings. It
    // bypasses the constructor, so the copies are remembered by hand; element 0 was remembered
    // when it was constructed.
    std::memcpy(array + i * TAR::kArrayStride, array, TAR::kRecordBytes);
    RememberTextureObject(array + i * TAR::kArrayStride);
  }
  return first;
}

void RuntimeAllocTARDestructor(void* array, int size) {
  // Accepts the null array that a failed build returns together with size 1.
  if (array == nullptr || size <= 0) return;
  ForgetTextureObjects(array, static_cast<uint64_t>(size) * TAR::kArrayStride);
  // Must be given the size reported at construction, as the byte count is worked out again from
  // it.
  ZQGLFree(array, static_cast<unsigned long>(size) * TAR::kArrayStride);
}

}  // namespace ZQGLInternal

namespace ZQGL {

void RegisterTextureObjectTypes() {
  // The lookup keeps a repeated call from adding the type to a pool twice.
  if (DynamicLoader::gConsPool.FindConstructor("ZQGL::TAR") == nullptr)
    DynamicLoader::gConsPool.AddType("ZQGL::TAR", ZQGLInternal::TARConstructor, ZQGLInternal::TARDestructor);
  if (DynamicLoader::gRuntimeAllocConsPool.FindConstructor("ZQGL::TAR") == nullptr)
    DynamicLoader::gRuntimeAllocConsPool.AddType("ZQGL::TAR", ZQGLInternal::RuntimeAllocTARConstructor,
                                                 ZQGLInternal::RuntimeAllocTARDestructor);
}

}  // namespace ZQGL
