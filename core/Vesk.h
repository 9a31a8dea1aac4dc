#pragma once
// The exit chain and the abort path. Exit handlers run in reverse order of
// registration; then every platform thread is stopped and joined before the
// program ends.

#include <cstdarg>

using VeskExitFunction = void (*)();

inline constexpr int kExitSlots = 64;

// Does nothing when the function is in the chain already or the chain is full.
void VESK_addexit(VeskExitFunction function);
void VESK_removeexit(VeskExitFunction function);
// Calls the slots from 63 down to 0, clearing each.
void VESK_restore();
// Runs the chain, stops the platform and ends the program with status 0.
[[noreturn]] void VESK_exit();

// Formats the message (at most 523 characters) and hands it to the abort hook.
void VESK_abortmessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The hook's default: prints "ERROR: <message>" on the alert channel and ends the
// program through the exit chain, with status 1: a fatal error is not a success.
void SYSTEM_abortmessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern void (*VESKabortmessage)(const char* format, ...);

void DEBUG_break();
