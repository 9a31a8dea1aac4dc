/*
 * Holds marked nodes in a fixed array in marking order, and destroys them through one helper,
 * whether for a full queue, a normal run or a reset.
 */
#include "render/CDestructorQueue.h"

#include "render/SceneNode.h"

namespace {

SceneNode* g_queue[CDestructorQueue::kCapacity] = {};
int g_count = 0;

// Destroys the first `count` queued nodes; nodes they queue meanwhile stay queued.
void DestroyFirst(int count) {
  // The batch leaves the queue before the first Destroy runs, since a Destroy may call Add and
  // change g_queue and g_count.
  SceneNode* batch[CDestructorQueue::kCapacity];
  for (int i = 0; i < count; ++i) batch[i] = g_queue[i];
  for (int i = count; i < g_count; ++i) g_queue[i - count] = g_queue[i];
  g_count -= count;
  for (int i = 0; i < count; ++i) batch[i]->Destroy();
}

}  // namespace

void CDestructorQueue::InitClass() { g_count = 0; }

void CDestructorQueue::Add(SceneNode& node) {
  if (g_count == kCapacity) DestroyFirst(1);
  g_queue[g_count++] = &node;
}

void CDestructorQueue::Execute() { DestroyFirst(g_count); }

void CDestructorQueue::Reset() {
  while (g_count > 0) DestroyFirst(g_count);
}

int CDestructorQueue::GetCount() { return g_count; }
