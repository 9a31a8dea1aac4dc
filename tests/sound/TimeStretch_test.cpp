// The time stretcher: decisions against the ratio, the cross-fades, the exact input
// estimate (pulls of any size take the same source frames as one long stretch), the
// end of the table's frames, where pulled frames land, and the tables it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/SFilterNodes.h"
#include "sound/SFilterTimeStretch.h"
#include "sound/SndMixer.h"
#include "tests/sound/SoundTestSupport.h"

namespace time_stretch_test {
namespace {

std::vector<uint8_t> Table(int half, int32_t frames, const std::vector<uint8_t>& actions) {
  std::vector<uint8_t> t = {0, static_cast<uint8_t>(half), static_cast<uint8_t>(frames >> 24),
                            static_cast<uint8_t>(frames >> 16), static_cast<uint8_t>(frames >> 8),
                            static_cast<uint8_t>(frames)};
  t.insert(t.end(), actions.begin(), actions.end());
  return t;
}

std::vector<float> Signal(size_t frames) {
  std::vector<float> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = static_cast<float>(i % 1000) + 0.5f * std::sin(0.01f * static_cast<float>(i));
  return s;
}

// A stretcher pulling from a source node over `signal`, counting the frames it takes.
class Stretcher : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sound_test::StartEngine()); }
  void TearDown() override {
    if (state_ != nullptr) SFILTER_timestretchrestore(&state_->node);
    sound_test::StopEngine();
  }

  void Make(const std::vector<uint8_t>& table, const std::vector<float>& signal, int32_t multiplier) {
    table_ = table;
    signal_ = signal;
    signal_.resize(signal_.size() + 2048, NAN);  // pulls past the sound read poison
    state_ = std::make_unique<TIMESTRETCHSTATE>();
    ASSERT_EQ(SFILTER_timestretchcheck(table_.data(), static_cast<uint32_t>(table_.size()), -1), nullptr);
    SFILTER_timestretchinit(state_.get(), table_.data(), -1);
    SFILTER_timestretchsetratio(state_.get(), multiplier);
    SFILTER_initSOURCE(&source_, signal_.data());
    state_->node.input1 = &source_.node;
  }

  std::vector<float> Pull(int32_t count) {
    std::vector<float> out(static_cast<size_t>(count));
    EXPECT_EQ(SFILTER_timestretch(&state_->node, count, scratch_, out.data(), 0), count);
    return out;
  }

  size_t Pulled() const { return static_cast<size_t>(source_.read - signal_.data()); }

  std::vector<uint8_t> table_;
  std::vector<float> signal_;
  std::unique_ptr<TIMESTRETCHSTATE> state_;
  SRCSTATE source_{};
  float scratch_[kSndScratchSamples] = {};
};

TEST_F(Stretcher, RatioOneKeepsEveryWindowAndPassesTheSignalUnchanged) {
  const std::vector<float> signal = Signal(2000);
  Make(Table(32, 2000, std::vector<uint8_t>(40, 16)), signal, 4096);
  std::vector<float> out;
  for (int i = 0; i < 20; ++i) {
    const std::vector<float> part = Pull(96);
    out.insert(out.end(), part.begin(), part.end());
  }
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 1920), std::vector<float>(signal.begin(), signal.begin() + 1920));
  EXPECT_EQ(state_->error, 0.0f);
}

TEST_F(Stretcher, RatioTwoLengthensEveryWindowByItsOffset) {
  // Action bytes equal to H: the offset is W, so every window is followed by a copy of
  // the next one faded in, and each window yields 2W frames.
  const int h = 8;
  const int w = 2 * h;
  const std::vector<float> signal = Signal(40 * w);
  Make(Table(h, 40 * w, std::vector<uint8_t>(40, h)), signal, 8192);
  Pull(96);
  const uint8_t* start = table_.data() + kStretchTableHeaderBytes;
  EXPECT_EQ(state_->tablePosition - start, 96 / (2 * w));
  EXPECT_EQ(state_->held, w);  // the window after a lengthen is owed to the next call
  EXPECT_EQ(state_->error, 0.0f);
}

TEST_F(Stretcher, ShorteningMergesTwoWindowsAndTakesTwoTableBytes) {
  const int h = 8;
  const int w = 2 * h;
  const std::vector<float> signal = Signal(40 * w);
  Make(Table(h, 40 * w, std::vector<uint8_t>(40, h)), signal, 2048);
  const std::vector<float> out = Pull(w);  // one merge: 2W source frames, W output frames
  EXPECT_EQ(state_->tablePosition - (table_.data() + kStretchTableHeaderBytes), 2);
  EXPECT_EQ(Pulled(), static_cast<size_t>(2 * w));
  // Offset W: the cross-fade starts on the first window and fades to the second.
  EXPECT_EQ(out[0], signal[0]);
}

