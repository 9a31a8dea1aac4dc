/*
 * Turns movie commands into save-memory jobs and carries their results back to the movie.
 * RunCommand copies the decoded arguments into Items, and a job command takes item 0 as the script
 * function to call back. BeginJob guards the start and keeps the UI state in m_ePreviousState; the
 * Post callback handed to the job restores that state, updates the settings where needed and then
 * calls the movie. A command refused for unready memory answers at once through
 * g_callbackFunction. Queries start no job: they build their reply directly from the settings
 * profile or the current storage message.
 */
#include "ui/frontend/UILoadSaveHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/Sound.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "savedata/StorageMessages.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "vui/Vyx.h"

LoadSaveJobs g_loadSaveJobs;
int32_t CUILoadSaveHandler::m_ePreviousState = 0;

namespace {

using Items = CUILoadSaveHandler::Items;
using CommandFunction = void (*)(const Items& items);

// The front end's level, which has no finished-level record.
constexpr uint32_t kFrontEndLevelId = kestrel::game::kShellLevelCrc;
// Counts characters without a terminating NUL; the name writers below clear the whole field before
// they copy.
constexpr int kProfileNameCharacters = 8;
constexpr uint8_t kCheatProfileFlag = 0x20;
constexpr char kBusyReport[] =
    "!!!!!!!ACTIONSCRIPT CALLING MEMORY CARD OPERATION BEFORE PREVIOUS OPERATION FINISHED!!!!!!!\n";

// The replies' capacities, terminating NUL included.
constexpr int32_t kMemcardMsgInfoBytes = 64;
constexpr int32_t kProfileFileNameBytes = 1024;
constexpr int32_t kLevelsCompletedInfoBytes = 256;

// The pointer array borrows the strings of `arguments`, so both must live until VyxCallFunction
// returns.
void CallMovieFunctionOfThePlayer(const char* function, const Items& arguments) {
  std::vector<const char*> texts;
  texts.reserve(arguments.size());
  for (const std::string& argument : arguments) texts.push_back(argument.c_str());
  VyxCallFunction(function, nullptr, 0, nullptr, static_cast<int32_t>(texts.size()), texts.data());
}

// Starts as the player's own call and is never null: SetMovieFunction puts this default back when
// given null, which is why CallBack calls it without a test.
CUILoadSaveHandler::MovieFunction g_movieFunction = CallMovieFunctionOfThePlayer;
CUILoadSaveHandler::MiniProfileNamer g_miniProfileNamer = nullptr;

void NameMiniProfiles(SPlayerProfile& profile) {
  if (g_miniProfileNamer != nullptr) g_miniProfileNamer(profile);
}

// The movie's script function named by a command, called back with `arguments`.
std::string g_callbackFunction;

// An empty function name means the movie wants no answer, so nothing is called.
void CallBack(const std::string& function, const Items& arguments) {
  if (!function.empty()) g_movieFunction(function.c_str(), arguments);
}

// Returns a reference, so the empty fallback has to be static to outlive the call. With it a
// missing item reads like an empty one, which atoi turns into 0.
const std::string& ItemOr(const Items& items, size_t index) {
  static const std::string kEmpty;
  return index < items.size() ? items[index] : kEmpty;
}

SPlayerProfile& SettingsProfile() { return g_GameSettings.GetCoreSettings()->profile; }

// Steps 1 to 4 of every command that starts a job (a job the game has not filled in
// never starts); false when it did not start (the
// movie was called back with `nothing` when the save memory is not ready).
bool BeginJob(const char* busyText, bool needsReadyMemory, const Items& nothing) {
  // Both hooks are required, since a job started without them could not be kept from overlapping
  // another. This refusal and the busy one below do not call the movie back.
  if (g_loadSaveJobs.isBusy == nullptr || g_loadSaveJobs.setBusy == nullptr) return false;
  if (g_loadSaveJobs.isBusy()) {
    SysPrintMsg(kBusyReport);
    SysPrintMsg("%s\n", busyText);
    return false;
  }
  g_loadSaveJobs.setBusy(true);
  if (needsReadyMemory && !g_GameSettings.IsSaveMemoryReady()) {
    // The busy mark is taken back before the movie is called, so a script that issues another
    // command from inside its callback is not turned away as busy.
    g_loadSaveJobs.setBusy(false);
    CallBack(g_callbackFunction, nothing);
    return false;
  }
  // Taken last, after every refusal, so a command that does not start leaves the UI state alone.
  // The result callback gives this value back through RestoreState; without the hook the saved
  // state is 0.
  CUILoadSaveHandler::m_ePreviousState =
      g_loadSaveJobs.enterMemoryCardState != nullptr ? g_loadSaveJobs.enterMemoryCardState() : 0;
  return true;
}

// Each result callback runs this first, so the movie's function is called with the UI already out
// of the memory-card state. The saved value is cleared afterwards and holds for one job.
void RestoreState() {
  if (g_loadSaveJobs.setGameState != nullptr) g_loadSaveJobs.setGameState(CUILoadSaveHandler::m_ePreviousState);
  CUILoadSaveHandler::m_ePreviousState = 0;
}

void SetMemoryCardStartup(bool running) {
  if (g_loadSaveJobs.setMemoryCardStartup != nullptr) g_loadSaveJobs.setMemoryCardStartup(running);
}

// Ends both kinds of start-up. The start-up mark is cleared even after an interactive start, which
// never set it. Just the exact text "true" makes the save memory ready, and the other job commands
// depend on that through BeginJob. Autosave is switched off whatever the result.
void PostStartMemoryCardCallback(const char* function, const char* result) {
  RestoreState();
  SetMemoryCardStartup(false);
  g_GameSettings.SetSaveMemoryReady(std::strcmp(result, "true") == 0);
  if (g_loadSaveJobs.setAutosave != nullptr) g_loadSaveJobs.setAutosave(false);
  CallBack(function, {result});
}

void PostCreateSinglePlayerProfileCallback(const char* function, const char* result) {
  RestoreState();
  // Every result except "save_no_profile_change" takes over the manager's copy of the profile, so
  // the test names the one exception and not the successes.
  if (std::strcmp(result, "save_no_profile_change") != 0 && g_loadSaveJobs.profile != nullptr) {
    SettingsProfile() = *g_loadSaveJobs.profile();
    // The settings profile is passed to itself here: the assignment above has already copied the
    // fields, so the call just brings the sound engine and sound mode into line.
    CUILoadSaveHandler::LoadPlayerSettings(SettingsProfile());
    g_GameSettings.SetProfileInUse(true);
  }
  if (g_loadSaveJobs.setCreatingProfile != nullptr) g_loadSaveJobs.setCreatingProfile(false);
  CallBack(function, {result, SettingsProfile().saveName});
}

void PostSaveSinglePlayerProfileCallback(const char* function, const char* result) {
  RestoreState();
  CallBack(function, {result});
}

void PostLoadSinglePlayerProfileCallback(const char* function, const char* result) {
  RestoreState();
  // Stricter than after a create: here "true" alone replaces the settings profile, and any other
  // result leaves the player's current settings as they were.
  if (std::strcmp(result, "true") == 0 && g_loadSaveJobs.profile != nullptr) {
    SettingsProfile() = *g_loadSaveJobs.profile();
    CUILoadSaveHandler::LoadPlayerSettings(SettingsProfile());
    g_GameSettings.SetProfileInUse(true);
  }
  // The file name comes from the manager, not from the command's arguments, and is empty without
  // the hook.
  CallBack(function, {result, g_loadSaveJobs.fileName != nullptr ? g_loadSaveJobs.fileName() : ""});
}

void PostScanForProfilesCallback(const char* function, const char* result) {
  RestoreState();
  CallBack(function, {result});
}

void PostDeletePlayerProfileCallback(const char* function, const char* result) {
  RestoreState();
  CallBack(function, {result});
}

uint32_t DefaultDevice() { return g_loadSaveJobs.defaultDevice != nullptr ? g_loadSaveJobs.defaultDevice() : 0; }

void StartMemoryCardWith(const Items& items, bool onInteractive) {
  if (items.empty()) return;
  g_callbackFunction = items[0];
  // The missing-hook test stands before BeginJob in every job command: BeginJob marks the manager
  // busy and enters the memory-card state, and with no job to run no result callback would undo
  // that. Ready memory is not demanded here because this is the job that establishes it.
  if (g_loadSaveJobs.startUp == nullptr || !BeginJob("startMemoryCard", false, {})) return;
  // Set before the job starts, because the result callback clears it; set afterwards, a job that
  // ended at once would leave the mark on.
  if (!onInteractive) SetMemoryCardStartup(true);
  g_loadSaveJobs.startUp(onInteractive, items[0].c_str(), PostStartMemoryCardCallback);
}

void StartMemoryCard(const Items& items) { StartMemoryCardWith(items, false); }
void StartMemoryCardOnInteractive(const Items& items) { StartMemoryCardWith(items, true); }

// A new profile of the given name (its first 8 characters), saved as a new profile.
void CreateProfile(const Items& items, const std::string& name) {
  // Both create commands come here and differ just in how they pick the name. The profile is built
  // in a local variable, and the settings profile changes in the result callback, once the job has
  // answered. The local and the text of item 0 both end with the command, so a job that runs on
  // after saveProfile returns needs its own copies.
  if (items.empty()) return;
  g_callbackFunction = items[0];
  if (g_loadSaveJobs.saveProfile == nullptr || !BeginJob("createSinglePlayerProfile", true, {"save_nothing", ""})) return;
  SPlayerProfile profile;
  profile.TotalReset();
  // strncpy writes no NUL when the name has 8 characters or more, so the field is cleared first
  // and the bytes after the copied ones are zero.
  std::memset(profile.saveName, 0, sizeof profile.saveName);
  std::strncpy(profile.saveName, name.c_str(), kProfileNameCharacters);
  profile.deviceIndex = DefaultDevice();
  // The -1 is stored as the value of each filled record, with the level marked as not completed.
  CUILoadSaveHandler::InitializeProfileFinishedLevelData(profile, false, -1);
  NameMiniProfiles(profile);
  if (g_loadSaveJobs.setCreatingProfile != nullptr) g_loadSaveJobs.setCreatingProfile(true);
  g_loadSaveJobs.saveProfile(profile, false, items[0].c_str(), PostCreateSinglePlayerProfileCallback);
}

void CreateSinglePlayerProfile(const Items& items) { CreateProfile(items, items.size() >= 2 ? items[1] : ""); }

// Needs three items before it accepts the name in item 1; the third has to be present but its text
// is not read. With fewer items the profile gets an empty name.
void CreateProfileInSelectedSlot(const Items& items) { CreateProfile(items, items.size() >= 3 ? items[1] : ""); }

void SaveSinglePlayerProfile(const Items& items) {
  if (items.empty()) return;
  g_callbackFunction = items[0];
  if (g_loadSaveJobs.saveProfile == nullptr || !BeginJob("saveSinglePlayerProfile", true, {"save_nothing"})) return;
  // The device is refreshed before each save, so the profile goes out with the current default and
  // not the one it was created or loaded with.
  SettingsProfile().deviceIndex = DefaultDevice();
  g_loadSaveJobs.saveProfile(SettingsProfile(), false, items[0].c_str(), PostSaveSinglePlayerProfileCallback);
}

void AutosaveSinglePlayerProfile(const Items& items) {
  if (items.size() < 2) return;
  g_callbackFunction = items[0];
  // Asked before BeginJob, so an autosave with nothing pending answers the movie without touching
  // the busy mark or the UI state.
  if (!g_GameSettings.IsSavePending()) {
    CallBack(g_callbackFunction, {"save_nothing"});
    return;
  }
  if (g_loadSaveJobs.saveProfile == nullptr || !BeginJob("autosaveSinglePlayerProfile", true, {"save_nothing"})) return;
  SettingsProfile().deviceIndex = DefaultDevice();
  // Item 1 must read as exactly 1 to pass the autosave flag; with "0" or "2" the job still runs,
  // as an ordinary save.
  g_loadSaveJobs.saveProfile(SettingsProfile(), std::atoi(items[1].c_str()) == 1, items[0].c_str(),
                             PostSaveSinglePlayerProfileCallback);
}

void LoadSinglePlayerProfile(const Items& items) {
  if (items.empty()) return;
  g_callbackFunction = items[0];
  // Without a file name there is nothing to load; the movie gets the same answer as when the save
  // memory is not ready, a result with an empty file name.
  if (items.size() < 2) {
    CallBack(g_callbackFunction, {"true", ""});
    return;
  }
  if (g_loadSaveJobs.loadProfile == nullptr || !BeginJob("loadSinglePlayerProfile", true, {"true", ""})) return;
  g_loadSaveJobs.loadProfile(items[1].c_str(), DefaultDevice(), items[0].c_str(), PostLoadSinglePlayerProfileCallback);
}

void ScanForProfiles(const Items& items) {
  if (items.empty()) return;
  g_callbackFunction = items[0];
  if (items.size() < 3) {
    CallBack(g_callbackFunction, {"scan_no_profile_info"});
    return;
  }
  const int maximum = std::atoi(items[1].c_str());
  if (maximum <= 0) {
    CallBack(g_callbackFunction, {"scan_no_profile_info"});
    return;
  }
  if (g_loadSaveJobs.scanProfiles == nullptr || !BeginJob("scanForProfiles", true, {"scan_no_profile_info"})) return;
  // The limit is clamped because the job takes 16 bits: "40000" becomes 32767, where a bare cast
  // would turn it negative. Item 2 switches quiet off just for the exact text "false"; any other
  // text leaves it on.
  g_loadSaveJobs.scanProfiles(static_cast<int16_t>(std::min(maximum, 0x7FFF)), items[2] != "false", items[0].c_str(),
                              PostScanForProfilesCallback);
}

void DeletePlayerProfile(const Items& items) {
  if (items.empty()) return;
  g_callbackFunction = items[0];
  if (items.size() < 2) {
    CallBack(g_callbackFunction, {"delete_nothing"});
    return;
  }
  if (g_loadSaveJobs.deleteProfile == nullptr || !BeginJob("deletePlayerProfile", true, {"delete_nothing"})) return;
  g_loadSaveJobs.deleteProfile(items[1].c_str(), DefaultDevice(), items[0].c_str(), PostDeletePlayerProfileCallback);
}

// Reads the current setting from the game settings but writes it through the job hook, so without
// the hook the command does nothing.
void ToggleAutosave(const Items&) {
  if (g_loadSaveJobs.setAutosave != nullptr) g_loadSaveJobs.setAutosave(!g_GameSettings.IsAutosaveEnabled());
}

void RespondToMemcardMsg(const Items& items) {
  // An answer counts just while the memory-card state is on, so a late click from a movie cannot
  // reply to a message that is no longer being shown.
  if (items.size() < 2 || g_loadSaveJobs.inMemoryCardState == nullptr || !g_loadSaveJobs.inMemoryCardState()) return;
  StorageMessages* messages = g_loadSaveJobs.messages != nullptr ? g_loadSaveJobs.messages() : nullptr;
  if (messages == nullptr) return;
  const TRCMsg& current = messages->CurrentMessage();
  const long option = std::strtol(items[1].c_str(), nullptr, 10);
  // Item 1 is an index into the message's options. It is tested while still signed, so "-1" is
  // rejected here and not cast to a huge unsigned value; with two options, 0 and 1 pass.
  if (current.needsReply == 0 || option < 0 || option >= static_cast<long>(current.optionCount)) return;
  messages->ProcessResponse(static_cast<uint32_t>(std::strtoul(items[0].c_str(), nullptr, 10)),
                            static_cast<uint32_t>(option));
}

void ToggleDefaultReply(const Items& items) {
  if (StorageMessages* messages = g_loadSaveJobs.messages != nullptr ? g_loadSaveJobs.messages() : nullptr)
    messages->useDefaultReplies.store(std::atoi(ItemOr(items, 0).c_str()) != 0);
}

void ToggleDialogDisplay(const Items& items) {
  if (StorageMessages* messages = g_loadSaveJobs.messages != nullptr ? g_loadSaveJobs.messages() : nullptr)
    messages->dialogDisplay.store(std::atoi(ItemOr(items, 0).c_str()) != 0);
}

// Overwrites the settings profile in place and starts no job, so nothing is saved here and the
// movie is not called back. The choice is not the difficulty itself: 2 gives 1, 3 gives 3, 4 gives
// 2, and any other choice, a missing one included, gives 0.
void CreateCheatProfile(const Items& items) {
  const int choice = std::atoi(ItemOr(items, 0).c_str());
  const char* name = nullptr;
  int32_t difficulty = 0;
  switch (choice) {
    case 2:
      name = System::StringTable::FindWithDefault(0xD6F25CFC, "$SP_Veteran");
      difficulty = 1;
      break;
    case 3:
      name = System::StringTable::FindWithDefault(0xB0E83ED1, "$SP_Elite");
      difficulty = 3;
      break;
    case 4:
      name = g_GameSettings.GetLanguage() == 2 ? "Elite" : System::StringTable::FindWithDefault(0xB0E83ED1, "$SP_Elite");
      difficulty = 2;
      break;
    default: name = System::StringTable::FindWithDefault(0x0D4739AC, "$SP_Recruit"); break;
  }
  SPlayerProfile& profile = SettingsProfile();
  profile.TotalReset();
  std::memset(profile.saveName, 0, sizeof profile.saveName);
  // Cut to 8 characters like a typed name: the fallback text "$SP_Recruit" would be stored as
  // "$SP_Recr".
  std::strncpy(profile.saveName, name != nullptr ? name : "", kProfileNameCharacters);
  profile.difficulty = difficulty;
  // The difficulty is held twice, in the profile and in the core settings, and the two are kept
  // equal here.
  g_GameSettings.GetCoreSettings()->difficulty = difficulty;
  profile.profileFlags |= kCheatProfileFlag;
  CUILoadSaveHandler::InitializeProfileFinishedLevelData(profile, true, difficulty);
  NameMiniProfiles(profile);
}

URLEncoder MemcardMsgInfo(URLDecoder&) {
  URLEncoder reply(kMemcardMsgInfoBytes);
  StorageMessages* messages = g_loadSaveJobs.messages != nullptr ? g_loadSaveJobs.messages() : nullptr;
  const TRCMsg none{};
  const TRCMsg& current = messages != nullptr ? messages->CurrentMessage() : none;
  reply.SetCommand("memcardMsgID");
  reply.AppendValue(static_cast<int32_t>(current.messageId));
  reply.AppendName("memcardOptionID");
  // A message without options still sends one value, -1, so the movie finds memcardOptionID
  // filled. A message with options sends their ids in order, and the position in that list is what
  // respondToMemcardMsg expects back.
  if (current.optionCount == 0) reply.AppendValue(-1);
  // Bounded by the array as well as by the count, so a count larger than the array cannot read
  // past its end.
  for (uint32_t i = 0; i < current.optionCount && i < std::size(current.options); ++i)
    reply.AppendValue(static_cast<int32_t>(current.options[i].id));
  return reply;
}

URLEncoder ProfileFileName(URLDecoder&) {
  URLEncoder reply(kProfileFileNameBytes);
  reply.SetCommand("profileFileName");
  // The name is held to its field (a profile's name need not end inside it) and
  // escaped: a player's name must not add variables to the reply or cut it short.
  const SPlayerProfile& profile = SettingsProfile();
  reply.AppendEscapedValue(std::string(profile.saveName, strnlen(profile.saveName, sizeof profile.saveName)).c_str());
  return reply;
}

URLEncoder LevelsCompletedInfo(URLDecoder&) {
  URLEncoder reply(kLevelsCompletedInfoBytes);
  reply.SetCommand("levelsCompletedInfo");
  for (const SFinishedLevelData& entry : SettingsProfile().finishedLevels) {
    const int32_t campaign = entry.campaign;
    const int32_t mission = entry.mission;
    // A record marked -1 stands for no mission; it is logged and left out, so the reply can hold
    // fewer items than the profile has records.
    if (campaign == -1 || mission == -1) {
      SysPrintMsg("LOADVARLEVELSCOMPLETEDINFO - Campaign %i, Mission %i is an invalid mission!\n", campaign, mission);
      continue;
    }
    char text[40];
    // The movie counts campaigns and missions from 1: campaign 0, mission 2, completed gives
    // "1:3:1".
    std::snprintf(text, sizeof text, "%i:%i:%i", campaign + 1, mission + 1, static_cast<int>(entry.completed));
    reply.AppendItem(text);
  }
  return reply;
}

// A registered command: the movie's argument text as the handler's items (item 0 is
// there, empty, even for an empty text, as the decoder counts).
template <CommandFunction Function>
void RunCommand(URLDecoder& arguments) {
  Items items;
  for (int32_t i = 0; i < arguments.GetCount(); ++i) items.emplace_back(arguments.Text(i));
  Function(items);
}

struct LoadSaveCommandEntry {
  const char* name;
  MovieCommandMaps::CommandHandler handler;
};

// Initialize and Shutdown both walk this table and hash the names anew, so an entry added or
// renamed here is registered and removed under the same key. The spelling must match the movie's
// exactly, case included.
constexpr LoadSaveCommandEntry kLoadSaveCommands[] = {
    {"startMemoryCard", RunCommand<StartMemoryCard>},
    {"startMemoryCardOnInteractive", RunCommand<StartMemoryCardOnInteractive>},
    {"createSinglePlayerProfile", RunCommand<CreateSinglePlayerProfile>},
    {"saveSinglePlayerProfile", RunCommand<SaveSinglePlayerProfile>},
    {"autosaveSinglePlayerProfile", RunCommand<AutosaveSinglePlayerProfile>},
    {"loadSinglePlayerProfile", RunCommand<LoadSinglePlayerProfile>},
    {"scanForProfiles", RunCommand<ScanForProfiles>},
    {"deletePlayerProfile", RunCommand<DeletePlayerProfile>},
    {"toggleAutosave", RunCommand<ToggleAutosave>},
    {"createProfileInSelectedSlot", RunCommand<CreateProfileInSelectedSlot>},
    {"createCheatProfile", RunCommand<CreateCheatProfile>},
    {"respondToMemcardMsg", RunCommand<RespondToMemcardMsg>},
    {"toggleDefaultReply", RunCommand<ToggleDefaultReply>},
    {"toggleDialogDisplay", RunCommand<ToggleDialogDisplay>},
};

struct LoadSaveQueryEntry {
  const char* name;
  MovieCommandMaps::QueryHandler handler;
};

constexpr LoadSaveQueryEntry kLoadSaveQueries[] = {
    {"memcardMsgInfo", MemcardMsgInfo},
    {"levelsCompletedInfo", LevelsCompletedInfo},
    {"profileFileName", ProfileFileName},
};

}  // namespace

