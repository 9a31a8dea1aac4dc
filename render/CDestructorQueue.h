#pragma once
// The queue of scene nodes marked for destruction, destroyed between frames. Nothing
// can be marked, so the queue is always empty: Execute and Reset find nothing to
// destroy.

class CDestructorQueue {
 public:
  static void InitClass();
  // Destroys the nodes queued since the last call.
  static void Execute();
  // Destroys every queued node at once.
  static void Reset();
};
