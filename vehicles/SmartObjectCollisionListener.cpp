/*
 * Collects the contact points of a physics step and groups them into one collision per body
 * touched. ContactPointAdded only stores; ContactProcess must follow it in the step, builds the
 * collisions, queues them on the owner and empties the store.
 */
#include "vehicles/SmartObjectCollisionListener.h"

#include "scene/CCollision.h"
#include "vehicles/SmartObjectInstance.h"

namespace SmartObject {

void CollisionListener::ContactPointAdded(const Physics::BodyContact& contact) {
  // Contacts reported for any body but the owner's are dropped.
  if (contact.body != m_owner.GetCollisionInstance().GetBody()) return;
  m_contacts.push_back(contact);
}

// One collision per other body, holding its contacts of the step.
void CollisionListener::ContactProcess() {
  std::vector<Physics::ObjectId> others;
  for (const Physics::BodyContact& contact : m_contacts) {
    bool seen = false;
    for (Physics::ObjectId other : others) seen = seen || other == contact.other;
    if (!seen) others.push_back(contact.other);
  }
  for (Physics::ObjectId other : others) {
    CCollision collision;
    collision.m_first = &m_owner;
    collision.m_second = Physics::GetOwner(other);
    collision.m_state = 2;
    for (const Physics::BodyContact& contact : m_contacts) {
      if (contact.other != other) continue;
      SClsnContact point;
      point.point = contact.position;
      point.normal = contact.normal;
      point.depth = contact.distance;
      collision.AddContact(point);
    }
    m_owner.QueueCollisionResponse(collision);
  }
  // Without this the next step would report these contacts again.
  m_contacts.clear();
}

}  // namespace SmartObject
