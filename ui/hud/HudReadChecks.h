#pragma once
// Outside bytes handed to the HUD's readers as a running game hands them its files: a
// layout or art file read into a heads-up display, and a rich text laid out in a text
// box and in a text line. What a reader cannot use it refuses with a message or shows
// as plain text; each call leaves nothing behind. The fuzz targets' entry into the HUD.
// Main thread.

#include <cstddef>
#include <cstdint>

namespace hud {

// The XML as a layout file of `layoutType` (0 to 5; others wrap) read into a scratch
// display, which then takes a frame and its paused frame and is emptied.
void ReadLayoutBytes(const char* xml, size_t size, int layoutType);
// The text in a rich text box `boxWidth` design units wide and in one rich-text line,
// both laid out for a frame, then dropped.
void LayOutRichText(const char* text, int boxWidth);

}  // namespace hud
