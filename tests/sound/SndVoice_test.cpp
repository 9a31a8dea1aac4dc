// Voices: allocation and stealing, handles, layered groups, the controls, the volume
// and pitch computations and the pan and cents tables.

#include <gtest/gtest.h>

#include <cmath>

#include "sound/SndMixer.h"
#include "sound/SndSpeakers.h"
#include "sound/SndVoicePrivate.h"
#include "tests/sound/SoundTestSupport.h"

namespace snd_voice_test {
namespace {

using namespace sound_test;
using kestrel::tools::SoundBankPatch;
using kestrel::tools::SoundBankTimbre;

// Plays small synthetic patches on a real engine and checks the voice records directly, then
// checks the volume, pitch and table functions without starting one. In the fixture tests a patch
// goes through AddBank into a registered bank, Play turns it into a handle, and the handle's low
// byte picks the record in sndgs.voices. Tests hold EngineLock while they read or alter voices,
// the tick or the mixer's state. Allocation tests skip banks and call SNDVOICEI_alloc with a range
// of voices.
std::vector<int16_t> Ramp(size_t n) {
  std::vector<int16_t> s(n);
  // The values run from -10000 to 9999 and so fit 16 bits: sample 2857 is 9999 and sample 2858
  // wraps to -9994.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i * 7 % 20000 - 10000);
  return s;
}

// A patch of one mono timbre at a priority, on the DSP or the mixer.
SoundBankPatch Patch(int priority, uint16_t render, int64_t loopEnd = -1) {
  SoundBankTimbre t = Timbre(Ramp(3200), render);
  // 0x06 is the priority tag of the patch stream.
  t.values.emplace_back(0x06, priority);
  // The default of -1 leaves the timbre unlooped; 0 or more loops it from its first sample.
  if (loopEnd >= 0) {
    t.loopStart = 0;
    t.loopEnd = loopEnd;
  }
  SoundBankPatch p;
  p.timbres.push_back(t);
  return p;
}

class Voices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartEngine(Options())); }
  void TearDown() override { StopEngine(); }
  // DSP voices come first, so these counts give voices 0 to 7 to the DSP and 8 to 11 to the mixer.
  // The literal indices in the tests depend on them.
  virtual EngineOptions Options() { return EngineOptions{.mixerVoices = 4, .dspVoices = 8}; }

  // Null options mean fresh defaults. The lock covers only the call, so callers take their own
  // before looking at the voice; a negative result means that nothing plays.
  int Play(int bank, int patch, SNDPLAYOPTS* options = nullptr) {
    SNDPLAYOPTS defaults;
    SNDplaysetdef(&defaults);
    EngineLock lock;
    return SNDBANK_play(bank, patch, options != nullptr ? options : &defaults);
  }
};

TEST_F(Voices, FreeVoicesGoFreedLongestAgoFirstAndTiesToTheLowerIndex) {
  EngineLock lock;
  int handle = 0;
  // The last two arguments are a half-open range: 0, 8 searches voices 0 to 7.
  EXPECT_EQ(SNDVOICEI_alloc(1, 10, &handle, 0, 8), 0);
  EXPECT_EQ(SNDVOICEI_alloc(1, 10, &handle, 0, 8), 1);
  // Moves time on before the free. Without it voice 0 could tie with the untouched voices and win
  // by its lower index.
  sndgs.tick = 5;
  SNDVOICEI_free(0);
  EXPECT_EQ(SNDVOICEI_alloc(1, 10, &handle, 0, 8), 2);  // voice 0 was freed later than 2..7
}

// Fills the four mixer voices (8 to 11) with priorities, the first started first.
void FillMixerVoices(const int (&priorities)[4]) {
  // Freeing all four at one tick makes them tie, so the allocations below take them in index order
  // and priorities[i] lands on voice 8 + i.
  for (int v = 8; v < 12; ++v) SNDVOICEI_free(v);
  int handle = 0;
  for (int i = 0; i < 4; ++i) {
    sndgs.tick = static_cast<uint32_t>(10 + i);
    SNDVOICEI_alloc(1, priorities[i], &handle, 8, 12);
  }
  // Later than ticks 10 to 13, so a voice taken by a steal is younger than the ones filled here.
  sndgs.tick = 20;
}

