// The checkpoint bit stream (BitBuffer) and the settings object's serializer: bit
// layout, widths and sign extension, the full buffer and its overflow, value kinds,
// matrix deltas and the store and restore brackets.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "game/BitBuffer.h"
#include "game/CGameSettings.h"
#include "game/SCheckpointRegion.h"

namespace {

using Buffer = std::vector<uint8_t>;

// The 0xA5 fill makes a later zero byte meaningful: it must come from the save bracket, since the
// allocation did not leave it there.
Buffer NewBuffer() { return Buffer(BitBuffer::kBufferBytes, 0xA5); }

// Bit n of the stream, read independently of BitBuffer: byte n / 8, bit n % 8 from
// the least significant end.
uint32_t StreamBit(const Buffer& buffer, int64_t n) { return (buffer[n / 8] >> (n % 8)) & 1u; }

// Values are packed from the low end. 5 is 101 in bits 0 to 2 and the 1 lands in bit 3, giving
// 1101 or 0x0D.
TEST(BitBuffer, ThreeBitFiveThenOneBitOneGivesFirstByte0x0D) {
  Buffer buffer = NewBuffer();
  BitBuffer::SaveBegin(buffer.data());
  BitBuffer::Save(5, 3);
  BitBuffer::Save(1, 1);
  BitBuffer::SaveEnd();
  EXPECT_EQ(buffer[0], 0x0D);
  // The buffer started as 0xA5 throughout, so these zeros show that a save clears the whole
  // buffer, not just the bytes it reaches.
  for (size_t i = 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0) << "byte " << i;
}

// The expected count is (bits + 7) / 8: 8 bits still fit one byte, and the ninth starts a second.
TEST(BitBuffer, UsedCountsEveryStartedByte) {
  struct Case {
    int bits;
    int used;
  } cases[] = {{0, 0}, {1, 1}, {7, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}};
  Buffer buffer = NewBuffer();
  for (const Case& c : cases) {
    BitBuffer::SaveBegin(buffer.data());
    for (int i = 0; i < c.bits; ++i) BitBuffer::Save(1, 1);
    EXPECT_EQ(BitBuffer::Used(), c.used) << c.bits << " bits";
    BitBuffer::SaveEnd();
  }
}

// Load treats the top bit of a 2 to 31 bit field as a sign. 200 in 8 bits is 0xC8 with bit 7 set,
// so it comes back as 200 - 256 = -56; in 9 bits the top bit is clear and 200 survives. An
// unsigned value therefore needs one bit more than its magnitude.
TEST(BitBuffer, ValuesReadBackSignExtendedForWidthsTwoToThirtyOne) {
  struct Case {
    uint32_t written;
    int32_t width;
    int32_t read;
  } cases[] = {
      {1, 1, 1},                 // width 1 is never extended
      {0, 1, 0},
      {1, 2, 1},
      {3, 2, -1},
      {2, 2, -2},
      {200, 8, -56},             // an 8-bit unsigned 200 reads back negative
      {200, 9, 200},             // one bit wider keeps it
      {0x3F, 5, -1},             // bits above the width are not written
      {0x12345, 16, 0x2345},
      {0xFFFFF800u, 12, -2048},  // the object index range of a restore command
      {2047, 12, 2047},
      {4095, 12, -1},
      {0x40000000u, 31, -0x40000000},
      {0x3FFFFFFFu, 31, 0x3FFFFFFF},
      {0x80000000u, 32, INT32_MIN},  // width 32 is returned as read
      {0xFFFFFFFFu, 32, -1},
      {0x7FFFFFFFu, 32, INT32_MAX},
  };
  // All in one stream, so most values straddle byte boundaries.
  Buffer buffer = NewBuffer();
  BitBuffer::SaveBegin(buffer.data());
  for (const Case& c : cases) BitBuffer::Save(c.written, c.width);
  BitBuffer::SaveEnd();
  BitBuffer::LoadBegin(buffer.data());
  // The stream stores no widths, so the reader has to ask for the same widths in the same order as
  // the writer.
  for (const Case& c : cases) {
    EXPECT_EQ(BitBuffer::Load(c.width), c.read) << c.written << " in " << c.width << " bits";
  }
  BitBuffer::LoadEnd();
}

TEST(BitBuffer, EveryWidthPacksLowestBitFirstAndRoundTrips) {
  // For each width 1 to 32: a pattern with the top bit clear, one with it set, then
  // an odd 3-bit spacer so that the next value starts off a byte boundary.
  std::vector<std::pair<uint32_t, int32_t>> writes;
  for (int32_t width = 1; width <= 32; ++width) {
    // Shifting a 32-bit value by 32 is undefined in C++, so width 32 gets its mask separately.
    const uint32_t mask = width == 32 ? ~0u : (1u << width) - 1;
    writes.push_back({0x5A5A5A5Au & mask & ~(1u << (width - 1)), width});
    // This value is deliberately left unmasked. For widths below 32 it has bits set above the
    // field, which Save must drop so that they don't spill into the next value.
    writes.push_back({0xC3A5F00Fu | (1u << (width - 1)), width});
    writes.push_back({5, 3});
  }
  Buffer buffer = NewBuffer();
  BitBuffer::SaveBegin(buffer.data());
  for (auto [value, width] : writes) BitBuffer::Save(value, width);
  BitBuffer::SaveEnd();

  // The position is counted here from the widths alone, so the stored bits are checked without
  // relying on BitBuffer's own reader.
  int64_t position = 0;
  BitBuffer::LoadBegin(buffer.data());
  for (auto [value, width] : writes) {
    uint32_t stored = 0;
    // Bit i of the value is expected at stream position + i, which rebuilds the number lowest bit
    // first even where it crosses bytes.
    for (int32_t i = 0; i < width; ++i) stored |= StreamBit(buffer, position + i) << i;
    position += width;
    const uint32_t low = width == 32 ? value : value & ((1u << width) - 1);
    ASSERT_EQ(stored, low) << "width " << width;

    // Widths 1 and 32 stay out of the extension: a single bit reads as 0 or 1, and a full word has
    // no higher bits to fill.
    const bool extend = width >= 2 && width <= 31 && (low >> (width - 1)) != 0;
    // The spacer shows the rule: 5 in 3 bits has its top bit set, so 5 | 0xFFFFFFF8 gives
    // 0xFFFFFFFD, which is -3. The shift is reached only for widths up to 31, so it stays defined.
    const uint32_t expected = extend ? low | (~0u << width) : low;
    ASSERT_EQ(static_cast<uint32_t>(BitBuffer::Load(width)), expected) << "width " << width;
  }
  BitBuffer::LoadEnd();
  // Everything after the last bit is zero.
  for (int64_t n = position; n < BitBuffer::kBufferBits; ++n) ASSERT_EQ(StreamBit(buffer, n), 0u);
}

// Fills the stream with 32-bit all-ones values, leaving spareBits free at the end.
void FillLeaving(Buffer& buffer, int spareBits) {
  // The stream is left open on return so that the caller can go on saving at the very end of the
  // buffer; the caller must call SaveEnd.
  BitBuffer::SaveBegin(buffer.data());
  int remaining = BitBuffer::kBufferBits - spareBits;
  while (remaining > 0) {
    // The last write is cut to what remains. With 4 bits to spare it is 28 bits wide, because the
    // capacity is a whole number of 32-bit words.
    const int width = remaining < 32 ? remaining : 32;
    BitBuffer::Save(~0u, width);
    remaining -= width;
  }
}

TEST(BitBuffer, ExactlyTheCapacityFillsTheBufferAndTheNextBitIsDropped) {
  Buffer buffer = NewBuffer();
  FillLeaving(buffer, 0);
  EXPECT_EQ(BitBuffer::Used(), BitBuffer::kBufferBytes);
  // A full buffer is not yet an overflow; the flag rises only when a value is refused.
  EXPECT_FALSE(BitBuffer::SaveOverflowed());
  BitBuffer::Save(1, 1);
  EXPECT_EQ(BitBuffer::Used(), BitBuffer::kBufferBytes);
  EXPECT_TRUE(BitBuffer::SaveOverflowed());
  BitBuffer::SaveEnd();
  for (size_t i = 0; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xFF) << "byte " << i;
}

TEST(BitBuffer, OverflowIsStickyAndCutsTheStreamAtTheFirstDroppedValue) {
  Buffer buffer = NewBuffer();
  FillLeaving(buffer, 4);
  // The value is refused whole. Its low 4 bits would have fitted, but writing them would have made
  // the last byte 0xFF instead of the 0x0F expected below.
  BitBuffer::Save(0xFF, 8);  // does not fit
  BitBuffer::Save(1, 1);     // would fit, but the stream is already incomplete
  BitBuffer::Save(0xF, 4);
  EXPECT_TRUE(BitBuffer::SaveOverflowed());
  // Used counts the half-filled last byte, so it already equals the capacity before anything is
  // dropped. Only SaveOverflowed tells a complete stream from a cut one.
  EXPECT_EQ(BitBuffer::Used(), BitBuffer::kBufferBytes);
  BitBuffer::SaveEnd();
  EXPECT_EQ(buffer.back(), 0x0F);  // only the filled low half of the last byte
  EXPECT_TRUE(BitBuffer::SaveOverflowed());  // still known after the stream ends

  BitBuffer::SaveBegin(buffer.data());  // a new stream starts clean
  EXPECT_FALSE(BitBuffer::SaveOverflowed());
  BitBuffer::SaveEnd();
}

TEST(BitBuffer, ReadWiderThanTheRestReturnsZeroAndKeepsThePosition) {
  Buffer buffer = NewBuffer();
  FillLeaving(buffer, 0);
  BitBuffer::SaveEnd();
  BitBuffer::LoadBegin(buffer.data());
  // This reads all words but the last, leaving 32 bits; the 29-bit read that follows then leaves
  // exactly 3.
  for (int i = 0; i < BitBuffer::kBufferBits / 32 - 1; ++i) BitBuffer::Load(32);
  ASSERT_EQ(BitBuffer::Load(29), -1);  // 3 bits left
  EXPECT_FALSE(BitBuffer::LoadOverran());
  // With 3 bits left, a 4-bit read returns 0 instead of a partial value and raises the flag. The
  // position does not move, so a narrower read can still succeed.
  EXPECT_EQ(BitBuffer::Load(4), 0);
  EXPECT_TRUE(BitBuffer::LoadOverran());
  EXPECT_EQ(BitBuffer::Load(3), -1);  // the 3 bits are still there
  EXPECT_EQ(BitBuffer::Load(1), 0);
  BitBuffer::LoadEnd();
  // The overrun flag belongs to one load; LoadBegin clears it.
  BitBuffer::LoadBegin(buffer.data());
  EXPECT_FALSE(BitBuffer::LoadOverran());
  BitBuffer::LoadEnd();
}

// The reader knows the buffer's capacity but not how much was saved. Reading beyond the saved bits
// yields the cleared zeros and LoadOverran stays false, so a mismatch between save and load calls
// is not reported here.
TEST(BitBuffer, ReadPastTheWrittenBitsGivesZeros) {
  Buffer buffer = NewBuffer();
  BitBuffer::SaveBegin(buffer.data());
  BitBuffer::Save(7, 3);
  BitBuffer::SaveEnd();
  BitBuffer::LoadBegin(buffer.data());
  EXPECT_EQ(BitBuffer::Load(3), -1);
  EXPECT_EQ(BitBuffer::Load(32), 0);
  EXPECT_EQ(BitBuffer::Load(12), 0);
  EXPECT_FALSE(BitBuffer::LoadOverran());
  BitBuffer::LoadEnd();
}

// A settings object with its own checkpoint region.
class Serializer : public ::testing::Test {
 protected:
  Serializer()
      : region_(std::make_unique<SCheckpointRegion>()), settings_(std::make_unique<CGameSettings>()) {
    // The settings object keeps using this region after the call, so the region has to stay alive
    // as long as values are serialized.
    settings_->AttachCheckpointRegion(region_.get());
  }

