#pragma once
// Shapes: every texture, font page, sprite sheet and render target is one. A shape is
// a chain of tagged, big-endian blocks read in place: the image first (16-byte header,
// then its pixels and mip levels), then in any order a palette, a long name ('p'), hot
// spots ('|'), extra data ('o') and an info block ('i'). Each block starts with a word
// whose top byte is the block type and whose low 24 bits are the signed offset to the
// next block (0 = last).
//
// Shape files (".gsh", magic "SHPG") hold a directory of named shapes:
//   0  "SHPG"     4  file size     8  shape count n     12  directory id ("G354")
//   16 n entries of 8 bytes: four-character name, offset of the shape from file start
//
// Shape files are outside input: SHAPE_checkfile validates one (directory, every block
// chain and every block's size against the file) and must accept it before any other
// function here walks its shapes. Shapes this library creates or clones are sound by
// construction.
//
// Tiled images use the GPU's texture layouts (platform/gx/TextureFormats.h): whole
// tiles per level, each level right after the previous one, exactly where the texture
// unit reads them.
//
// A flat function set over raw memory; callers own the shapes they load or create.
// No shared state except the two allocation hooks, which are set at start-up.

#include <cstddef>
#include <cstdint>

// Image block flags (word at offset 12).
enum : uint32_t {
  SHAPE_FLAG_MIPSHIFT = 12,           // bits 12-15: number of extra mip levels
  SHAPE_FLAG_MIPMASK = 0xF000u,
  SHAPE_FLAG_PIXELSELSEWHERE = 0x10000000u,  // pixel offset (from block) at word 16
  SHAPE_FLAG_TILED = 0x20000000u,     // pixels in the GPU's tiled layout
};

// Block types other than images and palettes.
enum : uint8_t {
  SHAPE_BLOCK_EXTRA = 0x6F,     // 'o'
  SHAPE_BLOCK_LONGNAME = 0x70,  // 'p'
  SHAPE_BLOCK_HOTSPOTS = 0x7C,  // '|'
  SHAPE_BLOCK_INFO = 0x69,      // 'i'
};

// Image types this program creates and tiles.
enum : int {
  SHAPE_TYPE_I4 = 16,
  SHAPE_TYPE_I8 = 17,
  SHAPE_TYPE_IA4 = 18,
  SHAPE_TYPE_IA8 = 19,
  SHAPE_TYPE_RGB565 = 20,  // the texture objects read 0x14 as RGB565
  SHAPE_TYPE_RGB5A3 = 21,  // and 0x15 as RGB5A3
  SHAPE_TYPE_RGBA8 = 22,
  SHAPE_TYPE_C4 = 24,
  SHAPE_TYPE_C8 = 25,
  SHAPE_TYPE_CMPR = 30,
};

// Allocation hooks (label, size, offset, alignment, flags) and release; the defaults
// are MEM_allocalign and MEM_free.
using ShapeAllocHook = void* (*)(const char* label, int32_t size, int32_t offset,
                                 int32_t alignment, uint32_t flags);
using ShapeFreeHook = void (*)(void* block);
extern ShapeAllocHook SHAPE_memallocalign;
extern ShapeFreeHook SHAPE_memfree;

// Requested format (4, 8, 16/565, 15/555/1555/3555, 32/8888) -> image type; 0 otherwise.
int SHAPE_type(int format);
// Palette entry bits (16, 15, 32) -> palette type; 0 otherwise.
int SHAPE_cluttype(int entryBits);
bool SHAPE_isclut(int type);
// Bits per pixel of an image type's low 7 bits (15 means 16-bit pixels); 0 when unknown.
int SHAPE_typedepth(int type);
int SHAPE_depth(const void* shape);

// Bytes of pixel data of levels 0 to mips of a new image (each later level on a 32-byte
// boundary, stopping after a 1x1 level); 0 for sides outside 1-65536, more than
// 1,000,000,000 pixels or a format without a type (format 0 among them: only
// creation reads format 0 as 32).
uint32_t SHAPE_imagesize(int width, int height, int format, int mips);
uint32_t SHAPE_createsize(int width, int height, int format, int paletteBits, int mips,
                          int extraBytes, int infoBytes);
