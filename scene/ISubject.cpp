/*
 * Keeps each subject's intrusive list of observers and carries its marking and destruction to
 * them. Links change only in AddObserver and RemoveObserver, while Observe also keeps the
 * observer's m_subject in step.
 */
#include "scene/ISubject.h"

#include "scene/CDestructorQueue.h"

void IDestructible::MarkForDestruction(int frameDelay) { CDestructorQueue::Add(this, frameDelay); }

ISubject::~ISubject() { NotifyObservers(SUBJECT_EVENT_DESTROYED); }

void ISubject::MarkForDestruction(int frameDelay) {
  IDestructible::MarkForDestruction(frameDelay);
  NotifyObservers(SUBJECT_EVENT_MARKED_FOR_DESTRUCTION);
}

void ISubject::AddObserver(IBasicObserver& observer) {
  observer.m_next = m_observers;
  observer.m_previous = m_observers != nullptr ? m_observers->m_previous : nullptr;
  if (m_observers != nullptr) m_observers->m_previous = &observer;
  m_observers = &observer;
}

void ISubject::RemoveObserver(IBasicObserver& observer) {
  if (m_observers == &observer) m_observers = observer.m_next;
  if (observer.m_previous != nullptr) observer.m_previous->m_next = observer.m_next;
  if (observer.m_next != nullptr) observer.m_next->m_previous = observer.m_previous;
  observer.m_next = nullptr;
  observer.m_previous = nullptr;
}

void ISubject::NotifyObservers(ESubjectEvent event) {
  IBasicObserver* observer = m_observers;
  while (observer != nullptr) {
    // Read before the call: a handler that unlinks its own observer, as a WeakPtr does, clears
    // m_next.
    IBasicObserver* next = observer->m_next;
    observer->HandleEvent(this, event);
    observer = next;
  }
}

IBasicObserver::~IBasicObserver() { Observe(nullptr); }

void IBasicObserver::HandleEvent(ISubject*, ESubjectEvent) {}

void IBasicObserver::Observe(ISubject* subject) {
  if (m_subject == subject) return;
  // The old subject is left before the new one is joined: an observer has one pair of links, so it
  // can stand in one list only.
  if (m_subject != nullptr) m_subject->RemoveObserver(*this);
  m_subject = subject;
  if (subject != nullptr) subject->AddObserver(*this);
}

void IObserver::HandleEvent(ISubject*, ESubjectEvent) {}
