// The queries through which the pause and mission-results movies read the level: its
// objectives, the player's place on the overhead map and a mission's objectives.

#include <cstdio>

#include "core/CVector3.h"
#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "player/level/PlayerObjectives.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "ui/CUIManager.h"
#include "ui/FrontEndSteps.h"
#include "ui/OverheadMap.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"

namespace {

constexpr int32_t kUiLevelReplyBytes = 1024;
constexpr int32_t kUiMissionReplyBytes = 128;

// A host without this service counts as being in a level, so the objectives then come from
// PlayerObjectives.
bool UiLevelQueryOnShell() {
  auto* const shell = kestrel::game::g_services.levelIsShell;
  return shell != nullptr && shell();
}

// The level of a campaign's mission (both 0-based); false when the table has none.
bool UiMissionLevel(int campaign, int mission, kestrel::ui::FrontEndLevel* level) {
  const kestrel::ui::FrontEndSteps& steps = kestrel::ui::g_frontEndSteps;
  // The callers subtract 1 from the movies' numbers, so a campaign or mission of 0 arrives as -1
  // and is turned away here before the lookup.
  if (steps.campaignLevelId == nullptr || steps.levelById == nullptr || campaign < 0 || mission < 0) return false;
  return steps.levelById(steps.campaignLevelId(campaign, mission), level);
}

// An objective's status character: 0 hidden or without text, 2 complete, else 1.
char UiObjectiveStatus(const PlayerObjectives& objectives, int index) {
  const char* text = objectives.GetObjectiveText(index);
  // Hidden wins over complete: a finished objective that is not visible still gives 0.
  if (text[0] == '\0' || !objectives.IsObjectiveVisible(index)) return '0';
  return objectives.GetObjectiveStatus(index) ? '2' : '1';
}

// The reply has one digit for a type, so 7 gives '7'; a type outside 0 to 9, such as 12, gives
// '0'.
char UiObjectiveType(int32_t type) { return static_cast<char>('0' + (type >= 0 && type <= 9 ? type : 0)); }

CVector3 UiObjectiveMapPos(const PlayerObjectives& objectives, int index) {
  CVector3 position;
  objectives.GetObjectivePos(index, position);
  // The same vector is input and output: the objective's position is replaced by its place on the
  // map.
  OverheadMap::GetSingleton()->GetMapCoord(position, position);
  return position;
}

// Writes the objectives twice: first as parallel lists, one variable for each property, then as
// one variable per objective. Objectives count from 1. Entry n of each list must belong to the
// same objective, so none is left out, and one without text gives "none".
void UiInLevelObjectives(URLEncoder& reply) {
  const PlayerObjectives& objectives = *PlayerObjectives::Instance();
  const int count = objectives.GetNumTotalObjectives();
  reply.AppendName("objectiveStatus");
  for (int i = 1; i <= count; ++i) reply.AppendValue(UiObjectiveStatus(objectives, i));
  reply.AppendName("objectiveName");
  for (int i = 1; i <= count; ++i) {
    const char* text = objectives.GetObjectiveText(i);
    reply.AppendValue(text[0] != '\0' ? text : "none");
  }
  reply.AppendName("objectiveType");
  for (int i = 1; i <= count; ++i) reply.AppendValue(UiObjectiveType(objectives.GetObjectiveType(i)));
  // Two values for each objective, x then y, so this list is twice as long as the others:
  // objective 3 has the values at 4 and 5, counted from 0.
  reply.AppendName("objectivePos");
  for (int i = 1; i <= count; ++i) {
    const CVector3 position = UiObjectiveMapPos(objectives, i);
    reply.AppendValue(position.x, 0);
    reply.AppendValue(position.y, 0);
  }
  reply.AppendName("numObjectives");
  reply.AppendValue(count);
  for (int i = 1; i <= count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "objective%d", i);
    reply.AppendName(name);
    const CVector3 position = UiObjectiveMapPos(objectives, i);
    reply.AppendValue(position.x, 0);
    reply.AppendValue(position.y, 0);
    const char* text = objectives.GetObjectiveText(i);
    reply.AppendValue(text[0] != '\0' ? text : "none");
    reply.AppendValue(UiObjectiveType(objectives.GetObjectiveType(i)));
    reply.AppendValue(UiObjectiveStatus(objectives, i));
    // Preset to 0 so that the reply carries defined numbers whatever the call fills in.
    int total = 0;
    int completed = 0;
    objectives.GetSubObjectiveStatus(i, &total, &completed);
    reply.AppendValue(completed);
    reply.AppendValue(total);
  }
}

