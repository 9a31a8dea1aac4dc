#pragma once
// Objects marked for destruction wait here for their frame delay: an object added
// with delay d is destroyed by the max(d, 1)-th Execute after it was added. An object
// is queued at most once (its first delay stands). Main thread only.

class IDestructible;

class CDestructorQueue {
 public:
  struct Entry {
    Entry* next;
    IDestructible* object;
    int framesLeft;
  };

  // Start-up: creates the queue, empty, unless it exists.
  static void InitClass();
  // Queues the object unless it is already queued. When no entry can be allocated the
  // object is left alive (a message says so) rather than destroyed early.
  static void Add(IDestructible* object, int frameDelay);
  // The per-frame countdown; objects queued by a Destroy wait for a later Execute. A
  // Destroy may flush the queue: the walk then ends there.
  static void Execute();
  // Destroys every queued object at once, including those queued meanwhile.
  static void Reset();
  // Takes the object's entry off the queue, leaving the object alive: for an owner
  // that destroys it itself. A walk under way stops there (the rest waits for the
  // next Execute).
  static void Withdraw(const IDestructible* object);
  static bool IsQueued(const IDestructible* object);
  static int GetNumQueued();

  static CDestructorQueue* sm_pSingleton;

 private:
  Entry* m_head = nullptr;
  // Resets and withdrawals so far, so that a walk can tell that a Destroy freed
  // entries under it.
  unsigned m_flushes = 0;
};