  // Members are destroyed in reverse order, so declaring the region first keeps it alive until the
  // settings object that points to it is gone.
  std::unique_ptr<SCheckpointRegion> region_;
  std::unique_ptr<CGameSettings> settings_;
};

// Comparing bit patterns tells -0 from 0 and lets a NaN equal itself, neither of which a float
// comparison does.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

CMatrix TestTransform() {
  CMatrix m;
  m.BuildRot(CVector3(0.6f, 0.0f, 0.8f), 1.1f);  // a unit axis
  m.SetPos(CVector3(12.5f, -3.25f, 1000.0f));
  return m;
}

TEST_F(Serializer, EveryValueKindRoundTripsAndCostsItsWidth) {
  unsigned int u = 1000, uOut = 0;
  int i = -1234, iOut = 0;
  unsigned char bytes[] = {0, 200, 255}, bytesOut[3] = {};
  // The outputs start as the opposite of the expected flags, so a flag that is never read back
  // fails the test.
  bool flags[] = {true, false}, flagsOut[] = {false, true};
  const uint32_t floatBits[] = {0x3F800000u, 0x80000000u /* -0 */, 0x7FC00001u, 0x7F800001u,
                                0xFFBFFFFFu, 0x00000001u};
  float floats[6], floatsOut[6] = {};
  for (int k = 0; k < 6; ++k) floats[k] = std::bit_cast<float>(floatBits[k]);
  CVector3 v(1.5f, -2.0f, 3.25f), vOut(0, 0, 0);
  CMatrix m = TestTransform(), mOut(true);

  settings_->PrepareCheckpointSave();
  EXPECT_TRUE(settings_->SerializingOut());
  EXPECT_FALSE(settings_->SerializingIn());
  int64_t expectedBits = 0;  // the stream cost of the calls so far
  // Used has only byte resolution, so the running total is compared, rounded up: after 11 bits it
  // is 2 bytes, after 11 + 12 = 23 it is 3.
  const auto check = [&](int bits) {
    expectedBits += bits;
    EXPECT_EQ(BitBuffer::Used(), (expectedBits + 7) / 8) << "after " << bits << " bits";
  };
  // 1000 is below 1024, so its top bit in an 11-bit field is clear and it returns positive.
  settings_->SerializeValue(u, 11);
  check(11);
  settings_->SerializeValue(i, 12);
  check(12);
  for (unsigned char& b : bytes) {
    settings_->SerializeValue(b);
    // The ninth bit keeps 200 and 255 clear of the sign bit.
    check(9);
  }
  for (bool& f : flags) {
    settings_->SerializeValue(f);
    check(1);
  }
  for (float& f : floats) {
    settings_->SerializeValue(f);
    check(32);
  }
  settings_->SerializeValue(v);
  check(96);
  settings_->SerializeValue(m);
  // A matrix costs 7 words of 32 bits, not the 512 bits of its 16 floats. Its elements are rebuilt
  // on load, which is why they are compared with a tolerance below.
  check(224);
  ASSERT_TRUE(settings_->CompleteCheckpointSave());
  EXPECT_FALSE(settings_->SerializingOut());

  settings_->PrepareCheckpointLoad();
  EXPECT_TRUE(settings_->SerializingIn());
  // The same SerializeValue calls now read, because the direction comes from the settings object's
  // mode. Order and widths must mirror the save.
  settings_->SerializeValue(uOut, 11);
  settings_->SerializeValue(iOut, 12);
  for (unsigned char& b : bytesOut) settings_->SerializeValue(b);
  for (bool& f : flagsOut) settings_->SerializeValue(f);
  for (float& f : floatsOut) settings_->SerializeValue(f);
  settings_->SerializeValue(vOut);
  settings_->SerializeValue(mOut);
  ASSERT_TRUE(settings_->CompleteCheckpointLoad());
  EXPECT_FALSE(settings_->SerializingIn());

  EXPECT_EQ(uOut, 1000u);
  EXPECT_EQ(iOut, -1234);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(bytesOut[k], bytes[k]);
  EXPECT_TRUE(flagsOut[0]);
  EXPECT_FALSE(flagsOut[1]);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Bits(floatsOut[k]), floatBits[k]) << "float " << k;
  EXPECT_EQ(Bits(vOut.x), Bits(v.x));
  EXPECT_EQ(Bits(vOut.y), Bits(v.y));
  EXPECT_EQ(Bits(vOut.z), Bits(v.z));
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_NEAR(mOut.m[row][column], m.m[row][column], 1e-5f) << row << "," << column;
    }
  }
}

