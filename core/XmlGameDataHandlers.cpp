#include "core/XmlGameDataHandlers.h"

#include <cstdlib>
#include <cstring>

#include "core/CRC32.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/StringTable.h"
#include "core/XmlParser.h"

using kestrel::core::g_services;

namespace Xml {

namespace {

// Attribute and element ids: CRC-32 of the upper-cased name. Those the
// documents name only by CRC accept any name with that CRC.
constexpr uint32_t kAttrName = 0x68B693B2;   // NAME
constexpr uint32_t kAttrValue = 0xEA239A84;  // VALUE

constexpr uint32_t kOriginElement = 0x91E285BC;
constexpr uint32_t kAttrOrigin0 = 0xFE6719BA;
constexpr uint32_t kAttrOrigin1 = 0xD9B95153;
constexpr uint32_t kCellInfo = 0xEDC23C19;        // CELLINFO
constexpr uint32_t kAttrCellSize = 0xD18B2924;    // CELLSIZE
constexpr uint32_t kAttrNumX = 0x109FF4C7;        // NUMX
constexpr uint32_t kAttrNumY = 0x6798C451;        // NUMY
constexpr uint32_t kBoundingBox = 0x969CC6C9;     // BOUNDINGBOX
constexpr uint32_t kAttrMinX = 0x3C3B52FE;        // MINX
constexpr uint32_t kAttrMinY = 0x4B3C6268;        // MINY
constexpr uint32_t kAttrMaxX = 0x2EB0B691;        // MAXX
constexpr uint32_t kAttrMaxY = 0x59B78607;        // MAXY
constexpr uint32_t kGlobalsElement = 0xF16CC850;  // (re)creates the global id lists
constexpr uint32_t kGlobalElement = 0x128A1FE2;   // one global id pair
constexpr uint32_t kAttrFirstId = 0x5B202232;
constexpr uint32_t kAttrSecondId = 0xA17BABB6;  // RTC
constexpr uint32_t kCells = 0xA2950968;         // CELLS
constexpr uint32_t kAttrCount = 0x728D86D2;     // COUNT
constexpr uint32_t kCell = 0xFD126A56;          // CELL
constexpr uint32_t kAttrI = 0xDD0216B9;         // I
constexpr uint32_t kBank = 0xEEF552CE;          // BANK

// Language elements by language word (0 and 1 share ENGLISH).
constexpr uint32_t kLanguageElements[] = {
    0x13C6FC1A,  // 0 ENGLISH
    0x13C6FC1A,  // 1 ENGLISH
    0x5F8D09D8,  // 2 FRENCH
    0x52CC8727,  // 3 GERMAN
    0x68FC97D5,  // 4 ITALIAN
    0x0B5D0B2E,  // 5 SPANISH
    0xA8C3A00D,  // 6 CZECH
    0x5F64A50C,  // 7 DUTCH
    0x9B366EAF,  // 8 HUNGARIAN
    0x20F7F033,  // 9 POLISH
    0xCCA4DD22,  // 10 JAPANESE
};

bool IsLanguageElement(uint32_t elementCrc) {
  for (uint32_t crc : kLanguageElements)
    if (crc == elementCrc) return true;
  return false;
}

// Appends to an id list, reporting (once per list and document) a document with
// more ids than the list has room for; the extra ids are dropped.
void AppendId(const Parser &parser, kestrel::core::IndexList<uint32_t> &list, uint32_t id,
              const char *what, bool &reported) {
  if (list.Append(id)) return;
  if (!reported)
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Xml::CompStreamDataHandler: %s: more %s ids than the %d "
                 "announced; extra ids "
                 "dropped (line %u)\n",
                 parser.GetDocumentName(), what, list.Capacity(), parser.GetCurrentLineNumber());
  reported = true;
}

// Per-document "already reported" flags for the bounded lists.
bool g_globalsFullReported = false;
bool g_cellsFullReported = false;
bool g_banksFullReported = false;

}  // namespace

// ---- String tables
// ----------------------------------------------------------------

uint32_t StringTableHandler::m_StringID = 0;
uint32_t StringTableHandler::m_element = 0;

uint32_t StringTableHandler::LanguageElementCrc(int32_t language) {
  if (language == -1) language = 0;
  if (language < 0 || language > 10) return 0;
  return kLanguageElements[language];
}

