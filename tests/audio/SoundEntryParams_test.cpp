// A sound entry's parameters from its alias row, its distance curves, the buses that
// fade it, and the manager's effects volume and occlusion fade.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/SoundBus.h"
#include "audio/SoundEntry.h"
#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "audio/UberColumns.h"
#include "core/CRC32.h"
#include "tests/audio/AudioTableSupport.h"

namespace sound_entry_params_test {
namespace {

using kestrel::test::AliasTable;
using kestrel::test::AudioLevel;
using kestrel::test::BusTable;

uint32_t Crc(const char* name) { return ZQ::CRC32::CalcString(name); }

// The first entry the alias resolves to (streamed rows: no bank needed).
Vantor::SoundEntryStream EntryOf(const std::string& columns, const std::string& values) {
  // The level and the pool last only for this call, which is why the entry is returned as a copy.
  AudioLevel level(AliasTable("columns Alias BankMask " + columns + "\nrow e stream " + values + "\n"));
  Vantor::SoundEntryPool pool;
  // EXPECT is used because ASSERT needs a function that returns void.
  EXPECT_EQ(Vantor::SoundMan::Instance()->GetSoundEntries(pool, Crc("e")), 1);
  return static_cast<const Vantor::SoundEntryStream&>(*pool.GetEntry(0));
}

// Volumes in the row are percentages, so 80 becomes 0.8. Each minimum equals its maximum, which
// leaves one possible result. A row without these columns gets volume 0, pitch 4096 and a sound on
// the player.
TEST(SoundEntryParams, RowColumnsFillTheEntry) {
  const Vantor::SoundEntryStream e =
      EntryOf("VolMin VolMax PitchMin PitchMax DelayMin DelayMax Loop Update Positional Bus Category",
              "80 80 2048 2048 12 12 1 1 1 Weapons 3");
  EXPECT_FLOAT_EQ(e.GetVolume(), 0.8f);
  EXPECT_FLOAT_EQ(e.GetStaticVolume(), 0.8f);
  EXPECT_EQ(e.GetPitch(), 2048);
  EXPECT_FLOAT_EQ(e.GetDelay(), 12.0f);
  EXPECT_TRUE(e.IsLooping());
  EXPECT_TRUE(e.IsUpdate());
  EXPECT_FALSE(e.IsOnPlayer());
  EXPECT_EQ(e.GetBusID(), Crc("Weapons"));
  EXPECT_EQ(e.GetStreamPriority(), 3) << "a stream's priority is its category";
  const Vantor::SoundEntryStream bare = EntryOf("Patch", "4");
  EXPECT_FLOAT_EQ(bare.GetVolume(), 0.0f) << "no volume columns";
  EXPECT_EQ(bare.GetPitch(), 4096);
  EXPECT_TRUE(bare.IsOnPlayer());
}

// With curve 0 the two distance columns do not act as a range: 90 in both pins the azimuth at
// 16383, before and after SetAzimuth.
TEST(SoundEntryParams, CurveZeroRowWithDistancesPlaysAtAFixedAzimuth) {
  Vantor::SoundEntryStream e = EntryOf("Curve MinDist MaxDist", "0 90 90");
  EXPECT_EQ(e.GetAzimuth(), 16383);
  e.SetAzimuth(1000);
  EXPECT_EQ(e.GetAzimuth(), 16383) << "the fixed azimuth replaces every azimuth set";
}

// One reading of a curve: the volume expected at a distance, for a row of volume 0.8 and a range
// of 10 to 30.
struct CurveCase {
  int curve;
  float distance;
  float expected;
};

// At 20, halfway through the range, curve 1 gives 0.8 * 0.5 = 0.4, and curves 3, 4 and 5 give the
// second, third and fourth power of that half: 0.2, 0.1 and 0.05. Curve 6 is silent at both ends
// and full in the middle. Curve 7 is silent at 5 and climbs to full volume at 20. Curve 9 gives
// the same 0.4 as curve 1.
TEST(SoundEntryParams, DistanceCurvesOverTheirRange) {
  const CurveCase cases[] = {
      {1, 10.0f, 0.8f}, {1, 20.0f, 0.4f},  {1, 30.0f, 0.0f}, {1, 31.0f, 0.0f}, {1, 5.0f, 0.8f},
      {3, 20.0f, 0.2f}, {4, 20.0f, 0.1f},  {5, 20.0f, 0.05f}, {6, 20.0f, 0.8f}, {6, 10.0f, 0.0f},
      {6, 30.0f, 0.0f}, {7, 15.0f, 0.4f},  {7, 20.0f, 0.8f}, {7, 5.0f, 0.0f},  {2, 10.5f, 0.8f},
      {9, 20.0f, 0.4f},
  };
  for (const CurveCase& c : cases) {
    Vantor::SoundEntryStream e = EntryOf("VolMin VolMax Curve MinDist MaxDist",
                                         "80 80 " + std::to_string(c.curve) + " 10 30");
    e.SetDistance(c.distance);
    EXPECT_NEAR(e.CalculateVolDistance(), c.expected, 1e-4f) << "curve " << c.curve << " at " << c.distance;
  }
  // Curve 0 takes its slope from the attenuation: 1.5 loses 0.05 per unit, so the volume is 0 at
  // 20. At 30 the expected result is -0.5, so this method does not stop at zero and its callers
  // can receive a negative volume.
  Vantor::SoundEntryStream linear = EntryOf("VolMin VolMax Curve Attenuation", "100 100 0 1.5");
  for (float d : {0.0f, 10.0f, 20.0f, 30.0f}) {
    linear.SetDistance(d);
    EXPECT_NEAR(linear.CalculateVolDistance(), 1.0f - 0.05f * d, 1e-5f) << "curve 0 at " << d;
  }
}

TEST(SoundEntryParams, SetFxLevelAlsoResendsDistanceAndAzimuth) {
  Vantor::SoundEntryStream e;
  e.SetFxLevel(1, 0.5f);
  // 0x16 is 0x10 + 0x04 + 0x02: three flags, raised by one call on a new entry.
  EXPECT_EQ(e.GetParamFlags(), 0x16);
}

TEST(SoundEntryParams, EffectsVolumeIsClampedAndOcclusionFadesInTicks) {
  AudioLevel level(AliasTable("columns Alias\nrow a\n"));
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  manager->SetSfxVol(1.5f);
  EXPECT_FLOAT_EQ(manager->GetSfxVol(), 1.0f);
  manager->SetSfxVol(-0.2f);
  EXPECT_FLOAT_EQ(manager->GetSfxVol(), 0.0f);
  manager->SetOcclusionVol(0.5f, 10.0f);
  for (int i = 0; i < 10; ++i) manager->UpdateOcclusion(1.0f);
  EXPECT_NEAR(manager->GetOcclusionVol(), 0.5f, 1e-5f);
  // Ten ticks bring the volume to its target, but the fade still counts as running. The eleventh
  // update ends it, so code that waits on IsOcclusionChanging sees one tick more than the fade
  // time.
  EXPECT_TRUE(manager->IsOcclusionChanging());
  manager->UpdateOcclusion(1.0f);
  EXPECT_FLOAT_EQ(manager->GetOcclusionVol(), 0.5f);
  EXPECT_FALSE(manager->IsOcclusionChanging());
  manager->SetOcclusionVol(0.25f, 0.0f);
  EXPECT_FLOAT_EQ(manager->GetOcclusionVol(), 0.25f) << "no fade time sets it at once";
  EXPECT_FALSE(manager->IsOcclusionChanging());
}

// A bus manager over a table of rows for the target "Weapons" and the music.
class BusFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_table = BusTable(
        "columns Name Target Volume VolumeTime Pitch PitchTime\n"
        "row Quiet Weapons -50 100 0 0\n"
        "row Loud Weapons 50 100 0 0\n"
        "row Snap Weapons -20 0 10 0\n"
        "row Muffle Music -50 10 0 0\n");
    ASSERT_EQ(m_buses.InitBusManFromFile(m_table.data(), m_table.size(), "test.bus"), 1);
    m_row = AliasTable("columns Alias Bus\nrow e Weapons\n");
    // The entry is filled from raw pointers into m_row, so the table is a member, declared before
    // the entry, and outlives it.
    m_entry.SetSoundEntry(Row(), Columns(), 2);
  }
  // The one row of an alias table of two columns: an entry of the bus id "Weapons".
  const uint8_t* Row() const { return m_row.data() + 32 + 2 * 12; }
  // The column maps follow a 32-byte header and take 12 bytes each, so the row starts at byte 32 +
  // 2 * 12 = 56. Another column in the table would move the row and change the count given to
  // SetSoundEntry.
  const Vantor::ColumnMap* Columns() const { return reinterpret_cast<const Vantor::ColumnMap*>(m_row.data() + 32); }
  // Updating the manager does not change the entry by itself; the current bus values reach it only
  // when they are applied here.
  float BusVolume() {
    m_buses.ApplyActiveBuses(&m_entry, 1.0f);
    return m_entry.GetBusVolume();
  }