void CUILoadSaveHandler::Initialize() {
  for (const LoadSaveCommandEntry& entry : kLoadSaveCommands)
    MovieCommandMaps::RegisterFSCommandHandler(ZQ::CRC32::CalcString(entry.name), entry.handler);
  for (const LoadSaveQueryEntry& entry : kLoadSaveQueries)
    MovieCommandMaps::RegisterLoadVariablesHandler(ZQ::CRC32::CalcString(entry.name), entry.handler);
}

void CUILoadSaveHandler::Shutdown() {
  for (const LoadSaveCommandEntry& entry : kLoadSaveCommands)
    MovieCommandMaps::UnregisterFSCommandHandler(ZQ::CRC32::CalcString(entry.name));
  for (const LoadSaveQueryEntry& entry : kLoadSaveQueries)
    MovieCommandMaps::UnregisterLoadVariablesHandler(ZQ::CRC32::CalcString(entry.name));
}

void CUILoadSaveHandler::LoadPlayerSettings(const SPlayerProfile& profile) {
  SPlayerProfile& settings = SettingsProfile();
  // Callers may pass the settings profile itself, in which case there is nothing to copy and just
  // the sound calls below matter.
  if (&settings != &profile) {
    for (int i = 0; i < 3; ++i) settings.volumes[i] = profile.volumes[i];
    // Takes over the subtitle bit alone; the other flags of the settings stay. With that bit set
    // in `profile` and clear in the settings, the result is the old flags plus that bit.
    settings.profileFlags = static_cast<uint8_t>((settings.profileFlags & ~SPlayerProfile::kFlagMultiLanguageSubtitles) |
                                                 (profile.profileFlags & SPlayerProfile::kFlagMultiLanguageSubtitles));
    settings.soundMode = profile.soundMode;
  }
  SoundSetVolumes(profile.volumes[0], profile.volumes[1]);
  // The profile and the game settings number the sound modes differently: 1 becomes 2, 2 becomes
  // 0, and anything else becomes 1.
  int32_t mode = 1;
  if (profile.soundMode == 1) mode = 2;
  else if (profile.soundMode == 2) mode = 0;
  g_GameSettings.SetSoundModeValue(mode);
}