// The mission-results screen: the objectives the level's end recorded.
void UiShellObjectives(URLEncoder& reply) {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  kestrel::ui::FrontEndLevel level;
  int count = SCoreGameSettings::kCompletedObjectives;
  // Without a known level, or with a negative count from it, the record's full size stays as the
  // count.
  if (UiMissionLevel(CUIManager::s_campaign - 1, CUIManager::s_mission - 1, &level) && level.objectiveCount >= 0) {
    count = level.objectiveCount;
  }
  // The settings record holds 15 objectives; a level giving more lists those.
  if (count > SCoreGameSettings::kCompletedObjectives) count = SCoreGameSettings::kCompletedObjectives;
  reply.AppendName("numObjectives");
  reply.AppendValue(count);
  // Without settings the count is still sent but no objectives follow it. Records count from 0 and
  // the variable names from 1, so objective1 comes from record 0.
  for (int i = 1; core != nullptr && i <= count; ++i) {
    const SCompletedObjective& record = core->completedObjectives[i - 1];
    char name[24];
    std::snprintf(name, sizeof name, "objective%d", i);
    reply.AppendName(name);
    char text[SCompletedObjective::kTextLength + 1];
    // The precision stops the read after kTextLength characters, so a text that fills its field
    // without a terminator is copied whole and ended here.
    std::snprintf(text, sizeof text, "%.*s", SCompletedObjective::kTextLength, record.text);
    reply.AppendValue(text);
    reply.AppendValue(static_cast<int32_t>(record.type));
    reply.AppendValue(static_cast<int32_t>(record.status));
    reply.AppendValue(static_cast<int32_t>(record.subObjectivesTotal));
    reply.AppendValue(static_cast<int32_t>(record.subObjectivesDone));
  }
  reply.AppendName("BonusItems");
  reply.AppendValue(g_GameSettings.GetNumStartBonusItemsForCurrentLevel(1));
  reply.AppendValue(g_GameSettings.GetNumStartBonusItemsForCurrentLevel(0));
}

}  // namespace

URLEncoder CUIManager::LoadVarLevelObjectives(URLDecoder&) {
  URLEncoder reply(kUiLevelReplyBytes);
  if (UiLevelQueryOnShell()) {
    UiShellObjectives(reply);
  } else {
    UiInLevelObjectives(reply);
  }
  return reply;
}

URLEncoder CUIManager::LoadVarMapInfo(URLDecoder&) {
  URLEncoder reply(kUiLevelReplyBytes);
  const SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  // Without a player there is no place to show: both variables have no value.
  reply.AppendName("playerPos");
  if (avatar != nullptr) {
    CVector3 position = avatar->GetPosition();
    OverheadMap::GetSingleton()->GetMapCoord(position, position);
    reply.AppendValue(position.x, 0);
    reply.AppendValue(position.y, 0);
  }
  reply.AppendName("playerDir");
  if (avatar != nullptr) {
    CVector3 forward;
    avatar->GetForward(forward);
    reply.AppendValue(MapDirectionDegrees(forward), 0);
  }
  return reply;
}

float CUIManager::MapDirectionDegrees(const CVector3& forward) {
  CVector3 direction;
  OverheadMap::GetSingleton()->GetMapDirection(forward, direction);
  // The angle comes as -pi to pi, and the 180 added moves it to 0 to 360 for the movie: -pi/2
  // gives 90, 0 gives 180 and pi/2 gives 270.
  return 180.0f + 180.0f * MathFunAtan2F(direction.x, direction.y) / kestrel::core::kPi;
}

URLEncoder CUIManager::LoadVarMissionObjectives(URLDecoder& query) {
  URLEncoder reply(kUiMissionReplyBytes);
  reply.SetCommand("missionObjectives");
  const int campaign = query.Int(1);
  const int mission = query.Int(2);
  kestrel::ui::FrontEndLevel level;
  // Item 0 is not read, so three items are needed for two numbers. The movie counts from 1: 2 and
  // 3 look up campaign 1, mission 2. A number that is missing, below 1 or unknown to the table
  // sends back the command without values.
  if (query.GetCount() < 3 || campaign <= 0 || mission <= 0 || !UiMissionLevel(campaign - 1, mission - 1, &level)) {
    return reply;
  }
  reply.AppendValue(level.objectiveCount);
  reply.AppendValue(level.primaryObjective);
  return reply;
}