TEST_F(Serializer, UnsignedValueOfFullWidthReadsBackNegative) {
  unsigned int value = 200;
  settings_->PrepareCheckpointSave();
  settings_->SerializeValue(value, 8);
  settings_->CompleteCheckpointSave();
  settings_->PrepareCheckpointLoad();
  settings_->SerializeValue(value, 8);
  settings_->CompleteCheckpointLoad();
  // 200 fills all 8 bits and is sign-extended on load, so the unsigned variable ends up holding
  // 0xFFFFFFC8. Callers storing unsigned values must allow a spare bit.
  EXPECT_EQ(static_cast<int>(value), -56);
}

TEST_F(Serializer, MatrixKeepsRotationAndPositionAndReadsBackWithUnitWColumn) {
  CMatrix transform = TestTransform();
  transform.m[0][3] = 0.5f;  // not part of a rigid transform; not kept
  transform.m[3][3] = 2.0f;
  settings_->PrepareCheckpointSave();
  settings_->SerializeValue(transform);
  settings_->CompleteCheckpointSave();
  CMatrix out(false);
  settings_->PrepareCheckpointLoad();
  settings_->SerializeValue(out);
  settings_->CompleteCheckpointLoad();
  // The expected matrix is built afresh because the saved one had its fourth column altered.
  const CMatrix expected = TestTransform();
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_NEAR(out.m[row][column], expected.m[row][column], 1e-5f) << row << "," << column;
    }
    EXPECT_EQ(out.m[row][3], row == 3 ? 1.0f : 0.0f);
  }
}

