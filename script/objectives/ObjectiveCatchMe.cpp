#include "script/objectives/ObjectiveCatchMe.h"

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "scene/CScene.h"
#include "script/match/MPUtilities.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/objectives/SingleFlag.h"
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
  if (create && (object == nullptr ||
                 !MPUtilities::IsObjectInMapVariation(object->GetTrigger(), g_GameSettings.GetMapVariation()))) {
    return;
  }
  CreateOrDelete<ObjectiveCatchMe>(object, create, s_state_Inactive, kClassId);
  if (create && Of<ObjectiveCatchMe>(object, kClassId) != nullptr) {
    g_GameSettings.SetMPLevelObjectiveType(kObjectiveType);
  }
}

ObjectiveCatchMe::ObjectiveCatchMe(BSObject* object) : ObjectiveBaseClass(object), LSMContextBase(object) {
  const FlexProp& property = GetProperty();
  const int32_t seconds = property.GetInt(kPointSecondsField);
  if (seconds < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveCatchMe %s: point interval %d s is below 0; taken as 0.\n",
                 single_flag::NameOf(object), static_cast<int>(seconds));
  }
  m_pointInterval = static_cast<float>(seconds > 0 ? seconds : 0) * kTicksPerSecond;
  const int32_t matchLimit = g_GameSettings.GetMPPointLimit();
  SetScoreLimit(matchLimit != -1 ? matchLimit : property.GetInt(kScoreLimitField));
  CScene::g_scene.Add(*this, nullptr);
}

ObjectiveCatchMe::~ObjectiveCatchMe() { EventReceivers::Remove(*this); }

void ObjectiveCatchMe::AddFlagPosition(const CVector3& position) {
  if (m_flagPositionCount == kMaxFlagPositions) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveCatchMe %s: more than %d flag spawn points; the rest are left out.\n",
                 single_flag::NameOf(GetBSObject()), kMaxFlagPositions);
    return;
  }
  m_flagPositions[m_flagPositionCount++] = position;
}

void ObjectiveCatchMe::Initialize() {
  const int variation = g_GameSettings.GetMapVariation();
  for (const TriggerObject* const* it = GetTriggersBegin(); it != GetTriggersEnd(); ++it) {
    const TriggerObject* trigger = *it;
    if (trigger == nullptr || !trigger->IsFlagSpawnPoint()) continue;
    if (!MPUtilities::IsObjectInMapVariation(trigger, variation)) continue;
    CVector3 position;
    trigger->GetPosition(position);
    AddFlagPosition(position);
  }
  if (m_flagPositionCount == 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectiveCatchMe %s: no flag spawn point in map variation %d; no flag.\n",
                 single_flag::NameOf(GetBSObject()), variation);
  }
  SpawnFlag();
}

void ObjectiveCatchMe::SpawnFlag() {
  const int index = single_flag::PickIndex(m_flagPositionCount);
  if (index >= 0) m_flagOnGround = single_flag::CreateFlagAt(m_flagPositions[index]);
}

bool ObjectiveCatchMe::CanPickupFlag(int32_t, IAvatarContext*) { return true; }

void ObjectiveCatchMe::FlagPickedUp(int32_t, IAvatarContext* avatar, CStaticObject* object, bool remove) {
  if (avatar == nullptr) return;
  single_flag::GiveFlag(*avatar);
  m_carrier = avatar;
  m_carryTimer = 0.0f;
  if (remove) single_flag::RemoveTouchedFlag(object);
  if (m_flagOnGround == object) m_flagOnGround = nullptr;
  single_flag::AnnounceTaken(*avatar, kAnnounceTakenTeam, kAnnounceTakenPlayer);
}

void ObjectiveCatchMe::PlayerWithFlagDied(IAvatarContext* avatar) {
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
  m_carryTimer = 0.0f;
  if (single_flag::EndRoundWhenScoreEqualsLimit(*m_carrier, GetScoreLimit())) m_carrier = nullptr;
}

void ObjectiveCatchMe::Action_Initialize(IContext& context, const IEvent&, const Transition&) {
  static_cast<ObjectiveCatchMe&>(context).Initialize();
}
