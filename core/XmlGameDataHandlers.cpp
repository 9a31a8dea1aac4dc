#include "core/XmlGameDataHandlers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/StringTable.h"
#include "core/XmlParser.h"

using kestrel::core::g_services;

namespace Xml {

namespace {

// Attribute and element ids: CRC-32 of the upper-cased name. Those the
// documents name only by CRC accept any name with that CRC.
constexpr uint32_t kAttrName = NameCrcIgnoringCase("NAME");
constexpr uint32_t kAttrValue = NameCrcIgnoringCase("VALUE");

constexpr uint32_t kOriginElement = 0x91E285BC;
constexpr uint32_t kAttrOrigin0 = 0xFE6719BA;
constexpr uint32_t kAttrOrigin1 = 0xD9B95153;
constexpr uint32_t kCellInfo = NameCrcIgnoringCase("CELLINFO");
constexpr uint32_t kAttrCellSize = NameCrcIgnoringCase("CELLSIZE");
constexpr uint32_t kAttrNumX = NameCrcIgnoringCase("NUMX");
constexpr uint32_t kAttrNumY = NameCrcIgnoringCase("NUMY");
constexpr uint32_t kBoundingBox = NameCrcIgnoringCase("BOUNDINGBOX");
constexpr uint32_t kAttrMinX = NameCrcIgnoringCase("MINX");
constexpr uint32_t kAttrMinY = NameCrcIgnoringCase("MINY");
constexpr uint32_t kAttrMaxX = NameCrcIgnoringCase("MAXX");
constexpr uint32_t kAttrMaxY = NameCrcIgnoringCase("MAXY");
constexpr uint32_t kGlobalsElement = 0xF16CC850;  // (re)creates the global id lists
constexpr uint32_t kGlobalElement = 0x128A1FE2;   // one global id pair
constexpr uint32_t kAttrFirstId = 0x5B202232;
constexpr uint32_t kAttrSecondId = NameCrcIgnoringCase("RTC");
constexpr uint32_t kCells = NameCrcIgnoringCase("CELLS");
constexpr uint32_t kAttrCount = NameCrcIgnoringCase("COUNT");
constexpr uint32_t kCell = NameCrcIgnoringCase("CELL");
constexpr uint32_t kAttrI = NameCrcIgnoringCase("I");
constexpr uint32_t kBank = NameCrcIgnoringCase("BANK");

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

// Keeps the name of an id attribute, once, so that messages about the resource can
// give it.
void KeepName(CompStreamData &data, const char **attributes, uint32_t attribute, uint32_t crc) {
  const char *name = nullptr;
  if (crc == 0 || !Parser::AttQueryString(attributes, attribute, name) || name == nullptr) return;
  if (data.NameOf(crc) == nullptr) data.names.emplace_back(crc, name);
}

// Per-document "already reported" flags for the bounded lists.
bool g_globalsFullReported = false;
bool g_cellsFullReported = false;
bool g_banksFullReported = false;

}  // namespace

// ---- Game and level table
// --------------------------------------------------------

namespace {

constexpr uint32_t kAttrNumLevels = NameCrcIgnoringCase("NUMLEVELS");
constexpr uint32_t kAttrStartLevel = NameCrcIgnoringCase("STARTLEVEL");
constexpr uint32_t kAttrX = NameCrcIgnoringCase("X");
constexpr uint32_t kAttrY = NameCrcIgnoringCase("Y");

// How a child element of LEVEL reads its VALUE.
enum class LevelValueKind {
  LevelType,    // a case-insensitive CRC naming the kind
  MapSize,      // a case-insensitive CRC naming the size class
  Flag,         // a boolean; true ORs the bit in
  Text,         // text: its case-sensitive CRC, the text added to the table if absent
  TextAlways,   // as Text, the text offered to the table in every case
  LevelCrc,     // a case-insensitive CRC
  Integer,
  IndexFromOne, // an integer counted from 1, stored counted from 0
  FloatPair,    // attributes X and Y
};

struct LevelElement {
  uint32_t crc;
  LevelField field;
  LevelValueKind kind;
  uint32_t bit = 0;  // Flag only
};

constexpr LevelElement kLevelElements[] = {
    {0xA64EBFAF, LevelField::Type, LevelValueKind::LevelType},       // LEVELTYPE
    {0xA4B6CB07, LevelField::MapSize, LevelValueKind::MapSize},      // MAPSIZE
    {0xB39444B1, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0001},  // OBJECTIVE0
    {0xC4937427, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0002},  // OBJECTIVE1
    {0x5D9A259D, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0004},  // OBJECTIVE2
    {0x2A9D150B, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0008},  // OBJECTIVE3
    {0xB4F980A8, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0010},  // OBJECTIVE4
    {0xC3FEB03E, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0020},  // OBJECTIVE5
    {0x5AF7E184, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0040},  // OBJECTIVE6
    {0x2DF0D112, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0080},  // OBJECTIVE7
    {0xBD4FCC83, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0100},  // OBJECTIVE8
    {0xCA48FC15, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0200},  // OBJECTIVE9
    {0x5115F93E, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0400},  // OBJECTIVE10
    {0x2612C9A8, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x0800},  // OBJECTIVE11
    {0xBF1B9812, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x1000},  // OBJECTIVE12
    {0x56783D27, LevelField::ObjectiveFlag, LevelValueKind::Flag, 0x4000},  // OBJECTIVE14
    {0xC480EF0C, LevelField::DataPath, LevelValueKind::Text},               // DATAPATH
    {0xBD9D143D, LevelField::NextLevel, LevelValueKind::LevelCrc},          // NEXTLEVEL
    {0x174CD628, LevelField::PreviousLevel, LevelValueKind::LevelCrc},      // PREVIOUSLEVEL
    {0x4A1E5E4E, LevelField::DisplayName, LevelValueKind::TextAlways},      // DISPLAYNAME
    {0xDA0D6174, LevelField::MPAsyncFile, LevelValueKind::Text},            // MPASYNCFILE
    {0x4555F55B, LevelField::MPAudioPath, LevelValueKind::Text},            // MPAUDIOPATH
    {0x19D47BD8, LevelField::FloatPair0, LevelValueKind::FloatPair},
    {0xE3DB46BB, LevelField::FloatPair1, LevelValueKind::FloatPair},
    {0xFF43F36C, LevelField::FloatPair2, LevelValueKind::FloatPair},
    {0x054CCE0F, LevelField::FloatPair3, LevelValueKind::FloatPair},
    {0xBA30CAAD, LevelField::CampaignName, LevelValueKind::Text},           // CAMPAIGNNAME
    {0x052E626D, LevelField::MissionName, LevelValueKind::Text},            // MISSIONNAME
    {0xFAFD2E1D, LevelField::CampaignIndex, LevelValueKind::IndexFromOne},  // CAMPAIGNINDEX
    {0x6126F205, LevelField::MissionIndex, LevelValueKind::IndexFromOne},   // MISSIONINDEX
    {0x584C9B57, LevelField::SquadCount, LevelValueKind::Integer},
    {0x75BEBE48, LevelField::ObjectiveCount, LevelValueKind::Integer},      // NUMOBJECTIVES
    {0xC2FBE64E, LevelField::PrimaryObjective, LevelValueKind::Text},       // PRIMARYOBJECTIVE
    {0xE244427D, LevelField::FurtherText0, LevelValueKind::Text},
    {0x4E0F528A, LevelField::FurtherText1, LevelValueKind::Text},
    {0x2075E650, LevelField::IntroMovie, LevelValueKind::Text},             // INTROMOVIE
    {0xE9B47B6A, LevelField::OuttroMovie, LevelValueKind::Text},            // OUTTROMOVIE
};

const LevelElement *FindLevelElement(uint32_t crc) {
  for (const LevelElement &element : kLevelElements)
    if (element.crc == crc) return &element;
  return nullptr;
}

uint32_t LevelTypeFromCrc(uint32_t crc) {
  switch (crc) {
    case 0x1697A118: return 2;  // SINGLEPLAYER
    case 0xC81C89CD: return 3;  // MULTIPLAYER
    case 0xB2C6704D: return 4;  // SHELL
    case 0xD75D02B1: return 1;
    case 0x7CA7828D: return 5;
    default: return 0;
  }
}

uint32_t MapSizeFromCrc(uint32_t crc) {
  switch (crc) {
    case 0x821128A3: return 1;  // SMALL
    case 0x368B8231: return 2;  // MEDIUM
    case 0xAE3FEB0E: return 3;  // LARGE
    default: return 0;
  }
}

// The text's case-sensitive CRC, the text kept in the game text table under it.
uint32_t TextId(const char *text, bool always) {
  const uint32_t id = ZQ::CRC32::CalcString(text);
  if (always || System::StringTable::Find(id) == nullptr)
    System::StringTable::AddCopy(id, text, System::StringTable::kGameGlobalTable);
  return id;
}

// Reads the element's value; false when the attribute it needs is missing (or a
// flag is false), so nothing is set.
bool ReadLevelValue(const LevelElement &element, const char **attributes, LevelFieldValue &value) {
  switch (element.kind) {
    case LevelValueKind::LevelType:
    case LevelValueKind::MapSize:
    case LevelValueKind::LevelCrc: {
      uint32_t crc = 0;
      if (!Parser::AttQueryCrc32CaseIns(attributes, "VALUE", crc)) return false;
      value.word = element.kind == LevelValueKind::LevelType ? LevelTypeFromCrc(crc)
                   : element.kind == LevelValueKind::MapSize ? MapSizeFromCrc(crc)
                                                             : crc;
      return true;
    }
    case LevelValueKind::Flag: {
      bool set = false;
      if (!Parser::AttQueryBool(attributes, kAttrValue, set) || !set) return false;
      value.word = element.bit;
      return true;
    }
    case LevelValueKind::Text:
    case LevelValueKind::TextAlways: {
      const char *text = nullptr;
      if (!Parser::AttQueryString(attributes, "VALUE", text) || text == nullptr) return false;
      value.word = TextId(text, element.kind == LevelValueKind::TextAlways);
      return true;
    }
    case LevelValueKind::Integer:
    case LevelValueKind::IndexFromOne: {
      int32_t number = 0;
      if (!Parser::AttQueryInt32(attributes, kAttrValue, number)) return false;
      // Counted from 1 in the file; INT32_MIN stays put rather than wrapping.
      if (element.kind == LevelValueKind::IndexFromOne && number != INT32_MIN) --number;
      value.word = static_cast<uint32_t>(number);
      return true;
    }
    case LevelValueKind::FloatPair:
      value.hasX = Parser::AttQueryFloat32(attributes, kAttrX, value.x);
      value.hasY = Parser::AttQueryFloat32(attributes, kAttrY, value.y);
      return value.hasX || value.hasY;
  }
  return false;
}

}  // namespace

uint32_t GameHandler::s_startLevel = 0;
::Level *LevelHandler::mLevel = nullptr;

bool GameHandler::Start(const Parser &, uint32_t elementCrc, const char *,
                        const char **attributes) {
  if (elementCrc != kRootCrc) return false;
  const auto &table = g_services.levelTable;
  if (table.isSetUp == nullptr || table.setUp == nullptr || table.isSetUp()) return false;
  int32_t count = 0;
  uint32_t startLevel = 0;
  Parser::AttQueryInt32(attributes, kAttrNumLevels, count);
  Parser::AttQueryCrc32CaseIns(attributes, kAttrStartLevel, startLevel);
  if (count < 0) count = 0;
  if (table.setUp(static_cast<uint32_t>(count))) s_startLevel = startLevel;
  return false;
}

bool GameHandler::End(const Parser &, uint32_t elementCrc, const char *) {
  if (elementCrc != kRootCrc) return false;
  if (g_services.levelTable.selectLevel != nullptr) g_services.levelTable.selectLevel(s_startLevel);
  return true;
}

bool LevelHandler::Start(const Parser &parser, uint32_t elementCrc, const char *,
                         const char **attributes) {
  const auto &table = g_services.levelTable;
  if (elementCrc == kRootCrc) {
    // A LEVEL without a name leaves no level current: its children change nothing.
    mLevel = nullptr;
    const char *name = nullptr;
    if (table.addLevel == nullptr || !Parser::AttQueryString(attributes, "NAME", name) ||
        name == nullptr)
      return false;
    mLevel = table.addLevel(name);
    if (mLevel == nullptr)
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "Xml::LevelHandler: %s: no room for level \"%s\" in the level table "
                   "(line %u)\n",
                   parser.GetDocumentName(), name, parser.GetCurrentLineNumber());
    return false;
  }
  const LevelElement *element = FindLevelElement(elementCrc);
  LevelFieldValue value;
  if (mLevel != nullptr && element != nullptr && table.setField != nullptr &&
      ReadLevelValue(*element, attributes, value))
    table.setField(mLevel, element->field, value);
  return true;
}

