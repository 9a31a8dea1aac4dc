#pragma once
// The calls core/ makes into folders above it. The program's GameMain fills the
// table before the first allocation; test programs fill the entries they need. An
// entry left empty is skipped: the caller then gets what it gets when that part of
// the program is absent (nothing installed, nothing done).

namespace kestrel::core {

struct Services {
  // The screen's memory start-up: routes the graphics library's allocation, release
  // and abort hooks to the game's allocator.
  void (*screenMemInit)() = nullptr;
};

extern constinit Services g_services;

}  // namespace kestrel::core