// Packs the existing missions into the records without gaps. A campaign slot that answers the
// front end's level id has no mission and is skipped: if mission 1 of campaign 0 is such a slot,
// mission 0 fills record 0 and mission 2 fills record 1. Records after the last one filled are not
// touched, so callers reset the profile first. Without the levelId hook no record is written.
void CUILoadSaveHandler::InitializeProfileFinishedLevelData(SPlayerProfile& profile, bool completed, int32_t difficulty) {
  int next = 0;
  for (int campaign = 0; campaign < SPlayerProfile::kCampaigns; ++campaign) {
    for (int mission = 0; mission < SPlayerProfile::kMissionsPerCampaign; ++mission) {
      const uint32_t id = g_loadSaveJobs.levelId != nullptr ? g_loadSaveJobs.levelId(campaign, mission) : kFrontEndLevelId;
      if (id == kFrontEndLevelId || next >= SPlayerProfile::kFinishedLevels) continue;
      SFinishedLevelData& entry = profile.finishedLevels[next++];
      entry.campaign = campaign;
      entry.mission = mission;
      entry.value = difficulty;
      entry.completed = completed ? 1 : 0;
      // This one mission, 4:3 in the movie's counting, has its medals marked as unused.
      if (campaign == 3 && mission == 2) entry.medals = MEDAL_ENTRY_UNUSED;
    }
  }
}

void CUILoadSaveHandler::SetMiniProfileNamer(MiniProfileNamer namer) { g_miniProfileNamer = namer; }

void CUILoadSaveHandler::SetMovieFunction(MovieFunction function) {
  g_movieFunction = function != nullptr ? function : CallMovieFunctionOfThePlayer;
}