// Outside the brackets every SerializeValue overload used here, and SerializeDelta, must neither
// write to the stream nor touch its argument.
TEST_F(Serializer, IdleModeLeavesValuesAndStreamAlone) {
  settings_->PrepareCheckpointSave();
  int marker = 0x55;
  // The marker fills exactly byte 0, so a stray write continuing the stream would show up in byte
  // 1.
  settings_->SerializeValue(marker, 8);
  settings_->CompleteCheckpointSave();
  const uint8_t first = region_->bitBuffer[0];

  unsigned int u = 7;
  int i = -7;
  unsigned char b = 9;
  bool f = true;
  float x = 2.5f;
  CVector3 v(1, 2, 3);
  CMatrix m = TestTransform(), reference(true);
  const CMatrix before = m;
  settings_->SerializeValue(u, 8);
  settings_->SerializeValue(i, 8);
  settings_->SerializeValue(b);
  settings_->SerializeValue(f);
  settings_->SerializeValue(x);
  settings_->SerializeValue(v);
  settings_->SerializeValue(m);
  settings_->SerializeDelta(reference, m);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(b, 9);
  EXPECT_TRUE(f);
  EXPECT_EQ(x, 2.5f);
  EXPECT_EQ(v.z, 3.0f);
  EXPECT_EQ(std::memcmp(&m, &before, sizeof m), 0);
  EXPECT_EQ(region_->bitBuffer[0], first);
  EXPECT_EQ(region_->bitBuffer[1], 0);
}

