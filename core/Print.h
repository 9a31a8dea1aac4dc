#pragma once
// Diagnostic print channels and devices. A text printed on an enabled channel goes
// to every enabled device with an output function, in device order. At start only
// the alert channel (2) and the print console (device 1) are on.

#include <cstdarg>
#include <cstdint>

inline constexpr int kPrintDevices = 8;
inline constexpr int kPrintChannels = 64;

// The named channels. Only the alert channel is on at start: refusals of data and
// other faults the user must hear of go there. The others carry developer lines, off
// unless turned on (`--verbose` turns on every existing channel).
enum : int {
  PRINT_CHANNEL_EVERY = 0,     // state changes reach all 64 channels
  PRINT_CHANNEL_EXISTING = 1,  // state changes reach every existing channel
  PRINT_CHANNEL_ALERT = 2,
  PRINT_CHANNEL_MEMORY = 3,
  PRINT_CHANNEL_FILE = 4,
  PRINT_CHANNEL_GRAPHICS = 5,
  PRINT_CHANNEL_INPUT = 6,
  PRINT_CHANNEL_SOUND = 7,
  PRINT_CHANNEL_CODECS = 8,
  PRINT_CHANNEL_MATH = 9,
  PRINT_CHANNEL_THREAD = 10,
  PRINT_CHANNEL_TIMER = 11,
  PRINT_CHANNEL_STREAM = 12,
  PRINT_CHANNEL_SYSTEM = 13,
  // The AI soldiers' voice calls as they are said, one line a call (off by default).
  PRINT_CHANNEL_VOICE = 14,
  // The multiplayer announcer's lines as they are chosen, one line each (off by
  // default).
  PRINT_CHANNEL_ANNOUNCER = 15,
};
inline constexpr int kNamedPrintChannels = 16;

enum : uint32_t { PRINT_ENABLED = 0x80000000u, PRINT_EXISTS = 0x40000000u };

using PrintOutputFunction = void (*)(int channel, const char* text);

struct PrintDevice {
  const char* name;
  PrintOutputFunction output;
  uint32_t flags;
};

struct PrintChannel {
  const char* name;
  uint32_t flags;
};

void PRINT_init();
void PRINT_string(int channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PRINT_vstring(int channel, const char* format, va_list arguments);
void PRINT_setchannelstate(int channel, bool on);
void PRINT_setdevicestate(int device, bool on);
// The output of the print console and the debugger devices.
void PRINT_debuggerfunc(int channel, const char* text);

// The game's diagnostic sink: its messages go to the system channel, off unless
// turned on, since nothing the user must know is said through it.
void SysPrintMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For tests: a copy of a device or channel entry.
PrintDevice PRINT_device(int device);
PrintChannel PRINT_channel(int channel);