void StringTableHandler::CopyWithNewLines(char *destination, const char *source, size_t size) {
  if (size == 0) return;
  std::strncpy(destination, source, size);
  destination[size - 1] = '\0';
  // One pass gives what replacing the first pair again and again gives: a
  // newline never starts or ends a new pair.
  char *out = destination;
  for (const char *in = destination; *in != '\0'; ++in) {
    if (in[0] == '\\' && in[1] == 'n') {
      *out++ = '\n';
      ++in;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
}

bool StringTableHandler::Start(const Parser &, uint32_t elementCrc, const char *,
                               const char **attributes) {
  if (elementCrc == kLocalStringCrc || elementCrc == kGlobalStringCrc) {
    // A string without a name takes id 0, which no table accepts: its texts are
    // dropped rather than stored under the previous string's id.
    uint32_t id = 0;
    Parser::AttQueryCrc32CaseSen(attributes, kAttrName, id);
    m_StringID = id;
    m_element = elementCrc;
    return true;
  }
  if (m_element == 0 || !IsLanguageElement(elementCrc)) return true;
  const int32_t language = g_services.currentLanguage != nullptr ? g_services.currentLanguage() : 0;
  if (elementCrc != LanguageElementCrc(language)) return true;
  const char *text = nullptr;
  if (!Parser::AttQueryString(attributes, kAttrValue, text) || text == nullptr) return true;
  const uint32_t table = m_element == kLocalStringCrc ? System::StringTable::kPlinthLevelTable
                                                      : System::StringTable::kPlinthGlobalTable;
  if (std::strstr(text, "\\n") != nullptr) {
    char buffer[kNewLineBufferBytes];
    CopyWithNewLines(buffer, text, sizeof buffer);
    System::StringTable::AddCopy(m_StringID, buffer, table);
  } else {
    System::StringTable::AddCopy(m_StringID, text, table);
  }
  return true;
}

bool StringTableHandler::End(const Parser &, uint32_t elementCrc, const char *) {
  if (elementCrc == kRootCrc) {
    m_StringID = 0;
    m_element = 0;
  }
  return true;
}

// ---- Compartment streaming index
// ----------------------------------------------------

CompStreamData *CompStreamDataHandler::s_target = nullptr;

bool CompStreamDataHandler::Start(const Parser &parser, uint32_t elementCrc, const char *,
                                  const char **attributes) {
  if (elementCrc == kRootCrc) {
    g_globalsFullReported = false;
    g_cellsFullReported = false;
    if (s_target == nullptr)
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Xml::CompStreamDataHandler: %s: no index record set; "
                   "document ignored\n",
                   parser.GetDocumentName());
    return false;
  }
  CompStreamData *data = s_target;
  if (data == nullptr) return false;
  switch (elementCrc) {
    case kOriginElement:
      Parser::AttQueryFloat32(attributes, kAttrOrigin0, data->origin[0]);
      Parser::AttQueryFloat32(attributes, kAttrOrigin1, data->origin[1]);
      return true;
    case kCellInfo:
      Parser::AttQueryFloat32(attributes, kAttrCellSize, data->cellSize);
      Parser::AttQueryInt32(attributes, kAttrNumX, data->numX);
      Parser::AttQueryInt32(attributes, kAttrNumY, data->numY);
      return true;
    case kBoundingBox:
      Parser::AttQueryFloat32(attributes, kAttrMinX, data->minX);
      Parser::AttQueryFloat32(attributes, kAttrMinY, data->minY);
      Parser::AttQueryFloat32(attributes, kAttrMaxX, data->maxX);
      Parser::AttQueryFloat32(attributes, kAttrMaxY, data->maxY);
      return true;
    case kGlobalsElement:
      for (auto &list : data->globalIds) list.Create(CompStreamData::kGlobalIdCapacity);
      g_globalsFullReported = false;
      return true;
    case kCells: {
      int32_t count = 0;
      Parser::AttQueryInt32(attributes, kAttrCount, count);
      if (count < 0) {
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "Xml::CompStreamDataHandler: %s: negative cell COUNT %d taken as 0 "
                     "(line %u)\n",
                     parser.GetDocumentName(), count, parser.GetCurrentLineNumber());
        count = 0;
      }
      for (auto &list : data->cellIds) list.Create(count);
      g_cellsFullReported = false;
      return true;
    }
    case kGlobalElement:
    case kCell: {
      // A missing name gives id 0, so the two lists stay paired entry by entry.
      uint32_t first = 0;
      uint32_t second = 0;
      if (elementCrc == kCell) {
        int32_t index = 0;  // the cell's index: read, but the lists are in document order
        Parser::AttQueryInt32(attributes, kAttrI, index);
      }
      Parser::AttQueryCrc32CaseIns(attributes, kAttrFirstId, first);
      Parser::AttQueryCrc32CaseIns(attributes, kAttrSecondId, second);
      auto *lists = elementCrc == kCell ? data->cellIds : data->globalIds;
      bool &reported = elementCrc == kCell ? g_cellsFullReported : g_globalsFullReported;
      const char *what = elementCrc == kCell ? "cell" : "global";
      // Both or neither: a pair is never split across the lists.
      if (lists[0].Count() < lists[0].Capacity() && lists[1].Count() < lists[1].Capacity()) {
        lists[0].Append(first);
        lists[1].Append(second);
      } else {
        AppendId(parser, lists[0], first, what, reported);  // full: reports only
      }
      return true;
    }
    default:
      return false;
  }
}

