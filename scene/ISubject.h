#pragma once
// Subjects and observers. Objects of the game world are never deleted while others
// may hold pointers to them: an object is marked for destruction (its observers hear
// it at once), then destroyed by the destructor queue a number of frames later (its
// observers hear that too). Observer lists are intrusive: observing allocates
// nothing. Main thread only.

enum ESubjectEvent : int {
  SUBJECT_EVENT_MARKED_FOR_DESTRUCTION = 4,
  SUBJECT_EVENT_DESTROYED = 8,
};

// What the destructor queue can destroy.
class IDestructible {
 public:
  constexpr IDestructible() = default;
  // Queues the object with a frame delay.
  virtual void MarkForDestruction(int frameDelay);
  virtual ~IDestructible() = default;
  // The concrete class destroys itself.
  virtual void Destroy() = 0;
};

class IBasicObserver;

class ISubject : public IDestructible {
 public:
  constexpr ISubject() = default;
  ISubject(const ISubject&) = delete;
  ISubject& operator=(const ISubject&) = delete;
  // Tells the observers the object is destroyed.
  ~ISubject() override;
  // Queues the object, then tells the observers it is marked.
  void MarkForDestruction(int frameDelay) override;

  // Links the observer at the head of the list; the caller sets its subject field.
  void AddObserver(IBasicObserver& observer);
  // Unlinks the observer; the caller clears its subject field.
  void RemoveObserver(IBasicObserver& observer);
  // Calls every observer from the head; a handler may remove its own observer.
  void NotifyObservers(ESubjectEvent event);
  bool HasObservers() const { return m_observers != nullptr; }

 private:
  IBasicObserver* m_observers = nullptr;
};

class IBasicObserver {
 public:
  constexpr IBasicObserver() = default;
  IBasicObserver(const IBasicObserver&) = delete;
  IBasicObserver& operator=(const IBasicObserver&) = delete;
  // Stops observing its subject, if any.
  virtual ~IBasicObserver();
  virtual void HandleEvent(ISubject* subject, ESubjectEvent event);

  ISubject* GetObservedSubject() const { return m_subject; }
  // Observes the subject (null: nothing), leaving the previous one first.
  void Observe(ISubject* subject);

 private:
  friend class ISubject;
  ISubject* m_subject = nullptr;
  IBasicObserver* m_next = nullptr;
  IBasicObserver* m_previous = nullptr;
};

// Both observed and an observer of one subject.
class IObserver : public ISubject, public IBasicObserver {
 public:
  constexpr IObserver() = default;
  void HandleEvent(ISubject* subject, ESubjectEvent event) override;
};

// A pointer that reads null once its target sends an event of the mask (8: destroyed;
// 12: marked for destruction or destroyed).
template <typename T, int Mask>
class WeakPtr : public IBasicObserver {
 public:
  WeakPtr() = default;
  explicit WeakPtr(T* target) { Set(target); }
  WeakPtr& operator=(T* target) {
    Set(target);
    return *this;
  }
  void Set(T* target) {
    m_target = target;
    Observe(target);
  }
  T* Get() const { return GetObservedSubject() != nullptr ? m_target : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  void HandleEvent(ISubject* subject, ESubjectEvent event) override {
    if ((event & Mask) != 0 && subject == GetObservedSubject()) Observe(nullptr);
  }

 private:
  T* m_target = nullptr;
};
