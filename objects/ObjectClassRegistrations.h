#pragma once
// The object classes' start-up: one step, run once before the first level, that
// computes the classes' constants, constructs their program-wide objects (pools,
// handlers, tables) in their empty state and registers classes with the registries of
// other subsystems (record field ids, trigger-property callbacks, sim-node
// constructors), in a fixed order. Nothing here depends on a level:
// owners size their pools and fill their tables at level load. The objects built live
// until the program's exit chain destroys them, in the reverse order.
//
// The game's main runs the step first thing; whatever holds one of these objects runs
// it (once) before handing the object out, so every program finds them built in this
// order. Main thread only.

#include <span>

namespace ObjectClassRegistrations {

struct Step {
  const char* name;
  void (*construct)();
  // Destroys what construct built; null when nothing needs it.
  void (*destroy)();
};

// The steps, in the order they run.
std::span<const Step> Steps();

// Constructs each step in order, its allocations labelled `label`; and destroys what
// they built, last step first. The start-ups of the classes above objects run their
// own step lists through these.
void ConstructSteps(std::span<const Step> steps, const char* label);
void DestroySteps(std::span<const Step> steps);

// Runs every step; later calls do nothing until Shutdown.
void StartUp();
// Destroys what the steps built, last step first; nothing unless started up.
void Shutdown();
bool HasStartedUp();

}  // namespace ObjectClassRegistrations
