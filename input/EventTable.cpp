/*
 * Expands a short list of event runs into the template table at compile time, and turns one key
 * map pair into its event's value. An event outside the runs keeps type 0, which KeymapPairValue
 * reads as a plain held key: 1 while any bit of it is down. Between frames the function relies on
 * nothing but the held value in the caller's entry.
 */
#include "input/EventTable.h"

#include <algorithm>

#include "input/SInputState.h"

namespace {

// Both ends of a run are inclusive: {4, 7, 0x05, 0x02} fills events 4, 5, 6 and 7.
struct EventRow {
  uint8_t first, last, type, flags;
};

// The template's non-zero rows (first and last event of a run, type, flags).
constexpr EventRow kRows[] = {
    {0, 0, 0x12, 0x00},    {4, 7, 0x05, 0x02},    {10, 12, 0x02, 0x00},  {14, 14, 0x02, 0x00},
    {16, 16, 0x02, 0x00},  {18, 19, 0x05, 0x02},  {20, 21, 0x02, 0x00},  {23, 23, 0x02, 0x00},
    {25, 26, 0x01, 0x00},  {27, 29, 0x02, 0x00},  {37, 37, 0x10, 0x00},  {38, 39, 0x05, 0x00},
    {41, 41, 0x02, 0x00},  {43, 43, 0x02, 0x00},  {44, 44, 0x12, 0x00},  {45, 48, 0x02, 0x00},
    {49, 54, 0x0d, 0x02},  {55, 55, 0x02, 0x00},  {56, 58, 0x0d, 0x02},  {59, 62, 0x02, 0x00},
    {63, 63, 0x12, 0x00},  {64, 73, 0x02, 0x00},  {76, 80, 0x02, 0x00},  {81, 85, 0x05, 0x02},
    {87, 88, 0x02, 0x00},  {89, 90, 0x01, 0x00},  {91, 95, 0x02, 0x00},  {96, 97, 0x01, 0x02},
    {98, 98, 0x02, 0x00},  {99, 102, 0x05, 0x02}, {103, 106, 0x02, 0x00}, {113, 116, 0x0d, 0x02},
    {117, 122, 0x02, 0x00},
};

constexpr std::array<EVENT_ENTRY, kNumEvents> BuildTemplate() {
  std::array<EVENT_ENTRY, kNumEvents> table{};
  for (const EventRow& row : kRows) {
    for (int event = row.first; event <= row.last; ++event) table[event] = EVENT_ENTRY{row.type, row.flags, 0, 0};
  }
  return table;
}

}  // namespace

constinit const std::array<EVENT_ENTRY, kNumEvents> masterEventTable = BuildTemplate();

int32_t KeymapPairValue(EVENT_ENTRY& entry, uint16_t key, const SInputState& state) {
  const uint8_t type = entry.type;
  int32_t v = 0;
  if (type & kEventAnalog) {
    v = key < kAnalogCount ? state.analog[key] : 0;
  } else if (type & kEventAllBits) {
    v = (state.buttons & key) == key ? 1 : 0;
  } else {
    v = (state.buttons & key) != 0 ? 1 : 0;
  }
  if (type & kEventSigned) v -= 128;
  if (type & kEventAnalog) {
    // Centring comes before doubling, so a byte of 128 still rests at 0. Key 21 at 200 gives 72,
    // then 144, clamped to 127; unsigned, 400 is clamped to 255.
    if (key >= 21) v *= 2;
    v = (type & kEventSigned) ? std::clamp(v, -127, 127) : std::clamp(v, 0, 255);
  }
  if (type & kEventPressEdge) {
    const int32_t previous = entry.held;
    // Stored on each call, so a second call in the same frame would find the key already held and
    // report no press.
    entry.held = v;
    const bool pressed = v != 0 && previous == 0;
    // An unsigned analog press reports its strength; other presses report 1.
    if ((type & kEventAnalog) && !(type & kEventSigned)) return pressed ? v : 0;
    return pressed ? 1 : 0;
  }
  return v;
}
