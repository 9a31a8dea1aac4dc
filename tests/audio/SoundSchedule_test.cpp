// The schedule as game code drives it: alias events become handles, their entries
// start after their delays through the sound engine, notify their owner (start once
// per handle, end once at the handle's last entry) and are removed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/GameSoundEvents.h"
#include "audio/SoundEntry.h"
#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "core/CRC32.h"
#include "sound/SndBank.h"
#include "sound/SndVoice.h"
#include "tests/audio/AudioTableSupport.h"
#include "tests/sound/SoundTestSupport.h"

namespace sound_schedule_test {
namespace {

using kestrel::test::AliasTable;
using kestrel::test::AudioLevel;

uint32_t Crc(const char* name) { return ZQ::CRC32::CalcString(name); }

kestrel::tools::SoundBankPatch Tone(size_t samples) {
  std::vector<int16_t> s(samples);
  // A sawtooth of 64 samples from -12800 to 63 * 400 - 12800 = 12400, which fits in 16 bits.
  for (size_t i = 0; i < samples; ++i) s[i] = static_cast<int16_t>((i % 64) * 400 - 12800);
  kestrel::tools::SoundBankPatch p;
  p.timbres.push_back(sound_test::Timbre(s, SND_RENDER_MIXER));
  return p;
}

struct Notified {
  int starts = 0;
  int ends = 0;
  int updates = 0;
};
// The callback is a plain function with no user data, so it counts in a global, which SetUp clears
// for each test.
Notified g_notified;

void CountNotify(Vantor::SoundEntry*, Vantor::SoundCBEventCode code) {
  if (code == Vantor::kSoundCBStart) ++g_notified.starts;
  if (code == Vantor::kSoundCBEnd) ++g_notified.ends;
  if (code == Vantor::kSoundCBUpdate) ++g_notified.updates;
}

// A running engine with a static bank of a short (patch 0, 10 ms) and a long (patch 1,
// 1 s) sound, and an alias table over them.
class Schedule : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sound_test::StartEngine());
    const std::vector<uint8_t> bank = kestrel::tools::WriteSoundBank({Tone(320), Tone(32000)});
    uint8_t* image = sound_test::PlaceImage(bank);
    g_notified = {};
    m_level = std::make_unique<AudioLevel>(AliasTable(
        "columns Alias BankMask Patch VolMin VolMax DelayMin DelayMax VoiceLimit\n"
        "row short 31 0 100 100 0 0 0\n"
        "row pair 31 0 100 100 0 0 0\n"
        "row pair 31 1 100 100 0 0 0\n"
        "row triple 31 1 100 100 0 0 0\n"
        "row triple 31 1 100 100 0 0 0\n"
        "row triple 31 1 100 100 0 0 0\n"
        "row late 31 0 100 100 5 5 0\n"
        "row limited 31 1 100 100 0 0 1\n"));
    // The bank is added through the manager, so the level has to be set up first. The mask 31
    // equals the BankMask of the rows, which ties them to this bank's patches.
    ASSERT_GE(Vantor::SoundMan::Instance()->AddStaticSoundBank(image, static_cast<uint32_t>(bank.size()), nullptr, 31), 0);
  }
  void TearDown() override {
    // The level is destroyed by hand while the engine still runs; left to the fixture's
    // destructor, it would go after the engine had stopped.
    m_level.reset();
    sound_test::StopEngine();
  }

  // Returns the handle of the new sound, or 0 if nothing was scheduled. A mask of 0 leaves the
  // event without a callback.
  static uint32_t Send(const char* alias, uint32_t mask = 0) {
    SoundAliasEvent event(Crc(alias), SceneNodeSoundEmitter{}, 1.0f);
    if (mask != 0) event.SetNotifyCallback(CountNotify, mask);
    return event.SendEvent();
  }
  static void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      // The manager runs before the audio, so a sound started by this update is already heard in
      // the same frame.
      Vantor::SoundMan::Instance()->Update(1.0f);
      sound_test::RunAudioFrames(6);  // one video frame of audio
    }
  }
  // Counts entries, not handles: one "triple" adds three.
  static size_t Scheduled() { return Vantor::SoundMan::m_pScheduler->GetScheduled().size(); }

  std::unique_ptr<AudioLevel> m_level;
};

TEST_F(Schedule, OnePoolIsOneHandleCountingUpFrom100) {
  Vantor::SoundMan::m_pScheduler->SetHandleCounter(99);
  const uint32_t handle = Send("triple");
  EXPECT_EQ(handle, 100u);
  std::vector<Vantor::SoundEntry*> entries;
  Vantor::SoundMan::Instance()->GetSoundEntries(handle, entries);
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(Send("short"), 101u);
  // The next value would be 0, which callers read as failure, so the counter skips it.
  Vantor::SoundMan::m_pScheduler->SetHandleCounter(0xFFFFFFFFu);
  EXPECT_EQ(Send("short"), 99u) << "the counter wrapping to 0 goes on from 99";
  EXPECT_EQ(Send("nosuchalias"), 0u);
}

