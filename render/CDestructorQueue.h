#pragma once
// The queue of scene nodes marked for destruction, destroyed between frames: each
// queued node's Destroy runs once, in marking order. A node marked while the queue
// runs waits for the next run. Main thread only.

class SceneNode;

class CDestructorQueue {
 public:
  static constexpr int kCapacity = 1024;

  static void InitClass();
  // Queues a node (SceneNode::MarkForDestruction calls it). A full queue destroys the
  // oldest queued node at once to make room.
  static void Add(SceneNode& node);
  // Destroys the nodes queued since the last call.
  static void Execute();
  // Destroys every queued node at once, including those their destruction queues.
  static void Reset();
  static int GetCount();
};
