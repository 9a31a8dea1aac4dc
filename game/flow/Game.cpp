/*
 * Owns the single game object's start and stop, and connects lower layers and the front end to its
 * level table and campaign. Init brings up the two workers and lends one to the save manager, and
 * Shutdown takes that loan back before stopping it. The hooks are lambdas without captures that go
 * through Game::s_Game on every call, so they hold no state of their own and follow whatever the
 * table contains at that moment.
 */
#include "game/flow/Game.h"

#include "core/Services.h"
#include "core/XmlGameDataHandlers.h"
#include "game/Services.h"
#include "save/CLoadSaveMgr.h"
#include "ui/FrontEndSteps.h"

Game Game::s_Game;

bool Game::Init(const char*) {
  // The && stops at the first failure, so the memory card worker is started only once the
  // background worker is running.
  const bool started = background.Init(1, kWorkerStackBytes) == 1 &&
                       memoryCard.Init(1, kWorkerStackBytes) == 1;
  background.SetName("Background");
  memoryCard.SetName("MemoryCard");
  // The save manager gets the worker only if both started; otherwise it is given null.
  CLoadSaveMgr::SetJobThread(started ? &memoryCard : nullptr);
  return started;
}

void Game::Shutdown() {
  campaign = Campaign();
  background.DeInit();
  // Cleared before the DeInit below, so the save manager never holds a pointer to a stopped
  // worker.
  CLoadSaveMgr::SetJobThread(nullptr);
  memoryCard.DeInit();
  levelInfo.Release();
}

namespace {

LevelInfo& Levels() { return Game::s_Game.levelInfo; }

// A level as the front end's movies see it; false for none.
bool DescribeLevel(const Level* level, kestrel::ui::FrontEndLevel* out) {
  // A name CRC of 0 counts as no level, as a null pointer does; out is then left untouched.
  if (level == nullptr || level->nameCrc == 0) return false;
  out->id = level->nameCrc;
  out->type = level->type;
  out->displayName = level->GetDisplayName();
  out->objectiveCount = level->objectiveCount;
  const char* primary = level->GetPrimaryObjective();
  out->primaryObjective = primary != nullptr ? primary : "";
  return true;
}

}  // namespace

void FillLevelTableServices() {
  auto& table = kestrel::core::g_services.levelTable;
  table.isSetUp = [] { return Levels().IsInitialised(); };
  table.setUp = [](uint32_t count) { return Levels().Init(count); };
  table.selectLevel = [](uint32_t levelCrc) { Levels().SelectLevel(levelCrc); };
  // The hook receives only a name, so the level enters the table as kTypeNone.
  table.addLevel = [](const char* name) { return Levels().AddLevel(name, Level::kTypeNone); };
  table.hasLevel = [](uint32_t levelCrc) { return Levels().GetLevelByName(levelCrc) != nullptr; };
  table.setField = [](Level* level, Xml::LevelField field, const Xml::LevelFieldValue& value) {
    level->SetXmlField(field, value);
  };
  kestrel::core::g_services.currentLevelType = [] {
    const Level* level = Levels().GetCurrentLevel();
    return level != nullptr ? static_cast<int>(level->type) : 0;
  };
  kestrel::core::g_services.currentLevelDataPath = []() -> const char* {
    const Level* level = Levels().GetCurrentLevel();
    return level != nullptr ? level->GetDataPath() : nullptr;
  };
  kestrel::core::g_services.currentLevelMPAsyncFile = []() -> const char* {
    const Level* level = Levels().GetCurrentLevel();
    return level != nullptr ? level->GetMPAsyncFile() : nullptr;
  };
  kestrel::game::g_services.currentCampaignMission = [](int* campaign, int* mission) {
    Game::s_Game.campaign.GetCurrentCampaignMission(*campaign, *mission);
  };
  // What the front end's movies list and launch.
  kestrel::ui::FrontEndSteps& frontEnd = kestrel::ui::g_frontEndSteps;
  frontEnd.campaignLevelId = [](int campaign, int mission) {
    return Game::s_Game.campaign.GetLevelID(campaign, mission);
  };
  frontEnd.campaignName = [](int campaign) { return Game::s_Game.campaign.GetCampaignName(campaign); };
  frontEnd.missionName = [](int campaign, int mission) {
    return Game::s_Game.campaign.GetMissionName(campaign, mission);
  };
  frontEnd.levelCount = [] { return static_cast<int32_t>(Levels().GetCount()); };
  frontEnd.levelAt = [](int32_t index, kestrel::ui::FrontEndLevel* out) {
    // The sign is tested before the cast: an index of -1 would otherwise become 4294967295.
    return DescribeLevel(index >= 0 ? Levels().GetLevelByIndex(static_cast<uint32_t>(index)) : nullptr, out);
  };
  frontEnd.levelById = [](uint32_t id, kestrel::ui::FrontEndLevel* out) {
    // An id of 0 is refused before the lookup, matching DescribeLevel, which reports a zero CRC as
    // no level.
    return DescribeLevel(id != 0 ? Levels().GetLevelByName(id) : nullptr, out);
  };
}
