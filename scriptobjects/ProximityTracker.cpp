#include "scriptobjects/ProximityTracker.h"

#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/TriggerObject.h"

namespace {
// A tracker is tested again once it has moved more than 0.3 units.
constexpr float kRetestDistanceSquared = 0.09f;
// A tracker keeps a bit for each trigger of the table.
constexpr int kMaxTrackedTriggers = 64;
static_assert(PlacedTriggers::kMaxTriggers <= kMaxTrackedTriggers, "one bit of the inside mask a trigger");
// Script events of a volume entered; the leave event is the next one.
constexpr int kEnterNpc = 78;
constexpr int kEnterPlayer = 80;
constexpr int kEnterObject = 98;

int GetNumTriggersInTable() { return static_cast<int>(GetTriggersEnd() - GetTriggersBegin()); }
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
  m_lastTested = position;
  UpdateState();
}

int ProximityTracker::EnterEvent(MessageType type) {
  switch (type) {
    case kNpc: return kEnterNpc;
    case kPlayer: return kEnterPlayer;
    case kObject: return kEnterObject;
  }
  return 0;
}

int ProximityTracker::LeaveEvent(MessageType type) {
  const int enter = EnterEvent(type);
  return enter != 0 ? enter + 1 : 0;
}

void ProximityTracker::UpdateState() {
  SceneNode* node = m_node.Get();
  if (node == nullptr || node->DontFirePropTriggers()) return;
  const CVector3 position = node->GetPosition();
  uint64_t inside = 0;
  const int count = GetNumTriggersInTable();
  for (int index = 0; index < count && index < kMaxTrackedTriggers; ++index) {
    const TriggerObject* trigger = GetTrigger(index);
    if (trigger != nullptr && IsPointInTrigger(*trigger, position)) inside |= uint64_t{1} << index;
  }
  const uint64_t before = m_inside;
  m_inside = inside;
  const int enter = EnterEvent(m_messageType);
  const int leave = LeaveEvent(m_messageType);
  if (enter == 0) return;
  BSObject* sender = node->GetScriptObject();
  // Entered first, then left, each in table order; a handler may move or free the node.
  for (int pass = 0; pass < 2; ++pass) {
    const uint64_t changed = pass == 0 ? inside & ~before : before & ~inside;
    for (int index = 0; index < count && index < kMaxTrackedTriggers; ++index) {
      if ((changed & (uint64_t{1} << index)) == 0) continue;
      const TriggerObject* trigger = GetTrigger(index);
      if (trigger == nullptr || trigger->GetBSObject() == nullptr) continue;
      BSObjectTriggerEvent(trigger->GetBSObject(), pass == 0 ? enter : leave, m_node.Get(), sender);
    }
  }
}

