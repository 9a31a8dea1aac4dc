/*
 * Formats diagnostic text and hands it to the output functions of the enabled devices. Two tables
 * hold the devices and the channels with their flag words, and one mutex guards both. The
 * functions that touch the tables run the one-time set-up first, so callers need no set-up call of
 * their own. Printing picks its outputs under the lock and calls them after releasing it; the
 * state setters change only the enabled bit.
 */
#include "core/Print.h"

#include <cstdio>
#include <mutex>

#include "platform/os/OSReport.h"

namespace {

// Both tables, owned by g_printMutex.
std::mutex g_printMutex;
std::once_flag g_printInitialised;

PrintDevice PRINTdevicelist[kPrintDevices] = {
    {"null", nullptr, 0},
    {"print console", PRINT_debuggerfunc, 0},
    {"debugger", PRINT_debuggerfunc, 0},
    {"reserved", nullptr, 0},
};

PrintChannel PRINTchannellist[kPrintChannels] = {
    {"all", PRINT_EXISTS},      {"all existing", PRINT_EXISTS}, {"alert", PRINT_EXISTS},
    {"memory", PRINT_EXISTS},   {"file", PRINT_EXISTS},         {"graphics", PRINT_EXISTS},
    {"input", PRINT_EXISTS},    {"sound", PRINT_EXISTS},        {"codecs", PRINT_EXISTS},
    {"math", PRINT_EXISTS},     {"thread", PRINT_EXISTS},       {"timer", PRINT_EXISTS},
    {"stream", PRINT_EXISTS},   {"system", PRINT_EXISTS},
    {"voice", PRINT_EXISTS},    {"announcer", PRINT_EXISTS},
};

void InitialiseTables() {
  // This lock is taken inside call_once, so a function must call PRINT_init before it locks the
  // mutex itself; the other order would deadlock on the first call.
  std::lock_guard lock(g_printMutex);
  for (int i = 0; i < kPrintDevices; ++i) {
    if (i >= 4) PRINTdevicelist[i] = {nullptr, nullptr, 0};
    PRINTdevicelist[i].flags &= ~PRINT_ENABLED;
  }
  for (int i = 0; i < kPrintChannels; ++i) {
    if (i >= kNamedPrintChannels) PRINTchannellist[i] = {nullptr, 0};
    PRINTchannellist[i].flags &= ~PRINT_ENABLED;
  }
  PRINTchannellist[PRINT_CHANNEL_ALERT].flags |= PRINT_ENABLED;
  PRINTdevicelist[1].flags |= PRINT_ENABLED;
}

void SetFlag(uint32_t& flags, bool on) {
  if (on) flags |= PRINT_ENABLED;
  else flags &= ~PRINT_ENABLED;
}

}  // namespace

void PRINT_init() { std::call_once(g_printInitialised, InitialiseTables); }

void PRINT_vstring(int channel, const char* format, va_list arguments) {
  PRINT_init();
  if (channel < 0 || channel >= kPrintChannels) return;
  // A null entry is a device to skip. Working from this copy lets an output function print or
  // switch states without deadlocking on the mutex.
  PrintOutputFunction outputs[kPrintDevices] = {};
  {
    std::lock_guard lock(g_printMutex);
    if (!(PRINTchannellist[channel].flags & PRINT_ENABLED)) return;
    for (int i = 0; i < kPrintDevices; ++i) {
      if (PRINTdevicelist[i].flags & PRINT_ENABLED) outputs[i] = PRINTdevicelist[i].output;
    }
  }
  char text[8200];
  // Text beyond 8199 characters is cut, and the result still ends in a zero.
  std::vsnprintf(text, sizeof text, format, arguments);
  for (PrintOutputFunction output : outputs) {
    if (output) output(channel, text);
  }
}

void PRINT_string(int channel, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PRINT_vstring(channel, format, arguments);
  va_end(arguments);
}

void PRINT_setchannelstate(int channel, bool on) {
  PRINT_init();
  std::lock_guard lock(g_printMutex);
  if (channel == PRINT_CHANNEL_EVERY) {
    for (PrintChannel& c : PRINTchannellist) SetFlag(c.flags, on);
  } else if (channel == PRINT_CHANNEL_EXISTING) {
    for (PrintChannel& c : PRINTchannellist) {
      // Slots 16 to 63 lack this bit, so they keep their state here.
      if (c.flags & PRINT_EXISTS) SetFlag(c.flags, on);
    }
  } else if (channel > 1 && channel < kPrintChannels) {
    // Channels 2 to 63 switch singly; a number outside the table changes nothing.
    SetFlag(PRINTchannellist[channel].flags, on);
  }
}

void PRINT_setdevicestate(int device, bool on) {
  PRINT_init();
  std::lock_guard lock(g_printMutex);
  // A device with no output, such as 0 or 3, cannot be turned on.
  if (device < 0 || device >= kPrintDevices || PRINTdevicelist[device].output == nullptr) return;
  SetFlag(PRINTdevicelist[device].flags, on);
}

// Passing the text as an argument keeps percent signs in it from being formatted a second time.
void PRINT_debuggerfunc(int, const char* text) { OSReport("%s", text); }

void SysPrintMsg(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  PRINT_vstring(PRINT_CHANNEL_SYSTEM, format, arguments);
  va_end(arguments);
}

PrintDevice PRINT_device(int device) {
  PRINT_init();
  std::lock_guard lock(g_printMutex);
  return PRINTdevicelist[device];
}

PrintChannel PRINT_channel(int channel) {
  PRINT_init();
  std::lock_guard lock(g_printMutex);
  return PRINTchannellist[channel];
}
