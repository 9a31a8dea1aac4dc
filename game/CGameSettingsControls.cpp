// Controller options, multiplayer players and the game.cfg multiplayer quick start.

#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/CConfigFile.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/Services.h"

using kestrel::game::g_services;

namespace {

// Button array entry -> event id. Entry 13 binds two events.
struct ButtonBinding {
  // Index into the button array handed to ButtonArrayToKeymap, not a button value.
  uint8_t entry;
  uint16_t eventId;
};
// The table names array entries 0 to 21, so a button array needs at least 22 elements. The order
// of the rows does not matter, as BindKeyToEvent looks each event up on its own.
constexpr ButtonBinding kButtonBindings[] = {
    {0, 4},   {3, 5},   {2, 6},   {1, 7},   {20, 8},  {21, 9},  {4, 10},  {5, 11},
    {13, 12}, {13, 86}, {7, 15},  {8, 16},  {6, 17},  {9, 20},  {10, 21}, {11, 22},
    {12, 23}, {14, 24}, {15, 13}, {16, 14}, {17, 28}, {18, 29}, {19, 27},
};

// Must stand in an event position of the map; it is the sole bound on the search in
// BindKeyToEvent.
constexpr uint16_t kKeymapEnd = 0xFFFF;

// ApplyMultiplayerQuickStart indexes the skin table by player slot, so the two sizes have to
// agree.
static_assert(std::size(SkinId::kTeamGamePlayers) == SCoreGameSettings::kLocalPlayers);

// bit is a mask, not a bit number; the other bits keep their values.
void SetFlag(uint8_t& flags, uint8_t bit, bool on) {
  flags = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
}

}  // namespace

// Goes from the player slot through its profileIndex to the mini-profile, so slots holding the
// same index share one name, scheme and options. The setters below cast the const away to write
// into the core block, which must be attached.
const SMiniProfile* CGameSettings::MiniProfile(int player) const {
  if (player < 0 || player >= SCoreGameSettings::kLocalPlayers) return nullptr;
  const uint8_t index = m_core->mpPlayers[player].profileIndex;
  if (index >= SPlayerProfile::kMiniProfiles) return nullptr;
  return &m_core->profile.miniProfiles[index];
}

void CGameSettings::SetMPPlayerName(int player, const char* name) {
  SMiniProfile* mini = const_cast<SMiniProfile*>(MiniProfile(player));
  if (mini == nullptr) return;
  // Clearing the whole field first leaves no tail of a longer old name; a null name thus ends up
  // empty, and one longer than kNameLength is cut.
  std::memset(mini->name, 0, sizeof mini->name);
  if (name != nullptr) std::memcpy(mini->name, name, strnlen(name, SMiniProfile::kNameLength));
}

const char* CGameSettings::GetMPPlayerName(int player) const {
  const SMiniProfile* mini = MiniProfile(player);
  return mini != nullptr ? mini->name : "";
}

void CGameSettings::SetMPControllerConfig(int player, uint8_t scheme) {
  if (SMiniProfile* mini = const_cast<SMiniProfile*>(MiniProfile(player))) mini->controlScheme = scheme;
}

uint8_t CGameSettings::GetMPControllerConfig(int player) const {
  const SMiniProfile* mini = MiniProfile(player);
  return mini != nullptr ? mini->controlScheme : 0;
}

void CGameSettings::SetMPControllerOptions(int player, const SControllerOptions& options) {
  SMiniProfile* mini = const_cast<SMiniProfile*>(MiniProfile(player));
  if (mini == nullptr) return;
  mini->controllerOptions = options;
}

const SControllerOptions* CGameSettings::GetMPControllerOptions(int player) const {
  const SMiniProfile* mini = MiniProfile(player);
  return mini != nullptr ? &mini->controllerOptions : nullptr;
}

const SControllerOptions* CGameSettings::PeekControllerOptions(int player) const {
  // Outside multiplayer the player number is ignored and the profile's own options are returned.
  // In multiplayer the result is null for a slot without a mini-profile.
  if (m_core->mpGameFlags & SCoreGameSettings::kMultiplayer) return GetMPControllerOptions(player);
  return &m_core->profile.controllerOptions;
}

void CGameSettings::BindKeyToEvent(uint16_t* keymap, uint16_t eventId, uint16_t button) {
  // Steps pair by pair and tests the event half alone, so a button value of 0xFFFF does not end
  // the search. In {4, a, 5, b, 0xFFFF}, binding event 5 replaces b.
  for (uint16_t* pair = keymap; pair[0] != kKeymapEnd; pair += 2) {
    if (pair[0] == eventId) {
      pair[1] = button;
      return;
    }
  }
}

