/*
 * Holds one status record per port, zeroed at start-up.
 */
#include "core/Pad.h"

PADStatus gPadStatus[kPadPorts] = {};

PADStatus* PAD_getdataptr(int port) {
  if (port < 0 || port >= kPadPorts) return nullptr;
  return &gPadStatus[port];
}
