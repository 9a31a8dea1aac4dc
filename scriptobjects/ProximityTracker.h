#pragma once
// A moving thing's (a soldier's, the player's, an object's) link to the level's
// trigger volumes: bound to its scene node and registered with the proximity
// management (scriptobjects/ProximityManagement.h), which tests it once it has moved more
// than 0.3 units since its last test. A test finds the leaf of the level's proximity
// tree (scriptobjects/ProximityTree.h) holding the node's position (the last leaf again
// while the position stays in its box), tests the node against the volumes
// (scriptobjects/PlacedTriggerFields.h) of the leaf's first 64 trigger entries, one bit
// each, and fires an enter or a leave event, by the tracker's message type, at the
// script object of each trigger whose volume it has entered or left since the
// previous test; the event's data is the node, its sender the node's script object.
// Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "scriptobjects/PropertyDataFormat.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"

class IProximityTree;

// What the last two tests found: which leaf entries were inside (bit i for entry i)
// and in which leaf.
struct ProximityData {
  static constexpr int32_t kNoLeaf = -1;
  uint64_t previousMask = 0;
  uint64_t currentMask = 0;
  int32_t previousLeaf = kNoLeaf;
  int32_t currentLeaf = kNoLeaf;
};

class ProximityTracker {
 public:
  // What entering or leaving a trigger sends: an NPC's, the player's or another
  // object's events.
  enum MessageType : int32_t { kNpc = 0, kPlayer = 1, kObject = 2 };
  // Entries of a leaf a tracker can tell apart.
  static constexpr uint32_t kMaxLeafEntries = PropertyDataFormat::kMaxLeafTriggers;

  ProximityTracker() = default;
  ProximityTracker(const ProximityTracker&) = delete;
  ProximityTracker& operator=(const ProximityTracker&) = delete;
  // Leaves the registry at the next update.
  ~ProximityTracker();

  // The next update tests the tracker whatever it moved.
  void Reset();
  // Registration: the tracker counts as inside no trigger and in no leaf.
  void ClearInside() { m_data = ProximityData{}; }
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
  // Bit i: the node was inside entry i of its leaf at the last test.
  uint64_t GetInsideMask() const { return m_data.currentMask; }
  const ProximityData& GetProximityData() const { return m_data; }

  // The enter and leave events of a message type (0 for another type).
  static int EnterEvent(MessageType type);
  static int LeaveEvent(MessageType type);

 private:
  int32_t FindLeaf(const IProximityTree& tree, const CVector3& position) const;
  uint64_t CheckLeafsTriggers(const IProximityTree& tree, int32_t leaf, const CVector3& position) const;
  void TriggerEnterAndLeaveMessages(const IProximityTree& tree);
  void Fire(uint16_t entry, bool enter);

  static constexpr float kFar = 3.4028235e38f;
  CVector3 m_lastTested{kFar, kFar, kFar};
  MessageType m_messageType = kObject;
  ProximityData m_data;
  WeakPtr<SceneNode, 8> m_node;
};