// One bit says whether anything differs. If so, 16 flags follow, one per float, and then 32 bits
// for each changed float. One change costs 1 + 16 + 32 = 49 bits, not 34; sixteen cost 1 + 16 * 33
// = 529.
TEST_F(Serializer, DeltaCostsOneBitOrOnePlusThirtyThreePerChangedFloat) {
  const CMatrix reference = TestTransform();
  CMatrix movedX = reference;
  movedX.m[3][0] += 1.0f;
  CMatrix allChanged;
  for (int k = 0; k < 16; ++k) allChanged.m[k / 4][k % 4] = static_cast<float>(k) - 100.0f;
  CMatrix negativeZero = reference;
  negativeZero.m[1][3] = -0.0f;  // equal as a number, different bits

  struct Case {
    const char* name;
    CMatrix value;
    int bits;
  } cases[] = {
      {"equal", reference, 1},
      {"position x moved", movedX, 1 + 16 + 32},
      {"all changed", allChanged, 1 + 16 * 33},
      {"negative zero", negativeZero, 1 + 16 + 32},
  };
  for (Case& c : cases) {
    settings_->PrepareCheckpointSave();
    settings_->SerializeDelta(reference, c.value);
    int marker = 0x2A;
    settings_->SerializeValue(marker, 7);  // proves the reader stays in step
    // The second 7 is for rounding up. With the marker the totals are 8, 56 and 536 bits, all
    // whole bytes, so a single extra bit would raise the count.
    EXPECT_EQ(BitBuffer::Used(), (c.bits + 7 + 7) / 8) << c.name;
    settings_->CompleteCheckpointSave();

    // The output is preset to the reference because a delta load writes only the flagged floats;
    // the equal case writes none.
    CMatrix out = reference;
    int markerOut = 0;
    settings_->PrepareCheckpointLoad();
    settings_->SerializeDelta(reference, out);
    settings_->SerializeValue(markerOut, 7);
    settings_->CompleteCheckpointLoad();
    EXPECT_EQ(std::memcmp(&out, &c.value, sizeof out), 0) << c.name;
    EXPECT_EQ(markerOut, 0x2A) << c.name;
  }
}

