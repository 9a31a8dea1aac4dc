/*
 * Builds, measures, validates, tiles and copies images held as chains of big-endian blocks. Every
 * block begins with a type byte and a signed 24-bit link to the next one, 0 ending the chain; the
 * image comes first, and palette, name, hot-spot, extra and info blocks may follow. Sizing and
 * lookup functions follow links and counts without bounds, so data from a file has to pass
 * SHAPE_checkfile or SHAPE_checkshape first. Creating and copying each run one layout routine to
 * measure and again to write, which keeps sizes and contents in step. Tiling reads the linear
 * levels of a source and writes them in the GPU's tile order into a prepared copy.
 */
#include "gfxlib/Shape.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/LZB.h"
#include "core/MemoryLibrary.h"
#include "core/Print.h"
#include "platform/arena/ByteSwap.h"
#include "platform/gx/TextureFormats.h"

using kestrel::LoadBE16;
using kestrel::LoadBE32;
using kestrel::StoreBE16;
using kestrel::StoreBE32;
namespace gx = kestrel::gx;

namespace {

// ---------------------------------------------------------------------------------
// Type table and block fields

constexpr std::array<uint8_t, 128> MakeDepthTable() {
  // Maps a 7-bit type to its bits per pixel. Types not listed keep depth 0, which the size and
  // check functions treat as an unknown type, so a new type must be added here before anything
  // accepts it.
  std::array<uint8_t, 128> t{};
  const uint8_t pairs[][2] = {
      {1, 4},    {2, 8},    {3, 15},   {4, 24},   {5, 32},   {6, 16},   {16, 4},
      {17, 8},   {18, 8},   {19, 16},  {20, 16},  {21, 15},  {22, 32},  {24, 4},
      {25, 8},   {26, 16},  {28, 12},  {30, 4},   {32, 15},  {33, 32},  {34, 24},
      {36, 24},  {41, 16},  {42, 32},  {44, 32},  {45, 15},  {46, 32},  {48, 16},
      {49, 16},  {50, 15},  {51, 32},  {56, 32},  {57, 15},  {64, 4},   {65, 8},
      {66, 15},  {67, 24},  {88, 4},   {89, 8},   {90, 15},  {91, 16},  {92, 16},
      {93, 24},  {94, 32},  {96, 4},   {97, 8},   {98, 8},   {100, 8},  {101, 16},
      {102, 24}, {103, 16}, {104, 16}, {106, 32}, {108, 12}, {109, 16}, {120, 16},
      {121, 4},  {122, 4},  {123, 8},  {125, 32}, {126, 15}, {127, 24}};
  for (const auto& p : pairs) t[p[0]] = p[1];
  return t;
}
constexpr std::array<uint8_t, 128> kDepth = MakeDepthTable();

// Top bit of the type byte. The low seven bits still name the pixel type, which is why lookups
// mask with 0x7F.
constexpr uint32_t kCompressedBit = 0x80;
// Tiled images are limited so every level of the chain fits 32 bits (16384^2 x 4).
constexpr int kMaxTiledSide = 16384;
constexpr int kMaxSide = 65536;
// At 4 bytes a pixel this is 4,000,000,000 bytes, just under the 4,294,967,296 that 32 bits can
// count.
constexpr uint64_t kMaxPixels = 1000000000u;

// The library's limits on an image: sides of 1 to kMaxSide, at most kMaxPixels pixels.
// Within them every single level's size fits 32 bits.
bool WithinLimits(int width, int height) {
  // The side tests come first so that no negative side reaches the unsigned cast. The product is
  // 64-bit because 65536 x 65536 does not fit an int.
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide &&
         static_cast<uint64_t>(width) * height <= kMaxPixels;
}
// Block links are signed 24-bit offsets.
constexpr int64_t kMaxLink = 0x7FFFFF;

// Bits a pixel occupies in memory: 15-bit formats use 16.
uint32_t StorageBits(int type) {
  // The mask drops the compressed bit, so a compressed type gives the depth of the pixels it
  // unpacks to. Unknown types give 0.
  const uint32_t d = kDepth[static_cast<uint32_t>(type) & 0x7F];
  return d == 15 ? 16 : d;
}

uint8_t BlockType(const uint8_t* b) { return b[0]; }
// Sign-extends the low 24 bits: 0x000030 is 48 and 0xFFFFF0 is -16. The offset counts from the
// start of this block, not from its end.
int32_t NextOffset(const uint8_t* b) {
  const uint32_t v = LoadBE32(b) & 0xFFFFFF;
  return (v & 0x800000) ? static_cast<int32_t>(v) - 0x1000000 : static_cast<int32_t>(v);
}
// Keeps the type byte and replaces only the link. The offset is cut to 24 bits without a test, so
// callers compare it with kMaxLink beforehand.
void SetNext(uint8_t* b, int32_t offset) {
  StoreBE32(b, (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(offset) & 0xFFFFFF));
}
// Sides are read as signed 16-bit values, so a stored 0x8000 or more comes out negative and fails
// the below-1 test in CheckBlock.
int Width(const uint8_t* b) { return static_cast<int16_t>(LoadBE16(b + 4)); }
int Height(const uint8_t* b) { return static_cast<int16_t>(LoadBE16(b + 6)); }
uint32_t Flags(const uint8_t* b) { return LoadBE32(b + 12); }
// Counts the levels below the base image, so 0 means the base alone; LevelCount adds the one.
int Mips(const uint8_t* b) {
  return static_cast<int>((Flags(b) & SHAPE_FLAG_MIPMASK) >> SHAPE_FLAG_MIPSHIFT);
}
// These blocks carry no width and height at bytes 4 to 7 in the manner of images and palettes, so
// each needs its own size rule.
bool IsSpecialBlock(uint8_t type) {
  return type == SHAPE_BLOCK_EXTRA || type == SHAPE_BLOCK_LONGNAME ||
         type == SHAPE_BLOCK_HOTSPOTS || type == SHAPE_BLOCK_INFO;
}
// Works for any non-zero step, not only powers of two: 33 rounded to 32 gives 64, and 64 stays 64.
uint32_t RoundUp(uint64_t v, uint32_t to) { return static_cast<uint32_t>((v + to - 1) / to * to); }

// The GPU format whose tiles a type is stored in. Tiles depend only on the depth,
// except CMPR, which has its own 8x8 tiles of 4x4 blocks.
bool TileFormat(int type, gx::TextureFormat* format) {
  // CMPR has to be recognised by type before the switch, which sees nothing but the depth. Depths
  // without a tile layout, such as 12, 24 and the 0 of unknown types, return false and leave
  // *format unset.
  const int t = type & 0x7F;
  if (t == SHAPE_TYPE_CMPR) {
    *format = gx::TextureFormat::CMPR;
    return true;
  }
  switch (kDepth[t]) {
    case 4: *format = gx::TextureFormat::I4; return true;
    case 8: *format = gx::TextureFormat::I8; return true;
    case 15:
    case 16: *format = gx::TextureFormat::RGB565; return true;
    case 32: *format = gx::TextureFormat::RGBA8; return true;
    default: return false;
  }
}

// Levels an image really has: its mip count bounded by the chain down to 1x1.
uint32_t LevelCount(int width, int height, int mips) {
  // A 64x64 image has 7 levels down to 1x1, so a mip count of 2 gives 3 levels and a count of 9
  // gives 7.
  const uint32_t full = gx::FullChainLevels(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  const uint32_t wanted = static_cast<uint32_t>(mips) + 1;
  return wanted < full ? wanted : full;
}

// Linear layout: rows of ceil(w x bits / 8) bytes, later levels on 32-byte boundaries.
// CMPR sides are rounded up to 8 (whole 4x4 blocks, grouped as the GPU groups them).
uint64_t LinearLevelBytes(int type, uint32_t w, uint32_t h) {
  // A row is rounded up to whole bytes before it is multiplied by the height: 5 pixels of 4 bits
  // are 20 bits, so 3 bytes a row.
  if ((type & 0x7F) == SHAPE_TYPE_CMPR) {
    w = RoundUp(w, 8);
    h = RoundUp(h, 8);
  }
  return (static_cast<uint64_t>(w) * StorageBits(type) + 7) / 8 * h;
}
// Offset from the first pixel byte, not from the header. For a 10x10 image of 8 bits, level 0 ends
// at 100, so level 1 starts at 128; its 25 bytes end at 153, so level 2 starts at 160.
uint64_t LinearLevelOffset(int type, int width, int height, uint32_t level) {
  uint64_t offset = 0;
  for (uint32_t i = 0; i < level; ++i) {
    offset = RoundUp(offset, 32);
    offset += LinearLevelBytes(type, gx::LevelSide(width, i), gx::LevelSide(height, i));
  }
  if (level > 0) offset = RoundUp(offset, 32);
  return offset;
}

// Has no CMPR rounding; its one caller, SHAPE_getpixeladr, deals with CMPR before it gets here.
uint32_t LinearRowBytes(int type, uint32_t w) {
  return static_cast<uint32_t>((static_cast<uint64_t>(w) * StorageBits(type) + 7) / 8);
}

// Pixel bytes of an image (no header); 0 when impossible.
uint64_t PixelBytes(int type, int width, int height, int mips, bool tiled) {
  // The ranges are tested before LevelCount, which casts the sides to unsigned. The tiled path
  // needs no pixel limit of its own, as 16384 x 16384 is about 268 million pixels.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
  if (mips < 0 || mips > 15 || StorageBits(type) == 0) return 0;
  const uint32_t levels = LevelCount(width, height, mips);
  if (tiled) {
    gx::TextureFormat format;
    if (!TileFormat(type, &format) || width > kMaxTiledSide || height > kMaxTiledSide) return 0;
    return gx::TextureChainBytes(format, width, height, levels);
  }
  if (static_cast<uint64_t>(width) * height > kMaxPixels) return 0;
  // The chain ends where its last level ends, so no padding is counted after it.
  return LinearLevelOffset(type, width, height, levels - 1) +
         LinearLevelBytes(type, gx::LevelSide(width, levels - 1), gx::LevelSide(height, levels - 1));
}

// When the pixels are stored elsewhere, the word after the header is a signed offset from the
// start of the header. Otherwise that same position is the first pixel byte.
const uint8_t* PixelBase(const uint8_t* image) {
  if (Flags(image) & SHAPE_FLAG_PIXELSELSEWHERE)
    return image + static_cast<int32_t>(LoadBE32(image + 16));
  return image + 16;
}

void* DefaultAlloc(const char* label, int32_t size, int32_t offset, int32_t alignment,
                   uint32_t flags) {
  // The hook takes the offset before the alignment and MEM_allocalign the other way round, so the
  // two swap places here. The label is null when a shape without a long name is copied.
  return MEM_allocalign(label ? label : "SHAPE", size, alignment, offset, flags);
}
void DefaultFree(void* block) { MEM_free(block); }

}  // namespace

// Replace the two hooks together and not while shapes are alive: SHAPE_destroy and SHAPE_swizzle
// release through SHAPE_memfree what came from SHAPE_memallocalign.
ShapeAllocHook SHAPE_memallocalign = DefaultAlloc;
ShapeFreeHook SHAPE_memfree = DefaultFree;

// ---------------------------------------------------------------------------------
// Types and sizes

int SHAPE_type(int format) {
  // Accepts either a bit count or the digits of the channel widths, so 16 and 565 are the same. 0
  // means no such format, including format 0 itself; the create functions turn 0 into 32 before
  // they ask.
  switch (format) {
    case 4: return SHAPE_TYPE_C4;
    case 8: return SHAPE_TYPE_C8;
    case 16:
    case 565: return SHAPE_TYPE_RGB565;
    case 15:
    case 555:
    case 1555:
    case 3555: return SHAPE_TYPE_RGB5A3;
    case 32:
    case 8888: return SHAPE_TYPE_RGBA8;
    default: return 0;
  }
}

// 15 and 16 bits give different types although both store two bytes an entry.
int SHAPE_cluttype(int entryBits) {
  switch (entryBits) {
    case 16: return 49;
    case 15: return 50;
    case 32: return 51;
    default: return 0;
  }
}

// Leaves 32, 33, 34, 36, 41, 42, 44, 45, 46, 48 to 51 and 56, each of which has a depth in kDepth.
// A type with the compressed bit is above 56 and so is never a palette unless the caller masks it.
bool SHAPE_isclut(int type) {
  if (type < 32 || type > 56) return false;
  if (type == 35 || (type >= 37 && type <= 40) || type == 43 || type == 47) return false;
  return !(type >= 52 && type <= 55);
}

int SHAPE_typedepth(int type) { return kDepth[static_cast<uint32_t>(type) & 0x7F]; }

// Reports 15 for the 15-bit types, not the 16 bits they occupy, so it is not the number to compute
// addresses with.
int SHAPE_depth(const void* shape) {
  return SHAPE_typedepth(BlockType(static_cast<const uint8_t*>(shape)));
}

// Takes a format number as SHAPE_type does, not a block type, and leaves out the 16-byte header.
// The result is for the linear layout.
uint32_t SHAPE_imagesize(int width, int height, int format, int mips) {
  const int type = SHAPE_type(format);
  if (type == 0 || !WithinLimits(width, height) || mips < 0 || mips > 15) return 0;
  return static_cast<uint32_t>(PixelBytes(type, width, height, mips, false));
}

// Adds the 16-byte header. A possible image has at least one pixel byte, so 0 can only mean an
// impossible request.
uint32_t SHAPE_size(int type, int width, int height, int mips, bool tiled) {
  const uint64_t pixels = PixelBytes(type, width, height, mips, tiled);
  if (pixels == 0 || pixels > 0x7FFFFFF0u) return 0;
  return static_cast<uint32_t>(16 + pixels);
}

// Bytes of this one block, not of the whole chain. Reads the block's own counts, so they must be
// valid already.
uint32_t SHAPE_size(const void* block) {
  const uint8_t* b = static_cast<const uint8_t*>(block);
  const uint8_t type = BlockType(b);
  switch (type) {
    // Four header bytes, the text and its terminator: \"failed\" takes 6 + 5 = 11 bytes.
    case SHAPE_BLOCK_LONGNAME: return static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(b + 4)) + 5);
    case SHAPE_BLOCK_HOTSPOTS: return LoadBE32(b + 4) * 8 + 8;
    case SHAPE_BLOCK_EXTRA: return LoadBE32(b + 4) + 8;
    // Bit 0x10 says that the value at byte 4 counts extra bytes after the 16-byte header; without
    // it the block is the header alone.
    case SHAPE_BLOCK_INFO: return (LoadBE16(b + 6) & 0x10) ? 16u + LoadBE16(b + 4) : 16u;
    default: break;
  }
  if (type & kCompressedBit) {
    // Compressed pixels: the LZB stream right after the header. Bounded by the link
    // to the next block when there is one; shapes reach here only once validated.
    const int32_t next = NextOffset(b);
    // The link spans header and stream, so 16 comes off. The last block of a chain has no link,
    // and a fixed upper bound stands in.
    const size_t bound = next > 16 ? static_cast<size_t>(next - 16) : 0x7FFFFFF;
    if (LoadBE16(b + 16) != 0x10FB && LoadBE16(b + 16) != 0x11FB &&
        LoadBE16(b + 16) != 0x90FB && LoadBE16(b + 16) != 0x91FB)
      return 0;
    uint32_t length = 0;
    if (sizerefpack(b + 16, bound, &length) < 0) return 0;
    return 16 + length;
  }
  // Palettes come through here as well, being images one row high: 256 entries of 16 bits give 16
  // + 512 = 528 bytes, the same as PaletteBlockBytes plans.
  return SHAPE_size(type, Width(b), Height(b), Mips(b), (Flags(b) & SHAPE_FLAG_TILED) != 0);
}

