/*
 * Parses a subtitle script into an array of rows, then for a given frame finds the row, looks up
 * its text in the locale table and draws it within the row's box. Load ties the parts together,
 * and Init does the parsing: it looks for a keyword, counts line feeds, maps header cells to
 * keywords and fills the rows. Rows hold only numbers, so the script is unloaded after parsing
 * while the table stays for the object's lifetime. Draw does nothing until SetFont has supplied a
 * font.
 */
#include "ui/movies/MovieSubtitles.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "gfxlib/Font.h"
#include "ui/movies/MovieDecoder.h"

namespace Movra {

namespace {

// A keyword's index here is its number everywhere else: in the read order, in Init's column table
// and in the cases of SetSubtitleField. Reordering the list means changing all of them together.
const char* const kSubtitleKeywords[] = {"FRAME", "STRINGID", "X",         "Y", "WIDTH", "HEIGHT", "JUSTIFY_X",
                                         "JUSTIFY_Y", "SHAPE",  "A", "R", "G",     "B"};
constexpr int kSubtitleKeywordCount = 13;
// The order in which a data cell's keyword is tested.
constexpr int kSubtitleReadOrder[] = {0, 1, 4, 5, 6, 7, 8, 2, 3, 9, 10, 11, 12};

bool SubtitleSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first keyword from `at` to the end of the text (white space skipped first):
// its index, or -1.
int FindFirstCommand(const char* at, const char* end) {
  while (at < end && SubtitleSpace(*at)) ++at;
  for (; at < end; ++at) {
    for (int k = 0; k < kSubtitleKeywordCount; ++k) {
      const size_t n = std::strlen(kSubtitleKeywords[k]);
      if (static_cast<size_t>(end - at) >= n && std::memcmp(at, kSubtitleKeywords[k], n) == 0) return k;
    }
  }
  return -1;
}

// A decimal number at the start of a cell; false when the cell has none.
bool ReadSubtitleNumber(const char* cell, const char* end, long& value) {
  // The script text is not terminated, so strtol works on a terminated copy of at most 31
  // characters that stops at the cell's end.
  char digits[32];
  size_t n = 0;
  while (cell + n < end && n + 1 < sizeof(digits)) {
    digits[n] = cell[n];
    ++n;
  }
  digits[n] = '\0';
  char* stop = nullptr;
  value = std::strtol(digits, &stop, 10);
  // strtol leaves stop at the beginning when it converts nothing, which is how an empty cell is
  // told from one holding 0.
  return stop != digits;
}

void SetSubtitleField(AV_SUBTITLE& row, int keyword, const char* cell, const char* end) {
  if (keyword == 6 || keyword == 7) {
    const char* start = cell;
    while (start < end && (*start == ' ' || *start == '\r')) ++start;
    const char* stop = start;
    while (stop < end && *stop != ' ' && *stop != '\r') ++stop;
    const int value = FindJust(start, static_cast<size_t>(stop - start));
    // An unknown or empty word leaves the value copied from the row above.
    if (value >= 0) (keyword == 6 ? row.justifyX : row.justifyY) = value;
    return;
  }
  long value = 0;
  if (!ReadSubtitleNumber(cell, end, value)) return;
  const auto v = static_cast<int32_t>(value);
  switch (keyword) {
    case 0: row.startFrame = v; break;
    case 1: row.textId = v; break;
    case 2: row.x = v; break;
    case 3: row.y = v; break;
    case 4: row.width = v; break;
    case 5: row.height = v; break;
    case 8: row.shape = v; break;
    // Colour parts keep only the low 8 bits: 256 becomes 0 and -1 becomes 255.
    case 9: row.alpha = static_cast<uint8_t>(v); break;
    case 10: row.red = static_cast<uint8_t>(v); break;
    case 11: row.green = static_cast<uint8_t>(v); break;
    case 12: row.blue = static_cast<uint8_t>(v); break;
    default: break;
  }
}

// The keyword a cell's text begins a match of, tested in the read order.
int CellKeyword(const char* cell, const char* end) {
  // Only the start of the cell has to match, so a header cell BLUE matches B and gives 12.
  for (int k : kSubtitleReadOrder) {
    const size_t n = std::strlen(kSubtitleKeywords[k]);
    const char* at = cell;
    while (at < end && SubtitleSpace(*at) && *at != '\n') ++at;
    if (static_cast<size_t>(end - at) >= n && std::memcmp(at, kSubtitleKeywords[k], n) == 0) return k;
  }
  return -1;
}

}  // namespace

int FindJust(const char* word, size_t length) {
  // The position of each word is its SubtitleJustify value, so the two orders must stay the same.
  static const char* const kWords[] = {"RIGHT", "TOP", "CENTER", "LEFT", "BOTTOM"};
  for (int i = 0; i < 5; ++i) {
    // Lengths are compared first because the word is not terminated; this also keeps TO from
    // matching TOP.
    if (std::strlen(kWords[i]) == length && strncasecmp(word, kWords[i], length) == 0) return i;
  }
  return -1;
}

AV_SUBTITLE_ARRAY::~AV_SUBTITLE_ARRAY() { Free(m_rows); }

bool AV_SUBTITLE_ARRAY::Init(const char* text, size_t size) {
  // Init may be called again: the earlier rows are dropped first, and every early return leaves a
  // valid empty array.
  Free(m_rows);
  m_rows = nullptr;
  m_count = 0;
  const char* const end = text + size;
  // The header: the first line from whose start a keyword is found. The search runs to
  // the end of the text, so a script holding any keyword has its header on line 0.
  if (FindFirstCommand(text, end) < 0) return true;
  const char* header = text;
  const int headerLine = 0;
  int lineFeeds = 0;
  for (const char* at = text; at < end; ++at) lineFeeds += *at == '\n' ? 1 : 0;
  // One line feed belongs to the header and each further one ends a row. A header and two rows,
  // all ended, have 3 line feeds and give 2 rows; without the last line feed the count is 1.
  const int count = lineFeeds - headerLine - 1;
  if (count <= 0) return true;
  m_rows = static_cast<AV_SUBTITLE*>(Alloc("AV_SUBTITLE_ARRAY", sizeof(AV_SUBTITLE) * static_cast<size_t>(count)));
  if (m_rows == nullptr) return false;
  // The zero-filled block lacks the defaults, such as width 600 and textId -1, so each row is
  // constructed; row 0 falls back on them for its empty cells.
  for (int i = 0; i < count; ++i) new (&m_rows[i]) AV_SUBTITLE();
  m_count = count;
  // Columns: each header cell's keyword; the last cell naming a keyword wins.
  int column[kSubtitleKeywordCount];
  // Cell numbers start at 0, so -1 never matches and a keyword absent from the header is never
  // read.
  for (int& c : column) c = -1;
  const char* at = header;
  int cell = 0;
  while (at < end && *at != '\n') {
    const char* cellEnd = at;
    while (cellEnd < end && *cellEnd != '\t' && *cellEnd != '\n') ++cellEnd;
    const int keyword = CellKeyword(at, cellEnd);
    if (keyword >= 0) column[keyword] = cell;
    ++cell;
    at = cellEnd < end && *cellEnd == '\t' ? cellEnd + 1 : cellEnd;
  }
  if (at < end) ++at;  // past the header's line feed
  // Data rows: each starts as a copy of the row above.
  int row = 0;
  cell = 0;
  while (at < end && row < m_count) {
    const char* cellEnd = at;
    while (cellEnd < end && *cellEnd != '\t' && *cellEnd != '\n') ++cellEnd;
    for (int k : kSubtitleReadOrder) {
      if (column[k] == cell) {
        SetSubtitleField(m_rows[row], k, at, cellEnd);
        // A header cell names at most one keyword, so no other column can match this cell.
        break;
      }
    }
    ++cell;
    if (cellEnd < end && *cellEnd == '\n') {
      // The copy waits until the row is complete, so the next row inherits its final values and
      // then overwrites them from its own cells.
      if (row + 1 < m_count) m_rows[row + 1] = m_rows[row];
      ++row;
      cell = 0;
    }
    at = cellEnd < end ? cellEnd + 1 : cellEnd;
  }
  return true;
}

const AV_SUBTITLE* AV_SUBTITLE_ARRAY::FindSubtitle(uint32_t frame) const {
  if (m_count == 0) return nullptr;
  int low = 0, high = m_count;
  // Widened to 64 bits so that signed start frames, -1 included, compare correctly with large
  // unsigned frame numbers.
  const int64_t wanted = frame;
  while (low < high) {
    const int mid = (low + high) / 2;
    if (m_rows[mid].startFrame < wanted) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // The search leaves low at the first row that starts at or after the frame, so the row before it
  // is shown. With starts 10, 20 and 30, frame 20 ends with low 1 and shows row 0, while frame 21
  // ends with low 2 and shows row 1.
  return &m_rows[low > 0 ? low - 1 : 0];
}

namespace {

// A script's last line without its line feed is not stored as a row: said, naming the
// script, when that line holds more than blanks.
void ReportUnendedLastLine(const char* text, size_t size, const char* path) {
  size_t start = size;
  while (start > 0 && text[start - 1] != '\n') --start;
  for (size_t at = start; at < size; ++at) {
    if (!SubtitleSpace(text[at])) {
      PRINT_string(PRINT_CHANNEL_ALERT, "movie subtitles %s: the last line has no line feed and is not shown\n", path);
      return;
    }
  }
}

}  // namespace

MovieSubtitles* MovieSubtitles::Load(const char* textPath, const char* scriptPath, int column) {
  int32_t textSize = 0, scriptSize = 0;
  void* table = ORVOFileSystem::File_Load(textPath, &textSize, 0);
  if (table == nullptr) return nullptr;
  if (!LOCALE_check(table, static_cast<size_t>(textSize), textPath)) {
    ORVOFileSystem::File_Unload(table);
    return nullptr;
  }
  void* script = ORVOFileSystem::File_Load(scriptPath, &scriptSize, 0);
  if (script == nullptr) {
    ORVOFileSystem::File_Unload(table);
    return nullptr;
  }
  MovieSubtitles* subtitles = New<MovieSubtitles>("Movra::MovieSubtitles");
  if (subtitles == nullptr || !subtitles->m_rows.Init(static_cast<const char*>(script), static_cast<size_t>(scriptSize))) {
    Delete(subtitles);
    ORVOFileSystem::File_Unload(script);
    ORVOFileSystem::File_Unload(table);
    return nullptr;
  }
  ReportUnendedLastLine(static_cast<const char*>(script), static_cast<size_t>(scriptSize), scriptPath);
  ORVOFileSystem::File_Unload(script);
  // Set only after the last step that can fail, so the failure path above unloads the table
  // through its own pointer.
  subtitles->m_table = LOCALE_create(table, 1);
  LOCALE_setstate(subtitles->m_table, LOCALE_STATE_LANGUAGE, column);
  return subtitles;
}

MovieSubtitles::~MovieSubtitles() { ORVOFileSystem::File_Unload(m_table); }

const USTR* MovieSubtitles::Text(const AV_SUBTITLE& row) const {
  if (m_table == nullptr) return nullptr;
  const auto count = static_cast<uint32_t>(LOCALE_getstate(m_table, LOCALE_STATE_STRINGS));
  // The unsigned comparison also rejects negative ids: the default -1 becomes 4294967295.
  if (static_cast<uint32_t>(row.textId) >= count) return nullptr;
  return LOCALE_getstr(m_table, row.textId);
}

void MovieSubtitles::Draw(uint32_t frame) const {
  const AV_SUBTITLE* row = m_rows.FindSubtitle(frame);
  if (row == nullptr || m_font == nullptr) return;
  const USTR* text = Text(*row);
  if (text == nullptr) return;
  const float left = static_cast<float>(row->x), top = static_cast<float>(row->y);
  // The scale changes the box's size but not its position.
  const float width = row->width * m_scaleX, height = row->height * m_scaleY;
  float ex = 0.0f, ey = 0.0f, ew = 0.0f, eh = 0.0f;
  FONT_getrectw(m_font, text, &ex, &ey, &ew, &eh);
  // Centring is the starting case and holds for any value not handled below, such as TOP given for
  // JUSTIFY_X. With x 32, width 600, scale 1, ex 0 and a text 201 wide, 231.5 is floored to 231.
  float x = std::floor(left + ex + (width - ew) * 0.5f);
  if (row->justifyX == JUSTIFY_RIGHT) x = left + ex;
  if (row->justifyX == JUSTIFY_LEFT) x = left + ex + width - ew;
  float y = std::floor(top + ey + (height - eh) * 0.5f);
  if (row->justifyY == JUSTIFY_TOP) y = top + ey;
  if (row->justifyY == JUSTIFY_BOTTOM) y = top + ey + height - eh;
  FONT_drawtextw(m_font, x, y, text);
}

}  // namespace Movra