// Builds a shape in `memory` (SHAPE_createsize bytes). Format 0 means 32. False (and
// nothing written) when the size is impossible.
bool SHAPE_createat(void* memory, int width, int height, int format, int paletteBits,
                    int mips, int extraBytes, int infoBytes);
void* SHAPE_create(int width, int height, int format, int paletteBits, int mips,
                   uint32_t allocFlags, int extraBytes, int infoBytes);
void SHAPE_destroy(void* shape);

// 16 + bytes of pixels of an image of this type; 0 when there are none. Levels stop
// after the first 1x1 level. Tiled: whole GPU tiles per level; linear: rows of
// ceil(w x bpp / 8) bytes (CMPR sides rounded up to 8), later levels on 32-byte
// boundaries.
uint32_t SHAPE_size(int type, int width, int height, int mips, bool tiled);
// Bytes of one block (header included); 0 for a compressed image that is not LZB.
uint32_t SHAPE_size(const void* block);

// Block lookups along the chain from `shape`; null when there is none.
void* SHAPE_clut(void* shape);
// Hot spots: `count` (when given) receives the entry count; entries are big-endian
// 32-bit (x, y) pairs.
uint8_t* SHAPE_hotspots(void* shape, int32_t* count = nullptr);
const char* SHAPE_longname(const void* shape);

// Writes the four-character name of directory entry `index` and its zero into out
// (5 bytes); out[0] = 0 when the index is past the count.
void SHAPE_name(const void* file, int index, char* out);
// The shape of directory entry `index`, or null past the count.
void* SHAPE_fileshape(void* file, int index);

// Validates a shape file of `bytes` bytes. On a fault prints what is wrong, naming
// `fileName`, on the alert channel and returns false.
bool SHAPE_checkfile(const void* file, uint32_t bytes, const char* fileName);
// Checks one shape, block by block, that starts `offset` bytes into [base, base +
// bytes) and must lie wholly inside it; faults are reported naming `name`.
bool SHAPE_checkshape(const void* base, uint32_t bytes, uint32_t offset, const char* name);

// Address of pixel (x, y) of level `mip` (for CMPR, of the 8-byte 4x4 block holding
// it; for 4-bit pixels, of the byte holding it). Null for a compressed image.
uint8_t* SHAPE_getpixeladr(void* shape, int x, int y, int mip);

// Copies. Blocks keep their chain order; each is placed on a 16-byte boundary, a
// palette so its entries start on a 32-byte boundary. Pixels stored elsewhere are
// brought into the image block.
uint32_t SHAPE_clonesize(const void* shape);
void* SHAPE_clone(const void* shape);
void SHAPE_cloneat(void* memory, const void* shape);

// A tiled copy (null when allocation fails or the depth cannot be tiled); an already
// tiled shape gives an unchanged copy.
void* SHAPE_swizzle(const void* shape);
// Tiles src's levels into dst, a shape with src's dimensions whose image block holds
// the tiled chain. Marks dst tiled and returns true only when every level converted.
bool SHAPE_swizzleat(void* dst, const void* src);

// Tile one linear level (rows of ceil(w/2), w, 2w and 4w bytes) into the GPU layout.
void SHAPE_swizzle4(void* dst, const void* src, int width, int height);
void SHAPE_swizzle8(void* dst, const void* src, int width, int height);
void SHAPE_swizzle16(void* dst, const void* src, int width, int height);
void SHAPE_swizzle32(void* dst, const void* src, int width, int height);
// CMPR: linear rows of 8-byte 4x4 blocks (sides rounded up to 8) into 8x8 tiles.
void SHAPE_swizzlecmpr(void* dst, const void* src, int width, int height);
// Bytes of one tiled level; 0 outside the library's limits (as SHAPE_imagesize).
uint32_t SHAPE_swizzlesize4(int width, int height);
uint32_t SHAPE_swizzlesize8(int width, int height);
uint32_t SHAPE_swizzlesize16(int width, int height);
uint32_t SHAPE_swizzlesize32(int width, int height);

// The placeholder drawn when a shape cannot be found: a one-shape file ("fail") with a
// 64x64 tiled RGBA8 image and the long name "failed". Lives in the program image.
extern const uint8_t* const failed_shape;
extern const uint32_t failed_shape_size;
