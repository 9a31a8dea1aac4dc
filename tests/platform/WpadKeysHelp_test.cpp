// --help-keys's block of a vehicle's inputs: each input the game names becomes a line
// per button or stick way with the keys of the selected key map and the game
// controller's inputs; buttons held together share one line; a pointer axis is the
// mouse; an input nothing gives says so.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/wpad/HostInput.h"
#include "platform/wpad/WPAD.h"

namespace {

using namespace kestrel::wpad;

TEST(WpadKeysHelp, EachVehicleInputIsListedWithItsKeysAndControllerInputs) {
  // A key map that takes Space from C: the help follows the map the options select.
  const std::string keys = testing::TempDir() + "keys-help-" + std::to_string(getpid()) + ".txt";
  std::ofstream(keys) << "Space = none\n";
  kestrel::host::HostOptions options;
  options.keys = keys;
  struct Case {
    const char* what;
    RemoteInput input;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a stick axis", {0, false, RemoteAxis::StickY},
       {"  stick-up      go                                  W                   left stick up\n",
        "  stick-down    go                                  S                   left stick down\n"}},
      {"any of two buttons", {WPAD_BUTTON_UP | WPAD_BUTTON_Z, false, RemoteAxis::None},
       {"  up            go                                  Left Shift          pad up, left stick click\n",
        "  Z             go                                  Left Ctrl           east button\n"}},
      {"two buttons together, one without a key", {WPAD_BUTTON_C | WPAD_BUTTON_Z, true, RemoteAxis::None},
       {"  Z + C         go                                  Left Ctrl + -       east button + south button\n"}},
      {"a pointer axis", {0, false, RemoteAxis::PointerY},
       {"  pointer       go                                  the mouse           right stick\n"}},
      {"nothing", {}, {"  -             go                                  -                   -\n"}},
  };
  for (const Case& c : cases) {
    std::string text, error;
    ASSERT_TRUE(HostInputKeysHelp(options, {{"go", c.input}}, &text, &error)) << error;
    const size_t block = text.find("\nIn a vehicle");
    ASSERT_NE(block, std::string::npos) << c.what;
    const size_t first = text.find('\n', block + 1) + 1;
    std::string expected;
    for (const std::string& line : c.lines) expected += line;
    EXPECT_EQ(text.substr(first, expected.size()), expected) << c.what;
    EXPECT_EQ(text.compare(first + expected.size(), 11, "A key map f"), 0) << c.what << ": more lines than expected";
  }
  std::string text, error;
  ASSERT_TRUE(HostInputKeysHelp(options, {}, &text, &error)) << error;
  EXPECT_EQ(text.find("In a vehicle"), std::string::npos) << "a block with no inputs";
  unlink(keys.c_str());
}

}  // namespace
