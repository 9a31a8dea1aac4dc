// The multiplayer handler's players: joining with a controller and a screen, leaving,
// the locking of controllers to ports, mini-profiles with their names, control schemes
// and options, teams and skins.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "game/SkinIds.h"
#include "input/CInputManager.h"
#include "ui/CMPUIHandler.h"
#include "ui/MPUIHandlerCommon.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"

using mpui::Core;
using mpui::PlayerCount;
using mpui::PlayerSlot;
using mpui::Reply;
using mpui::ReplyValue;

namespace {

// One past the last mini-profile index, so HasMiniProfile rejects it without a special case.
constexpr uint8_t kNoProfile = 8;
// Cast to a signed byte, as LockMPControllers does with controller ids, this becomes -1, the value
// given to ports without a player.
constexpr uint8_t kNoController = 255;
// The two sensitivities count as changed when they move by more than this.
constexpr float kSensitivityStep = 0.01f;

// Skin name text ids by team (0 Allies, 1 Axis) and skin number 1 to 4.
constexpr const char* kSkinNames[2][4] = {
    {"MP_SkinNameSgtKorvash", "MP_SkinNameLtTellumar", "MP_SkinNamePvtQuorlan", "MP_SkinNameCplDravnik"},
    {"MP_SkinNameWaffenSS", "MP_SkinNameGermanOfficer", "MP_SkinNameHeerInfantry", "MP_SkinNameFalshirmjager"},
};

// Whether the player's slot selects a mini-profile (0 to 7): names, schemes and options
// are read and changed only through one.
bool HasMiniProfile(int32_t player) {
  const SMPPlayerSlot* slot = PlayerSlot(player);
  return slot != nullptr && slot->profileIndex < SPlayerProfile::kMiniProfiles;
}

// The tolerance absorbs the rounding of the menus' percentages: a stored 0.575 is shown as 57 and
// comes back as 0.57, which does not count as a change.
bool Differs(float a, float b) { return std::fabs(a - b) > kSensitivityStep; }

bool OptionsDiffer(const SControllerOptions& a, const SControllerOptions& b) {
  return a.invertLook != b.invertLook || a.vibration != b.vibration || a.dynamicAim != b.dynamicAim ||
         a.constrainView != b.constrainView || Differs(a.analogSensitivity, b.analogSensitivity) ||
         Differs(a.secondSensitivity, b.secondSensitivity);
}

// A percentage as the menus show it, truncated towards zero.
int32_t Percent(float fraction) { return static_cast<int32_t>(fraction * 100.0f); }

}  // namespace

uint32_t CMPUIHandler::SkinKey(int32_t skinNumber, int32_t team) {
  // Skin 1 and any number outside 1 to 4 select index 0, so the lookup stays inside the table.
  // Skin 3 for team 1 reads the third Axis entry.
  const int32_t index = skinNumber >= 2 && skinNumber <= 4 ? skinNumber - 1 : 0;
  return SkinId::kMenuSkins[team == 1 ? 1 : 0][index];
}

// Appends a player at the end of the slots. Items are the controller, the screen and, when there
// are exactly three, a mini-profile; a missing or out-of-range profile is stored as kNoProfile.
void CMPUIHandler::AddPlayer(URLDecoder& items) {
  SCoreGameSettings* core = Core();
  if (core == nullptr) return;
  const int32_t n = core->mpPlayerCount;
  if (n >= SCoreGameSettings::kLocalPlayers) {
    VyxAuxZQGLVESK_DebugPrint("CMPUIHandler: AddPlayer refused: %d players are in already\n", n);
    return;
  }
  m_bIsMPShell = true;
  SMPPlayerSlot& slot = core->mpPlayers[n];
  slot.controllerId = static_cast<uint8_t>(items.Int(0));
  slot.screenId = static_cast<uint8_t>(items.Int(1));
  const int32_t profile = items.GetCount() == 3 ? items.Int(2) : kNoProfile;
  slot.profileIndex = profile >= 0 && profile < SPlayerProfile::kMiniProfiles ? static_cast<uint8_t>(profile)
                                                                               : kNoProfile;
  // Players alternate between the teams as they join: the first gets 0 (Allies), the second 1
  // (Axis). SetPlayerTeam can change this later.
  slot.team = static_cast<int8_t>(n % 2);
  // The count goes up after the slot's fields are filled and before the controllers are checked.
  core->mpPlayerCount = static_cast<uint8_t>(n + 1);
  g_inputMgr.CheckControllers(false);
}

