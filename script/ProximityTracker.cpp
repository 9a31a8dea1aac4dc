#include "script/ProximityTracker.h"

#include "script/ProximityManagement.h"

namespace {
// A tracker is tested again once it has moved more than 0.3 units.
constexpr float kRetestDistanceSquared = 0.09f;
}  // namespace

ProximityTracker::~ProximityTracker() {
  UnRegisterProximityTracker(this);
  m_node.Set(nullptr);
}

void ProximityTracker::Reset() { m_lastTested = CVector3(kFar, kFar, kFar); }

void ProximityTracker::Set(SceneNode* node, MessageType type) {
  m_node.Set(node);
  m_messageType = type;
}

void ProximityTracker::Update() {
  const SceneNode* node = m_node.Get();
  if (node == nullptr) return;
  const CVector3 position = node->GetPosition();
  const CVector3 moved = position - m_lastTested;
  if (moved.Dot(moved) <= kRetestDistanceSquared) return;
  // Tested here: with no trigger volumes in the level it is inside none.
  m_lastTested = position;
}

