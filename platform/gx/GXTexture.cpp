// GX calls for texture objects, palettes and texture coordinate generation.
//
// A texture object is 32 bytes of console memory (big-endian):
//   +0 image address  +4 width (u16)  +6 height (u16)  +8 format  +9 wrap s
//   +10 wrap t  +11 mip chain  +12 minification filter  +13 magnification filter
//   +14 bias clamp  +15 edge LOD  +16 minimum LOD, +18 maximum LOD, +20 LOD bias
//   (s16, 1/256 levels)  +22 anisotropy  +23 flags (1 = colour-indexed)
//   +24 palette (TLUT) name  +28 zero
// A palette object is 12 bytes: +0 address, +4 format, +6 entry count (u16), +8 zero.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/GX.h"
#include "platform/gx/GXPackets.h"
#include "platform/os/OSReport.h"

using namespace kestrel::gx;
using kestrel::LoadBE16;
using kestrel::LoadBE32;
using kestrel::StoreBE16;
using kestrel::StoreBE32;

namespace {

// Packs texture and palette settings into big-endian records that the caller owns, then turns
// those records into BP register writes. The Init calls touch only the record; nothing reaches the
// registers until GXLoadTexObj or GXLoadTlut reads it, so a record changed after loading has to be
// loaded again. GXInitTexObj clears the whole record, which is why the LOD, wrap and palette calls
// must follow it. A texture finds its palette only through a TLUT name from 0 to 15. The calls at
// the end write a single register directly and use no record.
enum TexObjOffset : uint32_t {
  kImage = 0, kWidth = 4, kHeight = 6, kFormat = 8, kWrapS = 9, kWrapT = 10, kMipmap = 11,
  kMinFilter = 12, kMagFilter = 13, kBiasClamp = 14, kEdgeLod = 15, kMinLod = 16, kMaxLod = 18,
  kLodBias = 20, kAniso = 22, kFlags = 23, kTlutName = 24,
};

// LOD in 1/256 levels, rounded to nearest and kept within +-32767; NaN is 0.
int16_t LodUnits(float lod) {
  // NaN is the one value that differs from itself. It has to leave here because converting it to
  // an integer is undefined.
  if (!(lod == lod)) return 0;
  // Halves round away from zero. A bias of -0.75 levels becomes -192 units.
  const double v = std::round(static_cast<double>(lod) * 256.0);
  // The clamp must come before the cast, since a double outside the range of int16_t has no
  // defined conversion. 200 levels would be 51200 units and is stored as 32767.
  return static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
}

// The record has room for a 32-bit console address, not for a host pointer. Null and refused
// images both give address 0, so the caller still ends up with a complete record.
uint32_t ImageAddress(const void* image) {
  if (image == nullptr) return 0;
  if (!kestrel::IsConsoleAddressable(image)) {
    OSReport("GX: texture image at %p refused: not console memory\n", image);
    return 0;
  }
  return kestrel::ToConsole(image);
}

}  // namespace

void GXInitTexObj(GXTexObj* object, void* image, uint16_t width, uint16_t height,
                  GXTexFmt format, GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap) {
  uint8_t* o = object->bytes;
  // Zeroing first also drops the colour-indexed flag, LOD bias and anisotropy left by an earlier
  // use of the same record.
  std::memset(o, 0, sizeof object->bytes);
  StoreBE32(o + kImage, ImageAddress(image));
  StoreBE16(o + kWidth, width);
  StoreBE16(o + kHeight, height);
  o[kFormat] = static_cast<uint8_t>(format);
  o[kWrapS] = static_cast<uint8_t>(wrapS);
  o[kWrapT] = static_cast<uint8_t>(wrapT);
  o[kMipmap] = mipmap ? 1 : 0;
  o[kMinFilter] = mipmap ? GX_LIN_MIP_LIN : GX_LINEAR;
  o[kMagFilter] = GX_LINEAR;
  // A mip chain reaches down to 1x1 unless GXInitTexObjLOD says otherwise.
  float levels = 0.0f;
  // A 640x480 image gives log2(640) = 9.3, so 9 levels, stored as 2304. The 1 in the maximum keeps
  // a 0x0 image at 0 levels, where log2(0) would be minus infinity.
  if (mipmap) levels = std::floor(std::log2(static_cast<float>(std::max<uint16_t>({width, height, 1}))));
  StoreBE16(o + kMaxLod, static_cast<uint16_t>(LodUnits(levels)));
  // Palette names end at 15, so this value can never select one.
  StoreBE32(o + kTlutName, 0xFFFFFFFFu);
}

// The flag and the palette name have to be set after GXInitTexObj, which resets both. The name is
// not checked here; one of 16 or more is loaded as no palette.
void GXInitTexObjCI(GXTexObj* object, void* image, uint16_t width, uint16_t height,
                    GXCITexFmt format, GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap,
                    uint32_t tlut) {
  GXInitTexObj(object, image, width, height, static_cast<GXTexFmt>(format), wrapS, wrapT, mipmap);
  object->bytes[kFlags] = 1;
  StoreBE32(object->bytes + kTlutName, tlut);
}

