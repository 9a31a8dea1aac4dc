#pragma once
// The reader of the multiplayer menus' data file (MULTIPLAYERUI documents,
// ui/MultiPlayerUINames.h): the tug-of-war cycles, the objective cycles of both
// objective families and their custom objective types with levels. Each container
// element makes its family's table in CMPUIHandler, sized by its count attribute, and
// the entries after it fill the table in file order. The file is disc data: a count
// past mpuixml::kMaxEntries, an entry past its container's count or before any container, a
// level before any type or past a type's sixteen, and a level name longer than four
// characters are refused with a message naming the file and line, and never written
// past a table; texts longer than their fields are cut. Main thread, while a document
// is parsed.

#include <cstdint>

#include "core/ClassAllocation.h"

namespace Xml {

class Parser;

class MultiPlayerUIHandler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The reader, made on first use; making it puts it in the program's MULTIPLAYERUI
  // slot of the root element table.
  static MultiPlayerUIHandler* GetInstance();
  // Deletes the reader and empties the slot.
  static void ReleaseInstance();
  static bool HasInstance() { return s_instance != nullptr; }

  static bool ElementStart(const Parser& parser, uint32_t elementCrc, const char* elementName,
                           const char** attributes);
  static bool ElementEnd(const Parser& parser, uint32_t elementCrc, const char* elementName);

  virtual ~MultiPlayerUIHandler() = default;

  // Entries read so far, by family; a custom type's levels count from its element.
  uint32_t m_nbTowCyclesParsed = 0;
  uint32_t m_nbAxisAlliesCyclesParsed = 0;
  uint32_t m_nbAxisAlliesParsed = 0;
  uint32_t m_nbLevelsAxisAlliesParsed = 0;
  uint32_t m_nbLightEncountersCyclesParsed = 0;
  uint32_t m_nbLightEncountersParsed = 0;
  uint32_t m_nbLevelsLightEncountersParsed = 0;

 private:
  static MultiPlayerUIHandler* s_instance;
};

}  // namespace Xml
