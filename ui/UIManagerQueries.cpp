// The queries movies send the UI manager, its extern variables, and their
// registration.

#include <cstdlib>
#include <cstring>

#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "input/CControllerConfigProfile.h"
#include "input/CInputManager.h"
#include "input/ControlEvents.h"
#include "render/CScreen.h"
#include "ui/CUIManager.h"
#include "ui/FrontEndSteps.h"
#include "ui/UIActionTable.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"

namespace {

// Each reply picks one of these sizes when it builds its URLEncoder, so a query that starts to
// send more values must be checked against the size it uses.
constexpr int32_t kUiReplyBytes = 1024;
constexpr int32_t kUiShortReplyBytes = 256;
constexpr int32_t kUiTinyReplyBytes = 128;
constexpr int32_t kUiExternBytes = 64;

// May be null. The handlers that read the profile test the result first and then answer with the
// command name alone.
SCoreGameSettings* UiQueryCore() { return g_GameSettings.GetCoreSettings(); }

// An unset service counts as not being on the shell, so SetExternVar then refuses to change the
// campaign, mission and difficulty.
bool UiQueryOnShell() {
  auto* const shell = kestrel::game::g_services.levelIsShell;
  return shell != nullptr && shell();
}

// Takes a zero-based campaign. A negative number, an unset step, or a null or empty name all end
// in "Unknown", so callers can append the result without testing it.
const char* UiCampaignName(int campaign) {
  auto* const name = kestrel::ui::g_frontEndSteps.campaignName;
  const char* text = name != nullptr && campaign >= 0 ? name(campaign) : nullptr;
  return text != nullptr && text[0] != '\0' ? text : "Unknown";
}

// Both numbers are zero-based and both must be non-negative before the step is asked; otherwise
// the fallback is the same as for campaigns.
const char* UiMissionName(int campaign, int mission) {
  auto* const name = kestrel::ui::g_frontEndSteps.missionName;
  const char* text = name != nullptr && campaign >= 0 && mission >= 0 ? name(campaign, mission) : nullptr;
  return text != nullptr && text[0] != '\0' ? text : "Unknown";
}

// One row per query: the hash of the name a movie asks for, and the function that builds the
// answer.
struct UiQueryEntry {
  uint32_t key;
  MovieCommandMaps::QueryHandler handler;
};

// Registered so that the query has a handler, though the reply carries neither a command nor a
// value.
URLEncoder UiEmptyReply(URLDecoder&) { return URLEncoder(kUiReplyBytes); }

// Builds a reply that names its command and carries no values after it.
URLEncoder UiNameOnlyReply(const char* name) {
  URLEncoder reply(kUiTinyReplyBytes);
  reply.SetCommand(name);
  return reply;
}

URLEncoder UiOSSObjectives(URLDecoder&) { return UiNameOnlyReply("OSSObjectives"); }
URLEncoder UiNemesisKilled(URLDecoder&) { return UiNameOnlyReply("nemesisKilled"); }
// Unlike the two replies above, this one does not even set a command name.
URLEncoder UiMedalStats(URLDecoder&) { return URLEncoder(kUiTinyReplyBytes); }

// In the order the movies' table gives them.
const UiQueryEntry kUiQueries[] = {
    {NameCrc("playerStatistics"), UiEmptyReply},
    {NameCrc("levelObjectives"), CUIManager::LoadVarLevelObjectives},
    {NameCrc("mapInfo"), CUIManager::LoadVarMapInfo},
    {NameCrc("missionInfo"), CUIManager::LoadVarMissionInfo},
    {NameCrc("avOptions"), CUIManager::LoadVarAVOptions},
    {NameCrc("gameSettings"), CUIManager::LoadVarGameSettings},
    {NameCrc("buttonConfigTexts"), CUIManager::LoadVarButtonConfigTexts},
    {NameCrc("regularStats"), CUIManager::LoadVarRegularStats},
    {NameCrc("getCampaignName"), CUIManager::LoadVarGetCampaignName},
    {NameCrc("getMissionName"), CUIManager::LoadVarGetMissionName},
    {NameCrc("OSSObjectives"), UiOSSObjectives},
    {NameCrc("nemesisKilled"), UiNemesisKilled},
    {NameCrc("medalStats"), UiMedalStats},
    {NameCrc("campaignMedalStats"), CUIManager::LoadVarCampaignMedalStats},
    {NameCrc("missionObjectives"), CUIManager::LoadVarMissionObjectives},
    {NameCrc("getCheatsList"), CUIManager::LoadVarGetCheatsList},
    {NameCrc("memoryCardStartup"), CUIManager::LoadVarMemoryCardStartup},
    {NameCrc("getString"), CUIManager::LoadVarGetString},
    {NameCrc("getOpenMovieFrame"), CUIManager::LoadVarGetOpenMovieFrame},
    {NameCrc("ptrCalibState"), CUIManager::LoadVarPtrCalibState},
    {NameCrc("getGestureOptions"), CUIManager::LoadVarGetGestureOptions},
    {NameCrc("getButtonActions"), CUIManager::LoadVarGetButtonActions},
    {NameCrc("getButtonActionLabels"), CUIManager::LoadVarGetButtonActionLabels},
};

// The placeholder labels of the game's control actions, by control index
// (input/ControlEvents.h).
struct UiPlaceholder {
  // An index into g_ControlEvents, stored in the row because the list has gaps: 5 and 15 to 18
  // have no label, so a row's position says nothing about its control.
  int controlIndex;
  const char* text;
};
// UIManagerStringTableLookup searches from the top, so if two controls share an action id, the
// earlier row gives the label.
constexpr UiPlaceholder kUiActionLabels[] = {
    {0, "zzz Move"},           {1, "zzz Look"},          {2, "zzz Turn"},        {3, "zzz Strafe"},
    {4, "zzz Jump"},           {6, "zzz Aim"},           {7, "zzz Fire"},        {8, "zzz Reload"},
    {9, "zzz Change Weapon"},  {10, "zzz Enable Scope"}, {11, "zzz Disable Scope"}, {12, "zzz Melee"},
    {13, "zzz Action"},        {14, "zzz -"},            {19, "zzz Grenade"},    {20, "zzz Hold for sprint"},
};
// Labels of keys that are no control action.
constexpr uint32_t kUiCrouchKey = 0x87DAF62E;
constexpr uint32_t kUiObjectiveMenuKey = 0xD65B8479;

}  // namespace

