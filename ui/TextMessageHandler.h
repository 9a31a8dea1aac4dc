#pragma once
// The HUD's timed message lines. The HUD draws nothing (ui/CHeadsUpDisplay.h), so
// a message is not shown.

#include <cstdint>

class TextMessageHandler {
 public:
  // Adds a line of `type` (the checkpoint restore uses 3); `id` names it.
  void AddMessage(int32_t type, const char* text, uint32_t id);
};
