/*
 * Keeps a singly linked list of heap entries, pushed at the head, whose counters Execute lowers
 * once per call. Objects go through IDestructible::Destroy, which may itself call back into Add,
 * Withdraw or Reset. Entries are therefore unlinked and freed before that call, and m_flushes
 * tells a walk that its saved pointers may be stale.
 */
#include "scene/CDestructorQueue.h"

#include "core/Print.h"
#include "core/VOP.h"
#include "scene/ISubject.h"

namespace {

constinit CDestructorQueue s_queue;

}  // namespace

constinit CDestructorQueue* CDestructorQueue::sm_pSingleton = nullptr;

void CDestructorQueue::InitClass() {
  if (sm_pSingleton == nullptr) sm_pSingleton = &s_queue;
}

bool CDestructorQueue::IsQueued(const IDestructible* object) {
  if (sm_pSingleton == nullptr) return false;
  for (const Entry* entry = sm_pSingleton->m_head; entry != nullptr; entry = entry->next) {
    if (entry->object == object) return true;
  }
  return false;
}

void CDestructorQueue::Withdraw(const IDestructible* object) {
  if (sm_pSingleton == nullptr || object == nullptr) return;
  CDestructorQueue& queue = *sm_pSingleton;
  // Walking the links instead of the entries lets the head be unlinked like any other entry. The
  // first match ends the search, since Add never queues an object twice.
  for (Entry** link = &queue.m_head; *link != nullptr; link = &(*link)->next) {
    Entry* entry = *link;
    if (entry->object != object) continue;
    *link = entry->next;
    VOP_free(entry);
    ++queue.m_flushes;
    return;
  }
}

int CDestructorQueue::GetNumQueued() {
  int count = 0;
  for (const Entry* entry = sm_pSingleton ? sm_pSingleton->m_head : nullptr; entry != nullptr; entry = entry->next) {
    ++count;
  }
  return count;
}

void CDestructorQueue::Add(IDestructible* object, int frameDelay) {
  InitClass();
  if (object == nullptr || IsQueued(object)) return;
  auto* entry = static_cast<Entry*>(VOP_alloc("CDestructorQueue", sizeof(Entry), 0x400));
  if (entry == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CDestructorQueue::Add - no memory for an entry; the object stays alive\n");
    return;
  }
  entry->next = sm_pSingleton->m_head;
  entry->object = object;
  entry->framesLeft = frameDelay;
  sm_pSingleton->m_head = entry;
}

void CDestructorQueue::Execute() {
  if (sm_pSingleton == nullptr) return;
  CDestructorQueue& queue = *sm_pSingleton;
  Entry* previous = nullptr;
  Entry* entry = queue.m_head;
  while (entry != nullptr) {
    Entry* next = entry->next;
    // A delay of 3 is lowered to 2, then to 1, and the third call destroys the object; delays of
    // 1, 0 or less fall through on the first call.
    if (entry->framesLeft - 1 > 0) {
      --entry->framesLeft;
      previous = entry;
      entry = next;
      continue;
    }
    if (previous != nullptr) {
      previous->next = next;
    } else {
      queue.m_head = next;
    }
    IDestructible* object = entry->object;
    VOP_free(entry);
    Entry* headBefore = queue.m_head;
    const unsigned flushesBefore = queue.m_flushes;
    object->Destroy();
    // A Destroy that flushed the queue or withdrew entries (a manager shutting down)
    // may have freed entries this walk had left: what is still queued waits for the
    // next Execute.
    if (queue.m_flushes != flushesBefore) return;
    // Destroy may push new entries at the head; they wait for the next Execute. The
    // walk goes on from the entry that links to the next one.
    if (previous == nullptr && queue.m_head != headBefore) {
      // If Destroy pushed N while B was next, the head is now N, which links to B: previous
      // becomes N, so that unlinking B later keeps N. When previous was already set, new entries
      // land ahead of it and its link still holds.
      previous = queue.m_head;
      while (previous != nullptr && previous->next != next) previous = previous->next;
    }
    entry = next;
  }
}

void CDestructorQueue::Reset() {
  if (sm_pSingleton == nullptr) return;
  CDestructorQueue& queue = *sm_pSingleton;
  // Ends an Execute walk that led here through a Destroy, as its saved next entry is freed below.
  ++queue.m_flushes;
  while (queue.m_head != nullptr) {
    Entry* entry = queue.m_head;
    queue.m_head = entry->next;
    IDestructible* object = entry->object;
    VOP_free(entry);
    object->Destroy();
  }
}
