#pragma once
// Diagnostic print channels and devices. A text printed on an enabled channel goes
// to every enabled device with an output function, in device order. At start only
// the alert channel (2) and the print console (device 1) are on.

#include <cstdarg>
#include <cstdint>

inline constexpr int kPrintDevices = 8;
inline constexpr int kPrintChannels = 64;

enum : int {
  PRINT_CHANNEL_EVERY = 0,     // state changes reach all 64 channels
  PRINT_CHANNEL_EXISTING = 1,  // state changes reach every existing channel
  PRINT_CHANNEL_ALERT = 2,
};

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

// The game's diagnostic sink: its messages are discarded.
void SysPrintMsg(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For tests: a copy of a device or channel entry.
PrintDevice PRINT_device(int device);
PrintChannel PRINT_channel(int channel);
