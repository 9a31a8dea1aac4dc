#pragma once
// The console's built-in font: one sheet of glyph cells that the GPU draws from, and
// a width per character. Kestrel's font is a file built by `kestrel-pack romfont` from
// tools/romfont/RomFont.txt; the program reads it from "romfont.krf" beside its own
// executable (the build puts it there), the way the console reads its ROM.
//
// Characters are single bytes in the Windows-1252 code page (0x99 is the trademark
// sign), firstChar .. lastChar; any other byte draws as invalidChar.
//
// The file, all numbers big-endian (kFontHeaderSize bytes of header, then the width
// table, then the sheet at a 32-byte aligned offset):
//    0  magic "KRFN"              24  sheet columns (cells across)
//    4  version (1)               26  sheet rows (cells down)
//    6  first character           28  sheet width in texels
//    8  last character            30  sheet height in texels
//   10  invalid character         32  width table offset (one byte per character)
//   12  ascent (pixels)           36  sheet image offset
//   14  descent (pixels)          40  sheet image size in bytes
//   16  widest character          44  file size
//   18  cell width, 20 cell height
//   22  sheet texture format (GX_TF_I4: intensity, used as alpha too; tiled 8x8)
// Cells are laid out row by row; character c's cell is number c - firstChar.

#include <cstddef>
#include <cstdint>
#include <string>

// The buffer a caller gives OSInitFont: console memory of this many bytes, 32-byte
// aligned (the sheet is read by the GPU from it).
inline constexpr uint32_t OS_FONT_BUFFER_SIZE = 131360;
inline constexpr uint32_t kFontHeaderSize = 48;
inline constexpr uint32_t kFontMagic = 0x4B52464E;  // "KRFN"
inline constexpr uint16_t kFontVersion = 1;
inline constexpr uint16_t kFontSheetFormatI4 = 0;

// The font as loaded: the file's bytes as they stand.
struct OSFontHeader {
  uint8_t bytes[kFontHeaderSize];
};

// The header's numbers, read out.
struct OSFontMetrics {
  uint16_t firstChar, lastChar, invalidChar;
  uint16_t ascent, descent, width;
  uint16_t cellWidth, cellHeight, sheetFormat;
  uint16_t sheetColumns, sheetRows, sheetWidth, sheetHeight;
  uint32_t widthTableOffset, sheetImageOffset, sheetImageSize, fileSize;
};

// Reads the header of a font file's bytes. False, with what is wrong in *error, when
// the bytes are not a whole, consistent font that fits OS_FONT_BUFFER_SIZE.
bool OSCheckFont(const uint8_t* data, size_t size, OSFontMetrics* metrics, std::string* error);

// Loads the font file into `fontData` (OS_FONT_BUFFER_SIZE bytes of console memory)
// and makes it the font OSGetFontTexture serves. The file is read and checked once
// (a later call copies what was read); anything but a regular file, or a file larger
// than the buffer, is refused before it is read. False when the file is missing or
// bad, with a message naming the file and what is wrong the first time only; the
// previous font stays.
bool OSInitFont(OSFontHeader* fontData);

// The next character of `string`: its sheet (`image`, console memory), the top-left
// texel of its cell (`x`, `y`) and its width in pixels. Returns the string past the
// character. Without a loaded font: the string unchanged and image null.
const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y,
                             int32_t* width);
// The metrics of the loaded font; null when there is none.
const OSFontMetrics* OSGetFontMetrics();

// Host addition: the font file OSInitFont reads (null: the default beside the
// program); it is read afresh at the next OSInitFont. Tests point it at fonts they
// build.
void OSSetFontFile(const char* path);
