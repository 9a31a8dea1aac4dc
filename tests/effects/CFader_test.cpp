// The fader's slots: how fades, flashes and cross-fades move their colour over time,
// which calls a locked fade yields to, and the colour a slot is drawn with.

#include "effects/CFader.h"

#include <gtest/gtest.h>

#include "core/VOP.h"

namespace {

// The fader's state is static, so it is reset before and after each test and no cover leaks into
// the next one.
class FaderTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CFader::InitClass();
    CFader::Reset();
  }
  void TearDown() override { CFader::Reset(); }

  // The slot's colour comes back as four floats on a scale of 0 to 255, with alpha last.
  static float SlotAlpha(int slot) {
    float colour[4];
    CFader::GetSlotColour(slot, colour);
    return colour[3];
  }
};

TEST_F(FaderTest, FullScreenAlphaOverTicks) {
  struct Case {
    const char* name;
    void (*start)();
    // The cover's alpha after 0, 15, 30, 45 and 60 ticks, and whether it still fades.
    uint8_t alpha[5];
    bool fading[5];
  };
  // Fractions are dropped: a quarter of the way through a fade out is 63.75 and reads 63. The
  // flash at 30 ticks is 15 ticks into its fall of 30, so 127.5 reads 127.
  const Case cases[] = {
      {"fade out over 60", [] { CFader::FadeOut(CFader::BLACK, 60.0f, true, 0, 0); },
       {0, 63, 127, 191, 255}, {true, true, true, true, false}},
      {"fade in over 30", [] { CFader::FadeIn(CFader::BLACK, 30.0f, true, 0, 0); },
       {255, 127, 0, 0, 0}, {true, true, false, false, false}},
      {"flash up 15, down 30", [] { CFader::Flash(CFader::WHITE, 15.0f, 30.0f, true, 0, 0); },
       {0, 255, 127, 0, 0}, {true, true, true, false, false}},
      {"cross-fade white to black over 60, black stays", [] { CFader::CrossFade(CFader::WHITE, CFader::BLACK, 60.0f, true, 0, 0); },
       {255, 255, 255, 255, 255}, {true, true, true, true, false}},
  };
  for (const Case& c : cases) {
    CFader::Reset();
    c.start();
    for (int step = 0; step < 5; ++step) {
      EXPECT_EQ(CFader::GetCover().a, c.alpha[step]) << c.name << " at " << step * 15;
      EXPECT_EQ(CFader::IsFading(), c.fading[step]) << c.name << " at " << step * 15;
      // The update follows the checks, so the first column is the state right after the call,
      // before time has passed.
      CFader::Update(15.0f);
    }
  }
}

TEST_F(FaderTest, CrossFadeMovesTheColourAndKeepsTheEnd) {
  CFader::CrossFade(CFader::WHITE, CFader::BLACK, 100.0f, true, 0, 0);
  CFader::Update(50.0f);
  EXPECT_EQ(CFader::GetCover().r, 127);
  CFader::Update(50.0f);
  // This goes on to 150 ticks, past the end of the cross-fade, where black has to stay opaque.
  CFader::Update(50.0f);
  const CColor end = CFader::GetCover();
  EXPECT_EQ(end.r, 0);
  EXPECT_EQ(end.a, 255);
}