TEST(StretcherCrossfade, FadesBetweenTheWindowAndTheSignalAhead) {
  const std::vector<float> a = {0, 0, 0, 0};
  const std::vector<float> b = {8, 8, 8, 8};
  std::vector<float> out(4);
  crossfade(a.data(), b.data(), out.data(), 4, 2);  // starts on b two frames ahead, fades back to a
  EXPECT_EQ(out, (std::vector<float>{0, 0, 4, 2}));
  crossfade(a.data(), b.data(), out.data(), 4, -2);
  EXPECT_EQ(out, (std::vector<float>{0, 0, 4, 6}));
}

// Pulls of any size take exactly the frames one long stretch of the whole sound takes.
TEST_F(Stretcher, ChunkedPullsMatchOneLongStretchAtEveryRatio) {
  struct Case {
    int half;
    int32_t multiplier;
    int32_t pull;
  };
  const Case cases[] = {{8, 2048, 96}, {8, 8192, 96}, {24, 3000, 50}, {24, 6000, 96}, {100, 2900, 96}, {255, 8192, 96}};
  for (const Case& c : cases) {
    const int32_t frames = 30 * 2 * c.half + 7;
    std::vector<uint8_t> actions(40);
    for (size_t i = 0; i < actions.size(); ++i) actions[i] = static_cast<uint8_t>((i * 7) % (c.half + 1));
    const std::vector<uint8_t> table = Table(c.half, frames, actions);
    const std::vector<float> signal = Signal(static_cast<size_t>(frames));

    TIMESTRETCHSTATE reference{};
    SFILTER_timestretchinit(&reference, table.data(), -1);
    SFILTER_timestretchsetratio(&reference, c.multiplier);
    std::vector<float> whole(4 * static_cast<size_t>(frames));
    whole.resize(static_cast<size_t>(stretch(&reference, static_cast<int32_t>(whole.size()), signal.data(), whole.data())));

    Make(table, signal, c.multiplier);
    std::vector<float> out;
    while (out.size() < whole.size()) {
      const std::vector<float> part = Pull(c.pull);
      out.insert(out.end(), part.begin(), part.end());
    }
    out.resize(whole.size());
    EXPECT_EQ(out, whole) << c.half << " " << c.multiplier;
    EXPECT_EQ(Pulled(), static_cast<size_t>(frames)) << c.half << " " << c.multiplier;
    SFILTER_timestretchrestore(&state_->node);
  }
}

TEST_F(Stretcher, TheTablesEndDeliversWhatIsBufferedThenPassesThrough) {
  // Two windows of 16 kept: the second decision leaves 0 frames with 12 still buffered.
  const std::vector<float> signal = Signal(200);
  Make(Table(8, 32, {8, 8}), signal, 4096);
  EXPECT_EQ(Pull(20), std::vector<float>(signal.begin(), signal.begin() + 20));
  EXPECT_EQ(state_->framesLeft, 0);
  EXPECT_EQ(state_->available, 12);
  EXPECT_EQ(Pull(40), std::vector<float>(signal.begin() + 20, signal.begin() + 60));
  EXPECT_EQ(Pulled(), 60u);
}

TEST_F(Stretcher, ATableOfNoFramesPassesEveryRequestThrough) {
  const std::vector<float> signal = Signal(300);
  Make(Table(8, 0, {}), signal, 8192);
  EXPECT_EQ(Pull(96), std::vector<float>(signal.begin(), signal.begin() + 96));
}

TEST_F(Stretcher, LargePullsUseThePrivateBufferSmallOnesTheCallers) {
  const std::vector<float> signal = Signal(20000);
  Make(Table(8, 20000, std::vector<uint8_t>(1300, 0)), signal, 4096);
  // At ratio 1 a request takes whole windows of 16: 416 frames fit the caller's 431.
  EXPECT_EQ(stretchframesneeded(state_.get(), 416), 416);
  Pull(416);
  EXPECT_EQ(state_->input, nullptr);
  EXPECT_EQ(stretchframesneeded(state_.get(), 432), 432);
  Pull(432);
  EXPECT_NE(state_->input, nullptr);
  EXPECT_EQ(state_->inputCapacity, 448u);  // 432 with its low six bits cleared, plus 64
}

TEST(StretcherTables, TablesTheStretcherCannotFollowAreRefused) {
  struct Case {
    std::vector<uint8_t> table;
    int64_t sampleFrames;
    bool accepted;
  };
  const Case cases[] = {
      {Table(8, 64, {8, 8, 8, 8}), 64, true},
      {Table(8, 64, {8, 8, 8, 8}), -1, true},
      {{0, 8, 0}, -1, false},                         // shorter than its header
      {Table(0, 64, {0, 0, 0, 0}), 64, false},        // a half window of 0
      {Table(8, 64, {8, 9, 8, 8}), 64, false},        // an action past the half window
      {Table(8, 64, {8, 8, 8}), 64, false},           // fewer actions than its frames need
      {Table(8, 64, {8, 8, 8, 8}), 63, false},        // more frames than the sample gives
      {Table(8, -5, {}), -1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SFILTER_timestretchcheck(c.table.data(), static_cast<uint32_t>(c.table.size()), c.sampleFrames) == nullptr,
              c.accepted);
  }
}

}  // namespace
}  // namespace time_stretch_test