// A request steals the lowest priority within its own, the oldest among equals; an
// equal priority only with the option on; 101 and above never.
TEST_F(Voices, StealingFollowsPriorityThenAge) {
  EngineLock lock;
  int handle = 0;
  FillMixerVoices({50, 30, 50, 101});
  EXPECT_EQ(SNDVOICEI_alloc(1, 40, &handle, 8, 12), 9);
  // Voice 9 now holds priority 40, so the lowest left is above 20 and the request fails.
  EXPECT_EQ(SNDVOICEI_alloc(1, 20, &handle, 8, 12), SNDERR_NORESOURCE);
  FillMixerVoices({50, 50, 50, 101});
  EXPECT_EQ(SNDVOICEI_alloc(1, 50, &handle, 8, 12), 8);
  sndgs.opts.set.stealEqualPriority = 0;
  EXPECT_EQ(SNDVOICEI_alloc(1, 50, &handle, 8, 12), SNDERR_NORESOURCE);
  // Back on, so that the last refusal below comes from the priorities and not from this option.
  sndgs.opts.set.stealEqualPriority = 1;
  FillMixerVoices({101, 101, 101, 100});
  EXPECT_EQ(SNDVOICEI_alloc(1, 127, &handle, 8, 12), 11);
  EXPECT_EQ(SNDVOICEI_alloc(1, 127, &handle, 8, 12), SNDERR_NORESOURCE);
  // A refused request changes nothing.
  EXPECT_EQ(sndgs.voices[11].priority, 127);
  EXPECT_EQ(sndgs.voices[8].priority, 101);
}

TEST_F(Voices, AStereoTimbreTakesTwoVoicesThatStopTogether) {
  SoundBankTimbre t = Timbre(Ramp(6400), SND_RENDER_MIXER);
  t.channels = 2;
  SoundBankPatch p;
  p.timbres.push_back(t);
  const int bank = AddBank({p});
  const int handle = Play(bank, 0);
  ASSERT_GE(handle, 0);
  EngineLock lock;
  const int first = handle & 0xFF;
  const CHANPUB& lead = sndgs.voices[first];
  EXPECT_EQ(lead.channels, 2);
  const CHANPUB& second = sndgs.voices[lead.members[1]];
  // Only the first voice of the group carries a handle; the second is reached through members and
  // points back through master.
  EXPECT_EQ(second.handle, -1);
  EXPECT_EQ(second.master, first);
  EXPECT_EQ(SNDstop(handle), first);
  EXPECT_EQ(SNDover(handle), 1);
  EXPECT_EQ(second.state, SNDVOICE_FREE);
  EXPECT_EQ(SNDstop(handle), SNDERR_HANDLE);
}

// A patch of two matching timbres answers the second's handle, which stays valid
// until both have ended; stopping it stops both.
TEST_F(Voices, ALayeredPlayIsHeldByItsLeadUntilEveryGroupEnds) {
  SoundBankPatch p;
  p.timbres.push_back(Timbre(Ramp(3200), SND_RENDER_MIXER));
  p.timbres.push_back(Timbre(Ramp(3200), SND_RENDER_MIXER));
  const int bank = AddBank({p});
  const int handle = Play(bank, 0);
  ASSERT_GE(handle, 0);
  EngineLock lock;
  const int lead = handle & 0xFF;
  int other = -1;
  // The handle names only the lead, so the other layer is found by looking for another playing
  // voice.
  for (int i = 0; i < sndgs.totalVoices; ++i) {
    if (i != lead && sndgs.voices[i].state == SNDVOICE_PLAYING) other = i;
  }
  ASSERT_GE(other, 0);
  EXPECT_EQ(sndgs.voices[lead].lead, 1);
  EXPECT_NE(sndgs.voices[lead].patchKey, 0);
  EXPECT_EQ(sndgs.voices[other].patchKey, sndgs.voices[lead].patchKey);
  // The lead's sample ends first: it is held, its handle still good.
  SNDVOICEI_free(lead);
  EXPECT_EQ(sndgs.voices[lead].state, SNDVOICE_HELD);
  EXPECT_EQ(SNDover(handle), 0);
  // Ending the last group also releases the held lead, which makes the handle stale.
  SNDVOICEI_free(other);
  EXPECT_EQ(SNDover(handle), 1);
  EXPECT_EQ(sndgs.voices[lead].state, SNDVOICE_FREE);
}

