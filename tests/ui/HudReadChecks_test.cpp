// The HUD's readers given the fuzz targets' kept inputs (fuzz/corpus): every layout
// file and every rich text goes through the entry the targets use, under the
// sanitizers of the test build, and none of them crashes or runs past a buffer.

#include "ui/hud/HudReadChecks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "ui/hud/CHeadsUpDisplay.h"

namespace hud_read_checks_test {
namespace {

std::vector<std::string> CorpusOf(const char* target) {
  std::vector<std::string> inputs;
  const std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "fuzz" / "corpus" / target;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return inputs;
}

TEST(HudReadChecks, EveryKeptLayoutInputIsReadAndLeavesTheActiveDisplayAsItWas) {
  SCoreGameSettings core;
  std::memset(static_cast<void*>(&core), 0, sizeof core);
  SCoreGameSettings* const savedCore = g_GameSettings.GetCoreSettings();
  g_GameSettings.AttachCoreSettings(&core);
  CHeadsUpDisplay* const active = CHeadsUpDisplay::sm_pActiveHUD;
  const std::vector<std::string> inputs = CorpusOf("HudLayout_fuzz");
  ASSERT_GT(inputs.size(), 100u);
  for (const std::string& input : inputs) {
    if (input.empty()) continue;
    hud::ReadLayoutBytes(input.data() + 1, input.size() - 1, static_cast<unsigned char>(input[0]));
    EXPECT_EQ(CHeadsUpDisplay::sm_pActiveHUD, active);
  }
  g_GameSettings.AttachCoreSettings(savedCore);
}

TEST(HudReadChecks, EveryKeptRichTextIsLaidOutInABoxOfItsWidth) {
  const std::vector<std::string> inputs = CorpusOf("RichText_fuzz");
  ASSERT_GT(inputs.size(), 100u);
  for (const std::string& input : inputs) {
    if (input.empty()) continue;
    hud::LayOutRichText(input.c_str() + 1, 8 + static_cast<unsigned char>(input[0]) * 2);
  }
}

}  // namespace
}  // namespace hud_read_checks_test
