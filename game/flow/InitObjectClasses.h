#pragma once
// The class registration list: the one-time class start-up of every game class, run
// once by the core start-up in a fixed order. The order matters: resource type
// handlers register themselves inside these calls, and a second registration of a
// type is refused, so an earlier class's handler is never shadowed by a later one's.

#include <span>

class CScreen;

struct ObjectClassEntry {
  const char* name;
  void (*initClass)(CScreen* screen);
};

// The list, in registration order (63 entries).
std::span<const ObjectClassEntry> ObjectClassRegistrationOrder();

// Runs every entry in order under the allocation label "InitObjectClasses", then
// restores the label. `screen` is the program's screen, for the classes that keep it.
void InitObjectClasses(CScreen* screen);
