/*
 * Loads bitmap fonts out of one archive, picks a font for a wanted pixel size, and wraps and draws
 * multi-line text with it. Init frees what is held, then LoadAllFonts copies the member names out
 * of the archive, mounts it and passes them to LoadMember, which finds or makes the type and has
 * AddSize load the file. FindFont later reads the tables AddSize filled. The fonts belong to their
 * types, so a CFont pointer from FindFont is dead after the next Init or Shutdown.
 */
#include "ui/hud/CFontManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/BIG.h"
#include "core/CRC32.h"
#include "core/MEM2.h"
#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "effects/CFont.h"
#include "game/CGameSettings.h"
#include "gfxlib/Font.h"
#include "render/CScreen.h"

namespace {

constexpr int32_t kSyncPriority = 100;

// The archive path: folder and file joined; empty when it does not fit.
struct ArchivePath {
  // Folder and file name come to 18 + 12 = 30 characters with either archive, well inside the 96
  // bytes.
  char text[96] = {};
};

ArchivePath PathOfArchive() {
  ArchivePath path;
  const char* file = g_GameSettings.CurrentLevelIsShell() ? CFontManager::kShellArchive : CFontManager::kLevelArchive;
  std::snprintf(path.text, sizeof path.text, "%s%s", CFontManager::kArchiveFolder, file);
  return path;
}

// A member's type name and pixel size, from "type_size.ext": the name is cut at its
// first dot and at its last underscore. False when the name has no underscore or no
// size after it.
bool ParseFontName(const char* name, char (&type)[CFontManager::kNameBytes], int& size) {
  // The cuts write terminators into the text, so they are made on a copy. "Big_Text_24.fnt" loses
  // ".fnt", splits at its last underscore and gives type "Big_Text" and size 24.
  char copy[CFontManager::kNameBytes];
  std::snprintf(copy, sizeof copy, "%s", name);
  if (char* dot = std::strchr(copy, '.')) *dot = 0;
  char* underscore = std::strrchr(copy, '_');
  // An underscore in first place would leave an empty type name, so it is refused as well.
  if (underscore == nullptr || underscore == copy) return false;
  *underscore = 0;
  char* end = nullptr;
  const long value = std::strtol(underscore + 1, &end, 10);
  // The whole rest must be a number from 1 to 1000: for "24b" strtol stops at the b, *end is not 0
  // and the name is refused.
  if (end == underscore + 1 || *end != 0 || value < 1 || value > 1000) return false;
  std::snprintf(type, sizeof type, "%s", copy);
  size = static_cast<int>(value);
  return true;
}

}  // namespace

// ---- CFontType ----------------------------------------------------------------------

CFontType::~CFontType() {
  for (int index = 0; index < m_sizeCount; ++index) {
    // The font was built over the file's bytes, so it goes first and the bytes after it.
    delete m_fonts[index];
    ORVOFileSystem::File_Unload(m_files[index]);
  }
}

bool CFontType::AddSize(int size, const char* fileName) {
  if (m_sizeCount >= kMaxSizes) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Font: %s refused: its type has %d sizes already\n", fileName, kMaxSizes);
    return false;
  }
  int32_t bytes = 0;
  void* file = ORVOFileSystem::File_Load(fileName, &bytes, 0);
  if (file == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed to load %s\n", fileName);
    return false;
  }
  // The bytes are checked before a CFont is built on them. Until the file is stored in m_files, a
  // failing path has to unload it itself.
  if (!FONT_check(file, static_cast<uint32_t>(bytes), fileName)) {
    ORVOFileSystem::File_Unload(file);
    return false;
  }
  CFont* font = new CFont(static_cast<char*>(file));
  if (font == nullptr) {
    ORVOFileSystem::File_Unload(file);
    return false;
  }
  font->SetVerticalSnap(false);
  font->SetHorizontalSnap(false);
  font->SetScale(1.0f, 1.0f);
  font->SetHeight(static_cast<float>(size));
  font->SetColor(0xFFFFFFFFu);
  font->SetDepth(CScreen::m_spScreen != nullptr ? CScreen::m_spScreen->GetDepthBufferMax() : 0u);
  m_files[m_sizeCount] = file;
  m_fonts[m_sizeCount] = font;
  // With size 12 loaded, the whole table holds the 12 font. Adding 24 leaves slots 0 to 11 alone,
  // since 12 covers them and is the smaller, and gives slots 12 to 35 to the 24 font. The other
  // load order ends in the same table. A size above 36 is entered as 36.
  const int clamped = std::min(size, kTableSizes);
  for (int slot = 0; slot < kTableSizes; ++slot) {
    CFont*& entry = m_bySize[slot];
    if (entry == nullptr) {
      // The first font fills the whole table, so the table is either entirely null or has no null
      // entry.
      entry = font;
    } else if (slot < clamped) {
      const int height = static_cast<int>(std::ceil(entry->GetHeight()));
      if (!(slot < height && height < clamped)) entry = font;
    } else if (static_cast<float>(clamped) >= entry->GetHeight()) {
      // Past the new font's own size nothing loaded may be tall enough, so the taller of the two
      // fonts takes the slot.
      entry = font;
    }
  }
  ++m_sizeCount;
  return true;
}

