#pragma once
// Bitmap fonts: drawing and measuring text in fonts stored as font files. A font file
// is a header, a table of character records sorted by code (placement in the glyph
// image, advance, offsets, optional kerning) and one shape holding every glyph. Fonts
// are used in place, big-endian, in the memory that holds the file.
//
// The library draws nothing itself: every glyph goes through the installed font
// driver (FONTDRIVER) and, when installed, its array extension (FONTDRIVEREXT). The
// console driver is ZQGL::ZQGLFont (gfxlib/ZQGLFont.h).
//
// Font files are outside input: FONT_check must accept a file before FONT_create
// sees it. The built-in standard font is sound by construction.
//
// Threads: main thread, inside a frame.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"

inline constexpr uint32_t FONT_MAGIC = 0x464E5447;  // "FNTG"; not tested by the reader
inline constexpr uint32_t FONT_FLAG_WIDERECORDS = 1u << 18;  // 16-byte character records
inline constexpr uint32_t FONT_HEADER_BYTES = 128;  // up to and with the driver's state slot
inline constexpr int FONT_FORMAT_BUFFER_BYTES = 8192;
inline constexpr int FONT_DRAW_BATCH = 128;  // glyphs handed to the array driver at once

// The file header. Reserved words are kept as found.
struct FONT {
  kestrel::be_u32 magic;
  kestrel::be_u32 fileSize;  // little-endian in the built-in font; not read
  kestrel::be_u16 version;
  kestrel::be_u16 count;  // character records
  kestrel::be_u32 flags;
  kestrel::be_u16 reserved16;
  uint8_t lineHeight[2];  // a new line advances by the sum of both
  kestrel::be_u32 charTable;  // offsets from the font start
  kestrel::be_u32 kernTable;  // 0 = no kerning
  kestrel::be_u32 image;  // the glyph shape
  kestrel::be_u32 colour;  // vertex colour, RGBA
  kestrel::be_u32 reserved36;
  kestrel::be_f32 z;  // depth of the glyph quads
  kestrel::be_f32 height;  // the text height a user sets (CFont); the library draws by scale
  kestrel::be_f32 vOffset;  // texel offsets added to every glyph's position
  kestrel::be_f32 uOffset;
  kestrel::be_f32 scaleX;
  kestrel::be_f32 scaleY;
  kestrel::be_f32 inverseHeight;  // 1 / glyph image height
  kestrel::be_f32 inverseWidth;
  kestrel::be_u32 filter;  // 0 nearest, otherwise linear
  kestrel::be_u32 depthMode;  // 0: no depth test, no depth writes
  uint8_t reserved80[44];
  kestrel::ConsolePtr<uint8_t> state;  // the driver's per-font block
};
static_assert(sizeof(FONT) == FONT_HEADER_BYTES);
static_assert(offsetof(FONT, lineHeight) == 18 && offsetof(FONT, charTable) == 20);
static_assert(offsetof(FONT, colour) == 32 && offsetof(FONT, z) == 40);
static_assert(offsetof(FONT, inverseWidth) == 68 && offsetof(FONT, depthMode) == 76);
static_assert(offsetof(FONT, state) == 124);

// A character record. 12-byte fonts end at kernCount; the last two fields exist only
// in fonts with FONT_FLAG_WIDERECORDS.
struct FONTCHAR {
  kestrel::be_u16 code;
  uint8_t width;  // glyph size in pixels
  uint8_t height;
  kestrel::be_u16 x;  // glyph position in the image, texels
  kestrel::be_u16 y;
  int8_t advance;  // 12-byte records
  int8_t xOffset;  // glyph offset from the pen
  int8_t yOffset;
  uint8_t kernCount;
  kestrel::be_u16 firstKern;  // 16-byte records: index of the first kerning pair
  kestrel::be_i16 wideAdvance;  // 16-byte records: replaces advance
};
static_assert(sizeof(FONTCHAR) == 16 && offsetof(FONTCHAR, advance) == 8);

// One glyph to draw: its record and the pen position, in pixels.
struct FONTDRAWENTRY {
  const FONTCHAR* record;
  float x;
  float y;
};

// The driver. Any entry may be null.
struct FONTDRIVER {
  void (*draw)(FONT* font, const FONTCHAR* record, float x, float y);
  void (*startdraw)(FONT* font);
  void (*enddraw)(FONT* font);
  void (*createfont)(FONT* font);
  void (*destroyfont)(FONT* font);
};

// Driver extensions, copied in by their size (the first word).
struct FONTDRIVEREXT {
  uint32_t size;
  void (*drawarray)(FONT* font, const FONTDRAWENTRY* entries, int count);
  void* reserved;
  // A variant with an extra argument; no driver of this program has one.
  void (*drawarrayarg)(FONT* font, const FONTDRAWENTRY* entries, int count, void* argument);
};

extern const FONTDRIVER* FONTcurrentdriver;
extern FONTDRIVEREXT FONTcurrentdriverext;
extern FONT* FONTstand;  // the created standard font; null before FONT_init

void FONT_installdriver(const FONTDRIVER* driver);  // null: the default (draws nothing)
void FONT_installdriverextensions(const FONTDRIVEREXT* extensions);  // null: none

// Validates a font file of `bytes` bytes (header, character table, kerning, glyph
// shape). On a fault prints what is wrong, naming `fileName`, on the alert channel and
// returns false.
bool FONT_check(const void* file, uint32_t bytes, const char* fileName);

// Creates the standard font (once) and adds FONT_restore to the exit chain.
void FONT_init();
void FONT_restore();
// The built-in standard font file (111 characters, codes 32-142).
FONT* FONTstandfile();

FONT* FONT_create(void* file);  // the same pointer, after the driver's createfont
void FONT_destroy(FONT* font);

void FONT_drawtexta(FONT* font, float x, float y, const char* text);
void FONT_drawtextw(FONT* font, float x, float y, const uint16_t* text);
// Formats into a FONT_FORMAT_BUFFER_BYTES buffer; longer results are cut there.
void FONT_drawtextfa(FONT* font, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Extent of the text relative to the pen; any output may be null; all 0 without a
// glyph.
void FONT_getrecta(FONT* font, const char* text, float* x, float* y, float* w, float* h);
void FONT_getrectw(FONT* font, const uint16_t* text, float* x, float* y, float* w, float* h);

int FONT_getkern(const FONT* font, const FONTCHAR* record, uint32_t previous);
uint32_t FONT_switchcase(uint32_t code);  // the other case's letter, or 0
const FONTCHAR* FONT_bsearch(uint32_t code, const void* table, int count, int recordSize);

