/*
 * Keeps the rotation of levels a match runs through and picks the next one when a level ends.
 * LoadCycleWithCurrentSettings finds the file for the flow and preset, points the shared XML
 * handler at this cycle and reads; MapCycleStart turns level elements into AddTOWLevel or AddLevel
 * calls and gathers faults in m_damaged. A damaged or empty file puts the former record back.
 * CallNextLevelAfterWinner later steps currentEntry by the flow's rule and returns the level's
 * name CRC, or 0. The state lives in the record m_state points to, which UseRecord can swap.
 */
#include "script/match/MapCycle.h"

#include <cstdio>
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

// The map variations a level may be played in.
constexpr uint8_t kLastVariation = 15;

// Says a level element's fault, naming the document, its line and the attribute, and
// marks the document damaged.
void SayDamaged(const Xml::Parser& parser, const char* fault, const char* attribute, const char* text) {
  PRINT_string(PRINT_CHANNEL_ALERT, "MapCycle: %s, line %u: %s %s%s%s%s\n", parser.GetDocumentName(),
               parser.GetCurrentLineNumber(), attribute, fault, text != nullptr ? " \"" : "",
               text != nullptr ? text : "", text != nullptr ? "\"" : "");
  Xml::MapCycleHandler::GetInstance()->m_damaged = true;
}

// A number attribute of at most `high`, written as decimal digits only; otherwise the
// fault is said and false.
bool ByteAttribute(const Xml::Parser& parser, const char** attributes, uint32_t nameCrc, const char* attribute,
                   uint8_t high, uint8_t* value) {
  const char* text = nullptr;
  if (!Xml::Parser::AttQueryString(attributes, nameCrc, text) || text == nullptr) {
    SayDamaged(parser, "is missing", attribute, nullptr);
    return false;
  }
  uint32_t number = 0;
  const char* digit = text;
  // The loop stops as soon as the number passes `high`, so a long string of digits cannot overflow
  // it: with high 15, "200" stops at 20 and is refused. An empty text fails because no digit was
  // taken; "007" is accepted as 7.
  for (; *digit >= '0' && *digit <= '9' && number <= high; ++digit) number = number * 10 + (*digit - '0');
  if (digit == text || *digit != '\0' || number > high) {
    char fault[40];
    std::snprintf(fault, sizeof fault, "is not a number from 0 to %u:", static_cast<unsigned>(high));
    SayDamaged(parser, fault, attribute, text);
    return false;
  }
  *value = static_cast<uint8_t>(number);
  return true;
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

// Returns true even for a faulty level, so the parser is not told to stop and later faults can be
// logged too; the loader learns of them through m_damaged.
bool MapCycleStart(const Xml::Parser& parser, uint32_t elementCrc, const char*, const char** attributes) {
  Xml::MapCycleHandler* handler = Xml::MapCycleHandler::GetInstance();
  GameSettings::MapCycle* cycle = handler->m_pMapCycle;
  if (elementCrc == kMapCycleElement) {
    // The flow is copied once at the root element because AddLevel changes the cycle's flow as
    // levels are added; reading it live could switch the branch below in mid-document.
    if (cycle != nullptr) handler->m_documentFlow = cycle->GetFlow();
    handler->m_idsSeen = 0;
    return true;
  }
  if (elementCrc != kLevelElement || cycle == nullptr) return true;
  const char* name = NameAttribute(attributes);
  if (name[0] == '\0') SayDamaged(parser, "names no level", "value", nullptr);
  uint8_t variation = 0;
  bool whole = ByteAttribute(parser, attributes, kVariationAttribute, "variation", kLastVariation, &variation);
  switch (handler->m_documentFlow) {
    case GameSettings::MapCycle::kTugOfWar: {
      constexpr uint8_t kLastId = GameSettings::MapCycle::kMaxLevels - 1;
      uint8_t id = 0, axisNext = 0, alliedNext = 0;
      // ByteAttribute stands before `&& whole` so that it runs even after an earlier fault, and
      // the level's other bad attributes are reported too.
      whole = ByteAttribute(parser, attributes, kIndexAttribute, "id", kLastId, &id) && whole;
      whole = ByteAttribute(parser, attributes, kAxisNextAttribute, "nextIdAxis", 255, &axisNext) && whole;
      whole = ByteAttribute(parser, attributes, kAlliedNextAttribute, "nextIdAllies", 255, &alliedNext) && whole;
      if (!whole) break;
      // One bit per id: id 5 is 0x20. The shift is on a 32-bit value, so kMaxLevels must not
      // exceed 32. A repeated id would overwrite the earlier entry and still raise levelCount.
      if ((handler->m_idsSeen & (1u << id)) != 0) {
        char text[4];
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(id));
        SayDamaged(parser, "is repeated:", "id", text);
        break;
      }
      handler->m_idsSeen |= 1u << id;
      cycle->AddTOWLevel(id, name, variation, axisNext, alliedNext);
      break;
    }
    case GameSettings::MapCycle::kMedley:
    case GameSettings::MapCycle::kSingleRound: {
      const bool medley = handler->m_documentFlow == GameSettings::MapCycle::kMedley;
      if (whole && !cycle->AddLevel(name, variation, medley ? MedleyScoreLimit(variation) : -1))
        SayDamaged(parser, "is one level more than the rotation holds:", "value", name);
      break;
    }
  }
  return true;
}