CFont* CFontType::FontForSize(int size) const { return m_bySize[std::clamp(size, 1, kTableSizes) - 1]; }

// ---- CFontManager -------------------------------------------------------------------

void CFontManager::InitClass() {}

CFontManager* CFontManager::GetInstance() {
  // constinit demands initialisation at compile time, so the instance is usable even from another
  // static's constructor. It has no destructor of its own: the fonts are freed by Shutdown.
  static constinit CFontManager s_manager;
  return &s_manager;
}

void CFontManager::Init() {
  // Loaded at start-up and again as each level loads: the fonts held go first.
  Shutdown();
  LoadAllFonts();
}

// Expects an empty store: the type pointers are cleared here without being freed, which is why
// Init calls Shutdown first.
void CFontManager::LoadAllFonts() {
  m_typeCount = 0;
  std::fill(std::begin(m_types), std::end(m_types), nullptr);
  const ArchivePath path = PathOfArchive();
  int32_t size = 0;
  void* image = ORVOFileSystem::File_Load(path.text, &size, 0);
  if (image == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed to load %s\n", path.text);
    return;
  }
  const size_t bytes = static_cast<size_t>(size);
  const int32_t count = std::max(BIG_count(image, bytes), 0);
  // The names are copied out because the image is unloaded before the archive is mounted and its
  // members are loaded.
  char* names = count > 0 ? static_cast<char*>(VOP_alloc("aryFilenames", count * kNameBytes, 0x400)) : nullptr;
  for (int32_t index = 0; names != nullptr && index < count; ++index) {
    char* slot = names + static_cast<size_t>(index) * kNameBytes;
    if (BIG_name(image, bytes, index, slot, kNameBytes) == nullptr) {
      // An empty name marks the slot as skipped for the loading loop below.
      slot[0] = 0;
      PRINT_string(PRINT_CHANNEL_ALERT, "%s: member %d's name is longer than %d characters; member skipped\n", path.text,
                   static_cast<int>(index), kNameBytes - 1);
      continue;
    }
    PRINT_string(PRINT_CHANNEL_SYSTEM, "Font: Loading %s\n", slot);
  }
  ORVOFileSystem::File_Unload(image);
  if (names == nullptr) return;
  HANDLE_def* handle = nullptr;
  if (!ORVOFileSystem::FILESYS_addbigsync(path.text, 0, kSyncPriority, &handle)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed to mount %s\n", path.text);
    VOP_free(names);
    return;
  }
  for (int32_t index = 0; index < count; ++index) {
    const char* name = names + static_cast<size_t>(index) * kNameBytes;
    if (name[0] != 0) LoadMember(path.text, name);
  }
  // The mount has to last through the whole loop, as LoadMember reads the members through it.
  ORVOFileSystem::FILESYS_delbigsync(handle, kSyncPriority);
  VOP_free(names);
}

void CFontManager::LoadMember(const char* archive, const char* name) {
  char typeName[kNameBytes];
  int size = 0;
  if (!ParseFontName(name, typeName, size)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: member %s is not named type_size.ext; skipped\n", archive, name);
    return;
  }
  CFontType* type = GetFontType(typeName);
  if (type == nullptr) {
    // The limit concerns new types alone; with eight types held, a member of one of them still
    // goes on to AddSize.
    if (m_typeCount >= kMaxTypes) {
      PRINT_string(PRINT_CHANNEL_ALERT, "%s: member %s refused: the archive holds more than %d font types\n", archive,
                   name, kMaxTypes);
      return;
    }
    type = new CFontType(ZQ::CRC32::CalcString(typeName));
    if (type == nullptr) return;
    // The type is registered before its file loads. If AddSize then fails, the type stays with an
    // empty table, and FindFont passes on to the default type.
    m_types[m_typeCount++] = type;
  }
  // "archive|member" reads this archive's member even when a disc file has the name.
  char member[sizeof(ArchivePath::text) + kNameBytes + 1];
  std::snprintf(member, sizeof member, "%s|%s", archive, name);
  // The class id is switched for the allocations AddSize makes, and the previous one is put back
  // afterwards.
  const int32_t previousClass = VOP_setclassid(MEM2_getclassid());
  type->AddSize(size, member);
  VOP_setclassid(previousClass);
}

void CFontManager::Shutdown() {
  // The count falls to 0 at the end, so a second call does nothing.
  for (int index = 0; index < m_typeCount; ++index) {
    delete m_types[index];
    m_types[index] = nullptr;
  }
  m_typeCount = 0;
}

CFontType* CFontManager::GetFontType(const char* name) const {
  const uint32_t crc = ZQ::CRC32::CalcString(name);
  CFontType* found = nullptr;
  for (int index = 0; index < m_typeCount; ++index) {
    if (m_types[index]->m_crc == crc) found = m_types[index];
  }
  return found;
}

