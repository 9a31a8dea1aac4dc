// The console settings follow the program's options, with the console's defaults.

#include <gtest/gtest.h>

#include "platform/host/HostOptions.h"
#include "platform/sc/SC.h"

using namespace kestrel::host;

namespace {

// Checks that the SC getters report what the host options last set say. Each test installs a
// HostOptions through SetHostOptions and reads the four settings back. The options in force are
// shared between tests, so the fixture copies them as it is constructed and TearDown puts the copy
// back.
class SCSettings : public testing::Test {
 protected:
  void TearDown() override { SetHostOptions(saved_); }
  HostOptions saved_ = GetHostOptions();
};

TEST_F(SCSettings, DefaultsAreEnglishFourByThreeInterlacedStereo) {
  SetHostOptions(HostOptions{});
  EXPECT_EQ(SCGetLanguage(), SC_LANG_ENGLISH);
  EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
  EXPECT_EQ(SCGetProgressiveMode(), SC_PROGRESSIVE_MODE_OFF);
  EXPECT_EQ(SCGetSoundMode(), SC_SOUND_MODE_STEREO);
}

TEST_F(SCSettings, OptionsSelectTheSettings) {
  struct Case {
    std::vector<std::string> arguments;
    uint8_t language, aspect, progressive, sound;
  };
  const Case cases[] = {
      {{"--language", "6", "--aspect", "16:9", "--progressive", "--sound", "mono"},
       SC_LANG_DUTCH, SC_ASPECT_RATIO_16x9, SC_PROGRESSIVE_MODE_ON, SC_SOUND_MODE_MONO},
      {{"--language", "3", "--sound", "surround"},
       SC_LANG_FRENCH, SC_ASPECT_RATIO_4x3, SC_PROGRESSIVE_MODE_OFF, SC_SOUND_MODE_SURROUND},
  };
  for (const Case& c : cases) {
    // Fresh on each pass: the second case names neither aspect nor progressive and expects 4:3 and
    // off, which values carried over from the first case would break.
    HostOptions options;
    std::string error;
    ASSERT_TRUE(ParseHostOptions(c.arguments, &options, &error)) << error;
    SetHostOptions(options);
    EXPECT_EQ(SCGetLanguage(), c.language);
    EXPECT_EQ(SCGetAspectRatio(), c.aspect);
    EXPECT_EQ(SCGetProgressiveMode(), c.progressive);
    EXPECT_EQ(SCGetSoundMode(), c.sound);
  }
}

}  // namespace
