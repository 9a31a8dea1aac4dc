#pragma once
// What mouse look reads of the game: where the view of a channel's local player
// stands, while the level plays and nothing pauses it.

#include <cstdint>

#include "platform/wpad/MouseLook.h"

bool ReadMouseLookView(int32_t channel, kestrel::wpad::LookView* view);
