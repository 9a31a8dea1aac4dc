// Start-up pieces: the localised reminder picture names (and the game language the
// multi-language product takes from the console), the default wide field of view,
// and the guarded arc sine.

#include "game/flow/StartUp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSRestart.h"

namespace {

using kestrel::host::AspectRatio;
using kestrel::host::HostOptions;

// Sets the console's language and aspect through the host options, which are global, and puts the
// options and the product type back after each test.
class StrapFilename : public testing::Test {
 protected:
  void SetUp() override {
    // The loader instance goes and the block is zeroed before the game data is asked for, so the
    // settings attached below do not carry over what an earlier test left.
    QorLoaderRvl::DestroyInstanceForTests();
    std::memset(OSGetPersistentBlock(), 0, kOSPersistentBlockSize);
    g_GameSettings.AttachCoreSettings(static_cast<SCoreGameSettings*>(QorLoader::GameData()));
  }
  void TearDown() override {
    kestrel::host::SetHostOptions(saved_);
    g_GameSettings.SetSkuType(CGameSettings::SKU_US);
    // Detached before the loader is destroyed, because the attached settings were obtained from
    // it.
    g_GameSettings.AttachCoreSettings(nullptr);
    QorLoaderRvl::DestroyInstanceForTests();
  }
  // Starts from the saved options, so that only these two fields differ from them.
  void SetConsole(int language, AspectRatio aspect) {
    HostOptions options = saved_;
    options.language = language;
    options.aspect = aspect;
    kestrel::host::SetHostOptions(options);
  }

  // Initialised when the fixture is constructed, before SetUp and before any test changes the
  // options.
  HostOptions saved_ = kestrel::host::GetHostOptions();
};

TEST_F(StrapFilename, ConsoleLanguageAndAspectNameThePicture) {
  // The name is the given prefix, a language suffix, "_ws" on a wide screen, and the extension:
  // language 6 on a wide screen adds "_dut", "_ws" and ".gsh". Numbers 9 and 200 both end up with
  // the "_us" picture.
  const struct {
    int language;
    AspectRatio aspect;
    const char* name;
  } cases[] = {
      {6, AspectRatio::Standard4x3, "DATA/STRAP/strap_dut.gsh"},
      {6, AspectRatio::Wide16x9, "DATA/STRAP/strap_dut_ws.gsh"},
      {0, AspectRatio::Standard4x3, "DATA/STRAP/strap_jp.gsh"},
      {2, AspectRatio::Standard4x3, "DATA/STRAP/strap_ger.gsh"},
      {9, AspectRatio::Standard4x3, "DATA/STRAP/strap_us.gsh"},
      {200, AspectRatio::Wide16x9, "DATA/STRAP/strap_us_ws.gsh"},  // no such language
  };
  for (const auto& c : cases) {
    SetConsole(c.language, c.aspect);
    EXPECT_STREQ(GetLocalizedStrapFilename("DATA/STRAP/strap"), c.name) << c.language;
  }
}

TEST_F(StrapFilename, MultiLanguageProductTakesTheGameLanguageFromTheConsole) {
  g_GameSettings.SetSkuType(CGameSettings::SKU_MULTI);
  // The console and the game number languages differently: 2 and 3 trade places, as do 4 and 5,
  // and the other numbers tried here give 0.
  const struct {
    int consoleLanguage;
    int32_t gameLanguage;
  } cases[] = {{2, 3}, {3, 2}, {4, 5}, {5, 4}, {6, 0}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    // Cleared for each case, so the language found afterwards comes from this call and not from
    // the case before.
    g_GameSettings.SetLanguage(CGameSettings::LANGUAGE_NOT_CHOSEN);
    SetConsole(c.consoleLanguage, AspectRatio::Standard4x3);
    // Called for its side effect on the game language; the returned name does not matter here.
    GetLocalizedStrapFilename("DATA/STRAP/nunchuck");
    EXPECT_EQ(g_GameSettings.GetLanguage(), c.gameLanguage) << c.consoleLanguage;
  }
}

TEST_F(StrapFilename, SingleLanguageProductKeepsItsLanguage) {
  g_GameSettings.SetSkuType(CGameSettings::SKU_US);
  g_GameSettings.SetLanguage(CGameSettings::LANGUAGE_NOT_CHOSEN);
  // The same console language gives game language 3 on the multi-language product, so an unchanged
  // value shows that the product type decides.
  SetConsole(2, AspectRatio::Standard4x3);
  GetLocalizedStrapFilename("DATA/STRAP/strap");
  EXPECT_EQ(g_GameSettings.GetLanguage(), CGameSettings::LANGUAGE_NOT_CHOSEN);
}

TEST(StartUp, DefaultWideHalfFieldOfViewIsSetBeforeMain) {
  // No start-up function is called first, so the value has to be in place already.
  EXPECT_NEAR(DEFAULT_HALF_HFOV_WIDE, 43.0335f, 1e-3f);
}

TEST(StartUp, GuardedArcSineKeepsValuesInRangeAndClampsOthers) {
  // Read before the guards go in, since the comparison below asks for exactly the same result, not
  // a near one.
  const float before = MathArcSinf(0.5f);
  kestrel::core::MathInstallArcGuards();
  EXPECT_EQ(MathArcSinf(0.5f), before);
  const float halfPi = static_cast<float>(std::acos(-1.0) / 2.0);
  EXPECT_FLOAT_EQ(MathArcSinf(1.5f), halfPi);
  EXPECT_FLOAT_EQ(MathArcSinf(-1.5f), -halfPi);
  // This literal rounds to the first float above 1, the kind of overshoot rounding leaves in a dot
  // product; clamped to 1, its arc cosine is 0.
  EXPECT_FLOAT_EQ(MathArcCosf(1.0000001f), 0.0f);
}

}  // namespace