void CMPUIHandler::RemovePlayer(URLDecoder& items) {
  SCoreGameSettings* core = Core();
  const int32_t p = items.Int(0);
  // The settings pointer is used below without a test of its own, so this check has to stay ahead
  // of it.
  if (PlayerSlot(p) == nullptr) return;
  const int32_t last = PlayerCount() - 1;
  // The last player fills the gap, which keeps the slots in use contiguous but changes that
  // player's number: with three players, removing 0 turns player 2 into player 0. Team and skin
  // are not copied, so the moved player takes on those of the freed slot.
  if (p < last) {
    SMPPlayerSlot& slot = core->mpPlayers[p];
    const SMPPlayerSlot& moved = core->mpPlayers[last];
    slot.controllerId = moved.controllerId;
    slot.screenId = moved.screenId;
    slot.profileIndex = moved.profileIndex;
  }
  core->mpPlayerCount = static_cast<uint8_t>(last);
  if (last == 0) m_bIsMPShell = false;
}

void CMPUIHandler::RemoveAllPlayers(URLDecoder&) {
  // Dropping the count is enough to remove everyone, as the slots are read through it. Their old
  // contents remain; AddPlayer overwrites all but the skin.
  if (SCoreGameSettings* core = Core()) core->mpPlayerCount = 0;
  m_bIsMPShell = false;
}

// Ties each port to the controller its player joined with, so port p serves player p until
// UnlockMPControllers is called.
void CMPUIHandler::LockMPControllers(URLDecoder&) {
  SCoreGameSettings* core = Core();
  if (core == nullptr) return;
  core->mpSessionFlags |= SCoreGameSettings::kPortsLocked;
  const int32_t players = PlayerCount();
  for (int32_t p = 0; p < players; ++p) {
    g_inputMgr.SetController(static_cast<uint8_t>(p), static_cast<int8_t>(core->mpPlayers[p].controllerId));
  }
  // Ports beyond the last player are set to -1, so no controller stays assigned to them.
  for (int32_t port = players; port < CInputManager::kNumPorts; ++port) {
    g_inputMgr.SetController(static_cast<uint8_t>(port), -1);
  }
}

void CMPUIHandler::UnlockMPControllers(URLDecoder&) {
  SCoreGameSettings* core = Core();
  if (core == nullptr) return;
  core->mpSessionFlags &= static_cast<uint8_t>(~SCoreGameSettings::kPortsLocked);
  // The controllers are checked again after the lock flag is cleared and before the device list is
  // read below, which depends on the result.
  g_inputMgr.CheckControllers(false);
  const CDeviceManager& devices = g_inputMgr.GetDeviceManager();
  // Limited by both the devices present and the player slots. Slots past the last device keep the
  // controller id they had.
  const int32_t n = std::min<int32_t>(devices.GetNumDevices(), SCoreGameSettings::kLocalPlayers);
  for (int32_t i = 0; i < n; ++i) {
    // Device i goes to slot i, whether or not a player has joined there, so the ids from the time
    // of joining are replaced.
    core->mpPlayers[i].controllerId = static_cast<uint8_t>(devices.GetPortNum(static_cast<uint8_t>(i)));
  }
}

URLEncoder CMPUIHandler::GetNumPlayers(URLDecoder&) { return ReplyValue("VYX_LOADVAR_GetNumPlayers", PlayerCount()); }

URLEncoder CMPUIHandler::GetPlayerCtrlID(URLDecoder& query) {
  // In queries the first argument is item 1, whereas the commands read theirs from item 0.
  const SMPPlayerSlot* slot = PlayerSlot(query.Int(1));
  return ReplyValue("VYX_LOADVAR_GetPlayerCtrlID", slot != nullptr ? slot->controllerId : kNoController);
}

URLEncoder CMPUIHandler::GetPlayerScreenID(URLDecoder& query) {
  const SMPPlayerSlot* slot = PlayerSlot(query.Int(1));
  return ReplyValue("VYX_LOADVAR_GetPlayerScreenID", slot != nullptr ? slot->screenId : 0);
}

