// What gives an event in play: the stick's and pointer's axes the gesture code writes
// (no pointer while the avatar is locked), the scheme's rebinding of a control's key,
// the scheme's fixed bindings (two buttons held together), the key map's analog byte,
// and nothing for an event without a pair or past the table.

#include <gtest/gtest.h>

#include "input/EventSources.h"
#include "input/EventTable.h"
#include "platform/wpad/WPAD.h"

namespace {

using kestrel::wpad::RemoteAxis;
using kestrel::wpad::RemoteInput;

TEST(EventSources, EachEventHasThePartOfTheRemoteThatGivesIt) {
  struct Case {
    const char* what;
    uint16_t event;
    bool locked;
    RemoteInput expected;
  };
  const Case cases[] = {
      {"the stick across", kEventStickX, true, {0, false, RemoteAxis::StickX}},
      {"the pointer's turn", kEventTurn, false, {0, false, RemoteAxis::PointerX}},
      {"the pointer's look, locked", kEventLook, true, {}},
      {"jump, rebound by the scheme to C", 10, false, {WPAD_BUTTON_C, false, RemoteAxis::None}},
      {"C and Z together, a fixed binding", 37, false, {WPAD_BUTTON_C | WPAD_BUTTON_Z, true, RemoteAxis::None}},
      {"the pad's up byte", 25, false, {WPAD_BUTTON_UP, false, RemoteAxis::None}},
      {"no pair in the key map", 30, false, {}},
      {"past the table", kNumEvents, false, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RemoteInputOfEvent(c.event, c.locked), c.expected) << c.what;
}

}  // namespace
