/*
 * Passes a spoken alias to the display function registered last, if there is one.
 */
#include "audio/AudioHooks.h"

namespace {

SubtitleDisplayFn s_subtitleDisplay = nullptr;

}  // namespace

void SetSubtitleDisplay(SubtitleDisplayFn display) { s_subtitleDisplay = display; }

void DisplayAliasSubtitle(uint32_t aliasCrc) {
  if (s_subtitleDisplay != nullptr) s_subtitleDisplay(aliasCrc);
}