bool LevelHandler::End(const Parser &, uint32_t elementCrc, const char *) {
  if (elementCrc == kRootCrc) mLevel = nullptr;
  return true;
}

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
  const size_t length = strnlen(source, size - 1);
  std::memcpy(destination, source, length);
  destination[length] = '\0';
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
    if (std::strlen(text) >= sizeof buffer) {
      PRINT_string(PRINT_CHANNEL_ALERT, "Xml::StringTableHandler: string 0x%08x longer than %u characters is cut\n",
                   m_StringID, static_cast<unsigned>(sizeof buffer - 1));
    }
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
        // Refused as a cell size that is no positive number is: no list is made, and
        // the cells that follow are dropped without more words.
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "Xml::CompStreamDataHandler: %s: cell COUNT %d is below 0; refused, the level has no detail "
                     "cells (line %u)\n",
                     parser.GetDocumentName(), count, parser.GetCurrentLineNumber());
        for (auto &list : data->cellIds) list.Release();
        g_cellsFullReported = true;
        return true;
      }
      bool created = true;
      for (auto &list : data->cellIds) created = list.Create(count) && created;
      if (!created) {
        PRINT_string(PRINT_CHANNEL_ALERT,
                     "Xml::CompStreamDataHandler: %s: cell COUNT %d is more than can be held; the "
                     "cells are dropped (line %u)\n",
                     parser.GetDocumentName(), count, parser.GetCurrentLineNumber());
        for (auto &list : data->cellIds) list.Release();
        g_cellsFullReported = true;  // the cells that follow are dropped without more words
        return true;
      }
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
      KeepName(*data, attributes, kAttrFirstId, first);
      KeepName(*data, attributes, kAttrSecondId, second);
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

constinit const RootHandler g_gameRootHandler{GameHandler::Start, GameHandler::End};
constinit const RootHandler g_levelRootHandler{LevelHandler::Start, LevelHandler::End};
constinit const RootHandler g_stringTableRootHandler{StringTableHandler::Start,
                                                     StringTableHandler::End};
constinit const RootHandler g_compStreamDataRootHandler{CompStreamDataHandler::Start,
                                                        CompStreamDataHandler::End};
constinit const RootHandler g_animStreamDataRootHandler{AnimStreamDataHandler::Start,
                                                        AnimStreamDataHandler::End};

}  // namespace Xml
