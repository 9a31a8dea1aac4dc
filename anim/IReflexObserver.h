#pragma once
// What hears the end of an animation task: the agent's actions give one with each
// task they start. It is a subject, so whoever holds it holds it through a weak
// pointer that empties itself when the observer is destroyed. Main thread only.

#include "scene/ISubject.h"

namespace ORVO::Reflex {

class IReflexObserver : public ISubject {
 public:
  // The task (or the cycle) the observer was given has ended.
  virtual void OnPlaybackCycleEnd() = 0;
};

}  // namespace ORVO::Reflex
