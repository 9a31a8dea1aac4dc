/*
 * Builds one hill per broadcast group, passes players entering and leaving triggers on to the
 * hills by group, and ends the round once one side has owned all hills for the hold time. Hills
 * report their owner back through SetOwner, and the hold timer works from that array alone. The
 * constructor has to make the hills before Initialize can match triggers to them. Winning sets
 * m_roundWon, which stops both this timer and the hills' own updates.
 */
#include "script/objectives/CObjectiveHillMgr.h"

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

// A time field in seconds as ticks; a time not above 0 is refused for one second.
float TicksOfField(const FlexProp& property, uint32_t field, const char* what, const BSObject* object) {
  // A field of 60 s gives 3596.4 ticks. The test asks for above 0, so a NaN fails it too and gets
  // the one second.
  const float seconds = property.GetFloat(field);
  if (seconds > 0.0f) return seconds * kTicksPerSecond;
  PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveHill %s: %s %g s is not above 0; 1 s is used.\n",
               PlacedMode::NameOf(object), what,
               static_cast<double>(seconds));
  return kTicksPerSecond;
}

}  // namespace

void CObjectiveHillMgr::InitClass() { static BSObjectClassInfo s_info(kClassId, &CObjectiveHillMgrConstructor, 1); }

void CObjectiveHillMgr::CObjectiveHillMgrConstructor(BSObject* object, bool create) {
  CreateOrDeleteMode<CObjectiveHillMgr>(object, create, s_state_Inactive, kObjectiveType);
}

CObjectiveHillMgr::CObjectiveHillMgr(BSObject* object) : ZoneMode(object) {
  const FlexProp& property = GetProperty();
  m_holdTime = TicksOfField(property, kHoldTimeField, "hold time", object);
  m_captureTime = TicksOfField(property, kCaptureTimeField, "capture time", object);
  // Without an object there are no hills, so no side can own them all and the timer never starts.
  const int groups = object != nullptr ? object->GetNumBroadcastGroups() : 0;
  if (groups > kMaxHills) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveHill %s: %d hill groups; only the first %d hills are played.\n",
                 NameOf(object), groups, kMaxHills);
  }
  for (int i = 0; i < groups && m_hillCount < kMaxHills; ++i) {
    // Group, hill and owner share one index. The count is raised last, so GetHill and GetHillGroup
    // do not answer for a hill still being made.
    m_hillGroups[m_hillCount] = object->GetBroadcastGroup(i);
    m_hills[m_hillCount] = std::make_unique<CObjectiveHill>(*this, m_hillCount, m_captureTime);
    // The scene only gets a reference; the unique_ptr keeps ownership, which is why the hill's
    // Destroy does nothing.
    CScene::g_scene.Add(*m_hills[m_hillCount], nullptr);
    ++m_hillCount;
  }
  s_instance = this;
}

CObjectiveHillMgr::~CObjectiveHillMgr() {
  // If a newer manager has already taken the place, its pointer is left alone.
  if (s_instance == this) s_instance = nullptr;
}

CObjectiveHill* CObjectiveHillMgr::GetHill(int index) const {
  return index >= 0 && index < m_hillCount ? m_hills[index].get() : nullptr;
}

uint32_t CObjectiveHillMgr::GetHillGroup(int index) const {
  return index >= 0 && index < m_hillCount ? m_hillGroups[index] : 0;
}

void CObjectiveHillMgr::SetOwner(int hill, ETeam owner) {
  if (hill >= 0 && hill < m_hillCount) m_owners[hill] = owner;
}

ETeam CObjectiveHillMgr::GetTeamWithAllHills() const {
  if (m_hillCount == 0) return ETEAM_NONE;
  // Hills that are all neutral also match each other; the result is then ETEAM_NONE, the same as
  // for mixed owners.
  for (int i = 1; i < m_hillCount; ++i) {
    if (m_owners[i] != m_owners[0]) return ETEAM_NONE;
  }
  return m_owners[0];
}

void CObjectiveHillMgr::SendToHill(int hill, uint32_t message) {
  const uint32_t group = GetHillGroup(hill);
  // Group 0 stands for no hill, so a bad index sends nothing.
  if (group != 0) SendToGroup(group, message);
}

void CObjectiveHillMgr::ShowAlliesFlag(int hill) { SendToHill(hill, ScriptMessage::kShowAlliesFlag); }
void CObjectiveHillMgr::ShowAxisFlag(int hill) { SendToHill(hill, ScriptMessage::kShowAxisFlag); }
void CObjectiveHillMgr::ShowNeutralFlag(int hill) { SendToHill(hill, ScriptMessage::kShowNeutralFlag); }

void CObjectiveHillMgr::Initialize() {
  for (const TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    const TriggerObject* trigger = *it;
    if (trigger == nullptr || !trigger->IsBlitzkriegTrigger()) continue;
    // A trigger in several hill groups serves each of those hills. Where a hill has several
    // triggers, the last one walked sets its location and position.
    for (int i = 0; i < m_hillCount; ++i) {
      if (!trigger->IsInCategory(m_hillGroups[i])) continue;
      const uint32_t location = trigger->GetEnum(kLocationField);
      // The value is unsigned, so one check against the highest location is enough; anything above
      // it becomes north.
      m_hills[i]->SetLocation(location <= CObjectiveHill::kWest ? static_cast<CObjectiveHill::Location>(location)
                                                                : CObjectiveHill::kNorth);
      CVector3 position(0.0f, 0.0f, 0.0f);
      trigger->GetPosition(position);
      m_hills[i]->SetHillPosition(position);
    }
  }
}

void CObjectiveHillMgr::OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (trigger == nullptr || avatar == nullptr) return;
  for (int i = 0; i < m_hillCount; ++i) {
    if (trigger->IsInCategory(m_hillGroups[i])) m_hills[i]->TrigEntered(avatar);
  }
}

void CObjectiveHillMgr::OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) {
  if (trigger == nullptr || avatar == nullptr) return;
  for (int i = 0; i < m_hillCount; ++i) {
    if (trigger->IsInCategory(m_hillGroups[i])) m_hills[i]->TrigExit(avatar);
  }
}

void CObjectiveHillMgr::BeginUpdate(float ticks) {
  if (m_roundWon) return;
  const ETeam team = GetTeamWithAllHills();
  if (team != ETEAM_NONE) {
    // The first frame only starts the timer, and its ticks are not counted. A hold time of 10 s is
    // 599.4 ticks, so at one tick a frame the round ends 600 frames later.
    if (!m_timerRunning) {
      m_timerRunning = true;
      m_timer = 0.0f;
      MPUtilities::SetObjectiveTimerTeamColorForAllPlayers(team);
      MPUtilities::SetObjectiveTimerTicksForAllPlayers(m_holdTime);
      MPUtilities::SetObjectiveTimerVisibilityForAllPlayers(true);
      MultiPlayerNarrator::BroadcastTeamSpecificMessage(kAnnounceAllHills, team);
      return;
    }
    m_timer += ticks;
    MPUtilities::SetObjectiveTimerTicksForAllPlayers(m_holdTime - m_timer);
    if (m_timer < m_holdTime) return;
    // Set before the round end starts, so that it is started once.
    m_roundWon = true;
    MultiPlayerLevelEnder::StartRoundEnd(team, nullptr);
    return;
  }
  // One lost hill stops the timer. The next sweep begins again from 0, so separate holds are not
  // added together.
  if (m_timerRunning) {
    m_timerRunning = false;
    MPUtilities::SetObjectiveTimerVisibilityForAllPlayers(false);
  }
}
