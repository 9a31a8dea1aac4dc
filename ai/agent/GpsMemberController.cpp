/*
 * Links a soldier or a vehicle crew to its squad and answers questions about its destination and
 * thresholds. Where the squad has set nothing, the answers fall back to the body's position or to
 * fixed values.
 */
#include "ai/agent/GpsMemberController.h"

#include "scene/SceneNode.h"

GpsMemberController::~GpsMemberController() {
  // Kept in a local because Reset clears the member's pointer while RemoveMember still needs the
  // squad. After an earlier Reset the destructor does nothing.
  ISquad* squad = m_squad;
  if (squad == nullptr) return;
  squad->MemberLeaving();
  Reset();
  squad->RemoveMember(this);
}

void GpsMemberController::Reset() {
  m_agent = nullptr;
  m_vehicle = nullptr;
  m_body = nullptr;
  m_squad = nullptr;
  m_microObjectiveSet = false;
  m_nextMicroObjectiveSet = false;
  m_homePositionSet = false;
}

void GpsMemberController::GetMicroObjective(CVector3& out) const {
  if (m_microObjectiveSet) {
    out = m_microObjective;
    return;
  }
  const SceneNode* body = GetBody();
  out = body != nullptr ? body->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

float GpsMemberController::GetThreatDirection() const {
  return m_squad != nullptr ? m_squad->GetThreatDirection() : 0.0f;
}

float GpsMemberController::GetProperty(int property) const {
  const float pointThreshold = m_squad != nullptr ? m_squad->GetMicroObjectiveThreshold() : 0.0f;
  return PropertyForThreshold(property, pointThreshold);
}

float GpsMemberController::PropertyForThreshold(int property, float pointThreshold) {
  // A point threshold of 0 gives 6.0, and so a fine threshold of 0.25; a point threshold of 0.1
  // gives 0.1 for both.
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
  if (property == kProperty3) return m_squad->GetObjectiveProperty(0x80);
  if (property == kProperty4) return m_squad->GetObjectiveProperty(0x100);
  return false;
}