URLEncoder CMPUIHandler::GetPlayerIDFromCtrlID(URLDecoder& query) {
  const int32_t id = query.Int(1);
  int32_t found = -1;
  // Stops at the first match, so the lowest player number wins if two slots share an id; -1 means
  // no player has it. PlayerSlot is used without a null test because p stays below the player
  // count.
  for (int32_t p = 0; p < PlayerCount() && found < 0; ++p) {
    if (PlayerSlot(p)->controllerId == id) found = p;
  }
  return ReplyValue("VYX_LOADVAR_GetPlayerIDFromCtrlID", found);
}

URLEncoder CMPUIHandler::GetPlayerIDFromScreenID(URLDecoder& query) {
  const int32_t id = query.Int(1);
  int32_t found = -1;
  for (int32_t p = 0; p < PlayerCount() && found < 0; ++p) {
    if (PlayerSlot(p)->screenId == id) found = p;
  }
  return ReplyValue("VYX_LOADVAR_GetPlayerIDFromScreenID", found);
}

URLEncoder CMPUIHandler::GetPauseCtrlID(URLDecoder&) { return ReplyValue("VYX_LOADVAR_GetPauseCtrlID", m_iPauseCtrlID); }

void CMPUIHandler::SetPlayerProfile(URLDecoder& items) {
  SMPPlayerSlot* slot = PlayerSlot(items.Int(0));
  const int32_t profile = items.Int(1);
  if (slot == nullptr) return;
  // A number outside the mini-profiles deselects the player's profile, after which names, schemes
  // and options can no longer be changed for that player.
  slot->profileIndex = profile >= 0 && profile < SPlayerProfile::kMiniProfiles ? static_cast<uint8_t>(profile)
                                                                                : kNoProfile;
}

URLEncoder CMPUIHandler::GetPlayerProfile(URLDecoder& query) {
  const SMPPlayerSlot* slot = PlayerSlot(query.Int(1));
  return ReplyValue("VYX_LOADVAR_GetPlayerProfile", slot != nullptr ? slot->profileIndex : kNoProfile);
}

URLEncoder CMPUIHandler::GetMiniProfileList(URLDecoder&) {
  URLEncoder reply = Reply("VYX_LOADVAR_GetMiniProfileList");
  const SCoreGameSettings* core = Core();
  for (int i = 0; i < SPlayerProfile::kMiniProfiles; ++i) {
    // The buffer is one character longer than the stored field and zeroed, so a name that fills
    // the whole field still ends properly. Without settings the list keeps its length, with empty
    // names.
    char name[SMiniProfile::kNameLength + 1] = {};
    if (core != nullptr) std::memcpy(name, core->profile.miniProfiles[i].name, SMiniProfile::kNameLength);
    reply.AppendItem(name);
  }
  return reply;
}

URLEncoder CMPUIHandler::IsMiniProfileAvailable(URLDecoder& query) {
  const int32_t profile = query.Int(1);
  bool available = true;
  for (int32_t p = 0; p < PlayerCount(); ++p) {
    // Every joined player counts, including the one who asks, so a player's own profile is
    // reported as taken.
    if (PlayerSlot(p)->profileIndex == profile) available = false;
  }
  return ReplyValue("VYX_LOADVAR_IsMiniProfileAvailable", available ? 1 : 0);
}

URLEncoder CMPUIHandler::AreMiniProfilesDirty(URLDecoder&) {
  return ReplyValue("VYX_LOADVAR_AreMiniProfilesDirty", m_bAreMiniProfilesDirty ? 1 : 0);
}

URLEncoder CMPUIHandler::GetPlayerName(URLDecoder& query) {
  const int32_t p = query.Int(1);
  URLEncoder reply = Reply("VYX_LOADVAR_GetPlayerName");
  reply.AppendItem(HasMiniProfile(p) ? g_GameSettings.GetMPPlayerName(p) : "");
  return reply;
}

