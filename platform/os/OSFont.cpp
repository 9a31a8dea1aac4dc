/*
 * Loads a bitmap font file into a buffer of the caller and finds characters in its sheet.
 * OSInitFont takes the file from a one-entry cache that ReadFontFile fills after OSCheckFont has
 * passed it, copies the bytes and sets g_font and g_metrics; OSGetFontTexture and OSGetFontMetrics
 * have nothing to give before that. The lookup tests no offsets itself, so it depends on the
 * checks made at load. One lock guards the cache, the chosen path and the loaded font.
 */
#include "platform/os/OSFont.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/host/HostFile.h"
#include "platform/os/OSReport.h"

using kestrel::LoadBE16;
using kestrel::LoadBE32;

namespace {

// The loaded font; owned by g_lock. The buffer is the caller's and must outlive its use.
std::mutex g_lock;
const uint8_t* g_font = nullptr;
OSFontMetrics g_metrics{};
std::string g_fontFile;

std::string DefaultFontFile() {
  std::error_code error;
  // The font is looked for beside the program, wherever it was started from; if the link cannot be
  // read, the bare name is relative to the current directory.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "romfont.krf";
  return (program.parent_path() / "romfont.krf").string();
}

OSFontMetrics ReadMetrics(const uint8_t* d) {
  OSFontMetrics m{};
  m.firstChar = LoadBE16(d + 6);
  m.lastChar = LoadBE16(d + 8);
  m.invalidChar = LoadBE16(d + 10);
  m.ascent = LoadBE16(d + 12);
  m.descent = LoadBE16(d + 14);
  m.width = LoadBE16(d + 16);
  m.cellWidth = LoadBE16(d + 18);
  m.cellHeight = LoadBE16(d + 20);
  m.sheetFormat = LoadBE16(d + 22);
  m.sheetColumns = LoadBE16(d + 24);
  m.sheetRows = LoadBE16(d + 26);
  m.sheetWidth = LoadBE16(d + 28);
  m.sheetHeight = LoadBE16(d + 30);
  m.widthTableOffset = LoadBE32(d + 32);
  m.sheetImageOffset = LoadBE32(d + 36);
  m.sheetImageSize = LoadBE32(d + 40);
  m.fileSize = LoadBE32(d + 44);
  return m;
}

// What is wrong with the sheet's geometry, or null.
const char* SheetProblem(const OSFontMetrics& m) {
  if (m.sheetFormat != kFontSheetFormatI4) return "unknown sheet format";
  if (m.cellWidth == 0 || m.cellHeight == 0) return "empty cells";
  if (m.ascent + m.descent > m.cellHeight) return "ascent and descent exceed the cell";
  if (m.width > m.cellWidth) return "widest character exceeds the cell";
  if (m.sheetWidth % 8 != 0 || m.sheetHeight % 8 != 0 || m.sheetWidth == 0 || m.sheetHeight == 0)
    return "sheet size is not whole 8x8 tiles";
  if (uint32_t{m.sheetColumns} * m.cellWidth > m.sheetWidth ||
      uint32_t{m.sheetRows} * m.cellHeight > m.sheetHeight)
    return "cells exceed the sheet";
  // I4 packs two pixels in a byte: a 64 x 64 sheet must have 2048 bytes.
  if (m.sheetImageSize != uint32_t{m.sheetWidth} * m.sheetHeight / 2)
    return "sheet image size does not match the sheet";
  return nullptr;
}

// What is wrong with the character range and the tables' places, or null.
const char* LayoutProblem(const OSFontMetrics& m, const uint8_t* data, size_t size) {
  if (m.firstChar > m.lastChar || m.lastChar > 0xFF) return "bad character range";
  if (m.invalidChar < m.firstChar || m.invalidChar > m.lastChar)
    return "invalid character outside the range";
  const uint32_t count = m.lastChar - m.firstChar + 1u;
  // The count is at least 1 (0x20 to 0x7E gives 95), so this also rejects a sheet with no columns,
  // a number OSGetFontTexture divides by.
  if (count > uint32_t{m.sheetColumns} * m.sheetRows) return "more characters than cells";
  if (m.fileSize != size) return "size word does not match the file's size";
  // The offset is compared with size before it is subtracted, since the unsigned difference would
  // wrap for an offset past the end.
  if (m.widthTableOffset < kFontHeaderSize || m.widthTableOffset > size ||
      size - m.widthTableOffset < count)
    return "width table outside the file";
  if (m.sheetImageOffset % 32 != 0 || m.sheetImageOffset < kFontHeaderSize ||
      m.sheetImageOffset > size || size - m.sheetImageOffset < m.sheetImageSize)
    return "sheet image outside the file or not 32-byte aligned";
  for (uint32_t i = 0; i < count; ++i) {
    if (data[m.widthTableOffset + i] > m.cellWidth) return "a character is wider than its cell";
  }
  return nullptr;
}

// The font file as read, once per file named: its checked bytes, or the fault that
// was reported. Owned by g_lock.
struct FontFileRead {
  std::string path;  // empty: no file read
  bool good = false;
  std::vector<uint8_t> bytes;
  OSFontMetrics metrics{};
};
FontFileRead g_read;

// Reads and checks the font file the first time it is asked for; reports a fault
// once. Under g_lock.
const FontFileRead& ReadFontFile(const std::string& path) {
  // A failed read is remembered too, so a bad file is not read or reported again until
  // OSSetFontFile clears the entry.
  if (g_read.path == path) return g_read;
  g_read = FontFileRead{};
  g_read.path = path;
  std::string error;
  if (!kestrel::host::ReadRegularFile(path.c_str(), false, OS_FONT_BUFFER_SIZE, &g_read.bytes, &error)) {
    OSReport("OSInitFont: cannot read the font file %s: %s\n", path.c_str(), error.c_str());
  } else if (!OSCheckFont(g_read.bytes.data(), g_read.bytes.size(), &g_read.metrics, &error)) {
    OSReport("OSInitFont: font file %s: %s\n", path.c_str(), error.c_str());
  } else {
    g_read.good = true;
  }
  if (!g_read.good) g_read.bytes.clear();
  return g_read;
}

}  // namespace

