#pragma once
// Tracks the special objects that touch the player's collision phantom: thrown
// objects (collision ids 9 to 11) and touch pickups (collision id 13), each list a
// list of weak references that clear themselves when their node goes. The player's
// physics step polls the phantom's overlaps; what came and what went since the last
// poll reach the two callbacks, which file and unfile the owner's node by its
// collision id (a node added twice is listed twice and unlisted in one step; other ids
// change nothing). Each list holds 16 entries; more are refused with a message. Main
// thread.

#include <cstdint>

#include "platform/physics/PhysicsIds.h"
#include "scene/ISubject.h"

class SceneNode;

class PlayerPhantomOverlapListener {
 public:
  static constexpr int kCapacity = 16;
  static constexpr uint32_t kPickupCollisionId = 13;
  static constexpr uint32_t kFirstThrownCollisionId = 9;
  static constexpr uint32_t kLastThrownCollisionId = 11;

  // An object owned by a scene node (key 1) entered or left the phantom.
  void collidableAddedCallback(kestrel::physics::ObjectId object);
  void collidableRemovedCallback(kestrel::physics::ObjectId object);
  // Compares the phantom's overlaps with the last poll's and reports the difference;
  // a phantom of 0 reports everything as gone.
  void Poll(kestrel::physics::ObjectId phantom);
  // Forgets both lists and the last poll.
  void Clear();

  int GetNumPickups() const { return m_pickups.count; }
  SceneNode* GetPickup(int index) const { return m_pickups.Get(index); }
  int GetNumThrown() const { return m_thrown.count; }
  SceneNode* GetThrown(int index) const { return m_thrown.Get(index); }

 private:
  struct NodeList {
    WeakPtr<SceneNode, 8> entries[kCapacity];
    int count = 0;
    SceneNode* Get(int index) const { return index >= 0 && index < count ? entries[index].Get() : nullptr; }
    void Append(SceneNode* node, const char* name);
    void RemoveEvery(const SceneNode* node);
  };
  // The list the node's collision id files it in, or null.
  NodeList* ListOf(const SceneNode& node);

  NodeList m_pickups;
  NodeList m_thrown;
  kestrel::physics::ObjectId m_overlapping[kCapacity * 2] = {};
  int m_numOverlapping = 0;
};