void CMPUIHandler::SetPlayerName(URLDecoder& items) {
  const int32_t p = items.Int(0);
  if (!HasMiniProfile(p)) return;
  char name[SMiniProfile::kNameLength + 1] = {};
  // The name is cut to the stored length before it is compared. A longer name that differs only
  // past that length is therefore no change and does not mark the profiles dirty.
  std::strncpy(name, items.Text(1), SMiniProfile::kNameLength);
  if (std::strcmp(name, g_GameSettings.GetMPPlayerName(p)) == 0) return;
  g_GameSettings.SetMPPlayerName(p, name);
  m_bAreMiniProfilesDirty = true;
}

URLEncoder CMPUIHandler::GetCtrlConfigs(URLDecoder&) {
  URLEncoder reply = Reply("VYX_LOADVAR_GetCtrlConfigs");
  for (uint32_t i = 0; i < g_inputMgr.GetDefinitionCount(); ++i) {
    const CGameControllerDef* scheme = g_inputMgr.GetDefinition(i);
    // A missing definition still adds an item, looked up with id 0 and the fallback text, so that
    // an item's place in the list equals its scheme number.
    reply.AppendItem(System::StringTable::FindWithDefault(scheme != nullptr ? scheme->nameId : 0, "zzzControlerConfig"));
  }
  return reply;
}

URLEncoder CMPUIHandler::GetPlayerCtrlConfig(URLDecoder& query) {
  const int32_t p = query.Int(1);
  return ReplyValue("VYX_LOADVAR_GetPlayerCtrlConfig", HasMiniProfile(p) ? g_GameSettings.GetMPControllerConfig(p) : 0);
}

void CMPUIHandler::SetPlayerCtrlConfig(URLDecoder& items) {
  const int32_t p = items.Int(0);
  const int32_t scheme = items.Int(1);
  if (!HasMiniProfile(p)) return;
  // Compared after narrowing to a byte, the form in which the scheme is stored; choosing the same
  // scheme again leaves the dirty flag alone.
  if (static_cast<uint8_t>(scheme) != g_GameSettings.GetMPControllerConfig(p)) {
    g_GameSettings.SetMPControllerConfig(p, static_cast<uint8_t>(scheme));
    m_bAreMiniProfilesDirty = true;
  }
  // A change from a match's pause menu applies at once.
  if (!g_GameSettings.CurrentLevelIsShell()) {
    g_inputMgr.SetGameControllerConfiguration(g_GameSettings.GetMPControllerConfig(p), static_cast<uint8_t>(p));
  }
}

// Each option has a "leave as it is" value: -1 for the switches, anything negative for the
// sensitivities. The items 1, -1, 1, -1, 50, -1, -1 turn vibration on and set the second
// sensitivity to 0.5 for player 1, and keep the rest.
void CMPUIHandler::SetPlayerCtrlOptions(URLDecoder& items) {
  const int32_t p = items.Int(0);
  const SControllerOptions* stored = HasMiniProfile(p) ? g_GameSettings.GetMPControllerOptions(p) : nullptr;
  if (stored == nullptr) return;
  // The edits go into a copy, so the stored options remain available for the comparison at the
  // end.
  SControllerOptions options = *stored;
  if (items.Int(1) != -1) options.invertLook = items.Int(1) > 0;
  if (items.Int(2) != -1) {
    options.vibration = items.Int(2) > 0;
    // This reaches the input manager at once, before the comparison below, so it takes effect even
    // when the options turn out unchanged.
    g_inputMgr.SetMasterBlockVibrations(options.vibration == 0, static_cast<uint8_t>(p));
  }
  if (items.Float(3) >= 0.0f) options.analogSensitivity = items.Float(3) / 100.0f;
  if (items.Float(4) >= 0.0f) options.secondSensitivity = items.Float(4) / 100.0f;
  // Stored inverted: a menu value of 1 saves 0, and 0 saves 1. GetPlayerCtrlOptions inverts it
  // again, and the two must stay in step.
  if (items.Int(5) != -1) options.dynamicAim = items.Int(5) <= 0;
  if (items.Int(6) != -1) options.constrainView = items.Int(6) > 0;
  if (!OptionsDiffer(options, *stored)) return;
  g_GameSettings.SetMPControllerOptions(p, options);
  m_bAreMiniProfilesDirty = true;
}

