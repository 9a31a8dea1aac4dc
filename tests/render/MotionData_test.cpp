// Motion tracks: the 16-bit value decoding, the block layout, clamped and interpolated
// frame access, the track cache, and blocks refused for their size or format.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/VOP.h"
#include "render/MotionData.h"
#include "tools/writers/MotionWriter.h"

namespace {

using kestrel::tools::MotionFrame;
using kestrel::tools::MotionSource;

// A block in console memory, freed with the caches it fed.
class MotionBlock {
 public:
  explicit MotionBlock(const std::vector<uint8_t>& bytes) : m_size(static_cast<uint32_t>(bytes.size())) {
    // An empty block still gets one byte of memory, so Track passes a real address with size 0,
    // and the copy is skipped because an empty vector's data may be null.
    m_data = static_cast<unsigned char*>(VOP_alloc("motion test", m_size > 0 ? m_size : 1, 0));
    if (m_size > 0) std::memcpy(m_data, bytes.data(), m_size);
  }
  ~MotionBlock() { VOP_free(m_data); }
  MotionData* Track() { return MotionData::CreateMotionData(m_data, m_size, "test.mot"); }
  unsigned char* Data() { return m_data; }

 private:
  unsigned char* m_data;
  uint32_t m_size;
};

class MotionDataTest : public ::testing::Test {
 protected:
  // The track cache is shared by the whole program; emptying it after each test lets the tests
  // below expect exact counts.
  void TearDown() override { MotionData::Shutdown(); }
};

// Frames -2 .. n + 1; key frame k is at (k, 2k, 0) and -1 / n + 1 continue the line.
MotionSource Line(int keyFrames, uint8_t format) {
  MotionSource source;
  source.format = format;
  source.ticksPerFrame = 2;
  // Frame i is stored at index i + 2, which is how the tests reach single frames: frames[2] is
  // frame 0 and frames[1] is frame -1. Line(2, ...) holds six frames, -2 to 3.
  for (int i = -2; i <= keyFrames + 1; ++i) {
    MotionFrame frame;
    frame.position[0] = static_cast<float>(i);
    frame.position[1] = 2.0f * static_cast<float>(i);
    source.frames.push_back(frame);
  }
  return source;
}

// The base is a float exponent: 123 gives 2^(123 - 127) = 0.0625 for value 0. Each step of 0x0800
// raises the exponent by one, and 0x8000 is the sign. 0x7FFF has the top step, 15, so it ends just
// below 4096 with base 123 and just below 1 with base 111.
TEST(MotionDataDecode, SixteenBitValuesDecodeByTheirExponentBase) {
  struct Case {
    uint16_t value;
    uint32_t base;
    float expected;
  } cases[] = {
      {0x0000, 123, 0.0625f}, {0x0800, 123, 0.125f}, {0x8800, 123, -0.125f}, {0x7FFF, 123, 4095.9995f},
      {0x7FFF, 111, 0.99999988f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(MotionData::DecodeValue16(c.value, c.base), c.expected) << std::hex << c.value;
    // Encoding the expected number must give back the same 16 bits, which ties the writer to the
    // decoder.
    EXPECT_EQ(kestrel::tools::EncodeMotionValue16(c.expected, c.base), c.value) << std::hex << c.value;
  }
  // A base so high that the field would reach the sign bit keeps the value's own sign.
  EXPECT_GT(MotionData::DecodeValue16(0x7FFF, 255), 0.0f);
}

TEST_F(MotionDataTest, KeyFrameZeroFollowsTwoLeadingFramesInEitherFormat) {
  for (uint8_t format : {MotionData::kFormat16, MotionData::kFormat32}) {
    MotionSource source = Line(4, format);
    source.frames[2].position[2] = 0.5f;  // frame 0
    MotionBlock block(kestrel::tools::WriteMotionBlock(source));
    // Two leading frames come after a 16-byte header: 16 + 2 * 14 = 44 = 0x2C, and 16 + 2 * 32 =
    // 80 = 0x50.
    const uint32_t frameSize = format == MotionData::kFormat16 ? 14 : 32;
    // Frame 0 at 0x2C (16-bit) or 0x50 (32-bit).
    ASSERT_EQ(0x10 + 2 * frameSize, format == MotionData::kFormat16 ? 0x2Cu : 0x50u);
    MotionData* track = block.Track();
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetNumFrames(), 4);
    EXPECT_EQ(track->GetTicksPerFrame(), 2);
    // Only frame 0 was given this z, so reading a neighbouring frame by mistake would show.
    EXPECT_FLOAT_EQ(track->GetPosition(0).z, 0.5f);
    EXPECT_NEAR(track->GetRotation(0).w(), 1.0f, 1e-6f);
  }
}

TEST_F(MotionDataTest, ClampedAndInterpolatedAccessStayInsideTheKeyFrames) {
  MotionSource source = Line(10, MotionData::kFormat32);
  MotionBlock block(kestrel::tools::WriteMotionBlock(source));
  MotionData* track = block.Track();
  ASSERT_NE(track, nullptr);
  EXPECT_FLOAT_EQ(track->GetPosition(1000).x, 10.0f);  // frame N, not N - 1
  // A frame number is passed unsigned but read as signed: -1 reaches the leading frame -1, and -50
  // is clamped to -2, the first frame stored.
  EXPECT_FLOAT_EQ(track->GetPosition(static_cast<unsigned>(-1)).x, -1.0f);
  EXPECT_FLOAT_EQ(track->GetPosition(static_cast<unsigned>(-50)).x, -2.0f);
  EXPECT_FLOAT_EQ(track->GetPivotPosition().x, -2.0f);
  struct Case {
    float time;
    // Times are clamped to 0 to 10, unlike frame numbers, which may reach -2. NaN goes to the
    // start. 1e30 does not fit an integer, so it must be clamped before it is turned into a frame
    // number.
    float expected;
  } cases[] = {{-3.0f, 0.0f}, {0.0f, 0.0f}, {2.25f, 2.25f}, {10.0f, 10.0f}, {10.5f, 10.0f}, {NAN, 0.0f}, {1e30f, 10.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(track->GetPositionLinear(c.time).x, c.expected) << c.time;
    // Points on a line stay on it under the uniform spline.
    EXPECT_FLOAT_EQ(track->GetPositionCatmullRom(c.time).x, c.expected) << c.time;
    // y runs at twice x on the line, so this also catches a mix-up of components.
    EXPECT_FLOAT_EQ(track->GetPositionCatmullRom(c.time).y, 2.0f * c.expected) << c.time;
  }
}

// The segment from frame 0 to frame 1 takes frames -1 and 2 as its outer control points, which is
// why a track carries frames beyond its key frames.
TEST_F(MotionDataTest, CatmullRomUsesTheOuterControlPointsAndSlerpRunsFromEarlierToLater) {
  MotionSource source = Line(2, MotionData::kFormat32);
  source.frames[1].position[2] = 4.0f;  // frame -1 bends the first segment
  // A quarter turn has a half angle of 45 degrees, whose sine and cosine are both √0.5.
  const float half = std::sqrt(0.5f);
  source.frames[3].rotation[0] = half;  // frame 1: a quarter turn about z
  source.frames[3].rotation[3] = half;
  MotionBlock block(kestrel::tools::WriteMotionBlock(source));
  MotionData* track = block.Track();
  ASSERT_NE(track, nullptr);
  // 0.5 x (P0 (-u + 2u^2 - u^3)) at u = 0.5 with P0.z = 4: -0.25.
  EXPECT_FLOAT_EQ(track->GetPositionCatmullRom(0.5f).z, -0.25f);
  // Linear access reads just frames 0 and 1, so the bend in frame -1 does not reach it.
  EXPECT_FLOAT_EQ(track->GetPositionLinear(0.5f).z, 0.0f);
  EXPECT_NEAR(track->GetRotationSlerp(0.0f).w(), 1.0f, 1e-6f);
  EXPECT_NEAR(track->GetRotationSlerp(1.0f).z(), half, 1e-6f);
  // Halfway through the quarter turn is 45 degrees; the quaternion holds the sine of half of that,
  // π/8 or 0.3926991 radians.
  EXPECT_NEAR(track->GetRotationSlerp(0.5f).z(), std::sin(0.3926991f), 1e-5f);
}

TEST_F(MotionDataTest, HeaderFlagsTicksAndTheCache) {
  MotionSource source = Line(3, MotionData::kFormat16);
  source.ticksPerFrame = 0;
  source.flags = MotionData::kFlagRelative | MotionData::kFlagPivot;
  std::vector<uint8_t> bytes = kestrel::tools::WriteMotionBlock(source);
  MotionBlock block(bytes);
  MotionData* track = block.Track();
  ASSERT_NE(track, nullptr);
  // A stored tick count of 0 is read as 1, so a frame has a length above zero.
  EXPECT_EQ(track->GetTicksPerFrame(), 1);
  EXPECT_TRUE(track->GetMotionRelative());
  EXPECT_TRUE(track->HasPivot());
  // Asking again for the same block returns the track already made, and the cache still counts
  // one.
  EXPECT_EQ(block.Track(), track);
  EXPECT_EQ(MotionData::GetNumCachedTracks(), 1);
  // The block is read as it stands: nothing in it changes.
  EXPECT_EQ(std::memcmp(block.Data(), bytes.data(), bytes.size()), 0);
  // TearDown calls Shutdown again after this, so it has to work on an empty cache too.
  MotionData::Shutdown();
  EXPECT_EQ(MotionData::GetNumCachedTracks(), 0);
}

TEST_F(MotionDataTest, BlocksWithABadSizeTooFewFramesOrAnUnknownFormatGiveNoTrack) {
  const std::vector<uint8_t> good = kestrel::tools::WriteMotionBlock(Line(2, MotionData::kFormat16));
  // One byte short of the full block, so the last frame is incomplete.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  // Twelve bytes end before the 16-byte header does, so its fields cannot all be read.
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 12);
  MotionSource three = Line(2, MotionData::kFormat16);
  three.storedSet = true;
  three.stored = 3;
  MotionSource negative = three;
  negative.stored = -7;
  MotionSource huge = three;
  // Multiplied by the 14 bytes of a 16-bit frame, this count goes past 32 bits; a size worked out
  // in 32 bits would wrap and could seem to fit the block.
  huge.stored = 0x7FFFFFFF;
  std::vector<uint8_t> unknown = good;
  // Byte 0x0D of the header is the format, and 1 is neither of the two known ones.
  unknown[0x0D] = 1;
  const std::vector<uint8_t> bad[] = {truncated,
                                      headerOnly,
                                      kestrel::tools::WriteMotionBlock(three),
                                      kestrel::tools::WriteMotionBlock(negative),
                                      kestrel::tools::WriteMotionBlock(huge),
                                      unknown};
  for (const auto& bytes : bad) {
    MotionBlock block(bytes);
    EXPECT_EQ(block.Track(), nullptr) << bytes.size();
  }
  // A refused block must leave no entry behind in the cache.
  EXPECT_EQ(MotionData::GetNumCachedTracks(), 0);
  EXPECT_EQ(MotionData::CreateMotionData(nullptr, 100), nullptr);
}

}  // namespace
