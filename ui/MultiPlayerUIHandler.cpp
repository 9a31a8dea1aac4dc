/*
 * Fills the multiplayer menu tables of CMPUIHandler from the elements of an XML document. A
 * container element announces a count, for which a table is allocated and handed to CMPUIHandler;
 * each entry element after it then claims the next record of that table. The singleton holds only
 * the progress counters, one set per family, so the order of elements matters: a container before
 * its entries, and a custom type before its levels. An element that breaks this order or overruns
 * a table is reported and skipped, and parsing goes on.
 */
#include "ui/MultiPlayerUIHandler.h"

#include <cstring>

#include "core/Print.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "core/XmlParser.h"
#include "ui/CMPUIHandler.h"
#include "ui/MultiPlayerUINames.h"

namespace Xml {

MultiPlayerUIHandler* MultiPlayerUIHandler::s_instance = nullptr;

namespace {

using Cycle = CMPUIHandler::UITowCycle;
using CustomType = CMPUIHandler::UICustomObjectiveType;

// Says what is wrong with an element of the document, naming it and the line.
void SayRefused(const Parser& parser, const char* element, const char* what) {
  PRINT_string(PRINT_CHANNEL_ALERT, "MultiPlayerUIHandler: %s, line %u: %s %s\n", parser.GetDocumentName(),
               parser.GetCurrentLineNumber(), element, what);
}

// The text attribute cut to the field; empty when absent.
void CopyText(const char** attributes, uint32_t nameCrc, char* field, size_t size) {
  const char* text = "";
  Parser::AttQueryString(attributes, nameCrc, text);
  if (text == nullptr) text = "";
  // strncpy adds no terminator when the text fills the space, so the last byte is kept back and
  // set by hand: a 32-byte field would keep at most 31 characters.
  std::strncpy(field, text, size - 1);
  field[size - 1] = '\0';
}

// A container's table: count records of `recordSize` bytes, zero-filled; null for a
// count of 0 or one past the limit (said).
void* MakeTable(const Parser& parser, const char** attributes, const char* element, size_t recordSize,
                uint32_t* count) {
  *count = 0;
  uint32_t announced = 0;
  if (!Parser::AttQueryUint32(attributes, mpuixml::kCount.id, announced)) {
    SayRefused(parser, element, "has no count: its table stays empty");
    return nullptr;
  }
  // The limit is tested before the byte size is worked out, so the document's count alone cannot
  // ask for a block of unbounded size.
  if (announced > mpuixml::kMaxEntries) {
    SayRefused(parser, element, "counts more entries than a table holds: its table stays empty");
    return nullptr;
  }
  if (announced == 0) return nullptr;
  void* table = VOP_alloc("MultiPlayerUIHandler", static_cast<int32_t>(recordSize * announced), 0x400);
  // The count is given out only with a real block, so a null table goes with a count of 0.
  if (table != nullptr) *count = announced;
  return table;
}

// The next entry of a family, or null (said) when the family has no table or its
// table is full.
template <class Record>
Record* NextEntry(const Parser& parser, const char* element, Record* table, uint32_t count, uint32_t* parsed) {
  // The parsed number is both the entries taken and the next free index. With a count of 3 the
  // indices 0, 1 and 2 are given out; a fourth entry finds 3 >= 3 and is refused, and the number
  // stays at 3.
  if (table == nullptr || *parsed >= count) {
    SayRefused(parser, element, "is past its container's count, or before it: skipped");
    return nullptr;
  }
  return &table[(*parsed)++];
}

void ParseCycle(const Parser& parser, const char* element, const char** attributes, Cycle* table, uint32_t count,
                uint32_t* parsed) {
  // The record is claimed before its attributes are read, so a cycle without texts still uses up
  // an entry and holds empty strings.
  Cycle* cycle = NextEntry(parser, element, table, count, parsed);
  if (cycle == nullptr) return;
  CopyText(attributes, mpuixml::kName.id, cycle->name, sizeof cycle->name);
  CopyText(attributes, mpuixml::kText.id, cycle->text, sizeof cycle->text);
  CopyText(attributes, mpuixml::kShortText.id, cycle->shortText, sizeof cycle->shortText);
}

// The level number goes back to 0 with a new type, because levels are numbered within their type:
// after a first type with two levels, the first level of the second type lands in slot 0 again,
// not in slot 2.
void ParseCustomType(const Parser& parser, const char* element, const char** attributes, CustomType* table,
                     uint32_t count, uint32_t* parsed, uint32_t* levelsParsed) {
  *levelsParsed = 0;
  CustomType* type = NextEntry(parser, element, table, count, parsed);
  if (type == nullptr) return;
  CopyText(attributes, mpuixml::kName.id, type->name, sizeof type->name);
  CopyText(attributes, mpuixml::kText.id, type->text, sizeof type->text);
  // The 0 set here is what the record gets if the query leaves the variable untouched.
  uint32_t objective = 0;
  Parser::AttQueryUint32(attributes, mpuixml::kObjective.id, objective);
  type->objective = objective;
  // Clearing the slots makes those that no level element fills read as empty names.
  std::memset(type->levels, 0, sizeof type->levels);
}

// A level of the family's type read last.
void ParseCustomLevel(const Parser& parser, const char* element, const char** attributes, CustomType* table,
                      uint32_t count, uint32_t typesParsed, uint32_t* levelsParsed) {
  // The type read last sits at typesParsed - 1, so a value of 0 would index before the table and
  // one above the count past its end.
  if (table == nullptr || typesParsed == 0 || typesParsed > count) {
    SayRefused(parser, element, "comes before any custom type of its family: skipped");
    return;
  }
  if (*levelsParsed >= static_cast<uint32_t>(CMPUIHandler::kCustomLevels)) {
    SayRefused(parser, element, "is one level more than a custom type holds: skipped");
    return;
  }
  const char* name = "";
  Parser::AttQueryString(attributes, mpuixml::kLevelName.id, name);
  if (name == nullptr) name = "";
  // The slot must also hold the terminator, hence >= and not >. A long name is refused rather than
  // cut, since a cut name would be a different name; this test is also what lets the strcpy below
  // fit.
  if (std::strlen(name) >= static_cast<size_t>(CMPUIHandler::kLevelNameBytes)) {
    SayRefused(parser, element, "names a level longer than four characters: skipped");
    return;
  }
  // The level number advances only on a stored name, so refused levels leave no gaps between the
  // slots.
  std::strcpy(table[typesParsed - 1].levels[(*levelsParsed)++], name);
}

// Each branch pairs one container with its record type and its setter. The setter runs only when a
// table was made, and the count passed is the one the block was sized for.
void ParseLevel1Tags(const Parser& parser, uint32_t elementCrc, const char** attributes) {
  uint32_t count = 0;
  if (elementCrc == mpuixml::kTowCycles.id) {
    auto* table = static_cast<Cycle*>(MakeTable(parser, attributes, "the tug-of-war cycles", sizeof(Cycle), &count));
    if (table != nullptr) CMPUIHandler::SetTOWCyclesData(table, count);
  } else if (elementCrc == mpuixml::kAxisAlliesCycles.id) {
    auto* table = static_cast<Cycle*>(MakeTable(parser, attributes, "AxisAllies", sizeof(Cycle), &count));
    if (table != nullptr) CMPUIHandler::SetAxisAlliesCyclesData(table, count);
  } else if (elementCrc == mpuixml::kLightEncountersCycles.id) {
    auto* table = static_cast<Cycle*>(MakeTable(parser, attributes, "LightEncounters", sizeof(Cycle), &count));
    if (table != nullptr) CMPUIHandler::SetLightEncountersCyclesData(table, count);
  } else if (elementCrc == mpuixml::kCustomAxisAllies.id) {
    auto* table =
        static_cast<CustomType*>(MakeTable(parser, attributes, "the custom AxisAllies types", sizeof(CustomType), &count));
    if (table != nullptr) CMPUIHandler::SetCustomAxisAlliesData(table, count);
  } else if (elementCrc == mpuixml::kCustomLightEncounters.id) {
    auto* table = static_cast<CustomType*>(
        MakeTable(parser, attributes, "the custom LightEncounters types", sizeof(CustomType), &count));
    if (table != nullptr) CMPUIHandler::SetCustomLightEncountersData(table, count);
  }
}

// This list must match the branches of ParseLevel1Tags: a container added there but not here would
// never reach it, as ElementStart asks this first.
bool IsContainer(uint32_t elementCrc) {
  return elementCrc == mpuixml::kTowCycles.id || elementCrc == mpuixml::kAxisAlliesCycles.id ||
         elementCrc == mpuixml::kLightEncountersCycles.id || elementCrc == mpuixml::kCustomAxisAllies.id ||
         elementCrc == mpuixml::kCustomLightEncounters.id;
}

}  // namespace

// The first call creates the handler and registers the two static callbacks with the services;
// later calls return the same object. The callbacks carry no object and find it through
// s_instance.
MultiPlayerUIHandler* MultiPlayerUIHandler::GetInstance() {
  if (s_instance == nullptr) {
    s_instance = new MultiPlayerUIHandler;
    if (s_instance != nullptr) kestrel::core::g_services.xmlMultiPlayerUIHandler = {&ElementStart, &ElementEnd};
  }
  return s_instance;
}

// Clearing the service entry along with the object withdraws the callbacks. The tables already
// handed to CMPUIHandler are not touched here, and a later GetInstance starts with a new handler.
void MultiPlayerUIHandler::ReleaseInstance() {
  delete s_instance;
  s_instance = nullptr;
  kestrel::core::g_services.xmlMultiPlayerUIHandler = {};
}

bool MultiPlayerUIHandler::ElementStart(const Parser& parser, uint32_t elementCrc, const char*,
                                        const char** attributes) {
  // Without a handler there are no counters to work with, so the element is ignored.
  MultiPlayerUIHandler* self = s_instance;
  if (self == nullptr) return true;
  // The root element marks a new document: assigning a fresh handler puts the counters back to
  // their initial values. The tables themselves are replaced only when their containers arrive.
  if (elementCrc == mpuixml::kRoot.id) {
    *self = MultiPlayerUIHandler();
  } else if (IsContainer(elementCrc)) {
    ParseLevel1Tags(parser, elementCrc, attributes);
    // A new table starts its family over.
    if (elementCrc == mpuixml::kTowCycles.id) self->m_nbTowCyclesParsed = 0;
    // Only the family whose container has just opened is reset, so the containers may come in any
    // order without disturbing one another's progress.
    if (elementCrc == mpuixml::kAxisAlliesCycles.id) self->m_nbAxisAlliesCyclesParsed = 0;
    if (elementCrc == mpuixml::kLightEncountersCycles.id) self->m_nbLightEncountersCyclesParsed = 0;
    // A custom family has two counters, types and levels within the current type, and both restart
    // with its container.
    if (elementCrc == mpuixml::kCustomAxisAllies.id) self->m_nbAxisAlliesParsed = self->m_nbLevelsAxisAlliesParsed = 0;
    if (elementCrc == mpuixml::kCustomLightEncounters.id) {
      self->m_nbLightEncountersParsed = self->m_nbLevelsLightEncountersParsed = 0;
    }
  } else if (elementCrc == mpuixml::kTowCycle.id) {
    // The table and its count are fetched again for each entry, so the entry goes to whichever
    // table CMPUIHandler holds at that moment.
    ParseCycle(parser, "a tug-of-war cycle", attributes, CMPUIHandler::GetTOWCyclesData(),
               CMPUIHandler::GetTOWCyclesCount(), &self->m_nbTowCyclesParsed);
  } else if (elementCrc == mpuixml::kAxisAlliesCycle.id) {
    ParseCycle(parser, "AxisAlliesCycle", attributes, CMPUIHandler::GetAxisAlliesCyclesData(),
               CMPUIHandler::GetAxisAlliesCyclesCount(), &self->m_nbAxisAlliesCyclesParsed);
  } else if (elementCrc == mpuixml::kLightEncountersCycle.id) {
    ParseCycle(parser, "LightEncountersCycle", attributes, CMPUIHandler::GetLightEncountersCyclesData(),
               CMPUIHandler::GetLightEncountersCyclesCount(), &self->m_nbLightEncountersCyclesParsed);
  } else if (elementCrc == mpuixml::kCustomAxisAlliesType.id) {
    // The level counter is passed along so that reading a type can restart it for the levels that
    // follow.
    ParseCustomType(parser, "a custom AxisAllies type", attributes, CMPUIHandler::GetCustomAxisAlliesData(),
                    CMPUIHandler::GetCustomAxisAlliesCount(), &self->m_nbAxisAlliesParsed,
                    &self->m_nbLevelsAxisAlliesParsed);
  } else if (elementCrc == mpuixml::kCustomLightEncountersType.id) {
    ParseCustomType(parser, "a custom LightEncounters type", attributes, CMPUIHandler::GetCustomLightEncountersData(),
                    CMPUIHandler::GetCustomLightEncountersCount(), &self->m_nbLightEncountersParsed,
                    &self->m_nbLevelsLightEncountersParsed);
  } else if (elementCrc == mpuixml::kAxisAlliesLevel.id) {
    // The type counter goes in by value and the level counter by address: a level reads which type
    // it belongs to but moves only its own position.
    ParseCustomLevel(parser, "AxisAlliesLevel", attributes, CMPUIHandler::GetCustomAxisAlliesData(),
                     CMPUIHandler::GetCustomAxisAlliesCount(), self->m_nbAxisAlliesParsed,
                     &self->m_nbLevelsAxisAlliesParsed);
  } else if (elementCrc == mpuixml::kLightEncountersLevel.id) {
    ParseCustomLevel(parser, "LightEncountersLevel", attributes, CMPUIHandler::GetCustomLightEncountersData(),
                     CMPUIHandler::GetCustomLightEncountersCount(), self->m_nbLightEncountersParsed,
                     &self->m_nbLevelsLightEncountersParsed);
  }
  // Unknown elements and refused entries get the same answer as accepted ones.
  return true;
}

// Nothing is closed here: a level's type is the one started last, so the end tags carry no
// information the handler needs.
bool MultiPlayerUIHandler::ElementEnd(const Parser&, uint32_t, const char*) { return true; }

}  // namespace Xml
