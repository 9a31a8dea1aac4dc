#pragma once
// Requests for short sound effects on a remote's built-in speaker (reloads, a grenade
// ready, a weapon swap, the front end's sounds). The speaker service is never brought
// up in this program: Init does nothing, the service stays uninitialised for the whole
// run, and every request is accepted and ignored. Main thread.

#include <cstdint>

class WiimoteSpeaker {
 public:
  static void Init();
  static void Exit();
  static void PlaySFX(int32_t remote, int32_t effect);
  static void StopSFX(int32_t remote);
  // False for the whole run: the device manager's speaker step never runs.
  static bool IsInitialised() { return false; }
};