TEST_F(Serializer, DeltaReadLeavesUnflaggedFloatsAsTheyWere) {
  const CMatrix reference(true);
  CMatrix value = reference;
  value.m[2][1] = 4.0f;
  settings_->PrepareCheckpointSave();
  settings_->SerializeDelta(reference, value);
  settings_->CompleteCheckpointSave();

  CMatrix out;
  for (int k = 0; k < 16; ++k) out.m[k / 4][k % 4] = 9.0f;  // not preset to the reference
  settings_->PrepareCheckpointLoad();
  settings_->SerializeDelta(reference, out);
  settings_->CompleteCheckpointLoad();
  for (int k = 0; k < 16; ++k) {
    // Element 9 is row 2, column 1. It arrives as 4.0 over a 9.0, so the stream carries the new
    // value itself and not a difference to add.
    EXPECT_EQ(out.m[k / 4][k % 4], k == 9 ? 4.0f : 9.0f) << k;
  }
}

TEST_F(Serializer, BracketsCopyTheWholeRegionThroughTheSlotBackup) {
  // These fields lie outside the bit stream, so they check that the brackets carry the whole
  // region and not just the serialized values.
  region_->savePoint = 0x0D;
  region_->checkpointFlags = 0x30;
  region_->levelProgress[204] = 0xDEADBEEFu;
  region_->bytePairs[11][1] = 0x77;
  region_->words[1] = 42u;
  int value = 300;
  settings_->PrepareCheckpointSave();
  EXPECT_EQ(settings_->GetSerializeMode(), CGameSettings::SERIALIZE_OUT);
  settings_->SerializeValue(value, 10);
  EXPECT_TRUE(settings_->CompleteCheckpointSave());
  EXPECT_EQ(settings_->GetSerializeMode(), CGameSettings::SERIALIZE_IDLE);
  EXPECT_EQ(std::memcmp(&settings_->GetSlotBackup(), region_.get(), sizeof(SCheckpointRegion)), 0);

  // The live region changes after the store; a restore puts the stored one back.
  std::memset(static_cast<void*>(region_.get()), 0xEE, sizeof(SCheckpointRegion));
  // The backup is copied over the live region here, before any value is read, so whatever the
  // region held since the store is lost.
  settings_->PrepareCheckpointLoad();
  EXPECT_EQ(settings_->GetSerializeMode(), CGameSettings::SERIALIZE_IN);
  EXPECT_EQ(region_->savePoint, 0x0D);
  EXPECT_EQ(region_->checkpointFlags, 0x30);
  EXPECT_EQ(static_cast<uint32_t>(region_->levelProgress[204]), 0xDEADBEEFu);
  EXPECT_EQ(region_->bytePairs[11][1], 0x77);
  EXPECT_EQ(static_cast<uint32_t>(region_->words[1]), 42u);
  int out = 0;
  settings_->SerializeValue(out, 10);
  EXPECT_TRUE(settings_->CompleteCheckpointLoad());
  EXPECT_EQ(settings_->GetSerializeMode(), CGameSettings::SERIALIZE_IDLE);
  EXPECT_EQ(out, 300);
}