bool MapCycleEnd(const Xml::Parser&, uint32_t, const char*) { return true; }

void FillEntry(GameSettings::MapCycle::Entry& entry, const char* name, uint8_t variation) {
  entry = {};
  // The copy stops at kNameLength characters, and the zeroed entry supplies the terminator. The
  // CRC is taken from the copy, so a longer name is hashed as cut.
  std::strncpy(entry.name, name, GameSettings::MapCycle::kNameLength);
  entry.nameCrc = ZQ::CRC32::CalcString(entry.name);
  entry.variation = variation;
}

}  // namespace

namespace GameSettings {

MapCycle& MapCycle::operator=(const MapCycle& other) {
  // Copies the record's contents, not the pointer, so this cycle goes on using the record it
  // already had.
  if (this != &other) *m_state = *other.m_state;
  return *this;
}

void MapCycle::UseRecord(SMapCycleRecord* record) {
  // The record is used in place, not copied: it must outlive its use here, and the repairs below
  // are written into it.
  m_state = record;
  SMapCycleRecord& state = *m_state;
  // Zeroing the bytes past kNameLength makes the name end there even if the record came without a
  // terminator.
  for (Entry& entry : state.levels) std::memset(entry.name + kNameLength, 0, sizeof entry.name - kNameLength);
  if (state.flow > kSingleRound) state.flow = kTugOfWar;
  if (state.levelCount > kMaxLevels) state.levelCount = kMaxLevels;
  if (state.currentEntry >= kMaxLevels) {
    state.currentEntry = 0;
    state.finished = 1;
  }
}

bool MapCycle::AddTOWLevel(uint8_t index, const char* name, uint8_t variation, uint8_t nextAfterAxisWin,
                           uint8_t nextAfterAlliedWin) {
  if (index >= kMaxLevels) return false;
  m_state->flow = kTugOfWar;
  // Counts additions, not slots: ids 0 and 2 give a count of 2, so levelCount is no bound for
  // walking a tug of war's entries.
  ++m_state->levelCount;
  Entry& entry = m_state->levels[index];
  FillEntry(entry, name, variation);
  entry.nextAfterAxisWin = nextAfterAxisWin;
  entry.nextAfterAlliedWin = nextAfterAlliedWin;
  return true;
}

bool MapCycle::AddLevel(const char* name, uint8_t variation, int32_t scoreLimit) {
  if (m_state->levelCount >= kMaxLevels) return false;
  Entry& entry = m_state->levels[m_state->levelCount];
  FillEntry(entry, name, variation);
  entry.scoreLimit = scoreLimit;
  entry.nextAfterAxisWin = entry.nextAfterAlliedWin = m_state->levelCount;
  // Uses the count before the increment: the first level makes a single round, the second and
  // later ones a medley.
  m_state->flow = m_state->levelCount == 0 ? kSingleRound : kMedley;
  ++m_state->levelCount;
  return true;
}

MapCycle::Flow MapCycle::FlowFromSetting(uint8_t value) {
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
constexpr CycleFileRow kCycleFiles[] = {
    {MapCycle::kTugOfWar, 1, "data/shared/mctowbob.xml"}, {MapCycle::kTugOfWar, 0, "data/shared/mctowrus.xml"},
    {MapCycle::kTugOfWar, 2, "data/shared/mctowcus.xml"}, {MapCycle::kMedley, 3, "data/shared/mcmedss.xml"},
    {MapCycle::kMedley, 4, "data/shared/mcmedcus.xml"},   {MapCycle::kSingleRound, 5, "data/shared/mcsrcus.xml"},
};

}  // namespace

const char* MapCycle::CycleFile(Flow flow, uint8_t preset) {
  for (const CycleFileRow& row : kCycleFiles) {
    if (row.flow == flow && row.preset == preset) return row.file;
  }
  return nullptr;
}

bool MapCycle::FlowOfPreset(uint8_t preset, Flow* flow) {
  for (const CycleFileRow& row : kCycleFiles) {
    if (row.preset != preset) continue;
    *flow = row.flow;
    return true;
  }
  return false;
}

bool MapCycle::LoadCycleWithCurrentSettings() {
  bool loaded = true;
  const char* file = CycleFile(GetFlow(), m_state->preset);
  // kNoPreset without a file is no fault: the levels already in the record are kept and true is
  // returned.
  if (file == nullptr && m_state->preset != kNoPreset) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "MapCycle: no rotation file %u is played as flow %u; the default rotation is played\n",
                 static_cast<unsigned>(m_state->preset), static_cast<unsigned>(m_state->flow));
    loaded = false;
  }
  if (file != nullptr) {
    // Taken before Clear, since clearing and adding levels overwrite the record; a failed load
    // copies it back.
    const SMapCycleRecord before = *m_state;
    const uint8_t preset = m_state->preset;
    const Flow flow = GetFlow();
    Clear();
    m_state->preset = preset;
    Xml::MapCycleHandler::Install();
    Xml::MapCycleHandler* handler = Xml::MapCycleHandler::GetInstance();
    // The handler is one shared object, so its target is borrowed for the read and given back
    // afterwards, whether the read worked or not.
    MapCycle* const target = handler->m_pMapCycle;
    handler->m_pMapCycle = this;
    handler->m_damaged = false;
    const bool read = Xml::FileReader(file);
    handler->m_pMapCycle = target;
    // The entries are checked just when the file was read, no element was at fault and at least
    // one level was added. A file without faults or levels is thus reported as holding no level,
    // not as damaged.
    const bool damaged =
        read && (handler->m_damaged || (m_state->levelCount > 0 && !EntriesHoldTogether(file, flow)));
    if (!read || damaged || m_state->levelCount == 0) {
      PRINT_string(PRINT_CHANNEL_ALERT, "MapCycle: %s %s; the default rotation is played\n", file,
                   damaged ? "is damaged" : read ? "holds no level" : "is missing or damaged");
      *m_state = before;
      loaded = false;
    }
    // Adding levels moves the flow; the rotation plays the flow it was loaded for.
    m_state->flow = flow;
  }
  m_state->currentEntry = 0;
  m_state->levelsPlayed = 0;
  m_state->finished = 0;
  m_state->restartPending = 0;
  return loaded;
}

