/*
 * Fills a rotation of up to nine levels from an XML file and picks the next one after a round.
 * LoadCycleWithCurrentSettings finds the file by flow and preset, points the shared MAPCYCLE
 * handler at this rotation and reads; the element callbacks add the entries. CallNextLevel passes
 * the winner to CallNextLevelAfterWinner, which consumes a pending replay or restart, or lets the
 * flow's own step move the current entry. It returns 0 for a consumed replay or restart as well as
 * for a finished rotation, so a caller needs IsFinished to tell them apart.
 */
#include "script/MapCycle.h"

#include <cstring>

#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "core/Print.h"
#include "core/Services.h"
#include "core/XmlParser.h"
#include "core/XmlReader.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"

namespace {

constexpr uint32_t kMapCycleElement = NameCrcIgnoringCase("MAPCYCLE");
constexpr uint32_t kLevelElement = NameCrcIgnoringCase("LEVEL");
constexpr uint32_t kNameAttribute = NameCrcIgnoringCase("VALUE");
constexpr uint32_t kVariationAttribute = NameCrcIgnoringCase("VARIATION");
constexpr uint32_t kIndexAttribute = NameCrcIgnoringCase("ID");
constexpr uint32_t kAxisNextAttribute = 0xB15F2D85u;
constexpr uint32_t kAlliedNextAttribute = 0x8E91CF03u;

// Missing (or out of range) numbers read as 0.
uint8_t ByteAttribute(const char** attributes, uint32_t nameCrc) {
  uint32_t value = 0;
  // The range is tested before the cast, which would wrap and turn 300 into 44.
  if (!Xml::Parser::AttQueryUint32(attributes, nameCrc, value) || value > 0xFF) return 0;
  return static_cast<uint8_t>(value);
}

const char* NameAttribute(const char** attributes) {
  const char* name = "";
  Xml::Parser::AttQueryString(attributes, kNameAttribute, name);
  return name;
}

// The score limit a medley level plays to, by its map variation.
int32_t MedleyScoreLimit(uint8_t variation) {
  switch (variation) {
    case 1:   // deathmatch
    case 4:   // bomb sites
      return 20;
    case 5:   // artillery flag
    case 10:  // king of the hill
      return 5;
    case 8:   // capture the flag
    case 11:  // elimination
    case 12:  // BES
      return 10;
    default:
      return -1;
  }
}

bool MapCycleStart(const Xml::Parser&, uint32_t elementCrc, const char*, const char** attributes) {
  Xml::MapCycleHandler* handler = Xml::MapCycleHandler::GetInstance();
  GameSettings::MapCycle* cycle = handler->m_pMapCycle;
  if (elementCrc == kMapCycleElement) {
    // The flow is copied once at the root because AddLevel changes the rotation's own flow as it
    // adds. Read live, a medley would turn into a single round after its first level, and the
    // second level would lose its score limit.
    if (cycle != nullptr) handler->m_documentFlow = cycle->GetFlow();
    return true;
  }
  if (elementCrc != kLevelElement || cycle == nullptr) return true;
  const char* name = NameAttribute(attributes);
  const uint8_t variation = ByteAttribute(attributes, kVariationAttribute);
  switch (handler->m_documentFlow) {
    case GameSettings::MapCycle::kTugOfWar:
      // A missing index or next attribute arrives as 0, which names the first entry and does not
      // end the rotation.
      cycle->AddTOWLevel(ByteAttribute(attributes, kIndexAttribute), name, variation,
                         ByteAttribute(attributes, kAxisNextAttribute), ByteAttribute(attributes, kAlliedNextAttribute));
      break;
    case GameSettings::MapCycle::kMedley:
      cycle->AddLevel(name, variation, MedleyScoreLimit(variation));
      break;
    case GameSettings::MapCycle::kSingleRound:
      cycle->AddLevel(name, variation, -1);
      break;
  }
  return true;
}

bool MapCycleEnd(const Xml::Parser&, uint32_t, const char*) { return true; }

void FillEntry(GameSettings::MapCycle::Entry& entry, const char* name, uint8_t variation) {
  entry = {};
  // At most 6 characters go into the 8 zeroed bytes, so the name stays terminated; a longer one is
  // cut.
  std::strncpy(entry.name, name, GameSettings::MapCycle::kNameLength);
  // The CRC is taken from the stored name, so for a cut name it matches the cut form.
  entry.nameCrc = ZQ::CRC32::CalcString(entry.name);
  entry.variation = variation;
}

}  // namespace