namespace {

// Palette block bytes for a new shape; 0 when there is none. -1 when the request is
// impossible (a palette of an entry size that has no palette type).
int64_t PaletteBlockBytes(int format, int paletteBits) {
  // Formats above 8 bits hold colours directly, so a palette request for them is ignored, not
  // refused. For format 4 with 32-bit entries the result is 16 + 16 x 32 / 8 = 80.
  if (format > 8 || paletteBits == 0) return 0;
  if (SHAPE_cluttype(paletteBits) == 0) return -1;
  const int entries = format == 4 ? 16 : format == 8 ? 256 : 0;
  return 16 + static_cast<int64_t>(entries) * (paletteBits == 15 ? 16 : paletteBits) / 8;
}

// Offsets count from the start of the shape. 0 can stand for none because the image header itself
// lies there.
struct CreateLayout {
  uint32_t image = 0;     // pixel bytes
  uint32_t palette = 0;   // offset of the palette block, 0 = none
  uint32_t extra = 0;     // offset of the extra block, 0 = none
  uint32_t info = 0;      // offset of the info block, 0 = none
  uint32_t total = 0;
};

// Decides where each block goes, for both SHAPE_createsize and SHAPE_createat, so the size handed
// out and the bytes written cannot differ. *out is set only on success.
bool PlanCreate(int width, int height, int format, int paletteBits, int mips, int extraBytes,
                int infoBytes, CreateLayout* out) {
  if (format == 0) format = 32;
  // The info size is stored in a 16-bit field, hence the upper bound.
  if (extraBytes < 0 || infoBytes < 0 || infoBytes > 0xFFFF) return false;
  CreateLayout l;
  l.image = SHAPE_imagesize(width, height, format, mips);
  if (l.image == 0) return false;
  uint64_t end = 16 + static_cast<uint64_t>(l.image);
  uint64_t previous = 0;
  const int64_t palette = PaletteBlockBytes(format, paletteBits);
  if (palette < 0) return false;
  // Tests that the distance from the block before fits a link, then makes this block the one the
  // next distance is measured from. Call it once per block, in chain order.
  auto link = [&](uint64_t at) { bool ok = at - previous <= kMaxLink; previous = at; return ok; };
  if (palette > 0) {
    // This is the image's end, 16 + image, rounded up to 32. With 100 pixel bytes the image ends
    // at 116 and the palette header goes to 147 & ~31 = 128.
    l.palette = (l.image + 47) & ~31u;
    if (!link(l.palette)) return false;
    end = l.palette + static_cast<uint64_t>(palette);
  }
  if (extraBytes != 0) {
    // Extra and info blocks follow the previous block directly, with no rounding.
    l.extra = static_cast<uint32_t>(end);
    if (!link(end)) return false;
    end += static_cast<uint64_t>(extraBytes) + 8;
  }
  if (infoBytes != 0) {
    if (end > 0x7FFFFFF0u || !link(end)) return false;
    l.info = static_cast<uint32_t>(end);
    end += static_cast<uint64_t>(infoBytes) + 16;
  }
  // Keeps the total within what SHAPE_create can pass on as an int32_t.
  if (end > 0x7FFFFFF0u) return false;
  l.total = static_cast<uint32_t>(end);
  *out = l;
  return true;
}

}  // namespace