// Called with true to install the handlers and with false to take them out again. Both directions
// walk kUiQueries, so a new row is registered and unregistered without further changes here.
void CUIManager::RegisterQueries(bool on) {
  if (on) {
    MovieCommandMaps::RegisterGetExternVariableHandler(GetExternVar);
    MovieCommandMaps::RegisterSetExternVariableHandler(SetExternVar);
  } else {
    // The two extern variable handlers are single slots rather than keyed entries, so they are
    // cleared by storing null.
    MovieCommandMaps::RegisterGetExternVariableHandler(nullptr);
    MovieCommandMaps::RegisterSetExternVariableHandler(nullptr);
  }
  for (const UiQueryEntry& entry : kUiQueries) {
    if (on) {
      MovieCommandMaps::RegisterLoadVariablesHandler(entry.key, entry.handler);
    } else {
      MovieCommandMaps::UnregisterLoadVariablesHandler(entry.key);
    }
  }
}

// Answers with name and value pairs and sets no command, unlike the handlers below that send
// values by position.
URLEncoder CUIManager::LoadVarMissionInfo(URLDecoder&) {
  URLEncoder reply(kUiReplyBytes);
  int campaign = -1;
  int mission = -1;
  // Both numbers start at -1 and stay there when the service is unset, which makes the test below
  // choose "Unknown" for both names.
  if (auto* const current = kestrel::game::g_services.currentCampaignMission) current(&campaign, &mission);
  const bool known = campaign != -1 && mission != -1;
  reply.AppendNameValue("campaign", known ? UiCampaignName(campaign) : "Unknown");
  reply.AppendNameValue("mission", known ? UiMissionName(campaign, mission) : "Unknown");
  static constexpr const char* kDifficulties[] = {"Green", "Veteran", "Elite", "Hero"};
  // Without settings the difficulty is taken as 0, which reads "Green" below.
  const int32_t difficulty = g_GameSettings.GetCoreSettings() != nullptr ? g_GameSettings.GetDifficulty() : 0;
  // Indices 1 to 3 read the table, so 3 gives "Hero". 0 and anything out of range, such as 4 or
  // -1, take the "Green" fallback and never index the array.
  reply.AppendNameValue("difficulty", difficulty >= 1 && difficulty <= 3 ? kDifficulties[difficulty] : "Green");
  return reply;
}