  std::vector<uint8_t> m_table;
  std::vector<uint8_t> m_row;
  Vantor::SoundBusMan m_buses;
  Vantor::SoundEntryStream m_entry;
};

TEST_F(BusFixture, AHalvingBusFadesItsTargetOverItsTimeThenHolds) {
  ASSERT_EQ(m_entry.GetBusID(), Crc("Weapons"));
  m_buses.ActivateBus(Crc("Quiet"));
  for (int i = 0; i < 50; ++i) m_buses.Update(1.0f);
  // Halfway through the fade to -50 percent the offset is -25 percent, so the factor is 0.75.
  EXPECT_NEAR(BusVolume(), 0.75f, 1e-4f);
  // A second activation for the target starts from the halfway offset.
  m_buses.ActivateBus(Crc("Loud"));
  EXPECT_NEAR(BusVolume(), 0.75f, 1e-4f);
  for (int i = 0; i < 100; ++i) m_buses.Update(1.0f);
  // Loud takes over from Quiet instead of adding to it: both together would give 1.0 as a sum or
  // 0.75 as a product.
  EXPECT_NEAR(BusVolume(), 1.5f, 1e-4f);
  m_buses.ActivateBus(Crc("Quiet"));
  for (int i = 0; i < 150; ++i) m_buses.Update(1.0f);
  EXPECT_NEAR(BusVolume(), 0.5f, 1e-4f) << "a finished bus keeps applying its end values";
}