// The fall time tells which call owns the slot: kNever belongs to the fade out, 30 to the fade in.
TEST_F(FaderTest, ALockedFadeYieldsOnlyOnceItHolds) {
  CFader::FadeOut(CFader::BLACK, 20.0f, true, 0, CFader::kModeLocked);
  CFader::FadeIn(CFader::WHITE, 30.0f, true, 0, CFader::kModeNormal);
  EXPECT_EQ(CFader::GetFullscreenState()->fallTime, CFader::kNever) << "ignored while the locked fade rises";
  CFader::FadeIn(CFader::WHITE, 30.0f, true, 0, CFader::kModeLocked);
  EXPECT_EQ(CFader::GetFullscreenState()->fallTime, 30.0f) << "a locked call always replaces";

  CFader::FadeOut(CFader::BLACK, 20.0f, true, 0, CFader::kModeLocked);
  // 25 ticks pass the rise time of 20, so the locked fade now holds and a normal call may replace
  // it.
  CFader::Update(25.0f);
  EXPECT_FALSE(CFader::IsFading()) << "a holding fade out no longer counts as fading";
  CFader::FadeIn(CFader::WHITE, 30.0f, true, 0, CFader::kModeNormal);
  EXPECT_EQ(CFader::GetFullscreenState()->fallTime, 30.0f);
}

TEST_F(FaderTest, PlayerSlotsAreTheirOwn) {
  // Player 1 lands in slot 2, one past the player's number. With a time of 0 the cover is full at
  // once, without an Update.
  CFader::FadeOut(CFader::BLACK, 0.0f, false, 1, 0);
  EXPECT_EQ(SlotAlpha(2), 255.0f);
  EXPECT_EQ(SlotAlpha(0), 0.0f);
  EXPECT_EQ(SlotAlpha(1), 0.0f);
  const int before = CFader::GetNumFades();
  CFader::FadeOut(CFader::BLACK, 0.0f, false, 4, 0);  // no fifth player: nothing changes
  // The refused call is still counted, although no slot takes it.
  EXPECT_EQ(CFader::GetNumFades(), before + 1);
  for (int slot = 0; slot < CFader::kSlotCount; ++slot) EXPECT_EQ(SlotAlpha(slot), slot == 2 ? 255.0f : 0.0f) << slot;
}

TEST_F(FaderTest, ADelayShowsTheFullColourFirst) {
  // The delay is set before the fade it holds back.
  CFader::SetFadeDelay(10.0f, 0);
  CFader::FadeIn(CFader::BLACK, 30.0f, true, 0, 0);
  for (int tick = 0; tick < 10; ++tick) {
    EXPECT_EQ(CFader::GetCover().a, 255) << tick;
    CFader::Update(1.0f);
  }
  EXPECT_EQ(CFader::GetFullscreenState()->elapsed, 0.0f) << "the fade waits for the delay";
  // The ten updates above used up the delay. This eleventh tick is the fade's first, and alpha
  // drops to about 246.
  CFader::Update(1.0f);
  EXPECT_EQ(CFader::GetFullscreenState()->elapsed, 1.0f);
  EXPECT_LT(CFader::GetCover().a, 255);
}

TEST_F(FaderTest, FullscreenStateGoesBackIntoEverySlot) {
  CFader::FadeOut(CFader::GREY, 0.0f, true, 0, 0);
  // The state is copied by value, since the pointer leads to the fader's own data, which Reset
  // changes.
  const CFader::SFaderData saved = *CFader::GetFullscreenState();
  CFader::Reset();
  CFader::SetFullscreenState(saved);
  for (int slot = 0; slot < CFader::kSlotCount; ++slot) EXPECT_EQ(SlotAlpha(slot), 255.0f) << slot;
}

TEST_F(FaderTest, DrawnColourDoublesRgbAndClamps) {
  struct Case {
    float colour[4];
    uint32_t word;
  };
  // The word is packed as RGBA. Only the colours are doubled: 200 becomes 400 and clamps to FF,
  // 100 becomes C8 and 50 becomes 64, while alpha 128 stays 80. Alpha 300 still clamps to FF.
  const Case cases[] = {
      {{200.0f, 100.0f, 50.0f, 128.0f}, 0xFFC86480u},
      {{0.0f, 0.0f, 0.0f, 255.0f}, 0x000000FFu},
      {{127.5f, 64.0f, 1.0f, 300.0f}, 0xFF8002FFu},
  };
  for (const Case& c : cases) EXPECT_EQ(CFader::PackDrawnColour(c.colour), c.word);
}

}  // namespace
