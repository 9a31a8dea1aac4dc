/*
 * Turns the load's step reports into one bar value, held with its inputs in a single mutex-guarded
 * model. Gameloop_UpdateProgress opens a section when the message changes, asks StepOf how far to
 * move, and recomputes the value only if something changed.
 */
#include "game/flow/LoadProgress.h"

#include <algorithm>
#include <mutex>

#include "game/flow/FrameTiming.h"

namespace {

constexpr float kSectionCount = 17.0f;
constexpr float kSmallestStep = 0.1f;
constexpr float kOpenEndedStepTicks = 120.0f;

float FrameDelta() { return g_frameDel.load(std::memory_order_relaxed); }

struct ProgressModel {
  std::mutex lock;
  const char* lastMessage = nullptr;
  int32_t section = 0;        // g_iCurrentProgressSection
  float sectionComplete = 0;  // g_fSectionCompletePercent
  float openEndedTicks = 0;
  float progress = 0;
  FrameDeltaSource frameDelta = FrameDelta;
};

// Built on first use, which the language makes safe between threads, so callers can lock it
// without a set-up call.
ProgressModel& Model() {
  static ProgressModel model;
  return model;
}

// How far this step moves the current section; 0 when it does not.
float StepOf(ProgressModel& model, float fraction) {
  // The result is relative to what is already shown, so a fraction lower than before gives a
  // negative step, which the caller ignores.
  if (fraction >= 0.0f && fraction <= 1.0f) return fraction - model.sectionComplete;
  model.openEndedTicks += model.frameDelta();
  // At one tick a call, 120 calls return 0 and the next returns 0.1.
  if (model.openEndedTicks <= kOpenEndedStepTicks) return 0.0f;
  model.openEndedTicks = 0.0f;
  return kSmallestStep;
}

}  // namespace

void Gameloop_UpdateProgress(const char* message, float fraction) {
  ProgressModel& model = Model();
  std::lock_guard<std::mutex> hold(model.lock);
  bool changed = false;
  if (message != nullptr && message[0] != '\0' && message != model.lastMessage) {
    model.lastMessage = message;
    ++model.section;
    model.sectionComplete = 0.0f;
    changed = true;
  }
  // Must follow the section reset above, because StepOf subtracts the section's current fraction.
  float step = StepOf(model, fraction);
  if (model.sectionComplete < 1.0f) {
    // A smaller step is held back, not lost: after 0, a report of 0.05 changes nothing, then 0.12
    // moves the section to 0.12.
    if (step >= kSmallestStep) {
      model.sectionComplete = std::min(1.0f, model.sectionComplete + step);
      changed = true;
    } else if (fraction >= 1.0f) {
      // Closes the section when the remaining step is under a tenth, as from 0.95 to 1.
      model.sectionComplete = 1.0f;
      changed = true;
    }
  }
  if (changed) {
    model.progress = (static_cast<float>(model.section) + model.sectionComplete) / kSectionCount;
  }
}

float Gameloop_GetProgress() {
  std::lock_guard<std::mutex> hold(Model().lock);
  return Model().progress;
}

int32_t Gameloop_GetProgressSection() {
  std::lock_guard<std::mutex> hold(Model().lock);
  return Model().section;
}

float Gameloop_GetSectionComplete() {
  std::lock_guard<std::mutex> hold(Model().lock);
  return Model().sectionComplete;
}

const char* Gameloop_GetProgressMessage() {
  std::lock_guard<std::mutex> hold(Model().lock);
  return Model().lastMessage;
}

// The frame-delta source is kept across a reset.
void Gameloop_ResetProgress() {
  ProgressModel& model = Model();
  std::lock_guard<std::mutex> hold(model.lock);
  model.lastMessage = nullptr;
  model.section = 0;
  model.sectionComplete = 0.0f;
  model.openEndedTicks = 0.0f;
  model.progress = 0.0f;
}

void Gameloop_SetProgressFrameDeltaSource(FrameDeltaSource source) {
  ProgressModel& model = Model();
  std::lock_guard<std::mutex> hold(model.lock);
  model.frameDelta = source != nullptr ? source : FrameDelta;
}
