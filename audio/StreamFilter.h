#pragma once
// Filters the sound engine runs over the samples of a voice stream. A definition
// names three callbacks; the engine keeps one instance record per stream that runs
// the filter, creates it when the stream starts, calls the update for every block of
// samples and restores it when the stream ends. The callbacks run wherever the sound
// engine processes its streams.

#include <cstdint>

struct StreamFilterInstance;

// (instance, handle, further value the filter may ignore)
using StreamFilterCreate = void (*)(void* instance, int handle, int value);
// (instance, sample count, input buffer, output buffer, flag byte): the samples
// written, 0 or less to stop the block.
using StreamFilterUpdate = int (*)(void* instance, int count, void* input, void* output, int flags);
using StreamFilterRestore = void (*)(void* instance);

struct StreamFilterDef {
  int32_t handle = -1;
  int32_t value0 = 0;  // passed to the sound engine as it stands
  int32_t value1 = 0;
  StreamFilterCreate create = nullptr;
  StreamFilterUpdate update = nullptr;
  StreamFilterRestore restore = nullptr;
};

struct StreamFilterInstance {
  // The filter this one runs after, with the definition whose update is called first.
  StreamFilterInstance* chained = nullptr;
  const StreamFilterDef* chainedDef = nullptr;
  uint8_t chainedFlags = 0;
  // The filter's own data.
  void* privateData = nullptr;
};