TEST_F(Voices, TheLevelIsSentOnlyWhenItChangesAndFadesStop) {
  const int bank = AddBank({Patch(10, SND_RENDER_MIXER)});
  const int handle = Play(bank, 0);
  ASSERT_GE(handle, 0);
  EngineLock lock;
  const int voice = handle & 0xFF;
  // The mixer numbers its channels from 0, so the DSP voices are subtracted: voice 8 is channel 0.
  const int channel = voice - sndgs.opts.set.dspVoices;
  sndmix.voices[channel].gainsChanged = 0;
  // Stands in for a fade under way. Setting the level it already has must still cancel the fade,
  // though no new gains are sent.
  sndgs.voices[voice].fadeStep = 0.1f;
  EXPECT_EQ(SNDvol(handle, 127), voice);  // the level it has
  EXPECT_EQ(sndmix.voices[channel].gainsChanged, 0);
  EXPECT_EQ(sndgs.voices[voice].fadeStep, 0.0f);
  EXPECT_EQ(SNDvol(handle, 64), voice);
  EXPECT_EQ(sndmix.voices[channel].gainsChanged, 1);
  EXPECT_EQ(SNDCTRL_getprogvol(handle), 64);
}

TEST_F(Voices, PitchMultiplierAndTimeControls) {
  const int bank = AddBank({Patch(10, SND_RENDER_MIXER)});
  const int handle = Play(bank, 0);
  EngineLock lock;
  const int voice = handle & 0xFF;
  // 4096 is a multiplier of 1. The control answers 0 when nothing changes and the voice index
  // otherwise; a mixer voice is at least 8 here, so the two cannot be confused.
  EXPECT_EQ(SNDpitchmult(handle, 4096), 0);  // already so
  EXPECT_EQ(SNDpitchmult(handle, 8192), voice);
  EXPECT_EQ(sndgs.voices[voice].effectivePitch, 8192);
  // Clamped to 8192. The answer is 0 here and for a stale handle alike, so the stored value has to
  // be checked.
  EXPECT_EQ(SNDCTRL_timemult(handle, 100000), 0);
  EXPECT_EQ(sndgs.voices[voice].timeMult, 8192);
  EXPECT_EQ(SNDCTRL_timemult(0x7FFFFF00, 4096), 0);  // stale: still 0
}

TEST_F(Voices, TimeRemainingIsUnknownForLoopsAndFollowsThePitch) {
  const int bank = AddBank({Patch(10, SND_RENDER_MIXER), Patch(10, SND_RENDER_MIXER, 100)});
  const int once = Play(bank, 0);
  const int looped = Play(bank, 1);
  EngineLock lock;
  EXPECT_EQ(SNDtimeremaining(looped), SNDERR_NOTIME);
  // 3200 / 32000 is a tenth of a second, or 10 ticks of the 100 Hz server; doubling the pitch
  // halves it to 5.
  EXPECT_EQ(SNDtimeremaining(once), 10);  // 3200 samples at 32000 Hz
  SNDpitchmult(once, 8192);
  EXPECT_EQ(SNDtimeremaining(once), 5);
}

TEST_F(Voices, RemovingABankStopsItsVoicesAtOnce) {
  // One patch for each device, so the removal is checked on both mixer and DSP voices. No audio
  // frames are run before the handles are tested.
  const int bank = AddBank({Patch(10, SND_RENDER_MIXER), Patch(10, SND_RENDER_DSP)});
  const int a = Play(bank, 0);
  const int b = Play(bank, 1);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(SNDbankremove(bank), 0);
  EngineLock lock;
  EXPECT_EQ(SNDover(a), 1);
  EXPECT_EQ(SNDover(b), 1);
  SNDPROFILEVOICES profile;
  EXPECT_EQ(SNDPROFILE_voices(&profile), 0);
}

TEST_F(Voices, ATimbreChoosesItsRenderModeFromItsFlags) {
  const struct {
    uint16_t flags;
    std::vector<uint16_t> accepted;
  } cases[] = {{0x200, {0x220}}, {0x4, {0x24}}, {0x204, {0x220, 0x24}}, {0x0, {0x220, 0x24}}, {0x8, {}}};
  for (const auto& c : cases) {
    std::vector<uint16_t> got;
    // The cursor carries the search between calls: 0x204 gives 0x220, then 0x24, then false. Flags
    // of 0 accept both modes, and 0x8 accepts none.
    int cursor = 0;
    uint16_t accepted = 0;
    while (SNDI_validrendermode(c.flags, &cursor, &accepted)) got.push_back(accepted);
    EXPECT_EQ(got, c.accepted) << c.flags;
  }
}