TEST_F(Serializer, OverflowingCheckpointIsReportedUntilTheNextGoodStore) {
  settings_->PrepareCheckpointSave();
  CMatrix m = TestTransform();
  // kBufferBits / 224 whole matrices fit at most, so one more is sure to overflow.
  for (int k = 0; k < BitBuffer::kBufferBits / 224 + 1; ++k) settings_->SerializeValue(m);
  EXPECT_FALSE(settings_->CompleteCheckpointSave());
  EXPECT_TRUE(settings_->CheckpointStreamOverflowed());

  settings_->PrepareCheckpointSave();
  settings_->SerializeValue(m);
  EXPECT_TRUE(settings_->CompleteCheckpointSave());
  EXPECT_FALSE(settings_->CheckpointStreamOverflowed());
}

TEST_F(Serializer, RestoreReadingPastTheCapacityIsReported) {
  settings_->PrepareCheckpointSave();
  settings_->CompleteCheckpointSave();
  settings_->PrepareCheckpointLoad();
  CMatrix m(true);
  // The empty store left only zeros. Reading them is no error within the capacity; the extra
  // matrix is what crosses it.
  for (int k = 0; k < BitBuffer::kBufferBits / 224 + 1; ++k) settings_->SerializeValue(m);
  EXPECT_FALSE(settings_->CompleteCheckpointLoad());
}

// With no region attached the Prepare calls leave the mode idle and the Complete calls return
// false, so a caller learns of the refusal from the closing bracket.
TEST(SerializerWithoutRegion, BracketsRefuseAndStayIdle) {
  auto settings = std::make_unique<CGameSettings>();
  settings->PrepareCheckpointSave();
  EXPECT_FALSE(settings->SerializingOut());
  EXPECT_FALSE(settings->CompleteCheckpointSave());
  settings->PrepareCheckpointLoad();
  EXPECT_FALSE(settings->SerializingIn());
  EXPECT_FALSE(settings->CompleteCheckpointLoad());
}

}  // namespace