uint32_t SHAPE_createsize(int width, int height, int format, int paletteBits, int mips,
                          int extraBytes, int infoBytes) {
  CreateLayout l;
  return PlanCreate(width, height, format, paletteBits, mips, extraBytes, infoBytes, &l) ? l.total : 0;
}

// The memory must hold the bytes SHAPE_createsize gives for the same arguments. On false nothing
// has been written.
bool SHAPE_createat(void* memory, int width, int height, int format, int paletteBits, int mips,
                    int extraBytes, int infoBytes) {
  if (format == 0) format = 32;
  CreateLayout l;
  if (!memory || !PlanCreate(width, height, format, paletteBits, mips, extraBytes, infoBytes, &l))
    return false;
  uint8_t* base = static_cast<uint8_t*>(memory);
  // Only the header is cleared; the image's pixels keep whatever the memory held, and the caller
  // fills them in.
  std::memset(base, 0, 16);
  base[0] = static_cast<uint8_t>(SHAPE_type(format));
  StoreBE16(base + 4, static_cast<uint16_t>(width));
  StoreBE16(base + 6, static_cast<uint16_t>(height));
  // The tiled flag stays clear, so the new image is linear until it goes through the swizzle
  // functions.
  StoreBE32(base + 12, static_cast<uint32_t>(mips) << SHAPE_FLAG_MIPSHIFT);
  uint8_t* previous = base;
  // Links the last block to the new one and returns the new one. The code after each call clears
  // the new block, which sets its link to 0 and ends the chain there, so that clearing has to come
  // before the next append.
  auto append = [&](uint32_t at) {
    SetNext(previous, static_cast<int32_t>(base + at - previous));
    previous = base + at;
    return previous;
  };
  if (l.palette) {
    uint8_t* p = append(l.palette);
    std::memset(p, 0, 16);
    // A palette is planned only for formats up to 8 bits, and only 4 and 8 pass SHAPE_type, so
    // anything but 4 is 8 here.
    const int entries = format == 4 ? 16 : 256;
    p[0] = static_cast<uint8_t>(SHAPE_cluttype(paletteBits));
    StoreBE16(p + 4, static_cast<uint16_t>(entries));
    // A height of 1 lets SHAPE_size measure the palette as an image of entries x 1.
    StoreBE16(p + 6, 1);
    if (paletteBits == 32) {
      for (int t = 0; t < entries; ++t) {  // a grey ramp, bytes A, R, G, B
        uint8_t* e = p + 16 + 4 * t;
        e[0] = 255;
        e[1] = e[2] = e[3] = static_cast<uint8_t>(t);
      }
    } else {
      // The 15-bit and 16-bit palettes both take two bytes an entry, and every bit is set.
      std::memset(p + 16, 0xFF, static_cast<size_t>(entries) * 2);
    }
  }
  if (l.extra) {
    uint8_t* e = append(l.extra);
    std::memset(e, 0, static_cast<size_t>(extraBytes) + 8);
    e[0] = SHAPE_BLOCK_EXTRA;
    StoreBE32(e + 4, static_cast<uint32_t>(extraBytes));
  }
  if (l.info) {
    uint8_t* i = append(l.info);
    std::memset(i, 0, static_cast<size_t>(infoBytes) + 16);
    i[0] = SHAPE_BLOCK_INFO;
    // The value holds the extra bytes so the block's stated size covers what was made.
    StoreBE16(i + 4, static_cast<uint16_t>(infoBytes));
    // Without this bit SHAPE_size would report 16 bytes, and a copy of the shape would lose the
    // extra ones.
    StoreBE16(i + 6, 0x10);
  }
  return true;
}