TEST_F(BusFixture, ZeroFadeReachesItsTargetOnTheFirstUpdateAndImmediateEndsEveryFade) {
  m_buses.ActivateBus(Crc("Snap"));
  m_buses.Update(1.0f);
  EXPECT_NEAR(BusVolume(), 0.8f, 1e-5f);
  EXPECT_NEAR(m_entry.GetBusPitch(), 1.1f, 1e-5f);
  // A static can be used by a lambda that captures nothing.
  static float s_music = 0.0f;
  m_buses.SetMusicVolumeSetter([](float v) { s_music = v; });
  m_buses.ActivateBus(Crc("Quiet"));
  m_buses.ActivateBus(Crc("Muffle"));
  // The id 0 activates no bus here but still completes the running fades, with no Update in
  // between. Quiet ends at 0.5 and not at 0.3, so its -50 percent is not added to Snap's -20.
  m_buses.ActivateBusImmediate(0);
  EXPECT_NEAR(BusVolume(), 0.5f, 1e-5f) << "every running fade ends";
  EXPECT_NEAR(s_music, 0.5f, 1e-5f) << "the music bus calls the music's volume";
}

TEST_F(BusFixture, PausedBusesDoNotFadeButNewSoundsTakeTheirValues) {
  m_buses.ActivateBus(Crc("Snap"));
  m_buses.Update(1.0f);
  m_buses.SetPaused(true);
  m_buses.ActivateBus(Crc("Quiet"));
  m_buses.Update(50.0f);
  Vantor::SoundEntryStream fresh;
  fresh.SetSoundEntry(Row(), Columns(), 2);
  m_buses.RetroFitNewSound(&fresh);
  // Quiet was activated during the pause and starts from Snap's 0.8. Had the 50 ticks counted, the
  // value would be halfway to 0.5, at 0.65.
  EXPECT_NEAR(fresh.GetBusVolume(), 0.8f, 1e-5f);
  // This is the first time the buses are applied to m_entry, so it still has its initial factor of
  // 1.
  EXPECT_NEAR(BusVolume(), 1.0f, 1e-5f) << "scheduled sounds get no bus updates while paused";
}

}  // namespace
}  // namespace sound_entry_params_test
