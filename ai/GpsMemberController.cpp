/*
 * Ties one body, a soldier's or a vehicle's, to its squad and answers questions from whichever of
 * them is set. Threat heading and properties come from the squad, with fixed fallbacks without
 * one. Destruction tells the squad's behaviour and takes the member off the squad's list.
 */
#include "ai/GpsMemberController.h"

#include "ai/CVehicleAI.h"
#include "ai/Gps.h"
#include "ai/SoldierAI.h"
#include "scene/SceneNode.h"

GpsMemberController::~GpsMemberController() {
  // Kept in a local because Reset clears m_squad. The behaviour hears the message while the member
  // still holds its links; the removal comes last.
  Gps* squad = m_squad;
  if (squad == nullptr) return;
  if (squad->GetBehavior() != nullptr) squad->GetBehavior()->ProceedGpsMessage(kGpsMessageMemberLeft);
  Reset();
  squad->RemoveMember(this);
}

void GpsMemberController::Reset() {
  m_agent = nullptr;
  m_vehicle = nullptr;
  m_squad = nullptr;
  m_microObjectiveSet = false;
  m_nextMicroObjectiveSet = false;
  m_homePositionSet = false;
}

SceneNode* GpsMemberController::GetBody() const {
  if (m_agent != nullptr) return m_agent->GetGameObject();
  if (m_vehicle != nullptr) return m_vehicle->GetGameObject();
  return nullptr;
}

void GpsMemberController::GetMicroObjective(CVector3& out) const {
  if (m_microObjectiveSet) {
    out = m_microObjective;
    return;
  }
  // Without a set objective the member's goal is where its body stands, or the origin without a
  // body.
  const SceneNode* body = GetBody();
  out = body != nullptr ? body->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

float GpsMemberController::GetThreatDirection() const {
  return m_squad != nullptr && m_squad->GetBehavior() != nullptr ? m_squad->GetBehavior()->GetThreatDirection() : 0.0f;
}

float GpsMemberController::GetProperty(int property) const {
  const float pointThreshold = m_squad != nullptr ? m_squad->GetObjectiveController().GetMicroObjectiveThreshold() : 0.0f;
  return PropertyForThreshold(property, pointThreshold);
}

float GpsMemberController::PropertyForThreshold(int property, float pointThreshold) {
  // A threshold of 0 or less means none is given. So 4.0 yields 4.0 and a fine threshold of 0.25,
  // 0.1 yields 0.1 for both, and 0 yields 6.0 and 0.25.
  const float threshold = pointThreshold > 0.0f ? pointThreshold : kDefaultThreshold;
  switch (property) {
    case kMicroObjectiveThreshold: return threshold;
    case kFineThreshold: return threshold < 0.25f ? threshold : 0.25f;
    case kProperty2: return 15.0f;
    default: return -1.0f;
  }
}

bool GpsMemberController::IsPropertySet(int property) const {
  if (m_squad == nullptr) return false;
  const AI::ObjectiveController& objectives = m_squad->GetObjectiveController();
  if (property == kProperty3) return objectives.GetObjectiveProperty(0x80);
  if (property == kProperty4) return objectives.GetObjectiveProperty(0x100);
  return false;
}