// Returns null when the request is impossible or the allocation hook returns null. The caller owns
// the shape and gives it back with SHAPE_destroy.
void* SHAPE_create(int width, int height, int format, int paletteBits, int mips,
                   uint32_t allocFlags, int extraBytes, int infoBytes) {
  const uint32_t size =
      SHAPE_createsize(width, height, format, paletteBits, mips, extraBytes, infoBytes);
  if (size == 0) return nullptr;
  char label[40];
  // Three ints of up to 11 characters, the other 5 characters and the terminator come to 39, so
  // the label always fits.
  std::snprintf(label, sizeof label, "SHP%dx%dx%d", width, height, format);
  void* shape = SHAPE_memallocalign(label, static_cast<int32_t>(size), 0, 16, allocFlags);
  if (!shape) return nullptr;
  // The result needs no test: the same arguments have just passed the same plan in
  // SHAPE_createsize.
  SHAPE_createat(shape, width, height, format, paletteBits, mips, extraBytes, infoBytes);
  return shape;
}

void SHAPE_destroy(void* shape) {
  if (!shape) return;
  // Type 0 has no depth in kDepth, so a size asked of the cleared header comes out as 0.
  static_cast<uint8_t*>(shape)[0] = 0;
  SHAPE_memfree(shape);
}

// ---------------------------------------------------------------------------------
// Block lookups

namespace {

// Starts with the image block itself and returns the first match. Nothing bounds the walk: it ends
// only at a 0 link, so the chain must have been validated or built here. Links are relative, so
// the result points into the shape and lives as long as it does.
template <typename Match>
uint8_t* FindBlock(const void* shape, Match match) {
  if (!shape) return nullptr;
  auto* b = const_cast<uint8_t*>(static_cast<const uint8_t*>(shape));
  for (;;) {
    if (match(BlockType(b))) return b;
    const int32_t next = NextOffset(b);
    if (next == 0) return nullptr;
    b += next;
  }
}

}  // namespace

void* SHAPE_clut(void* shape) {
  return FindBlock(shape, [](uint8_t t) { return SHAPE_isclut(t); });
}

// Returns the first entry, past the 8-byte block header. *count is set to 0 when the shape has no
// such block, and count may be null.
uint8_t* SHAPE_hotspots(void* shape, int32_t* count) {
  uint8_t* b = FindBlock(shape, [](uint8_t t) { return t == SHAPE_BLOCK_HOTSPOTS; });
  if (count) *count = b ? static_cast<int32_t>(LoadBE32(b + 4)) : 0;
  return b ? b + 8 : nullptr;
}

const char* SHAPE_longname(const void* shape) {
  uint8_t* b = FindBlock(shape, [](uint8_t t) { return t == SHAPE_BLOCK_LONGNAME; });
  return b ? reinterpret_cast<const char*>(b + 4) : nullptr;
}

// Directory names are four bytes without a terminator, so out needs room for five. An index
// outside the directory gives an empty string.
void SHAPE_name(const void* file, int index, char* out) {
  const uint8_t* f = static_cast<const uint8_t*>(file);
  if (index < 0 || static_cast<uint32_t>(index) >= LoadBE32(f + 8)) {
    out[0] = 0;
    return;
  }
  std::memcpy(out, f + 16 + 8 * index, 4);
  out[4] = 0;
}

// Each 8-byte directory entry is a name and then an offset from the start of the file. For index 2
// the entry is at 32 and its offset word at 36.
void* SHAPE_fileshape(void* file, int index) {
  uint8_t* f = static_cast<uint8_t*>(file);
  if (index < 0 || static_cast<uint32_t>(index) >= LoadBE32(f + 8)) return nullptr;
  return f + LoadBE32(f + 16 + 8 * index + 4);
}

// ---------------------------------------------------------------------------------
// File validation