// The values go out by position and without names, so their order is part of the agreement with
// the movie: volumes 1, 2 and 0, then the subtitle flag, then the sound mode.
URLEncoder CUIManager::LoadVarAVOptions(URLDecoder&) {
  URLEncoder reply(kUiReplyBytes);
  reply.SetCommand("avOptions");
  const SCoreGameSettings* core = UiQueryCore();
  if (core == nullptr) return reply;
  const SPlayerProfile& profile = core->profile;
  // A volume becomes a whole percentage by cutting off the fraction: 0.756 is sent as 75.
  reply.AppendValue(static_cast<int32_t>(profile.volumes[1] * 100.0f));
  reply.AppendValue(static_cast<int32_t>(profile.volumes[2] * 100.0f));
  reply.AppendValue(static_cast<int32_t>(profile.volumes[0] * 100.0f));
  reply.AppendValue((profile.profileFlags & SPlayerProfile::kFlagMultiLanguageSubtitles) != 0 ? 1 : 0);
  reply.AppendValue(g_GameSettings.GetSoundModeValue());
  return reply;
}

// Sends three numbers after the command: deaths and medals of one mission, then the medals of its
// campaign. A mission without a record still sends zeros, so the positions stay the same.
URLEncoder CUIManager::LoadVarRegularStats(URLDecoder& query) {
  URLEncoder reply(kUiShortReplyBytes);
  reply.SetCommand("regularStats");
  // Items 1 and 2 hold the one-based campaign and mission, so both are present from a count of
  // three. With fewer items the query means campaign 1, mission 1.
  const int campaign = query.GetCount() >= 3 ? query.Int(1) : 1;
  const int mission = query.GetCount() >= 3 ? query.Int(2) : 1;
  SCoreGameSettings* core = UiQueryCore();
  if (core == nullptr) return reply;
  // The profile counts from zero: a query for campaign 2, mission 3 looks up 1 and 2. A negative
  // index means there is no record.
  const int index = g_GameSettings.GetIndexIntoFinishedLevelData(campaign - 1, mission - 1);
  const SFinishedLevelData* record = index >= 0 ? &core->profile.finishedLevels[index] : nullptr;
  reply.AppendValue(record != nullptr ? static_cast<int32_t>(record->died) : 0);
  reply.AppendValue(record != nullptr ? static_cast<int32_t>(record->medals) : 0);
  // The campaign is bounded on both sides because it indexes campaignMedals. The mission indexes
  // nothing here, so it is tested from below only.
  const bool inRange = campaign >= 1 && campaign <= SPlayerProfile::kCampaigns && mission >= 1;
  reply.AppendValue(inRange ? static_cast<int32_t>(core->profile.campaignMedals[campaign - 1]) : 0);
  return reply;
}

// Movies count campaigns from one: 1 asks for the name of campaign 0, while 0 or less gives
// "Unknown" without asking.
URLEncoder CUIManager::LoadVarGetCampaignName(URLDecoder& query) {
  URLEncoder reply(kUiShortReplyBytes);
  const int campaign = query.Int(1);
  reply.AppendNameValue("campaignName", campaign > 0 ? UiCampaignName(campaign - 1) : "Unknown");
  return reply;
}

URLEncoder CUIManager::LoadVarGetMissionName(URLDecoder& query) {
  URLEncoder reply(kUiShortReplyBytes);
  const int campaign = query.Int(1);
  const int mission = query.Int(2);
  // Both numbers must be positive before they are lowered to zero-based; one bad number makes the
  // whole answer "Unknown".
  reply.AppendNameValue("missionName", campaign > 0 && mission > 0 ? UiMissionName(campaign - 1, mission - 1) : "Unknown");
  return reply;
}