URLEncoder CMPUIHandler::GetPlayerCtrlOptions(URLDecoder& query) {
  const int32_t p = query.Int(1);
  const SControllerOptions* options = HasMiniProfile(p) ? g_GameSettings.GetMPControllerOptions(p) : nullptr;
  // Default-constructed options stand in for a player without a mini-profile, so the reply has all
  // six values in any case.
  const SControllerOptions none;
  const SControllerOptions& shown = options != nullptr ? *options : none;
  URLEncoder reply = Reply("VYX_LOADVAR_GetPlayerCtrlOptions");
  reply.AppendValue(shown.invertLook != 0 ? 1 : 0);
  reply.AppendValue(shown.vibration != 0 ? 1 : 0);
  reply.AppendValue(Percent(shown.analogSensitivity));
  reply.AppendValue(Percent(shown.secondSensitivity));
  reply.AppendValue(shown.dynamicAim == 0 ? 1 : 0);
  reply.AppendValue(shown.constrainView != 0 ? 1 : 0);
  return reply;
}

void CMPUIHandler::SetPlayerTeam(URLDecoder& items) {
  SMPPlayerSlot* slot = PlayerSlot(items.Int(0));
  const int32_t team = items.Int(1);
  // The menus number the teams 1 and 2 while the slot holds 0 and 1. Any other number is ignored
  // and the player stays in the current team.
  if (slot == nullptr || (team != 1 && team != 2)) return;
  slot->team = static_cast<int8_t>(team - 1);
}

URLEncoder CMPUIHandler::GetPlayerTeam(URLDecoder& query) {
  const SMPPlayerSlot* slot = PlayerSlot(query.Int(1));
  return ReplyValue("VYX_LOADVAR_GetPlayerTeam", slot != nullptr ? slot->team + 1 : 1);
}

URLEncoder CMPUIHandler::GetSkinList(URLDecoder& query) {
  // Team 1 lists the Allied names; any other number lists the Axis ones.
  const int team = query.Int(1) == 1 ? 0 : 1;
  URLEncoder reply = Reply("VYX_LOADVAR_GetSkinList");
  for (const char* id : kSkinNames[team]) {
    if (const char* text = System::StringTable::Find(ZQ::CRC32::CalcString(id))) {
      reply.AppendItem(text);
      continue;
    }
    char marked[48];
    // A text missing from the string table is replaced by its id with a "$" in front, so the list
    // still has four items and skin numbers keep matching their positions.
    std::snprintf(marked, sizeof marked, "$%s", id);
    reply.AppendItem(marked);
  }
  return reply;
}

void CMPUIHandler::SetPlayerSkin(URLDecoder& items) {
  SMPPlayerSlot* slot = PlayerSlot(items.Int(0));
  if (slot == nullptr) return;
  // The key depends on the team held at this moment, and SetPlayerTeam does not update it, so the
  // team has to be set before the skin.
  slot->skin = SkinKey(items.Int(1), slot->team);
}

URLEncoder CMPUIHandler::GetPlayerSkin(URLDecoder& query) {
  const SMPPlayerSlot* slot = PlayerSlot(query.Int(1));
  const uint32_t skin = slot != nullptr ? static_cast<uint32_t>(slot->skin) : SkinId::kDefault;
  // Replies with the skin's key, not its menu number 1 to 4. The cast to a signed value makes keys
  // with the top bit set come out negative.
  return ReplyValue("VYX_LOADVAR_GetPlayerSkin", static_cast<int32_t>(skin));
}

void CMPUIHandler::InitMiniProfileNames(SPlayerProfile& profile) {
  for (int i = 0; i < SPlayerProfile::kMiniProfiles; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "MP_Player_Name_%d", i);
    const char* text = System::StringTable::Find(ZQ::CRC32::CalcString(id));
    // A name without a text in the string table keeps whatever the profile already holds.
    if (text == nullptr) continue;
    SMiniProfile& mini = profile.miniProfiles[i];
    // Zeroing the field first leaves no remains of a longer old name. A text of kNameLength
    // characters or more is cut and gets no terminator from strncpy.
    std::memset(mini.name, 0, sizeof mini.name);
    std::strncpy(mini.name, text, SMiniProfile::kNameLength);
  }
}