namespace GameSettings {

// A pending replay and the return to the front end survive this, as the flow does.
void MapCycle::Clear() {
  for (Entry& entry : m_levels) entry = {};
  m_levelCount = 0;
  m_currentEntry = 0;
  m_levelsPlayed = 0;
  m_finished = false;
  m_restartPending = false;
  m_preset = kNoPreset;
}

bool MapCycle::AddTOWLevel(uint8_t index, const char* name, uint8_t variation, uint8_t nextAfterAxisWin,
                           uint8_t nextAfterAlliedWin) {
  if (index >= kMaxLevels) return false;
  m_flow = kTugOfWar;
  ++m_levelCount;
  // The file chooses the position because the next indexes of other entries refer to it.
  Entry& entry = m_levels[index];
  FillEntry(entry, name, variation);
  entry.nextAfterAxisWin = nextAfterAxisWin;
  entry.nextAfterAlliedWin = nextAfterAlliedWin;
  return true;
}

bool MapCycle::AddLevel(const char* name, uint8_t variation, int32_t scoreLimit) {
  if (m_levelCount >= kMaxLevels) return false;
  Entry& entry = m_levels[m_levelCount];
  FillEntry(entry, name, variation);
  entry.scoreLimit = scoreLimit;
  // Both point at the entry itself (the third level gets 2), read before the count goes up. Only
  // the tug-of-war step uses them.
  entry.nextAfterAxisWin = entry.nextAfterAlliedWin = m_levelCount;
  m_flow = m_levelCount == 0 ? kSingleRound : kMedley;
  ++m_levelCount;
  return true;
}

MapCycle::Flow MapCycle::FlowFromSetting(uint8_t value) {
  // Relies on kSingleRound being the largest flow. The test keeps out values for which the
  // switches on the flow have no case: 3 becomes a tug of war.
  if (value <= kSingleRound) return static_cast<Flow>(value);
  PRINT_string(PRINT_CHANNEL_ALERT, "Map rotation: flow %u is none of 0 to 2; a tug of war is played.\n",
               static_cast<unsigned>(value));
  return kTugOfWar;
}

namespace {

// The rotation files: each preset belongs to one flow.
struct CycleFileRow {
  MapCycle::Flow flow;
  uint8_t preset;
  const char* file;
};
// Each preset number stands in one row only, which is what lets FlowOfPreset find the flow from
// the preset alone.
constexpr CycleFileRow kCycleFiles[] = {
    {MapCycle::kTugOfWar, 1, "data/shared/mctowbob.xml"}, {MapCycle::kTugOfWar, 0, "data/shared/mctowrus.xml"},
    {MapCycle::kTugOfWar, 2, "data/shared/mctowcus.xml"}, {MapCycle::kMedley, 3, "data/shared/mcmedss.xml"},
    {MapCycle::kMedley, 4, "data/shared/mcmedcus.xml"},   {MapCycle::kSingleRound, 5, "data/shared/mcsrcus.xml"},
};

}  // namespace

const char* MapCycle::CycleFile(Flow flow, uint8_t preset) {
  for (const CycleFileRow& row : kCycleFiles) {
    // Both must match: preset 3 is a medley file, so asking for it as a tug of war gives null.
    if (row.flow == flow && row.preset == preset) return row.file;
  }
  return nullptr;
}

// On false, the caller's flow is left unwritten.
bool MapCycle::FlowOfPreset(uint8_t preset, Flow* flow) {
  for (const CycleFileRow& row : kCycleFiles) {
    if (row.preset != preset) continue;
    *flow = row.flow;
    return true;
  }
  return false;
}

// False means the chosen file could not be used; the rotation then keeps the entries it held
// before. Having no preset is not a failure: the entries stay and the result is true.
bool MapCycle::LoadCycleWithCurrentSettings() {
  bool loaded = true;
  const char* file = CycleFile(m_flow, m_preset);
  if (file == nullptr && m_preset != kNoPreset) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "MapCycle: no rotation file %u is played as flow %u; the default rotation is played\n",
                 static_cast<unsigned>(m_preset), static_cast<unsigned>(m_flow));
    loaded = false;
  }
  if (file != nullptr) {
    // Copied before Clear, so that a failed read can put back the entries, count and preset. The
    // preset also needs its own copy, since Clear resets it.
    const MapCycle before = *this;
    const uint8_t preset = m_preset;
    const Flow flow = m_flow;
    Clear();
    m_preset = preset;
    Xml::MapCycleHandler::Install();
    Xml::MapCycleHandler* handler = Xml::MapCycleHandler::GetInstance();
    // The handler is shared, so its usual target is remembered and put back after the read,
    // whether or not that succeeded.
    MapCycle* const target = handler->m_pMapCycle;
    handler->m_pMapCycle = this;
    const bool read = Xml::FileReader(file);
    handler->m_pMapCycle = target;
    // A damaged file is undone even if it added some levels first, and a readable file without
    // levels counts as a failure too.
    if (!read || m_levelCount == 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "MapCycle: %s %s; the default rotation is played\n", file,
                   read ? "holds no level" : "is missing or damaged");
      *this = before;
      loaded = false;
    }
    // Adding levels moves the flow; the rotation plays the flow it was loaded for.
    m_flow = flow;
  }
  // Reached on every path, so a restored rotation also starts at its first entry and not where the
  // copy stood.
  m_currentEntry = 0;
  m_levelsPlayed = 0;
  m_finished = false;
  m_restartPending = false;
  return loaded;
}