// Button entry 13 goes to both event 12 and event 86. Events that the binding table does not name
// keep the button they had in the map.
void CGameSettings::ButtonArrayToKeymap(const kestrel::be_u16* buttons, uint16_t* keymap) {
  for (const ButtonBinding& binding : kButtonBindings) {
    BindKeyToEvent(keymap, binding.eventId, buttons[binding.entry]);
  }
}

void CGameSettings::InitControllerFromOptions() {
  // A vibration option of 0 blocks the port and any other value unblocks it; without options the
  // port is left as it was.
  const auto block = [](int port, const SControllerOptions* options) {
    if (g_services.inputBlockVibrations != nullptr && options != nullptr) {
      g_services.inputBlockVibrations(port, options->vibration == 0);
    }
  };
  if (!(m_core->mpGameFlags & SCoreGameSettings::kMultiplayer)) {
    // Schemes 0 to 3 are the input system's own; 4 and 5 the profile's arrays.
    const int scheme = m_core->profile.controlScheme;
    uint16_t* keymap = g_services.inputKeymap != nullptr ? g_services.inputKeymap(0) : nullptr;
    // Scheme 4 takes buttonArrays[0] and scheme 5 buttonArrays[1]; with any other scheme the
    // keymap stays untouched.
    if (keymap != nullptr && scheme >= 4 && scheme < 6) {
      ButtonArrayToKeymap(m_core->profile.buttonArrays[scheme - 4], keymap);
    }
    block(0, &m_core->profile.controllerOptions);
    return;
  }
  // Multiplayer sets vibration alone and rebinds no keys. The second bound is needed because the
  // quick start takes the player count from the options file unclamped: a count of 6 still visits
  // just ports 0 to 3.
  for (int player = 0; player < m_core->mpPlayerCount && player < SCoreGameSettings::kLocalPlayers;
       ++player) {
    block(player, PeekControllerOptions(player));
  }
}

// The caller must have selected the section in config already; the name passed here serves only
// the message in ApplyMapCycleOptions. Without bMultiplayer the multiplayer flag is cleared and
// all other settings stay as they are.
void CGameSettings::ApplyMultiplayerQuickStart(const CConfigFile& config, const char* section) {
  SCoreGameSettings& core = *m_core;
  const bool multiplayer = config.GetBool("bMultiplayer", false);
  SetFlag(core.mpGameFlags, SCoreGameSettings::kMultiplayer, multiplayer);
  if (!multiplayer) return;
  const bool team = config.GetBool("bTeamDM", true);
  SetFlag(core.mpGameFlags, SCoreGameSettings::kTeamGame, team);
  core.mpFragLimit = static_cast<uint8_t>(config.GetInt("DMFragLimit", 0));
  // The low four bits are kept and the start configuration goes into the high four: 0x25 with a
  // TOWStartConf of 3 becomes 0x35.
  core.startConfiguration = static_cast<uint8_t>((core.startConfiguration & 0x0F) |
                                                 (config.GetInt("TOWStartConf", 0) << 4));
  core.mpPlayerCount = static_cast<uint8_t>(config.GetInt("NumPlayers", 1));
  const int flowType = config.GetInt("FlowType", 0);
  // Holds only for a match without teams, since a team game sets team points again further down.
  m_mpLevelObjectiveType = flowType == 0 || flowType == 1 ? kObjectiveTeamPoints
                                                          : kObjectiveIndividualPoints;
  ApplyMapCycleOptions(config, section);
  char name[SMiniProfile::kNameLength + 1] = {};
  config.GetString("PlayerName", name, sizeof name);
  SetMPPlayerName(0, name);
  // Masking keeps the value within two bits, so 5 becomes 1. The 0x3F below clears the old top two
  // bits and keeps the other six flags.
  const int friendlyFire = config.GetInt("FriendlyFireType", 0) & 3;
  core.mpGameFlags = static_cast<uint8_t>((core.mpGameFlags & 0x3F) |
                                          (friendlyFire << SCoreGameSettings::kFriendlyFireShift));
  static constexpr int kDefaultTeams[] = {0, 1, 0, 1};
  for (int i = 0; i < SCoreGameSettings::kLocalPlayers; ++i) {
    char key[32];
    // Team and skin are written in a team game only; otherwise the slots keep theirs. The keys
    // count from one, so slot 0 reads "Player1ID", and by default slots 0 and 2 form side 0.
    if (team) {
      std::snprintf(key, sizeof key, "Player%dID", i + 1);
      core.mpPlayers[i].team = static_cast<int8_t>(config.GetInt(key, kDefaultTeams[i]));
      core.mpPlayers[i].skin = SkinId::kTeamGamePlayers[i];
    }
    std::snprintf(key, sizeof key, "Player%dClass", i + 1);
    core.mpPlayers[i].playerClass = config.GetInt(key, i);
  }
  core.mpMultitap = config.GetBool("bMultitap", false) ? 1 : 0;
  SetFlag(core.mpGameFlags, SCoreGameSettings::kVerticalSplit, config.GetBool("bVerticalSplit", false));
  const int timeLimit = config.GetInt("TimeLimit", 0);
  // Clamped before it is narrowed to a byte: 120 gives 99 and -5 gives 0.
  core.mpMaxTime = static_cast<uint8_t>(timeLimit < 0 ? 0 : timeLimit > 99 ? 99 : timeLimit);
  if (core.mpGameFlags & SCoreGameSettings::kTeamGame) m_mpLevelObjectiveType = kObjectiveTeamPoints;
  // With more than one player all four slots get numbered names, which also replaces the
  // PlayerName set for slot 0 above.
  if (core.mpPlayerCount > 1) {
    for (int i = 0; i < SCoreGameSettings::kLocalPlayers; ++i) {
      char playerName[32];
      std::snprintf(playerName, sizeof playerName, "Player %d", i + 1);
      SetMPPlayerName(i, playerName);
    }
  }
}