bool CFontManager::FindFont(uint32_t type, int size, CFont** font, float* scale, float* descent) const {
  if (font == nullptr) return false;
  *font = nullptr;
  uint32_t used = type;
  for (int index = 0; index < m_typeCount && *font == nullptr; ++index) {
    // FontForSize is null for a type whose files failed to load, so such a type leads to the
    // default type just as a missing one does.
    if (m_types[index]->m_crc == type) *font = m_types[index]->FontForSize(size);
  }
  if (*font == nullptr) {
    used = kDefaultFontType;
    for (int index = 0; index < m_typeCount && *font == nullptr; ++index) {
      if (m_types[index]->m_crc == kDefaultFontType) *font = m_types[index]->FontForSize(size);
    }
  }
  if (*font == nullptr) return false;
  const float height = (*font)->GetHeight();
  // With fonts of 12 and 24 loaded, size 18 gets the 24 font and scale 18 / 24 = 0.75. The size
  // has no upper clamp here, so 48 gets the same font at scale 2.
  if (scale != nullptr) {
    *scale = height > 0.0f ? static_cast<float>(std::max(size, 1)) / height : 1.0f;
    // The test is on the type used, not the one asked for: a narrow type replaced by the default
    // keeps the plain scale.
    if (used == kNarrowFontType) *scale *= 0.7f;
  }
  if (descent != nullptr) {
    if ((*font)->GetOriginFlag()) {
      *descent = static_cast<float>((*font)->GetLineHeightByte(0));
    } else {
      const bool lower = used == kLowDescentFontTypeA || used == kLowDescentFontTypeB || used == kNarrowFontType;
      *descent = static_cast<float>((*font)->GetDescent()) - (lower ? 6.0f : 0.0f);
    }
  }
  return true;
}

namespace {

// The width of the text from `begin` up to `end` (not included), truncated.
int PieceWidth(CFont* font, unsigned short* begin, unsigned short* end) {
  // The piece is measured in place by putting a terminator at its end for a moment, so the text
  // must be writable.
  const unsigned short saved = *end;
  *end = 0;
  float width = 0.0f, height = 0.0f;
  font->GetRenderedSizeW(begin, width, height);
  *end = saved;
  return static_cast<int>(width);
}

}  // namespace

void CFontManager::FormatTextToFitWidth(unsigned short* text, CFont* font, int maxWidth, int* widest, int* height) {
  if (maxWidth <= 0 || text == nullptr || font == nullptr) return;
  float scaleX = 1.0f, scaleY = 1.0f;
  font->GetScale(scaleX, scaleY);
  const int lineHeight = static_cast<int>(std::ceil(font->GetHeight() * scaleY));
  int lineWidth = 0;
  int widestLine = 0;
  int total = 0;
  bool atLineStart = true;
  unsigned short* word = text;
  for (unsigned short* p = text;; ++p) {
    if (*p == 13) *p = 10;
    const unsigned short c = *p;
    if (c != ' ' && c != 10 && c != 0) continue;
    // After a line feed `word` skips leading spaces and can lie ahead of p; those spaces are
    // passed over without being measured.
    if (p >= word) {
      const int width = PieceWidth(font, word, p);
      // A piece after the first includes its leading space. With maxWidth 100 and pieces of 40, 45
      // and 45, the line grows to 85, then 130 would pass the limit and the third word starts a
      // new line. A piece at a line's start stays whole however wide it is, as there is no space
      // before it to turn into a feed.
      if (lineWidth + width > maxWidth && !atLineStart) {
        widestLine = std::max(widestLine, lineWidth);
        *word = 10;  // the space before the word
        total += lineHeight;
        lineWidth = width;
      } else {
        lineWidth += width;
      }
    }
    if (c == ' ') {
      if (p >= word) {
        word = p;
        atLineStart = false;
      }
      continue;
    }
    // A feed and the final terminator both close a line, so an empty text has the height of one
    // line.
    widestLine = std::max(widestLine, lineWidth);
    total += lineHeight;
    lineWidth = 0;
    atLineStart = true;
    if (c == 0) break;
    word = p + 1;
    while (*word == ' ') ++word;
  }
  widestLine = std::max(widestLine, lineWidth);
  if (widest != nullptr) *widest = widestLine;
  if (height != nullptr) *height = total;
}

void CFontManager::RenderMultiLine(CFont* font, float x, float y, unsigned short* text) {
  if (font == nullptr || text == nullptr) return;
  float scaleX = 1.0f, scaleY = 1.0f;
  font->GetScale(scaleX, scaleY);
  // The step is not rounded, while FormatTextToFitWidth rounds its line height up: 21.6 here
  // counts as 22 there.
  const float step = scaleY * font->GetHeight();
  if ((font->GetJustification() & CFont::kJustifyBottom) != 0) y += step;
  unsigned short* line = text;
  for (;;) {
    unsigned short* end = line;
    while (*end != 0 && *end != 10) ++end;
    // The feed is swapped for a terminator while the line is drawn, then put back, so the text
    // ends unchanged.
    const unsigned short saved = *end;
    *end = 0;
    font->DrawTextW(x, y, line);
    *end = saved;
    if (saved == 0) break;
    line = end + 1;
    y += step;
  }
}