bool MapCycle::EntriesHoldTogether(const char* file, Flow flow) const {
  const auto& table = kestrel::core::g_services.levelTable;
  bool whole = true;
  for (int index = 0; index < kMaxLevels; ++index) {
    const Entry& entry = m_state->levels[index];
    if (entry.nameCrc == 0) {
      // A tug of war's ids may leave gaps; the rotation starts at entry 0.
      if (index == 0) {
        PRINT_string(PRINT_CHANNEL_ALERT, "MapCycle: %s: no level has id 0, where the rotation starts\n", file);
        whole = false;
      }
      continue;
    }
    if (table.hasLevel != nullptr && !table.hasLevel(entry.nameCrc)) {
      PRINT_string(PRINT_CHANNEL_ALERT, "MapCycle: %s: level \"%s\" is not in the level table\n", file, entry.name);
      whole = false;
    }
    if (flow != kTugOfWar) continue;
    for (const uint8_t next : {entry.nextAfterAxisWin, entry.nextAfterAlliedWin}) {
      // A link must be the end mark or lead to a filled slot; the bound is tested before the slot
      // is read.
      if (next == kEndOfCycle || (next < kMaxLevels && m_state->levels[next].nameCrc != 0)) continue;
      PRINT_string(PRINT_CHANNEL_ALERT, "MapCycle: %s: level id %d leads to id %u, which no level has\n", file,
                   index, static_cast<unsigned>(next));
      whole = false;
    }
  }
  return whole;
}

