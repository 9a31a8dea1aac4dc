// Arbitrary bytes as a rich text: the first byte sets the width of a rich text box (the
// tutorial pop-ups' body), the rest is the text, given to the box (word wrap, bars,
// markup per line) and to a single rich-text object (inline icons "[$name]", buttons
// "[>command]"). Unclosed or over-long markup is shown as plain text; nothing runs past
// its buffers.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/VOP.h"
#include "ui/hud/HudReadChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (VOP_startmemory(), true);
  if (!started || size < 1 || size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  hud::LayOutRichText(text.c_str(), 8 + data[0] * 2);
  return 0;
}