namespace {

// The buffer under test and its name for messages, passed down through the checks. Fail always
// returns false, so a bool check can return its result directly; CheckBlock uses the comma form to
// return 0 instead.
struct FileCheck {
  const uint8_t* file;
  uint32_t bytes;
  const char* name;
  bool Fail(const char* what, uint32_t at) const {
    PRINT_string(PRINT_CHANNEL_ALERT, "shape file %s: %s (at byte %u)\n", name ? name : "?", what, at);
    return false;
  }
};

// The bytes a block stated at `at` occupies, checked against `limit` (the next block
// or the end of the file). 0 after reporting a fault.
uint32_t CheckBlock(const FileCheck& c, uint32_t at, uint32_t limit, bool first) {
  const uint8_t* b = c.file + at;
  // CheckShape has made sure that limit lies beyond at, so this cannot wrap and the type byte can
  // be read.
  const uint32_t room = limit - at;
  const uint8_t type = BlockType(b);
  // Takes 64 bits so that a huge count cannot wrap: 0x20000000 hot spots would come out as 8 bytes
  // in 32-bit arithmetic and seem to fit.
  auto need = [&](uint64_t n, const char* what) -> uint32_t {
    if (n > room) { c.Fail(what, at); return 0; }
    return static_cast<uint32_t>(n);
  };
  if (IsSpecialBlock(type)) {
    if (first) return c.Fail("shape does not start with an image", at), 0u;
    if (room < 8) return c.Fail("block header cut short", at), 0u;
    switch (type) {
      case SHAPE_BLOCK_LONGNAME: {
        // The search stops at the block's end, so SHAPE_size can later use strlen on this name.
        const void* zero = std::memchr(b + 4, 0, room - 4);
        if (!zero) return c.Fail("long name not terminated inside its block", at), 0u;
        return static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - b) + 1;
      }
      case SHAPE_BLOCK_HOTSPOTS:
        return need(static_cast<uint64_t>(LoadBE32(b + 4)) * 8 + 8, "hot-spot count past its block");
      case SHAPE_BLOCK_EXTRA:
        return need(static_cast<uint64_t>(LoadBE32(b + 4)) + 8, "extra-data count past its block");
      default:
        if (room < 16) return c.Fail("info block cut short", at), 0u;
        return need(SHAPE_size(b), "info block size past its block");
    }
  }
  if (room < 16) return c.Fail("image header cut short", at), 0u;
  // After the image, only palettes may follow among the blocks that are not special. A compressed
  // palette fails here too, as its type is not masked.
  if (!first && !SHAPE_isclut(type)) return c.Fail("unknown block type", at), 0u;
  // Here the type is masked, so that a compressed palette in first place is caught as well.
  if (first && SHAPE_isclut(type & 0x7F)) return c.Fail("shape starts with a palette", at), 0u;
  if (Width(b) < 1 || Height(b) < 1) return c.Fail("image width or height below 1", at), 0u;
  if (StorageBits(type) == 0) return c.Fail("unknown image type", at), 0u;
  const uint32_t flags = Flags(b);
  // The compressed bit is masked off, so a compressed tiled image is judged by the size it would
  // have unpacked.
  if ((flags & SHAPE_FLAG_TILED) && SHAPE_size(type & 0x7F, Width(b), Height(b), Mips(b), true) == 0)
    return c.Fail("tiled image the GPU cannot read (depth or size)", at), 0u;
  if (type & kCompressedBit) {
    if (flags & SHAPE_FLAG_PIXELSELSEWHERE) return c.Fail("compressed pixels stored elsewhere", at), 0u;
    uint32_t length = 0;
    // The room test has to come first, as the two signature bytes lie just past the header. The
    // mask ignores bits 0x8000 and 0x0100, which admits the same four signatures SHAPE_size knows.
    if (room < 18 || (LoadBE16(b + 16) & 0x7EFF) != 0x10FB ||
        sizerefpack(b + 16, room - 16, &length) < 0)
      return c.Fail("compressed pixels are not a whole LZB stream inside the block", at), 0u;
    return 16 + length;
  }
  const uint32_t size = SHAPE_size(b);
  if (size == 0) return c.Fail("impossible image size", at), 0u;
  // The block itself is then only the header and a 4-byte offset, 20 bytes. The pixels may lie
  // before or after it, so their range is worked out in signed 64 bits and tested against the
  // whole file, not this block.
  if (flags & SHAPE_FLAG_PIXELSELSEWHERE) {
    if (room < 20) return c.Fail("pixel offset cut short", at), 0u;
    const int64_t start = static_cast<int64_t>(at) + static_cast<int32_t>(LoadBE32(b + 16));
    if (start < 0 || start + (size - 16) > c.bytes) return c.Fail("pixels stored elsewhere lie outside the file", at), 0u;
    return 20;
  }
  return need(size, "pixel data past its block");
}

// Walks the chain and checks each block against the start of the next. Links must point forward,
// so the position grows with each step and the loop ends. The caller must pass a position inside
// the file.
bool CheckShape(const FileCheck& c, uint32_t at) {
  bool first = true;
  for (;;) {
    if (c.bytes - at < 4) return c.Fail("block header cut short", at);
    const int32_t next = NextOffset(c.file + at);
    if (next < 0) return c.Fail("block links backwards", at);
    // The extra 4 bytes guarantee that the next block's type and link can be read, which also
    // keeps the subtraction at the top of the loop from wrapping.
    if (next > 0 && static_cast<uint64_t>(at) + next + 4 > c.bytes)
      return c.Fail("block link past the end of the file", at);
    const uint32_t limit = next > 0 ? at + static_cast<uint32_t>(next) : c.bytes;
    if (CheckBlock(c, at, limit, first) == 0) return false;
    if (next == 0) return true;
    at = limit;
    first = false;
  }
}

}  // namespace

// Checks one shape inside a larger buffer, with no file header or directory. Blocks are bounded by
// the buffer's end. A null base or an offset outside the buffer fails without a message.
bool SHAPE_checkshape(const void* base, uint32_t bytes, uint32_t offset, const char* name) {
  if (base == nullptr || offset >= bytes) return false;
  const FileCheck check{static_cast<const uint8_t*>(base), bytes, name};
  return CheckShape(check, offset);
}

