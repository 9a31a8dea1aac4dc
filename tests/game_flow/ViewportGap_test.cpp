// The black bars between split-screen views: two local players (stacked) get the
// horizontal bar only, three and more both bars; the views themselves keep the
// clear colour.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/Views.h"
#include "gfxlib/DrawGouraudShared.h"
#include "platform/os/OSRestart.h"
#include "render/CDrawContext.h"
#include "render/CFog.h"
#include "tests/support/CurrentScreen.h"

namespace {

class ViewportGap : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    QorLoaderRvl::DestroyInstanceForTests();
    std::memset(OSGetPersistentBlock(), 0, kOSPersistentBlockSize);
    current_.Start();
    // After the screen, which reads the console settings into the game's.
    SCoreGameSettings* core = static_cast<SCoreGameSettings*>(QorLoader::GameData());
    g_GameSettings.AttachCoreSettings(core);
    core->mpGameFlags |= SCoreGameSettings::kMultiplayer;
    core->mpPlayerCount = static_cast<uint8_t>(GetParam());
    CFog::Disable();  // as the frame loop does before the 2D pass
    Gameloop_SetupViewports();
  }
  void TearDown() override {
    current_.Stop();
    g_GameSettings.AttachCoreSettings(nullptr);
    QorLoaderRvl::DestroyInstanceForTests();
  }

  // The views' stand-in: a white quad over the whole screen in the 2D pass.
  void PaintScreenWhite() {
    CDrawContext* context = current_.Screen().GetOrthographicDrawContext();
    context->BeginDraw(false);
    ZQGL::DrawGouraudShared batch;
    batch.SetPrimitiveType(GX_QUADS);
    batch.GetState().SetCullEnable(false);
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {640.0f, 0.0f}, {640.0f, 448.0f}, {0.0f, 448.0f}}) {
      batch.AddVertex(x, y, 1.0f, 0xFFFFFFFF);
    }
    batch.End();
    context->EndDraw();
  }
  // The display copy's vertical filter softens the two-line bar, so "dark" is well
  // below white rather than black.
  static bool Dark(const std::vector<uint8_t>& rgb, int x, int y) {
    const uint8_t* pixel = &rgb[(static_cast<size_t>(y) * 640 + x) * 3];
    return pixel[0] < 128 && pixel[1] < 128 && pixel[2] < 128;
  }

  testsupport::CurrentScreen current_;
};

TEST_P(ViewportGap, FillsTheBarsBetweenTheViewsInUse) {
  PaintScreenWhite();
  GameLoop_DrawViewportGap();
  const std::vector<uint8_t> rgb = current_.ShownFrame();
  const bool bothBars = GetParam() > 2;
  EXPECT_TRUE(Dark(rgb, 100, 223));
  EXPECT_TRUE(Dark(rgb, 500, 224));
  EXPECT_EQ(Dark(rgb, 319, 100), bothBars);
  EXPECT_EQ(Dark(rgb, 320, 400), bothBars);
  EXPECT_FALSE(Dark(rgb, 100, 100));
  EXPECT_FALSE(Dark(rgb, 500, 400));
}

INSTANTIATE_TEST_SUITE_P(LocalPlayers, ViewportGap, testing::Values(2, 3, 4));

}  // namespace
