#pragma once
// The elements and attributes of the multiplayer menus' data file
// (data/shared/ui/fe/mp_fe.xml), matched by the CRC-32 of the upper-cased name. The
// reader (ui/MultiPlayerUIHandler.h) switches on these ids and the writer
// (kestrel-pack mpfe) writes them: by their name where the format has one, else as a
// readable name made to have the id.

#include <cstdint>
#include <string_view>

#include "core/NameCrc.h"

namespace mpuixml {

struct Name {
  std::string_view text;  // empty: the format knows the element only by its id
  uint32_t id;
};
constexpr Name Named(std::string_view text) { return Name{text, kestrel::core::Crc32OfName(text, true)}; }
constexpr Name ById(uint32_t id) { return Name{{}, id}; }

// ---- limits of the records the entries fill (characters without the terminator) ----
inline constexpr int kNameLength = 63;
inline constexpr int kTextLength = 63;
inline constexpr int kShortTextLength = 31;
inline constexpr int kLevelsPerType = 16;
inline constexpr int kLevelNameLength = 4;
// The most entries a container may announce.
inline constexpr uint32_t kMaxEntries = 64;

// ---- elements ----
inline constexpr Name kRoot = Named("MultiPlayerUI");
// Containers: their count attribute sizes the family's table.
inline constexpr Name kTowCycles = ById(0x197546C9u);
inline constexpr Name kAxisAlliesCycles = Named("AxisAllies");
inline constexpr Name kLightEncountersCycles = Named("LightEncounters");
inline constexpr Name kCustomAxisAllies = ById(0x9B3FC32Eu);
inline constexpr Name kCustomLightEncounters = ById(0x2B165ECBu);
// Entries.
inline constexpr Name kTowCycle = ById(0xD4929DCBu);
inline constexpr Name kAxisAlliesCycle = Named("AxisAlliesCycle");
inline constexpr Name kLightEncountersCycle = Named("LightEncountersCycle");
inline constexpr Name kCustomAxisAlliesType = ById(0x622CAA0Au);
inline constexpr Name kCustomLightEncountersType = ById(0x0448F036u);
inline constexpr Name kAxisAlliesLevel = Named("AxisAlliesLevel");
inline constexpr Name kLightEncountersLevel = Named("LightEncountersLevel");

// ---- attributes ----
inline constexpr Name kCount = Named("count");
inline constexpr Name kName = Named("description");  // a cycle's or type's name
inline constexpr Name kText = ById(0x3269C6EFu);
inline constexpr Name kShortText = ById(0xBA0ADBA4u);
inline constexpr Name kObjective = Named("variation");  // the map variation a type plays
inline constexpr Name kLevelName = Named("value");

}  // namespace mpuixml