// Fails at the first fault found. An empty directory passes, and so do two entries naming the same
// shape.
bool SHAPE_checkfile(const void* file, uint32_t bytes, const char* fileName) {
  const FileCheck c{static_cast<const uint8_t*>(file), bytes, fileName};
  if (!file || bytes < 16) return c.Fail("file shorter than its 16-byte header", 0);
  const uint32_t count = LoadBE32(c.file + 8);
  // Dividing the space left avoids a product that could wrap: a 64-byte file has room for (64 -
  // 16) / 8 = 6 entries. The multiplication on the next line relies on this.
  if (count > (bytes - 16) / 8) return c.Fail("shape count past the end of the file", 8);
  const uint32_t firstShape = 16 + 8 * count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = LoadBE32(c.file + 16 + 8 * i + 4);
    // A shape may not overlap the header or the directory, so the first allowed offset is just
    // past the last entry.
    if (offset < firstShape || offset >= bytes)
      return c.Fail("directory offset outside the shape area", 16 + 8 * i + 4);
    if (!CheckShape(c, offset)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------
// Pixel addresses

namespace {

// Byte offset of (x, y) inside one tiled level of width w.
uint32_t TiledOffset(int type, gx::TextureFormat format, uint32_t x, uint32_t y, uint32_t w) {
  if (format == gx::TextureFormat::CMPR) {
    // 8x8 tiles of four 8-byte 4x4 blocks: top left, top right, bottom left, bottom right.
    const uint32_t bx = x / 4, by = y / 4;
    const uint32_t tile = bx / 2 + (by / 2) * ((w + 7) / 8);
    // In a level 16 wide, pixel (13, 6) is in block (3, 1), so tile 1 and its bottom right block:
    // 32 + 3 x 8 = 56.
    return tile * 32 + ((by % 2) * 2 + bx % 2) * 8;
  }
  const gx::TileShape t = gx::TileShapeOf(format);
  const uint32_t tile = x / t.width + (y / t.height) * ((w + t.width - 1) / t.width);
  const uint32_t bits = StorageBits(type);
  // RGBA8 rows inside a tile hold the (A, R) pairs: 2 bytes a pixel.
  const uint32_t unitBits = bits == 32 ? 16 : bits;
  // With 16 bits and a width of 10 there are three 4x4 tiles across, so pixel (5, 2) is in tile 1,
  // at 32 + 2 x 8 + 1 x 2 = 50. For RGBA8 this finds the A and R bytes; G and B are 32 bytes
  // further on.
  return tile * t.bytes + (y % t.height) * (t.width * unitBits / 8) + (x % t.width) * unitBits / 8;
}

}  // namespace

// Returns null for compressed images, levels the image does not have and coordinates outside the
// level. Two 4-bit pixels share the byte returned, and for CMPR the address is that of the 8-byte
// block holding the pixel.
uint8_t* SHAPE_getpixeladr(void* shape, int x, int y, int mip) {
  uint8_t* s = static_cast<uint8_t*>(shape);
  const int type = BlockType(s);
  if (type & kCompressedBit) return nullptr;
  const int w = Width(s), h = Height(s);
  // The test for a negative mip must precede the unsigned comparison, and x and y are tested here
  // before they are cast below.
  if (mip < 0 || static_cast<uint32_t>(mip) >= LevelCount(w, h, Mips(s)) || x < 0 || y < 0)
    return nullptr;
  const uint32_t lw = gx::LevelSide(w, mip), lh = gx::LevelSide(h, mip);
  if (static_cast<uint32_t>(x) >= lw || static_cast<uint32_t>(y) >= lh) return nullptr;
  uint8_t* base = const_cast<uint8_t*>(PixelBase(s));
  if (Flags(s) & SHAPE_FLAG_TILED) {
    gx::TextureFormat format;
    if (!TileFormat(type, &format)) return nullptr;
    return base + gx::TextureLevelOffset(format, w, h, mip) + TiledOffset(type, format, x, y, lw);
  }
  base += LinearLevelOffset(type, w, h, mip);
  if ((type & 0x7F) == SHAPE_TYPE_CMPR) {
    // Blocks are stored in padded rows, as LinearLevelBytes counts them: a width of 10 becomes 16,
    // so 4 blocks. Pixel (9, 5) is then in block 1 x 4 + 2 = 6, at byte 48.
    const uint32_t blocksPerRow = RoundUp(lw, 8) / 4;
    return base + (static_cast<uint64_t>(y / 4) * blocksPerRow + x / 4) * 8;
  }
  return base + static_cast<uint64_t>(y) * LinearRowBytes(type, lw) +
         static_cast<uint64_t>(x) * StorageBits(type) / 8;
}

// ---------------------------------------------------------------------------------
// Tiling

namespace {

// Copies whole tile rows of `rowBytes` bytes; bytes past the source edge are zero.
void TileRows(uint8_t* dst, const uint8_t* src, uint32_t stride, uint32_t height,
              const gx::TileShape& tile, uint32_t rowBytes) {
  // The stride is in bytes, so pixels of different depths share this code. A stride of 10 with
  // 8-byte tile rows gives 2 tiles across.
  const uint32_t tilesAcross = (stride + rowBytes - 1) / rowBytes;
  const uint32_t tilesDown = (height + tile.height - 1) / tile.height;
  for (uint32_t ty = 0; ty < tilesDown; ++ty)
    for (uint32_t tx = 0; tx < tilesAcross; ++tx)
      for (uint32_t r = 0; r < tile.height; ++r, dst += rowBytes) {
        const uint32_t sy = ty * tile.height + r;
        const uint32_t sx = tx * rowBytes;
        // Cleared before the height test, so rows below the image are zero as well as the bytes
        // right of it.
        std::memset(dst, 0, rowBytes);
        if (sy >= height) continue;
        // sx is always below the stride, so the difference cannot wrap. In the second tile of a
        // 10-byte row, 2 bytes are copied and 6 stay zero.
        const uint32_t n = stride - sx < rowBytes ? stride - sx : rowBytes;
        std::memcpy(dst, src + static_cast<size_t>(sy) * stride + sx, n);
      }
}

bool Positive(int width, int height) { return width > 0 && height > 0; }

// One level only, counted in whole tiles; 0 for sides outside the library's limits.
uint32_t TiledLevelBytes(gx::TextureFormat format, int width, int height) {
  return WithinLimits(width, height) ? gx::TextureLevelBytes(format, width, height) : 0;
}

}  // namespace

// In all the swizzle functions dst must hold the whole tiles that the level fills, partly covered
// ones included, and must not overlap src. Sides below 1 do nothing.
void SHAPE_swizzle4(void* dst, const void* src, int width, int height) {
  if (!Positive(width, height)) return;
  // Rows of ceil(w/2) bytes; a tile row is 8 pixels, 4 bytes, pixel bytes unchanged.
  TileRows(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src),
           (static_cast<uint32_t>(width) + 1) / 2, height, gx::TileShapeOf(gx::TextureFormat::I4), 4);
}

// Source rows are packed at exactly width bytes, without padding.
void SHAPE_swizzle8(void* dst, const void* src, int width, int height) {
  if (!Positive(width, height)) return;
  TileRows(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), width, height,
           gx::TileShapeOf(gx::TextureFormat::I8), 8);
}

// Bytes are moved and never swapped, so big-endian pixels stay big-endian. Four pixels make up the
// 8 bytes of a tile row.
void SHAPE_swizzle16(void* dst, const void* src, int width, int height) {
  if (!Positive(width, height)) return;
  TileRows(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), 2u * width, height,
           gx::TileShapeOf(gx::TextureFormat::RGB565), 8);
}

// Cannot use TileRows, because each pixel is split: a 64-byte tile holds the A and R bytes of its
// 16 pixels first and their G and B bytes in the second half. Column 1 of row 2 goes to bytes 18
// and 50.
void SHAPE_swizzle32(void* dst, const void* src, int width, int height) {
  if (!Positive(width, height)) return;
  const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  uint8_t* out = static_cast<uint8_t*>(dst);
  const uint8_t* in = static_cast<const uint8_t*>(src);
  for (uint32_t ty = 0; ty < (h + 3) / 4; ++ty)
    for (uint32_t tx = 0; tx < (w + 3) / 4; ++tx, out += 64)
      for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c) {
          const uint32_t sx = tx * 4 + c, sy = ty * 4 + r;
          uint8_t* ar = out + r * 8 + c * 2;
          uint8_t* gb = ar + 32;
          // Pixels past the right or bottom edge are written as zero without touching the source,
          // which has no such bytes.
          if (sx >= w || sy >= h) {
            ar[0] = ar[1] = gb[0] = gb[1] = 0;
            continue;
          }
          const uint8_t* p = in + (static_cast<size_t>(sy) * w + sx) * 4;  // A, R, G, B
          ar[0] = p[0];
          ar[1] = p[1];
          gb[0] = p[2];
          gb[1] = p[3];
        }
}