bool CompStreamDataHandler::End(const Parser &, uint32_t elementCrc, const char *) {
  if (elementCrc == kRootCrc) s_target = nullptr;
  return true;
}

// ---- Animation bank name index
// -------------------------------------------------------

AnimStream::BankFileNames *AnimStreamDataHandler::s_target = nullptr;

bool AnimStreamDataHandler::ParseBankNumber(const char *name, int32_t &bank) {
  const char *anim = std::strstr(name, "anim");
  if (anim == nullptr) return false;
  const char *digits = anim + 4;
  // As "%d": blanks and a sign may come first; at least one digit.
  const char *p = digits;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+' || *p == '-') ++p;
  if (*p < '0' || *p > '9') return false;
  // As with "anim%d.bnk", what follows the number is not checked.
  const long long value = std::strtoll(digits, nullptr, 10);
  if (value > INT32_MAX)
    bank = INT32_MAX;
  else if (value < INT32_MIN)
    bank = INT32_MIN;
  else
    bank = static_cast<int32_t>(value);
  return true;
}

bool AnimStreamDataHandler::Start(const Parser &parser, uint32_t elementCrc, const char *,
                                  const char **attributes) {
  AnimStream::BankFileNames *data = s_target;
  if (elementCrc == kRootCrc) {
    g_banksFullReported = false;
    if (data == nullptr)
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Xml::AnimStreamDataHandler: %s: no bank index set; "
                   "document ignored\n",
                   parser.GetDocumentName());
    else
      data->banks.Create(AnimStream::BankFileNames::kCapacity);
    return false;
  }
  if (data == nullptr || elementCrc != kBank) return false;
  const char *name = nullptr;
  if (!Parser::AttQueryString(attributes, kAttrName, name) || name == nullptr) return true;
  int32_t bank = 0;
  if (!ParseBankNumber(name, bank)) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Xml::AnimStreamDataHandler: %s: bank name \"%s\" has no "
                 "\"anim<number>.bnk\"; "
                 "skipped (line %u)\n",
                 parser.GetDocumentName(), name, parser.GetCurrentLineNumber());
    return true;
  }
  const AnimStream::BankFileNames::Entry entry{bank, ZQ::CRC32::CalcIString(name)};
  if (!data->banks.Append(entry) && !g_banksFullReported) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Xml::AnimStreamDataHandler: %s: more than %d banks; extra "
                 "banks dropped "
                 "(line %u)\n",
                 parser.GetDocumentName(), data->banks.Capacity(), parser.GetCurrentLineNumber());
    g_banksFullReported = true;
  }
  return true;
}

bool AnimStreamDataHandler::End(const Parser &, uint32_t elementCrc, const char *) {
  if (elementCrc == kRootCrc) s_target = nullptr;
  return true;
}

constinit const RootHandler g_stringTableRootHandler{StringTableHandler::Start,
                                                     StringTableHandler::End};
constinit const RootHandler g_compStreamDataRootHandler{CompStreamDataHandler::Start,
                                                        CompStreamDataHandler::End};
constinit const RootHandler g_animStreamDataRootHandler{AnimStreamDataHandler::Start,
                                                        AnimStreamDataHandler::End};

}  // namespace Xml
