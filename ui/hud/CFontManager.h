#pragma once
// The store of the game's bitmap fonts for the HUD, the subtitles, the texts drawn over
// the game and the front end. At each level load it mounts one font archive
// ("data/shared/ui/fe/veskfont.viv", or "veskftFE.viv" in the front-end shell level),
// groups the archive's font files into font types by name ("type_size.ext": the type is
// the text before the last underscore, the size the number after it), and keeps for
// each type a table that gives, for each pixel size 1 to 36, the smallest loaded font at
// least that tall (or the tallest one). Callers ask by the CRC-32 of the type name and a
// pixel size and get the font, the scale that draws it at that size and a descent.
// At most kMaxTypes types of kMaxSizes sizes each are loaded; further ones are refused
// with a message naming the archive and the member. Beside it: a greedy word wrap of
// 16-bit text and a drawer of multi-line texts. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"

class CFont;

// One font type: its loaded sizes and the table by pixel size. Owns its fonts and
// their file images.
class CFontType {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kMaxSizes = 3;
  static constexpr int kTableSizes = 36;

  explicit CFontType(uint32_t crc) : m_crc(crc) {}
  ~CFontType();
  CFontType(const CFontType&) = delete;
  CFontType& operator=(const CFontType&) = delete;

  // Loads the font file (a member of the mounted archive) for pixel size `size` and
  // enters it in the table. False, with a message naming the file, when the type has
  // kMaxSizes sizes already or the file is missing or not a sound font.
  bool AddSize(int size, const char* fileName);
  // The font for a pixel size, clamped to 1..kTableSizes; null when none is loaded.
  CFont* FontForSize(int size) const;

  int32_t m_sizeCount = 0;
  uint32_t m_crc;
  CFont* m_fonts[kMaxSizes] = {};
  void* m_files[kMaxSizes] = {};
  CFont* m_bySize[kTableSizes] = {};  // entry i: pixel size i + 1; not owning
};

class CFontManager {
 public:
  static constexpr int kMaxTypes = 8;
  static constexpr int kNameBytes = 48;  // an archive member's name, terminator included
  // The type used when the asked type is not loaded.
  static constexpr uint32_t kDefaultFontType = NameCrc("Futura Std Condensed ExtBd");
  // Types whose scale or descent FindFont adjusts.
  static constexpr uint32_t kNarrowFontType = 0xE8FFEFAB;  // scale x 0.7, descent - 6
  static constexpr uint32_t kLowDescentFontTypeA = 0xD05AFF02;  // descent - 6
  static constexpr uint32_t kLowDescentFontTypeB = 0x5787E579;  // descent - 6
  static constexpr const char* kArchiveFolder = "data/shared/ui/fe/";
  static constexpr const char* kShellArchive = "veskftFE.viv";
  static constexpr const char* kLevelArchive = "veskfont.viv";

  static void InitClass();
  // Never null.
  static CFontManager* GetInstance();
  // The start-up and each level load: the fonts held freed, then LoadAllFonts.
  void Init();
  void LoadAllFonts();
  // The level end: every font and file freed, no types.
  void Shutdown();

  // The loaded type of the name (the last when several match); null when none.
  CFontType* GetFontType(const char* name) const;
  // (type id, pixel size, font out, scale out or null, descent out or null): the font
  // of the type for the size, or of the default type when the type is not loaded. The
  // font out is cleared first; the other outputs are set only when a font is found.
  // Sizes below 1 are taken as 1.
  bool FindFont(uint32_t type, int size, CFont** font, float* scale, float* descent) const;

  // A greedy word wrap in place: spaces become line feeds where the next word would
  // pass `maxWidth` pixels; the widest line and the total height (line heights of the
  // font at its scale) go to the outputs given. Nothing for a width of 0 or less.
  static void FormatTextToFitWidth(unsigned short* text, CFont* font, int maxWidth, int* widest, int* height);
  // Draws the text line by line, moving down a line height (the font's height at its
  // vertical scale) after each; one line lower first when the justification puts the
  // text's bottom at the position.
  static void RenderMultiLine(CFont* font, float x, float y, unsigned short* text);

  int GetTypeCount() const { return m_typeCount; }
  CFontType* GetType(int index) const { return index >= 0 && index < m_typeCount ? m_types[index] : nullptr; }

 private:
  // One member of the archive: type and size from its name, then AddSize.
  void LoadMember(const char* archive, const char* name);

  int32_t m_typeCount = 0;
  CFontType* m_types[kMaxTypes] = {};
};
