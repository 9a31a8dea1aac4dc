/*
 * Runs a round around one flag and one carrier. The level start message gathers the spawn points
 * and lays the flag; from then on pickup and death calls move it between m_flagOnGround and
 * m_carrier, and the frame update turns carrying time into points. The state machine stays in its
 * one state, so scoring depends on m_carrier and on the round end not having begun, not on a
 * state.
 */
#include "script/objectives/ObjectiveCatchMe.h"

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/objectives/ModePickups.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

const LeanStateMachine::Transition ObjectiveCatchMe::s_inactiveTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Inactive, &Action_Initialize},
    {},
};

const LeanStateMachine::State ObjectiveCatchMe::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};

void ObjectiveCatchMe::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveCatchMeConstructor, 1); }

void ObjectiveCatchMe::ObjectiveCatchMeConstructor(BSObject* object, bool create) {
  CreateOrDeleteMode<ObjectiveCatchMe>(object, create, s_state_Inactive, kObjectiveType);
}

ObjectiveCatchMe::ObjectiveCatchMe(BSObject* object) : PlacedMode(object) {
  m_pointInterval = WholeSecondsAsTicks(kPointSecondsField, kClassName, "point interval");
  SetScoreLimitFrom(kScoreLimitField);
}

void ObjectiveCatchMe::Initialize() {
  const int variation = g_GameSettings.GetMapVariation();
  for (const TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    if (*it != nullptr) m_flagSpawns.Take(**it, variation, GetBSObject());
  }
  // Only after the whole walk is it known that no point was found; the flag is made last because
  // it picks from the gathered points.
  m_flagSpawns.ReportWhenNone(variation, GetBSObject());
  SpawnFlag();
}

void ObjectiveCatchMe::SpawnFlag() {
  if (const CVector3* at = m_flagSpawns.Pick()) m_flagOnGround = single_flag::CreateFlagAt(*at);
}

bool ObjectiveCatchMe::CanPickupFlag(int32_t, IAvatarContext*) { return true; }

void ObjectiveCatchMe::FlagPickedUp(int32_t, IAvatarContext* avatar, CStaticObject* object, bool remove) {
  if (avatar == nullptr) return;
  single_flag::GiveFlag(*avatar);
  m_carrier = avatar;
  // Time never passes from one carrier to the next.
  m_carryTimer = 0.0f;
  if (remove) mode_pickups::RemoveTouched(object);
  // The object may just have been removed, so its pointer is only compared here.
  if (m_flagOnGround == object) m_flagOnGround = nullptr;
  single_flag::AnnounceTaken(*avatar, kAnnounceTakenTeam, kAnnounceTakenPlayer);
}

void ObjectiveCatchMe::PlayerWithFlagDied(IAvatarContext* avatar) {
  // Clearing the carry mark below makes a second call for the same death return here, so one death
  // drops one flag.
  if (avatar == nullptr || !avatar->CTFHasFlag()) return;
  m_flagOnGround = single_flag::DropFlagBelow(*avatar);
  avatar->SetCTFHasFlag(false);
  if (m_carrier == avatar) m_carrier = nullptr;
}

void ObjectiveCatchMe::BeginUpdate(float ticks) {
  SceneNode::BeginUpdate(ticks);
  if (MultiPlayerLevelEnder::IsAddedToSceneGraph() || m_carrier == nullptr) return;
  m_carryTimer += ticks;
  if (m_carryTimer < m_pointInterval) return;
  g_GameSettings.AddMPPlayerPoints(m_carrier->GetAvatarNode(), 1);
  // The excess is dropped, not carried over: with an interval of 599.4 ticks, a timer reaching 601
  // gives one point and restarts at 0, not 1.6.
  m_carryTimer = 0.0f;
  if (single_flag::EndRoundWhenScoreEqualsLimit(*m_carrier, GetScoreLimit())) m_carrier = nullptr;
}

void ObjectiveCatchMe::Action_Initialize(IContext& context, const IEvent&, const Transition&) {
  static_cast<ObjectiveCatchMe&>(context).Initialize();
}