// Changes only the order of the 8-byte blocks, not their contents. The source must already be
// padded to sides of whole 8 pixels, so a width of 12 means 4 blocks a row.
void SHAPE_swizzlecmpr(void* dst, const void* src, int width, int height) {
  if (!Positive(width, height)) return;
  const uint32_t blocksAcross = RoundUp(static_cast<uint32_t>(width), 8) / 4;
  const uint32_t blocksDown = RoundUp(static_cast<uint32_t>(height), 8) / 4;
  uint8_t* out = static_cast<uint8_t*>(dst);
  const uint8_t* in = static_cast<const uint8_t*>(src);
  // Takes a 2x2 group of blocks at a time; q runs top left, top right, bottom left, bottom right.
  // With 4 blocks across, by 0, bx 2 and q 3 read block 1 x 4 + 2 + 1 = 7.
  for (uint32_t by = 0; by < blocksDown; by += 2)
    for (uint32_t bx = 0; bx < blocksAcross; bx += 2)
      for (uint32_t q = 0; q < 4; ++q, out += 8)
        std::memcpy(out, in + ((static_cast<size_t>(by) + q / 2) * blocksAcross + bx + q % 2) * 8, 8);
}

// A 10x10 level needs 2 x 2 tiles of 32 bytes, so 128 bytes against 50 in the linear layout.
uint32_t SHAPE_swizzlesize4(int width, int height) {
  return TiledLevelBytes(gx::TextureFormat::I4, width, height);
}
uint32_t SHAPE_swizzlesize8(int width, int height) {
  return TiledLevelBytes(gx::TextureFormat::I8, width, height);
}
uint32_t SHAPE_swizzlesize16(int width, int height) {
  return TiledLevelBytes(gx::TextureFormat::RGB565, width, height);
}
uint32_t SHAPE_swizzlesize32(int width, int height) {
  return TiledLevelBytes(gx::TextureFormat::RGBA8, width, height);
}

// The destination must already have a header of the same type, sides and mip count, and room for
// the tiled chain; SHAPE_swizzle prepares one. The image's pixels are all that is converted; other
// blocks are left alone.
bool SHAPE_swizzleat(void* dst, const void* src) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  const int type = BlockType(s);
  gx::TextureFormat format;
  if ((type & kCompressedBit) || (Flags(s) & SHAPE_FLAG_TILED) || !TileFormat(type, &format))
    return false;
  const int w = Width(s), h = Height(s);
  // Every reason to refuse is tested before the first pixel is written, since TileFormat admits
  // only depths the switch below can handle. A false result therefore leaves the destination as it
  // was.
  if (BlockType(d) != type || Width(d) != w || Height(d) != h || Mips(d) != Mips(s) ||
      SHAPE_size(type, w, h, Mips(s), true) == 0)
    return false;
  const uint32_t levels = LevelCount(w, h, Mips(s));
  uint8_t* out = const_cast<uint8_t*>(PixelBase(d));
  for (uint32_t i = 0; i < levels; ++i) {
    const int lw = static_cast<int>(gx::LevelSide(w, i)), lh = static_cast<int>(gx::LevelSide(h, i));
    // The two offsets differ because linear levels start on 32-byte boundaries while tiled ones
    // take up whole tiles.
    const uint8_t* in = PixelBase(s) + LinearLevelOffset(type, w, h, i);
    uint8_t* level = out + gx::TextureLevelOffset(format, w, h, i);
    // Chosen by type ahead of the switch, because the switch knows only the depth and would treat
    // the blocks as single pixels.
    if ((type & 0x7F) == SHAPE_TYPE_CMPR) {
      SHAPE_swizzlecmpr(level, in, lw, lh);
      continue;
    }
    switch (StorageBits(type)) {
      case 4: SHAPE_swizzle4(level, in, lw, lh); break;
      case 8: SHAPE_swizzle8(level, in, lw, lh); break;
      case 16: SHAPE_swizzle16(level, in, lw, lh); break;
      case 32: SHAPE_swizzle32(level, in, lw, lh); break;
      default: return false;
    }
  }
  // Set once all levels are in place; from here on sizes and pixel addresses follow the tiled
  // layout.
  StoreBE32(d + 12, Flags(d) | SHAPE_FLAG_TILED);
  return true;
}

// ---------------------------------------------------------------------------------
// Copies

namespace {

// Lays out (and, with `out`, writes) a copy of the shape. With `tileImage` the image
// block is sized for the GPU's tiled chain and its pixels are left zero for
// SHAPE_swizzleat. Returns the copy's bytes, 0 when it cannot be made.
uint32_t CopyShape(uint8_t* out, const uint8_t* shape, bool tileImage) {
  // With out null nothing is written and only the size is worked out, so callers run it twice with
  // the same arguments. The source chain is followed by its own links, while the copy gets new
  // ones, as its blocks may end up at other distances.
  const uint8_t* b = shape;
  uint64_t at = 0, previous = 0, end = 0;
  bool first = true;
  for (;;) {
    const uint8_t type = BlockType(b);
    uint32_t size;
    if (first) {
      const bool compressed = (type & kCompressedBit) != 0;
      size = compressed ? SHAPE_size(b)
                        : SHAPE_size(type, Width(b), Height(b), Mips(b),
                                     tileImage || (Flags(b) & SHAPE_FLAG_TILED));
      if (size == 0) return 0;
      if (out) {
        std::memcpy(out, b, 16);
        // In the copy the pixels always come right after the header, wherever the source had them,
        // so the flag must go.
        StoreBE32(out + 12, Flags(b) & ~SHAPE_FLAG_PIXELSELSEWHERE);
        // The source's link does not fit the copy's layout. 0 ends the chain here until a further
        // block is linked.
        SetNext(out, 0);
        if (tileImage && !compressed)
          std::memset(out + 16, 0, size - 16);
        else
          std::memcpy(out + 16, compressed ? b + 16 : PixelBase(b), size - 16);
      }
    } else {
      size = SHAPE_size(b);
      // A palette is placed so that its entries, 16 bytes in, start on a 32-byte boundary: after
      // an end of 116 the header goes to 144 and the entries to 160. Other blocks start on 16-byte
      // boundaries.
      at = SHAPE_isclut(type) ? RoundUp(end + 16, 32) - 16 : RoundUp(end, 16);
      if (at - previous > kMaxLink) return 0;
      if (out) {
        std::memcpy(out + at, b, size);
        SetNext(out + previous, static_cast<int32_t>(at - previous));
        SetNext(out + at, 0);
        // The copy's info data begins with this text in place of the source's bytes, so a clone is
        // not identical there. A block with 8 extra bytes gets \"ZQGL8\"; text that is too long is
        // cut to the block.
        if (type == SHAPE_BLOCK_INFO && size > 20)
          std::snprintf(reinterpret_cast<char*>(out + at + 16), size - 16, "ZQGL%d", LoadBE16(b + 4));
      }
      previous = at;
    }
    end = at + size;
    if (end > 0x7FFFFFF0u) return 0;
    const int32_t next = NextOffset(b);
    if (next == 0) return static_cast<uint32_t>(end);
    b += next;
    first = false;
  }
}

}  // namespace