void CGameSettings::ApplyMapCycleOptions(const CConfigFile& config, const char* section) {
  SCoreGameSettings& core = *m_core;
  const int flowType = config.GetInt("FlowType", 0);
  // Set before the file number is checked, so the objective changes even when the rotation is
  // refused. Any FlowType other than 0 or 1, negative ones included, gives 2.
  core.mpObjective = static_cast<uint8_t>(flowType == 0 ? 0 : flowType == 1 ? 1 : 2);
  const int fileType = config.GetInt("MapCycleFileType", 0);
  const bool inUse = config.GetBool("bUseMapCycle", false);
  // Tested as an int, before the cast to a byte could turn 256 into a valid-looking 0. A refused
  // number switches the rotation off and leaves the stored file number alone.
  if (fileType < 0 || fileType >= SCoreGameSettings::kNoMapCycleFile) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "%s [%s]: MapCycleFileType %d is no map rotation file number (0 to 254); the match is played "
                 "without the rotation\n",
                 kGameConfigFile, section, fileType);
    SetFlag(core.mpSessionFlags, SCoreGameSettings::kMapCycleInUse, false);
    return;
  }
  SetFlag(core.mpSessionFlags, SCoreGameSettings::kMapCycleInUse, inUse);
  core.mpMapCycleFileType = static_cast<uint8_t>(fileType);
}

void CGameSettings::StoreSaveData(bool withCheckpoint) {
  if (m_checkpointRegion == nullptr) return;
  // A save point ID of 0 means there is nothing to serialize; the region is then copied below with
  // the stream it already holds.
  if (withCheckpoint && GetCurrentSavePointID() > 0) {
    // The mode has to be set before the service runs, because the SerializeValue calls do nothing
    // while idle.
    m_serializeMode = SERIALIZE_OUT;
    BitBuffer::SaveBegin(m_checkpointRegion->bitBuffer);
    if (g_services.serializeSaveData != nullptr) g_services.serializeSaveData(*this);
    PRINT_string(PRINT_CHANNEL_ALERT, "<!!!> The bitstream required %d bytes.\n", BitBuffer::Used());
    BitBuffer::SaveEnd();
    m_serializeMode = SERIALIZE_IDLE;
  }
  m_slotBackup = *m_checkpointRegion;
  m_slotBackupValid = true;
}

// Brings back the region's contents only: no value is read from the bit stream and the serialize
// mode does not change.
void CGameSettings::RestoreSaveData() {
  if (m_checkpointRegion != nullptr) *m_checkpointRegion = m_slotBackup;
}

void CGameSettings::SaveData() {
  if (g_services.saveGameData != nullptr) g_services.saveGameData();
}