// Replaces the filters and the maximum LOD that GXInitTexObj derived from the size, so calling the
// two the other way round loses these values. The mip chain byte stays as it was.
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter,
                     float minLod, float maxLod, float lodBias, GXBool biasClamp,
                     GXBool edgeLod, GXAnisotropy maxAniso) {
  uint8_t* o = object->bytes;
  o[kMinFilter] = static_cast<uint8_t>(minFilter);
  o[kMagFilter] = static_cast<uint8_t>(magFilter);
  StoreBE16(o + kMinLod, static_cast<uint16_t>(LodUnits(minLod)));
  StoreBE16(o + kMaxLod, static_cast<uint16_t>(LodUnits(maxLod)));
  StoreBE16(o + kLodBias, static_cast<uint16_t>(LodUnits(lodBias)));
  o[kBiasClamp] = biasClamp ? 1 : 0;
  o[kEdgeLod] = edgeLod ? 1 : 0;
  o[kAniso] = static_cast<uint8_t>(maxAniso);
}

void GXInitTexObjWrapMode(GXTexObj* object, GXTexWrapMode wrapS, GXTexWrapMode wrapT) {
  object->bytes[kWrapS] = static_cast<uint8_t>(wrapS);
  object->bytes[kWrapT] = static_cast<uint8_t>(wrapT);
}

// Changes the name alone. The colour-indexed flag is left as it is, and without that flag
// GXLoadTexObj ignores the name.
void GXInitTexObjTlut(GXTexObj* object, uint32_t tlut) {
  StoreBE32(object->bytes + kTlutName, tlut);
}

void GXLoadTexObj(const GXTexObj* object, GXTexMapID map) {
  // A larger map number would write past the eight register blocks of the texture maps.
  if (map > GX_TEXMAP7) return;
  const uint8_t* o = object->bytes;
  // Each map owns eight consecutive registers, so map 3 starts at kBPTexMap0 + 24.
  const uint16_t base = static_cast<uint16_t>(kBPTexMap0 + 8 * map);
  // Sizes travel as they are in 11 bits, so that 0 and sizes from 1025 to 2047
  // reach the texture unit, which refuses them.
  WriteBP(base + kTexMapImage, LoadBE32(o + kImage));
  WriteBP(base + kTexMapSize, tex_map_size::kWidth.Place(LoadBE16(o + kWidth)) |
                                  tex_map_size::kHeight.Place(LoadBE16(o + kHeight)) |
                                  tex_map_size::kFormat.Place(o[kFormat]));
  namespace mode = tex_map_mode;
  WriteBP(base + kTexMapMode, mode::kWrapS.Place(o[kWrapS]) | mode::kWrapT.Place(o[kWrapT]) |
                                  mode::kMagFilter.Place(o[kMagFilter]) | mode::kMinFilter.Place(o[kMinFilter]) |
                                  mode::kMipmap.Place(o[kMipmap]) | mode::kAnisotropy.Place(o[kAniso]) |
                                  mode::kBiasClamp.Place(o[kBiasClamp]) | mode::kEdgeLod.Place(o[kEdgeLod]));
  WriteBP(base + kTexMapLod, tex_map_lod::kMin.Place(LoadBE16(o + kMinLod)) |
                                 tex_map_lod::kMax.Place(LoadBE16(o + kMaxLod)));
  // Going through int16_t carries the sign into the full register: -192 is 0xFF40 in the record
  // and 0xFFFFFF40 in the register.
  WriteBP(base + kTexMapLodBias,
          static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(LoadBE16(o + kLodBias)))));
  const uint32_t tlut = LoadBE32(o + kTlutName);
  // A palette needs both the flag and a valid name; failing either, the map is loaded without one.
  WriteBP(base + kTexMapTlut, (o[kFlags] & 1) != 0 && tlut < 16 ? tlut : kTexMapNoTlut);
}

void GXInitTlutObj(GXTlutObj* tlut, void* lut, GXTlutFmt format, uint16_t entries) {
  std::memset(tlut->bytes, 0, sizeof tlut->bytes);
  StoreBE32(tlut->bytes + 0, ImageAddress(lut));
  tlut->bytes[4] = static_cast<uint8_t>(format);
  StoreBE16(tlut->bytes + 6, entries);
}

// Each name owns two registers, the address followed by format and entry count, so name 2 uses
// kBPTlut0 + 4 and + 5.
void GXLoadTlut(const GXTlutObj* tlut, uint32_t name) {
  if (name >= 16) return;
  WriteBP(static_cast<uint16_t>(kBPTlut0 + 2 * name), LoadBE32(tlut->bytes));
  WriteBP(static_cast<uint16_t>(kBPTlut0 + 2 * name + 1),
          tlut_format::kFormat.Place(tlut->bytes[4]) | tlut_format::kEntries.Place(LoadBE16(tlut->bytes + 6)));
}

// The write itself is the signal: the pipeline marks the maps for decoding whatever value arrives.
void GXInvalidateTexAll() { WriteBP(kBPInvalidateTextures, 1); }

// Counts above the eight coordinates are held at 8.
void GXSetNumTexGens(uint8_t count) { WriteXF(kXFNumTexGens, count > 8 ? 8u : count); }

void GXSetTexCoordGen2(GXTexCoordID coordinate, GXTexGenType type, GXTexGenSrc source,
                       uint32_t matrix, GXBool normalize, uint32_t postMatrix) {
  if (coordinate > GX_TEXCOORD7) return;
  WriteXF(static_cast<uint16_t>(kXFTexGen0 + static_cast<uint32_t>(coordinate)),
          tex_gen::kType.Place(type) | tex_gen::kSource.Place(source) | tex_gen::kMatrix.Place(matrix) |
              tex_gen::kNormalize.Place(normalize ? 1 : 0) | tex_gen::kPostMatrix.Place(postMatrix));
}