uint32_t SHAPE_clonesize(const void* shape) {
  return shape ? CopyShape(nullptr, static_cast<const uint8_t*>(shape), false) : 0;
}

// The memory must hold SHAPE_clonesize bytes, and that size must not have been 0.
void SHAPE_cloneat(void* memory, const void* shape) {
  CopyShape(static_cast<uint8_t*>(memory), static_cast<const uint8_t*>(shape), false);
}

namespace {

// A size of 0 means that the copy cannot be made, so nothing is allocated. The source's long name,
// if it has one, becomes the label.
void* AllocateCopy(const void* shape, uint32_t size) {
  if (size == 0) return nullptr;
  return SHAPE_memallocalign(SHAPE_longname(shape), static_cast<int32_t>(size), 0, 16, 0x400);
}

}  // namespace

// A null shape has clone size 0 and so gives null. The caller owns the copy and releases it with
// SHAPE_destroy.
void* SHAPE_clone(const void* shape) {
  void* copy = AllocateCopy(shape, SHAPE_clonesize(shape));
  if (copy) SHAPE_cloneat(copy, shape);
  return copy;
}

// Returns a new shape in every successful case, a plain clone if the source is tiled already, so
// the caller always has a copy to release. Compressed images and depths without tiles give null.
void* SHAPE_swizzle(const void* shape) {
  if (!shape) return nullptr;
  const uint8_t* s = static_cast<const uint8_t*>(shape);
  if (Flags(s) & SHAPE_FLAG_TILED) return SHAPE_clone(shape);
  gx::TextureFormat format;
  if ((BlockType(s) & kCompressedBit) || !TileFormat(BlockType(s), &format)) return nullptr;
  void* copy = AllocateCopy(shape, CopyShape(nullptr, s, true));
  if (!copy) return nullptr;
  // Writes headers, palette and other blocks but leaves the image zero; the next call fills it
  // from the original shape.
  CopyShape(static_cast<uint8_t*>(copy), s, true);
  if (!SHAPE_swizzleat(copy, shape)) {
    SHAPE_memfree(copy);
    return nullptr;
  }
  return copy;
}

// ---------------------------------------------------------------------------------
// The placeholder image

namespace {

constexpr uint32_t kFailSide = 64;
// Header and directory end at 24; starting at 48 puts the pixels at 64, on a 32-byte boundary of
// the aligned array.
constexpr uint32_t kFailImageAt = 48;
constexpr uint32_t kFailPixels = kFailSide * kFailSide * 4;  // RGBA8, whole 4x4 tiles
// 48 + 16 + 16384 = 16448, where the name block follows the last pixel. The whole file is then
// 16448 + 7 + 4 = 16459 bytes.
constexpr uint32_t kFailNameAt = kFailImageAt + 16 + kFailPixels;
constexpr char kFailName[] = "failed";
constexpr uint32_t kFailBytes = kFailNameAt + sizeof kFailName + 4;

// Writes big-endian, the order in which LoadBE32 reads the words back.
constexpr void Put32(std::array<uint8_t, kFailBytes>& a, uint32_t at, uint32_t v) {
  a[at] = static_cast<uint8_t>(v >> 24);
  a[at + 1] = static_cast<uint8_t>(v >> 16);
  a[at + 2] = static_cast<uint8_t>(v >> 8);
  a[at + 3] = static_cast<uint8_t>(v);
}

// A magenta and black checkerboard of 8-pixel squares, stored tiled.
constexpr std::array<uint8_t, kFailBytes> MakeFailedShape() {
  // Builds a complete file with a header, one directory entry, a tiled image and a long name, in
  // the form the directory and block functions here expect. Bytes not set stay zero.
  std::array<uint8_t, kFailBytes> a{};
  a[0] = 'S'; a[1] = 'H'; a[2] = 'P'; a[3] = 'G';
  a[4] = static_cast<uint8_t>(kFailBytes);  // little-endian, as the console's copy had it
  a[5] = static_cast<uint8_t>(kFailBytes >> 8);
  a[6] = static_cast<uint8_t>(kFailBytes >> 16);
  Put32(a, 8, 1);
  a[12] = 'G'; a[13] = '3'; a[14] = '5'; a[15] = '4';
  a[16] = 'f'; a[17] = 'a'; a[18] = 'i'; a[19] = 'l';
  Put32(a, 20, kFailImageAt);
  const uint32_t i = kFailImageAt;
  // Type byte and link in one word: the name block is 16400 bytes after the image header.
  Put32(a, i, (static_cast<uint32_t>(SHAPE_TYPE_RGBA8) << 24) | (kFailNameAt - kFailImageAt));
  Put32(a, i + 4, (kFailSide << 16) | kFailSide);
  Put32(a, i + 12, SHAPE_FLAG_TILED);
  for (uint32_t y = 0; y < kFailSide; ++y)
    for (uint32_t x = 0; x < kFailSide; ++x) {
      const bool lit = ((x / 8) + (y / 8)) % 2 == 0;
      const uint32_t tile = x / 4 + (y / 4) * (kFailSide / 4);
      // Uses the split RGBA8 layout of SHAPE_swizzle32. Pixel (9, 2) is in tile 2, so its A and R
      // are at 2 x 64 + 2 x 8 + 1 x 2 = 146 in the pixel data and its G and B at 178.
      const uint32_t ar = i + 16 + tile * 64 + (y % 4) * 8 + (x % 4) * 2;
      a[ar] = 255;
      a[ar + 1] = lit ? 255 : 0;
      a[ar + 32] = 0;
      a[ar + 33] = lit ? 255 : 0;
    }
  // The link bytes after the type stay zero, so this block ends the chain.
  a[kFailNameAt] = SHAPE_BLOCK_LONGNAME;
  for (uint32_t k = 0; k < sizeof kFailName; ++k) a[kFailNameAt + 4 + k] = static_cast<uint8_t>(kFailName[k]);
  return a;
}

// Built at compile time and constant, so it must not be given to SHAPE_destroy, which writes to
// the shape and frees it.
alignas(32) constexpr std::array<uint8_t, kFailBytes> kFailedShape = MakeFailedShape();

}  // namespace

// Points to the file header, not to the image; SHAPE_fileshape with index 0 finds the offset of
// the shape itself.
const uint8_t* const failed_shape = kFailedShape.data();
const uint32_t failed_shape_size = kFailBytes;
