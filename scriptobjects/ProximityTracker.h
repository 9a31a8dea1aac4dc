#pragma once
// A moving thing's (a soldier's, the player's, an object's) link to the level's
// trigger volumes: bound to its scene node and registered with the proximity
// management (scriptobjects/ProximityManagement.h), which tests it once it has moved more
// than 0.3 units since its last test. A test takes the node's position through every
// trigger of the level's table (at most 64, one bit each) and fires an enter or a
// leave event, by the tracker's message type, at the script object of each trigger
// whose volume (scriptobjects/PlacedTriggerFields.h) it has entered or left since the
// previous test; the event's data is the node. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"

class ProximityTracker {
 public:
  // What entering or leaving a trigger sends: an NPC's, the player's or another
  // object's events.
  enum MessageType : int32_t { kNpc = 0, kPlayer = 1, kObject = 2 };

  ProximityTracker() = default;
  ProximityTracker(const ProximityTracker&) = delete;
  ProximityTracker& operator=(const ProximityTracker&) = delete;
  // Leaves the registry at the next update.
  ~ProximityTracker();

  // The next update tests the tracker whatever it moved.
  void Reset();
  // Registration: the tracker counts as inside no trigger.
  void ClearInside() { m_inside = 0; }
  // Binds the tracker to the node (observing it) with the message type.
  void Set(SceneNode* node, MessageType type);
  // Null once the node is gone.
  SceneNode* GetNode() const { return m_node.Get(); }
  MessageType GetMessageType() const { return m_messageType; }
  const CVector3& GetLastTestedPosition() const { return m_lastTested; }

  // Tests the tracker when it has moved far enough since its last test.
  void Update();
  // Tests it now, wherever it is.
  void UpdateState();
  // Bit i: the node was inside trigger i at the last test.
  uint64_t GetInsideMask() const { return m_inside; }

  // The enter and leave events of a message type (0 for another type).
  static int EnterEvent(MessageType type);
  static int LeaveEvent(MessageType type);

 private:
  static constexpr float kFar = 3.4028235e38f;
  CVector3 m_lastTested{kFar, kFar, kFar};
  uint64_t m_inside = 0;
  MessageType m_messageType = kObject;
  WeakPtr<SceneNode, 8> m_node;
};