// Sends the campaign's medals first and then one value for each finished level of that campaign,
// in the order the profile stores them. The mission numbers are not sent.
URLEncoder CUIManager::LoadVarCampaignMedalStats(URLDecoder& query) {
  URLEncoder reply(kUiTinyReplyBytes);
  reply.SetCommand("campaignMedalStats");
  const SCoreGameSettings* core = UiQueryCore();
  const int campaign = query.Int(1);
  // The range test has to come before the array access below. A refused query still gets its
  // command name back, with no values.
  if (query.GetCount() < 2 || core == nullptr || campaign < 1 || campaign > SPlayerProfile::kCampaigns) return reply;
  reply.AppendValue(static_cast<int32_t>(core->profile.campaignMedals[campaign - 1]));
  for (const SFinishedLevelData& record : core->profile.finishedLevels) {
    // Records hold a zero-based campaign, so a query for campaign 3 picks the records marked 2.
    if (record.campaign == campaign - 1) reply.AppendValue(static_cast<int32_t>(record.medals));
  }
  return reply;
}

URLEncoder CUIManager::LoadVarGetCheatsList(URLDecoder&) {
  URLEncoder reply(kUiReplyBytes);
  reply.SetCommand("CheatsList");
  // The number of cheats that follow, three values each: label, then two flags. It is written by
  // hand and must change together with the list.
  reply.AppendValue(2);
  reply.AppendValue("$SP_CheatGod");
  // The flag stored after the cheat's own index is sent before the one at the index itself; the
  // ammo cheat below keeps the same order.
  reply.AppendValue(static_cast<int32_t>(g_cheats.flags[SCheatFlags::kGodMode + 1]));
  reply.AppendValue(static_cast<int32_t>(g_cheats.flags[SCheatFlags::kGodMode]));
  reply.AppendValue("$SP_CheatAmmo");
  reply.AppendValue(static_cast<int32_t>(g_cheats.flags[SCheatFlags::kUnlimitedAmmo + 1]));
  reply.AppendValue(static_cast<int32_t>(g_cheats.flags[SCheatFlags::kUnlimitedAmmo]));
  return reply;
}

// Reading the flag does not clear it, so repeated queries give the same answer until it is changed
// elsewhere.
URLEncoder CUIManager::LoadVarMemoryCardStartup(URLDecoder&) {
  URLEncoder reply(kUiReplyBytes);
  reply.SetCommand("memoryCardStartup");
  reply.AppendValue(s_bMemoryCardStarup ? 1 : 0);
  return reply;
}

URLEncoder CUIManager::LoadVarGetString(URLDecoder& query) {
  URLEncoder reply(kUiReplyBytes);
  const char* item = query.Text(1);
  // A leading '$' marks a string table key, and the hash is taken without it: "$Foo" looks up the
  // hash of "Foo". An unknown key answers "none", while an item without '$' gets the name with no
  // value.
  if (query.HasItem(1) && item[0] == '$') {
    const char* text = System::StringTable::Find(ZQ::CRC32::CalcString(item + 1));
    reply.AppendNameValue("stringValue", text != nullptr ? text : "none");
  } else {
    reply.AppendName("stringValue");
  }
  return reply;
}

URLEncoder CUIManager::LoadVarGetButtonActionLabels(URLDecoder&) {
  URLEncoder reply(kUiReplyBytes);
  reply.SetCommand("getButtonActionLabels");
  // Appends exactly one value for each action, so a label's position is its action number. A
  // missing string is replaced by a placeholder, as skipping it would shift the labels after it.
  for (int action = 0; action < kestrel::ui::kUiActionCount; ++action) {
    const char* text = System::StringTable::Find(kestrel::ui::UiActionId(action));
    reply.AppendValue(text != nullptr ? text : UIManagerStringTableLookup(kestrel::ui::UiActionId(action)));
  }
  return reply;
}

// Turns an action id into a placeholder label, trying the control events first and then the fixed
// keys. It never returns null, so LoadVarGetButtonActionLabels can append the result as it is.
const char* CUIManager::UIManagerStringTableLookup(uint32_t id) {
  for (const UiPlaceholder& label : kUiActionLabels) {
    // The ids are read from g_ControlEvents on each call; the rows hold just the control's index.
    if (g_ControlEvents[label.controlIndex].actionId == id) return label.text;
  }
  if (id == kestrel::ui::kUiActionNotUsed) return "zzz Not Used";
  if (id == kestrel::ui::kUiPauseKey) return "zzz Pause";
  if (id == kUiCrouchKey) return "zzz Stand/Crouch/Prone";
  if (id == kUiObjectiveMenuKey) return "zzz Objective Menu on/off";
  return "zzz Not Found";
}