void MapCycle::RestartInGame() {
  m_currentEntry = 0;
  m_levelsPlayed = 0;
  m_finished = false;
  // Makes the next advance return 0 without moving, so that the first entry is not stepped over.
  m_restartPending = true;
}

// A next index past the entries (from a file or the persistent block) ends the
// rotation as 255 does.
void MapCycle::ProcessTOWFlow(int winningTeam) {
  // The round now ending is counted only after this step, hence the limit less one.
  if (m_levelsPlayed >= MAX_NUM_LEVELS_PLAYED_IN_CYCLE - 1) {
    m_finished = true;
    return;
  }
  const Entry& current = m_levels[m_currentEntry];
  // Side 2 is the Axis. Every other value, including 0 for no winner, follows the Allied path.
  const uint8_t next = winningTeam == 2 ? current.nextAfterAxisWin : current.nextAfterAlliedWin;
  if (next >= kMaxLevels) {
    m_finished = true;
    return;
  }
  m_currentEntry = next;
}

void MapCycle::ProcessMedleyFlow() {
  // The bound must be tested first: from entry 8 the next index is 9, past the array.
  if (m_currentEntry + 1 >= kMaxLevels || m_levels[m_currentEntry + 1].nameCrc == 0) {
    m_finished = true;
    return;
  }
  ++m_currentEntry;
}

void MapCycle::ProcessSingleRoundFlow() {
  m_finished = true;
  // The entry moves on although the rotation is finished and this call returns 0. At the last
  // entry it stays, keeping the index inside the array.
  if (m_currentEntry + 1 < kMaxLevels) ++m_currentEntry;
}

uint32_t MapCycle::CallNextLevel() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const int winner = core != nullptr ? core->GetWinningTeam() : 0;
  return CallNextLevelAfterWinner(winner);
}

uint32_t MapCycle::CallNextLevelAfterWinner(int winningTeam) {
  // With both pending, one call consumes the replay and the following one the restart. Neither
  // counts as a level played.
  if (m_replayPending) {
    m_replayPending = false;
    return 0;
  }
  if (m_restartPending) {
    m_restartPending = false;
    return 0;
  }
  // Finishing here keeps an index outside the array from being used below.
  if (m_currentEntry >= kMaxLevels) m_finished = true;
  if (!m_finished) {
    switch (m_flow) {
      case kTugOfWar:
        ProcessTOWFlow(winningTeam);
        break;
      case kMedley:
        ProcessMedleyFlow();
        break;
      case kSingleRound:
        ProcessSingleRoundFlow();
        break;
    }
    // An empty entry is no level to play.
    if (!m_finished && m_levels[m_currentEntry].nameCrc == 0) m_finished = true;
  }
  ++m_levelsPlayed;
  return m_finished ? 0 : m_levels[m_currentEntry].nameCrc;
}

}  // namespace GameSettings

namespace Xml {

MapCycleHandler* MapCycleHandler::GetInstance() {
  static constinit MapCycleHandler s_handler;
  return &s_handler;
}

// Writing the same pair again changes nothing, so every load may call it.
void MapCycleHandler::Install() { kestrel::core::g_services.xmlMapCycleHandler = {&MapCycleStart, &MapCycleEnd}; }

}  // namespace Xml
