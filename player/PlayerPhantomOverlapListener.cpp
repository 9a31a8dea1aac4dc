/*
 * Turns repeated overlap queries into arrivals and departures. Poll compares the phantom's current
 * objects with the stored set, reports the differences through the two callbacks, then stores the
 * current set for the next call. The callbacks find the owning node and let ListOf choose the list
 * to change.
 */
#include "player/PlayerPhantomOverlapListener.h"

#include <algorithm>

#include "core/Print.h"
#include "platform/physics/Physics.h"
#include "scene/SceneNode.h"
#include "world/HavokBase.h"

namespace kit = kestrel::physics;

void PlayerPhantomOverlapListener::NodeList::Append(SceneNode* node, const char* name) {
  // Poll still remembers a refused object as overlapping, so it is not offered again until it has
  // left and come back.
  if (count == kCapacity) {
    SysPrintMsg("PlayerPhantomOverlapListener - the %s list holds %d nodes; the node is not listed\n", name,
                kCapacity);
    return;
  }
  entries[count++].Set(node);
}

// Closes the gaps in place and keeps the order: removing A from A, B, A, C leaves B, C. References
// that have cleared themselves are kept and counted, so readers must expect a null node below the
// count.
void PlayerPhantomOverlapListener::NodeList::RemoveEvery(const SceneNode* node) {
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    SceneNode* entry = entries[i].Get();
    if (entry == node) continue;
    if (kept != i) entries[kept].Set(entry);
    ++kept;
  }
  for (int i = kept; i < count; ++i) entries[i].Set(nullptr);
  count = kept;
}

PlayerPhantomOverlapListener::NodeList* PlayerPhantomOverlapListener::ListOf(const SceneNode& node) {
  const uint32_t id = node.GetCollisionId();
  if (id == kPickupCollisionId) return &m_pickups;
  if (id >= kFirstThrownCollisionId && id <= kLastThrownCollisionId) return &m_thrown;
  return nullptr;
}

void PlayerPhantomOverlapListener::collidableAddedCallback(kit::ObjectId object) {
  SceneNode* node = Physics::GetOwner(object);
  if (node == nullptr) return;
  if (NodeList* list = ListOf(*node)) list->Append(node, list == &m_pickups ? "pickup" : "thrown-object");
}

void PlayerPhantomOverlapListener::collidableRemovedCallback(kit::ObjectId object) {
  SceneNode* node = Physics::GetOwner(object);
  if (node == nullptr) return;
  if (NodeList* list = ListOf(*node)) list->RemoveEvery(node);
}

void PlayerPhantomOverlapListener::Poll(kit::ObjectId phantom) {
  kit::ObjectId now[kCapacity * 2] = {};
  const int found = phantom != 0 ? kit::GetOverlappingObjects(phantom, now, kCapacity * 2) : 0;
  // The count is capped at the 32 ids the buffer holds, in case more are reported.
  const int count = std::min(found, kCapacity * 2);
  const auto contains = [](const kit::ObjectId* objects, int n, kit::ObjectId object) {
    return std::find(objects, objects + n, object) != objects + n;
  };
  // Departures go first, so that a full list has room for an arrival in the same poll.
  for (int i = 0; i < m_numOverlapping; ++i) {
    if (!contains(now, count, m_overlapping[i])) collidableRemovedCallback(m_overlapping[i]);
  }
  for (int i = 0; i < count; ++i) {
    if (now[i] != phantom && !contains(m_overlapping, m_numOverlapping, now[i])) collidableAddedCallback(now[i]);
  }
  std::copy(now, now + count, m_overlapping);
  m_numOverlapping = count;
}

void PlayerPhantomOverlapListener::Clear() {
  for (NodeList* list : {&m_pickups, &m_thrown}) {
    for (int i = 0; i < list->count; ++i) list->entries[i].Set(nullptr);
    list->count = 0;
  }
  // With the stored set empty, the next poll reports everything still touching as new.
  m_numOverlapping = 0;
}
