#pragma once
// What game audio asks of the folders above it, filled in by them at start-up: the
// subtitle of a spoken alias. Unfilled hooks do nothing. Main thread.

#include <cstdint>

using SubtitleDisplayFn = void (*)(uint32_t aliasCrc);
void SetSubtitleDisplay(SubtitleDisplayFn display);
// Shows the subtitle of a spoken alias (the subtitle handler knows which have one).
void DisplayAliasSubtitle(uint32_t aliasCrc);