void MapCycle::RestartInGame() {
  m_state->currentEntry = 0;
  m_state->levelsPlayed = 0;
  m_state->finished = 0;
  // Makes the next CallNextLevelAfterWinner return 0 without stepping, so entry 0 is not passed
  // over.
  m_state->restartPending = 1;
}

// A next index past the entries (from a file or the persistent block) ends the
// rotation as 255 does.
void MapCycle::ProcessTOWFlow(int winningTeam) {
  // Next ids may form a loop, so the number of levels is capped. levelsPlayed is raised after this
  // step: it is 0 on the first call, and with a cap of 10 the tenth call, at 9, finishes.
  if (m_state->levelsPlayed >= MAX_NUM_LEVELS_PLAYED_IN_CYCLE - 1) {
    m_state->finished = 1;
    return;
  }
  const Entry& current = m_state->levels[m_state->currentEntry];
  // Team 2 is the Axis; any other value, a winner of 0 included, takes the Allied link.
  const uint8_t next = winningTeam == 2 ? current.nextAfterAxisWin : current.nextAfterAlliedWin;
  if (next >= kMaxLevels) {
    m_state->finished = 1;
    return;
  }
  m_state->currentEntry = next;
}

void MapCycle::ProcessMedleyFlow() {
  if (m_state->currentEntry + 1 >= kMaxLevels || m_state->levels[m_state->currentEntry + 1].nameCrc == 0) {
    m_state->finished = 1;
    return;
  }
  ++m_state->currentEntry;
}

void MapCycle::ProcessSingleRoundFlow() {
  m_state->finished = 1;
  // The rotation is already finished, so this move does not change the call's result of 0; the
  // test keeps the index within the table.
  if (m_state->currentEntry + 1 < kMaxLevels) ++m_state->currentEntry;
}

uint32_t MapCycle::CallNextLevel() {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const int winner = core != nullptr ? core->GetWinningTeam() : 0;
  return CallNextLevelAfterWinner(winner);
}

uint32_t MapCycle::CallNextLevelAfterWinner(int winningTeam) {
  // Each pending flag uses up one call and leaves currentEntry and levelsPlayed alone. With both
  // set, the replay goes first and the restart waits for the next call.
  if (m_state->replayPending) {
    m_state->replayPending = 0;
    return 0;
  }
  if (m_state->restartPending) {
    m_state->restartPending = 0;
    return 0;
  }
  if (m_state->currentEntry >= kMaxLevels) m_state->finished = 1;
  if (!m_state->finished) {
    switch (GetFlow()) {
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
    if (!m_state->finished && m_state->levels[m_state->currentEntry].nameCrc == 0) m_state->finished = 1;
  }
  ++m_state->levelsPlayed;
  return m_state->finished ? 0u : static_cast<uint32_t>(m_state->levels[m_state->currentEntry].nameCrc);
}

}  // namespace GameSettings

namespace Xml {

MapCycleHandler* MapCycleHandler::GetInstance() {
  static constinit MapCycleHandler s_handler;
  return &s_handler;
}

// The callbacks are plain functions without an object and reach their target through GetInstance,
// so m_pMapCycle must be set before a read; with a null target, level elements are ignored.
void MapCycleHandler::Install() { kestrel::core::g_services.xmlMapCycleHandler = {&MapCycleStart, &MapCycleEnd}; }

}  // namespace Xml