TEST_F(Schedule, StartFiresOncePerHandleAndEndOnceWhenTheLastEntryGoes) {
  Send("pair", Vantor::kSoundCBStart | Vantor::kSoundCBEnd | Vantor::kSoundCBUpdate);
  Frames(1);
  // "pair" has two entries under one handle: the start is reported for the handle, while updates
  // are reported for each entry.
  EXPECT_EQ(g_notified.starts, 1);
  EXPECT_EQ(g_notified.updates, 2) << "each scheduled entry, each update";
  Frames(12);  // the short entry has ended, the long one plays on
  EXPECT_EQ(Scheduled(), 1u);
  EXPECT_EQ(g_notified.ends, 0);
  // With these, 73 frames have run, which the test relies on to outlast the 1 s sound. Only then
  // does the handle report its end.
  Frames(60);
  EXPECT_EQ(Scheduled(), 0u);
  EXPECT_EQ(g_notified.ends, 1);
  EXPECT_EQ(g_notified.starts, 1);
}

TEST_F(Schedule, RemoveSoundFiresNothingAndWithCallbackFiresOnce) {
  const uint32_t quiet = Send("triple", Vantor::kSoundCBEnd);
  Frames(1);
  // The mask asks for the end event, yet this way of removing stays silent.
  // RemoveSoundWithCallback below reports one end for all three entries.
  Vantor::SoundMan::Instance()->RemoveSound(quiet);
  EXPECT_EQ(g_notified.ends, 0);
  EXPECT_EQ(Scheduled(), 0u);
  const uint32_t told = Send("triple", Vantor::kSoundCBEnd);
  Frames(1);
  Vantor::SoundMan::Instance()->RemoveSoundWithCallback(told);
  EXPECT_EQ(g_notified.ends, 1);
  EXPECT_EQ(Scheduled(), 0u);
}

// Fifty "triple" events fill the schedule with 50 * 3 = 150 entries, and with no frames run none
// of them can end. The next event returns 0 and leaves the count at 150, so no part of a refused
// sound stays behind.
TEST_F(Schedule, The151stBankEntryIsRefusedAndEarlierOnesStay) {
  for (int i = 0; i < 50; ++i) ASSERT_NE(Send("triple"), 0u) << i;
  EXPECT_EQ(Vantor::SoundMan::m_pScheduler->GetBankEntryCount(), 150);
  EXPECT_EQ(Send("pair"), 0u);
  EXPECT_EQ(Vantor::SoundMan::m_pScheduler->GetBankEntryCount(), 150);
}

TEST_F(Schedule, AtItsVoiceLimitASoundEndsTheOldestOfItsAlias) {
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  const uint32_t first = Send("limited", Vantor::kSoundCBEnd);
  Frames(1);
  // Sent without a callback, so the one end counted below can only come from the first sound.
  // Being pushed out by the voice limit does notify the owner, unlike RemoveSound.
  const uint32_t second = Send("limited");
  Frames(1);
  std::vector<Vantor::SoundEntry*> entries;
  manager->GetSoundEntries(first, entries);
  EXPECT_TRUE(entries.empty()) << "the oldest went";
  EXPECT_EQ(g_notified.ends, 1);
  manager->GetSoundEntries(second, entries);
  EXPECT_EQ(entries.size(), 1u);
  // The low four bits hold the limit of 1 from the row and the high four the number of voices in
  // use. Removing the sound takes 0x11 to 0x01.
  EXPECT_EQ(manager->GetVoiceLimitByte(manager->SearchForAlias(Crc("limited"))), 0x11);
  manager->RemoveSound(second);
  EXPECT_EQ(manager->GetVoiceLimitByte(manager->SearchForAlias(Crc("limited"))), 0x01);
}

TEST_F(Schedule, DelaysWaitInTicksAndHoldWhilePaused) {
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  const uint32_t handle = Send("late");
  std::vector<Vantor::SoundEntry*> entries;
  manager->PauseBankSounds(true);
  Frames(10);
  manager->GetSoundEntries(handle, entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_FLOAT_EQ(entries[0]->GetDelay(), 5.0f) << "no count-down while paused";
  manager->PauseBankSounds(false);
  Frames(5);
  // The same vector is filled again and still holds one entry, so the call replaces its contents.
  manager->GetSoundEntries(handle, entries);
  ASSERT_EQ(entries.size(), 1u);
  // Five ticks use up the delay of 5 but do not start the sound: its play handle is still
  // negative. The start comes with the sixth update.
  EXPECT_LT(entries[0]->GetPlayHandle(), 0);
  Frames(1);
  manager->GetSoundEntries(handle, entries);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_GE(entries[0]->GetPlayHandle(), 0) << "started once its delay ran out";
}

TEST_F(Schedule, PitchScaleTruncatesTheEntryPitch) {
  SoundAliasEvent event(Crc("short"), SceneNodeSoundEmitter{}, 0.5f);
  const uint32_t handle = event.SendEvent();
  std::vector<Vantor::SoundEntry*> entries;
  Vantor::SoundMan::Instance()->GetSoundEntries(handle, entries);
  ASSERT_EQ(entries.size(), 1u);
  // The row has no pitch columns, so the entry starts from 4096, and 4096 * 0.5 = 2048.
  EXPECT_EQ(entries[0]->GetPitch(), 2048);
  EXPECT_EQ(SoundAliasEvent(0, SceneNodeSoundEmitter{}, 1.0f).SendEvent(), 0u);
}

}  // namespace
}  // namespace sound_schedule_test
