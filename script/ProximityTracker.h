#pragma once
// A moving thing's (a soldier's, the player's, an object's) link to the level's
// trigger volumes: bound to its scene node and registered with the proximity
// management (script/ProximityManagement.h), which tests it once it has moved more
// than 0.3 units since its last test. No trigger volumes are placed in this program's
// levels (there is no proximity tree), so a test finds none and sends nothing. Main
// thread only.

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
  // Binds the tracker to the node (observing it) with the message type.
  void Set(SceneNode* node, MessageType type);
  // Null once the node is gone.
  SceneNode* GetNode() const { return m_node.Get(); }
  MessageType GetMessageType() const { return m_messageType; }
  const CVector3& GetLastTestedPosition() const { return m_lastTested; }

  // Tests the tracker when it has moved far enough since its last test.
  void Update();

 private:
  static constexpr float kFar = 3.4028235e38f;
  CVector3 m_lastTested{kFar, kFar, kFar};
  MessageType m_messageType = kObject;
  WeakPtr<SceneNode, 8> m_node;
};