TEST(VoiceTables, CentsBecomeA412Ratio) {
  // 0x1000 is 1.0 with 12 fraction bits, and each 1200 cents doubles or halves it.
  const struct {
    int cents;
    uint32_t ratio;
  } cases[] = {{0, 0x1000}, {1200, 0x2000}, {-1200, 0x800}, {2400, 0x4000}, {-2400, 0x400}};
  for (const auto& c : cases) EXPECT_EQ(iSNDdetunetolinear(c.cents), c.ratio) << c.cents;
  EXPECT_NEAR(iSNDdetunetolinear(700) / 4096.0, std::pow(2.0, 7.0 / 12.0), 0.01);
  // The table holds the fraction above 1 in 256ths: entry 128 is near 256 * 0.414 = 106.
  for (int i = 0; i < 256; ++i) EXPECT_NEAR(sndcents[i], 256.0 * (std::pow(2.0, i / 256.0) - 1.0), 1.0) << i;
}

TEST(VoiceTables, ThePanTableFollowsASineAroundTheCentre) {
  // A full turn is 65536, so 16384 is a quarter turn. There are 64 steps to the left of centre and
  // 63 to the right, which is why one step gives about -401 on one side and 408 on the other.
  const struct {
    int pan;
    int azimuth;
  } cases[] = {{0, -16384}, {63, -401}, {64, 0}, {65, 408}, {127, 16383}};
  for (const auto& c : cases) {
    // The angle is read as signed so that the left side is negative: 0xC000 becomes -16384.
    EXPECT_NEAR(static_cast<int16_t>(SNDI_pantoazimuth(c.pan)), c.azimuth, 2) << c.pan;
  }
  EXPECT_EQ(SNDI_pantoazimuth(-5), SNDI_pantoazimuth(0));
}

TEST(VoiceTables, TheGainMultipliesVolumeEnvelopeLevelAndModulation) {
  CHANPUB v{};
  v.volume = 127;
  // The envelope level keeps 16 fraction bits, so this is full level, and only the 0.5 lowers the
  // gain.
  v.envelopeLevel = 127 << 16;
  v.level = 0.5f;
  const float master = Snd::gMasterVol;
  Snd::gMasterVol = 1.0f;
  EXPECT_NEAR(iSNDcalcvol(&v), 0.5f, 1e-6f);
  // The first entry applies, giving 0.5 * 64 / 127, about 0.252.
  const int8_t modulation[2] = {64, 127};
  v.volModTable = modulation;
  v.volModLength = 2;
  EXPECT_NEAR(iSNDcalcvol(&v), 0.5f * 64.0f / 127.0f, 1e-6f);
  int8_t curve[128];
  for (int i = 0; i < 128; ++i) curve[i] = static_cast<int8_t>(127 - i);
  // Modulation is switched off so that the curve's index is 0.5 * 127 = 63.5 alone. Entry 64 holds
  // 63, which gives 63 / 127.
  v.volModTable = nullptr;
  v.volumeCurve = curve;
  EXPECT_NEAR(iSNDcalcvol(&v), (127.0f - 64.0f) / 127.0f, 1e-6f);  // index 63.5 rounds to 64
  Snd::gMasterVol = master;
}

TEST(VoiceTables, PitchAddsBendAndModulationInCents) {
  CHANPUB v{};
  v.pitchMult = 4096;
  v.pitchOffset = 1200;
  v.bendRange = 200;
  // 64 is the centre, so (96 - 64) / 64 of the 200 cent range is 100, and 1200 + 100 makes the
  // 1300 expected below.
  v.bend = 96;  // half up: +100 cents
  v.linearPitch = 0;
  iSNDcalcpitch(&v);
  EXPECT_EQ(v.linearPitch, iSNDdetunetolinear(1300));
  v.pitchMult = 2048;
  iSNDcalcpitch(&v);  // the linear pitch stands; the multiplier halves it
  EXPECT_EQ(v.effectivePitch, iSNDdetunetolinear(1300) / 2);
}

}  // namespace
}  // namespace snd_voice_test
