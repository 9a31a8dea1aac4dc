#include "core/Vesk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/Print.h"
#include "platform/os/OSExit.h"

void (*VESKabortmessage)(const char* format, ...) = SYSTEM_abortmessage;

namespace {

// The chain, owned by g_chainMutex; handlers run without it.
std::mutex g_chainMutex;
VeskExitFunction exitfunctions[kExitSlots];

// The platform's exit chain runs VESK_restore first (installed below), then stops
// every thread before the program ends.
[[noreturn]] void EndProgram(int status) { OSExitProgram(status); }

}  // namespace

void VESK_addexit(VeskExitFunction function) {
  // Every way out of the program, power included, runs the chain.
  OSSetGameExitHandler(VESK_restore);
  std::lock_guard lock(g_chainMutex);
  for (VeskExitFunction present : exitfunctions) {
    if (present == function) return;
  }
  for (VeskExitFunction& slot : exitfunctions) {
    if (slot == nullptr) {
      slot = function;
      return;
    }
  }
}

void VESK_removeexit(VeskExitFunction function) {
  std::lock_guard lock(g_chainMutex);
  for (VeskExitFunction& slot : exitfunctions) {
    if (slot == function) {
      slot = nullptr;
      return;
    }
  }
}

void VESK_restore() {
  for (int i = kExitSlots - 1; i >= 0; --i) {
    VeskExitFunction function;
    {
      std::lock_guard lock(g_chainMutex);
      function = exitfunctions[i];
      exitfunctions[i] = nullptr;
    }
    if (function) function();
  }
}

void VESK_exit() { EndProgram(0); }

void VESK_abortmessage(const char* format, ...) {
  char text[524];
  text[0] = '\0';
  if (format) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
  }
  VESKabortmessage("%s", text);
}

void SYSTEM_abortmessage(const char* format, ...) {
  char text[524];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  // One line: the message ends with a newline whether or not the caller gave one.
  const size_t length = std::strlen(text);
  PRINT_string(PRINT_CHANNEL_ALERT, "ERROR: %s%s", text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
  EndProgram(1);
}

void DEBUG_break() {}
