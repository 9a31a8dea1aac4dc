/*
 * Gives scene nodes empty default frame steps and queues a marked node for destruction only once.
 */
#include "render/SceneNode.h"

#include "render/CDestructorQueue.h"

void SceneNode::BeginUpdate(float) {}
void SceneNode::PostUpdate(float) {}

void SceneNode::MarkForDestruction(int) {
  if (m_markedForDestruction) return;
  m_markedForDestruction = true;
  CDestructorQueue::Add(*this);
}

void SceneNode::Destroy() {}
