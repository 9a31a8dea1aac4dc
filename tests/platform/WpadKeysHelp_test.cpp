// --help-keys's block of a vehicle's inputs: each input the game names becomes a line
// per button or stick way with the keys of the selected key map and the game
// controller's inputs; buttons held together share one line; a pointer axis is the
// mouse; an input nothing gives says so. The columns line up, however long a cell.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/wpad/HostInput.h"
#include "platform/wpad/WPAD.h"

namespace {

using namespace kestrel::wpad;

// The cells of a table line (runs of two or more blanks split them) and where each
// starts.
struct Cells {
  std::vector<std::string> texts;
  std::vector<size_t> starts;
};
Cells SplitCells(const std::string& line) {
  Cells cells;
  size_t at = line.find_first_not_of(' ');
  while (at != std::string::npos && at < line.size()) {
    size_t end = line.find("  ", at);
    if (end == std::string::npos) end = line.size();
    cells.texts.push_back(line.substr(at, end - at));
    cells.starts.push_back(at);
    at = line.find_first_not_of(' ', end);
  }
  return cells;
}

TEST(WpadKeysHelp, EachVehicleInputIsListedWithItsKeysAndControllerInputs) {
  // A key map that takes Space from C: the help follows the map the options select.
  const std::string keys = testing::TempDir() + "keys-help-" + std::to_string(getpid()) + ".txt";
  std::ofstream(keys) << "Space = none\n";
  kestrel::host::HostOptions options;
  options.keys = keys;
  struct Case {
    const char* what;
    RemoteInput input;
    std::vector<std::vector<std::string>> lines;
  };
  const Case cases[] = {
      {"a stick axis", {0, false, RemoteAxis::StickY},
       {{"stick-up", "go", "W", "left stick up"}, {"stick-down", "go", "S", "left stick down"}}},
      {"any of two buttons", {WPAD_BUTTON_UP | WPAD_BUTTON_Z, false, RemoteAxis::None},
       {{"up", "go", "Left Shift", "pad up, left stick click"}, {"Z", "go", "Left Ctrl", "east button"}}},
      {"two buttons together, one without a key", {WPAD_BUTTON_C | WPAD_BUTTON_Z, true, RemoteAxis::None},
       {{"Z + C", "go", "Left Ctrl + -", "east button + south button"}}},
      {"a pointer axis", {0, false, RemoteAxis::PointerY}, {{"pointer", "go", "the mouse", "right stick"}}},
      {"nothing", {}, {{"-", "go", "-", "-"}}},
  };
  for (const Case& c : cases) {
    std::string text, error;
    ASSERT_TRUE(HostInputKeysHelp(options, {{"go", c.input}}, &text, &error)) << error;
    const size_t block = text.find("\nIn a vehicle");
    ASSERT_NE(block, std::string::npos) << c.what;
    size_t at = text.find('\n', block + 1) + 1;
    std::vector<size_t> starts;
    for (const std::vector<std::string>& expected : c.lines) {
      const size_t end = text.find('\n', at);
      ASSERT_NE(end, std::string::npos) << c.what;
      const Cells cells = SplitCells(text.substr(at, end - at));
      EXPECT_EQ(cells.texts, expected) << c.what;
      if (starts.empty()) starts = cells.starts;
      EXPECT_EQ(cells.starts, starts) << c.what << ": the columns do not line up";
      at = end + 1;
    }
    EXPECT_EQ(text.compare(at, 11, "A key map f"), 0) << c.what << ": more lines than expected";
  }
  // The action table lines up too, its longest action included.
  std::string text, error;
  ASSERT_TRUE(HostInputKeysHelp(options, {}, &text, &error)) << error;
  const size_t header = text.find("  name");
  ASSERT_NE(header, std::string::npos);
  const std::vector<size_t> starts = SplitCells(text.substr(header, text.find('\n', header) - header)).starts;
  for (const char* row : {"\n  throw ", "\n  release-mouse "}) {
    const size_t line = text.find(row);
    ASSERT_NE(line, std::string::npos) << row;
    EXPECT_EQ(SplitCells(text.substr(line + 1, text.find('\n', line + 1) - line - 1)).starts, starts) << row;
  }
  unlink(keys.c_str());
}

TEST(WpadKeysHelp, NoVehicleInputsGiveNoVehicleBlock) {
  kestrel::host::HostOptions options;
  std::string text, error;
  ASSERT_TRUE(HostInputKeysHelp(options, {}, &text, &error)) << error;
  EXPECT_EQ(text.find("In a vehicle"), std::string::npos) << "a block with no inputs";
}

}  // namespace
