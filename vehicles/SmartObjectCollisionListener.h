#pragma once
// The contact listener of a smart object's rigid body, for definitions that
// want collisions: each step, the contacts heard with each other body become
// one collision queued on the instance (handed on in its post-update). Runs
// inside the physics step, on the main thread: it only queues.

#include <cstdint>
#include <vector>

#include "world/HavokBase.h"

namespace SmartObject {

class Instance;

class CollisionListener : public Physics::BodyCollisionListener {
 public:
  explicit CollisionListener(Instance& owner) : m_owner(owner) {}
  void ContactPointAdded(const Physics::BodyContact& contact) override;
  void ContactProcess() override;

 private:
  Instance& m_owner;
  // The step's contacts, in the order heard.
  std::vector<Physics::BodyContact> m_contacts;
};

}  // namespace SmartObject