// Finds the variable by the hash of its name. A null name gives an empty answer, and an unknown
// one gives an empty answer and a debug message.
URLEncoder CUIManager::GetExternVar(const char* name) {
  URLEncoder answer(kUiExternBytes);
  if (name == nullptr) return answer;
  const SCoreGameSettings* core = UiQueryCore();
  int campaign = -1;
  int mission = -1;
  // The hash is made at run time while the NameCrc labels are fixed at compile time, so a case can
  // match only as long as both functions hash alike.
  switch (ZQ::CRC32::CalcString(name)) {
    case 0x4A01B344:
      answer.AppendValue(GetStartScreen(GetGameState()));
      break;
    case NameCrc("difficulty"):
      // The movies count difficulty from one: a stored 0 is answered as 1. Without settings the
      // answer is 2, the same as for a stored 1.
      answer.AppendValue(core != nullptr ? g_GameSettings.GetDifficulty() + 1 : 2);
      break;
    case NameCrc("campaign"):
    case 0x8DC4FE11:
      // The choice SetExternVar stored, given back without an offset.
      answer.AppendValue(s_campaign);
      break;
    case NameCrc("mission"):
    case 0x9305A5F0:
      answer.AppendValue(s_mission);
      break;
    case 0x38261473:
    case 0xA120F64D:
      // These two cases ask for the campaign and mission being played, not the stored choice. The
      // service counts from zero, so campaign 1 and mission 4 are answered as 2 and 5, and an
      // unset service leaves -1, answered as 0.
      if (auto* const current = kestrel::game::g_services.currentCampaignMission) current(&campaign, &mission);
      answer.AppendValue((ZQ::CRC32::CalcString(name) == 0x38261473 ? campaign : mission) + 1);
      break;
    case 0x8D79F120:
      answer.AppendValue(s_difficultyChosen ? "1" : "0");
      break;
    case 0x0B545BBA:
      answer.AppendValue(CScreen::m_sWidthScale, 8);
      break;
    case 0x31098462:
      answer.AppendValue(g_GameSettings.GetLanguage());
      break;
    case 0x0F9038C4:
      answer.AppendValue(static_cast<int32_t>(g_GameSettings.GetSkuType()));
      break;
    case 0xE1A1317B:
      answer.AppendValue(CControllerConfigProfile::GetNumCustomProfiles());
      break;
    case 0x388C1221:
      answer.AppendValue(static_cast<int32_t>(g_inputMgr.GetDefinitionCount()));
      break;
    case 0xA4B23822:
      answer.AppendValue(g_GameSettings.IsAutosaveEnabled() ? 1 : 0);
      break;
    case 0x15B161FA:
      // A value of the settings no screen of this game sets.
      answer.AppendValue(0);
      break;
    default:
      VyxAuxZQGLVESK_DebugPrint("%s not found for GetExternVar\n", name);
      break;
  }
  return answer;
}

// Accepts just difficulty, campaign and mission, and just while the shell is up. Null or empty
// names and values are dropped without a message.
void CUIManager::SetExternVar(const char* name, const char* value) {
  if (name == nullptr || value == nullptr || name[0] == '\0' || value[0] == '\0') return;
  char text[64];
  // Copies at most 63 characters. strncpy writes no terminator when the value is longer than that,
  // so the last byte is set by hand.
  std::strncpy(text, value, sizeof text - 1);
  text[sizeof text - 1] = '\0';
  URLDecoder decoder(text);
  decoder.Decode(",");
  const bool known = std::strcmp(name, "difficulty") == 0 || std::strcmp(name, "campaign") == 0 ||
                     std::strcmp(name, "mission") == 0;
  // This test comes before the shell test, so an unknown name is dropped silently while a known
  // name refused inside a level leaves a debug message.
  if (!known) return;
  // Inside a level the campaign choice is not the movies' to change.
  if (!UiQueryOnShell()) {
    VyxAuxZQGLVESK_DebugPrint("%s not found for SetExternVar\n", name);
    return;
  }
  if (std::strcmp(name, "difficulty") == 0) {
    SetDifficulty(decoder);
  } else if (std::strcmp(name, "campaign") == 0) {
    // The value holds no command in front, so the number is item 0 here, where the query handlers
    // read their first argument from item 1.
    s_campaign = decoder.Int(0);
  } else if (std::strcmp(name, "mission") == 0) {
    s_mission = decoder.Int(0);
  }
}
