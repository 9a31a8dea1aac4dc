/*
 * Runs one buffer of XML through the menu reader and judges the tables it leaves in CMPUIHandler.
 * The order matters: clean tables, a live reader, the parse, the reader's release, then the
 * checks, and a last cleanup once the results have been read.
 */
#include "ui/MultiPlayerUIReadChecks.h"

#include <cstring>

#include "core/XmlReader.h"
#include "ui/CMPUIHandler.h"
#include "ui/MPUIHandlerCommon.h"
#include "ui/MultiPlayerUIHandler.h"

namespace mpui {

namespace {

// The search covers the whole field, so a text that fills it without a terminator fails instead of
// being read past its end.
bool Ended(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

bool CyclesHold(const CMPUIHandler::UITowCycle* table, uint32_t count) {
  // A table and its count must agree: a null table with count 3 fails, and so does an allocated
  // table with count 0.
  if ((table == nullptr) != (count == 0)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const CMPUIHandler::UITowCycle& cycle = table[i];
    if (!Ended(cycle.name, sizeof cycle.name) || !Ended(cycle.text, sizeof cycle.text) ||
        !Ended(cycle.shortText, sizeof cycle.shortText)) {
      return false;
    }
  }
  return true;
}

bool TypesHold(const CMPUIHandler::UICustomObjectiveType* table, uint32_t count) {
  if ((table == nullptr) != (count == 0)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const CMPUIHandler::UICustomObjectiveType& type = table[i];
    if (!Ended(type.name, sizeof type.name) || !Ended(type.text, sizeof type.text)) return false;
    for (const auto& level : type.levels) {
      if (!Ended(level, sizeof level)) return false;
    }
  }
  return true;
}

}  // namespace

bool ReadDataFileBytes(const char* xml, size_t size) {
  // Tables left by an earlier read would otherwise be judged as this one's result.
  CMPUIHandler::Cleanup();
  Xml::MultiPlayerUIHandler::GetInstance();
  Xml::BufferReader(xml, static_cast<uint32_t>(size), Xml::kParseModeFinal, CMPUIHandler::kDataFile);
  Xml::MultiPlayerUIHandler::ReleaseInstance();
  bool whole = CyclesHold(CMPUIHandler::GetTOWCyclesData(), CMPUIHandler::GetTOWCyclesCount()) &&
               CyclesHold(CMPUIHandler::GetAxisAlliesCyclesData(), CMPUIHandler::GetAxisAlliesCyclesCount()) &&
               CyclesHold(CMPUIHandler::GetLightEncountersCyclesData(), CMPUIHandler::GetLightEncountersCyclesCount()) &&
               TypesHold(CMPUIHandler::GetCustomAxisAlliesData(), CMPUIHandler::GetCustomAxisAlliesCount()) &&
               TypesHold(CMPUIHandler::GetCustomLightEncountersData(), CMPUIHandler::GetCustomLightEncountersCount());
  char query[] = "MP_TOWs";
  URLDecoder items(query);
  items.Decode(":");
  const URLEncoder list = CMPUIHandler::GetTOWList(items);
  // The comparison is strict: a list of exactly kReplyBytes characters fails.
  whole = whole && list.GetLength() < kReplyBytes;
  CMPUIHandler::Cleanup();
  return whole;
}

}  // namespace mpui