// Takes no lock and touches no globals, so ReadFontFile can call it while holding g_lock. The size
// is tested before any header field is read. *metrics is written only on success and *error only
// on failure; either pointer may be null.
bool OSCheckFont(const uint8_t* data, size_t size, OSFontMetrics* metrics, std::string* error) {
  const char* problem = nullptr;
  OSFontMetrics m{};
  if (size < kFontHeaderSize) problem = "shorter than its header";
  else if (size > OS_FONT_BUFFER_SIZE) problem = "larger than the font buffer";
  else if (LoadBE32(data) != kFontMagic) problem = "not a font file (bad magic)";
  else if (LoadBE16(data + 4) != kFontVersion) problem = "unknown version";
  if (problem == nullptr) {
    m = ReadMetrics(data);
    problem = SheetProblem(m);
    if (problem == nullptr) problem = LayoutProblem(m, data, size);
  }
  if (problem != nullptr) {
    if (error) *error = problem;
    return false;
  }
  if (metrics) *metrics = m;
  return true;
}

// Null or an empty path selects the default file. A font already loaded stays in use until
// OSInitFont succeeds again.
void OSSetFontFile(const char* path) {
  std::lock_guard lock(g_lock);
  g_fontFile = path != nullptr ? path : "";
  g_read = FontFileRead{};  // the file named is read afresh
}

bool OSInitFont(OSFontHeader* fontData) {
  // With the buffer on a 32-byte boundary and the sheet offset a multiple of 32, the image in the
  // copy is aligned too.
  if (fontData == nullptr || !kestrel::IsConsoleAddressable(fontData) ||
      (reinterpret_cast<uintptr_t>(fontData) & 31) != 0) {
    OSReport("OSInitFont: the font buffer must be 32-byte aligned console memory\n");
    return false;
  }
  std::lock_guard lock(g_lock);
  const FontFileRead& file = ReadFontFile(g_fontFile.empty() ? DefaultFontFile() : g_fontFile);
  if (!file.good) return false;
  std::memcpy(fontData, file.bytes.data(), file.bytes.size());
  g_font = fontData->bytes;
  g_metrics = file.metrics;
  return true;
}

const OSFontMetrics* OSGetFontMetrics() {
  std::lock_guard lock(g_lock);
  return g_font != nullptr ? &g_metrics : nullptr;
}

const char* OSGetFontTexture(const char* string, void** image, int32_t* x, int32_t* y,
                             int32_t* width) {
  std::lock_guard lock(g_lock);
  // At the end of the text the pointer comes back unmoved with a null image, and x, y and width
  // are left as they were.
  if (g_font == nullptr || string == nullptr || *string == 0) {
    if (image) *image = nullptr;
    return string;
  }
  const OSFontMetrics& m = g_metrics;
  // Goes through uint8_t so that a byte above 0x7F does not turn negative where char is signed.
  uint32_t code = static_cast<uint8_t>(*string);
  if (code < m.firstChar || code > m.lastChar) code = m.invalidChar;
  const uint32_t cell = code - m.firstChar;
  if (image) *image = const_cast<uint8_t*>(g_font + m.sheetImageOffset);
  // With 16 columns of 24 x 24 cells and firstChar 0x20, 'A' (0x41) is cell 33: column 1, row 2,
  // so x = 24 and y = 48.
  if (x) *x = static_cast<int32_t>(cell % m.sheetColumns * m.cellWidth);
  if (y) *y = static_cast<int32_t>(cell / m.sheetColumns * m.cellHeight);
  if (width) *width = g_font[m.widthTableOffset + cell];
  return string + 1;
}
