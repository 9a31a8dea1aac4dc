// The first level's static sound bank as the program runs the level: the level start
// brings the sound engine up and registers the bank the level sound loader read, and
// its patches, played through the bank registry between frames, are heard in the run's
// WAV file: onsets at the frames they were played (DSP voices at once, mixer voices a
// frame later), the pitch, the volume, the pan split and a filter chain, a voice stolen
// at the voice limit, and a looped patch that stops on SNDstop. The signal post by the
// exit plays the bank's DSP patches by alias, as the demo's walk into the marker does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/AmbientStream.h"
#include "audio/AmbientTrack.h"
#include "audio/Music.h"
#include "audio/Sound.h"
#include "audio/SoundMan.h"
#include "core/NameCrc.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "platform/ai/AI.h"
#include "platform/arena/ByteSwap.h"
#include "platform/host/HostOptions.h"
#include "scriptobjects/BSUtil.h"
#include "sound/SndBank.h"
#include "sound/SndFacade.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/WavOutput.h"
#include "ui/CStaticScreen.h"

namespace demo_sound_bank_test {
namespace {

// The patches of demo/data/2/2_1/sound/Scr.bank.txt.
enum Patch { kTone = 0, kClick = 1, kHum = 2, kToneMixer = 3, kHumMixer = 6, kSpeech = 7, kToneVuzi = 8, kToneStretch = 9,
            kChordLayer3 = 10, kHumVuzi = 11 };
constexpr int kFrame = 96;  // samples of an audio frame

void RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Gameloop_Update(&g_StaticScreen);
}

// Plays a patch between frames as the game does, inside the engine's lock; the handle
// and the audio frame count at the moment.
struct Played {
  int handle;
  uint64_t frame;
};
Played Play(int patch, void (*adjust)(SNDPLAYOPTS&) = nullptr) {
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  if (adjust != nullptr) adjust(options);
  SNDSYS_entercritical();
  const int handle = SNDBANK_play(SoundStaticBankHandle(), patch, &options);
  SNDSYS_leavecritical();
  return Played{handle, AIGetFrameCount()};
}

// The first sample from `from` that is not silence, or SIZE_MAX.
size_t Onset(const std::vector<int16_t>& s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i] != 0) return i;
  }
  return SIZE_MAX;
}

int Crossings(const std::vector<int16_t>& s, size_t from, size_t count) {
  int crossings = 0;
  for (size_t i = from + 1; i < from + count && i < s.size(); ++i) {
    if ((s[i] >= 0) != (s[i - 1] >= 0)) ++crossings;
  }
  return crossings;
}

bool Silent(const std::vector<int16_t>& s, size_t from, size_t count) {
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(from + count),
                     [](int16_t x) { return x == 0; });
}

// The program started on the demo disc with the level's output going to a WAV file of
// the test's own, which is closed and removed when the capture ends.
class LevelWavCapture {
 public:
  explicit LevelWavCapture(const char* name)
      : path_((std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".wav")).string()) {
    kestrel::test::StartProgramOnDemoDisc();
    options_ = kestrel::host::GetHostOptions();
    options_.wav = path_;
    kestrel::host::SetHostOptions(options_);
    AIStopOutput();  // the level's start opens the file
  }
  ~LevelWavCapture() {
    Vantor::SoundMan::Instance()->SetSoundDisabled(false);
    AIStopOutput();
    options_.wav.clear();
    kestrel::host::SetHostOptions(options_);
    std::filesystem::remove(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  kestrel::host::HostOptions options_;
};

TEST(DemoSoundBank, TheLevelsBankPlaysThroughTheEngineIntoTheWav) {
  const LevelWavCapture capture("demo_sound_bank_");
  const std::string& path = capture.path();

  Gameloop_BeginLevel();
  // The level's music (its trigger about the start sends the start event) is muted.
  Music_SetUserVolumes(1.0f, 0.0f);
  // The level's own sounds by alias are off: the test hears its patches alone.
  Vantor::SoundMan::Instance()->SetSoundDisabled(true);
  ASSERT_TRUE(Snd::System::IsInited());
  ASSERT_GE(SoundStaticBankHandle(), 0);
  EXPECT_GT(SNDbankheadersize(SoundStaticBankHandle()), 20);
  RunFrames(6);
  // The level's ambient track (selected by the trigger about the start) is stopped and
  // its effects tail left to die away, so that only the bank's patches sound; the music
  // (started by then) stops, so that its voice is free.
  ASSERT_EQ(AmbientTrack_GetState().alias, "amb_wind");
  AmbientTrack_Select("", 0, 0);
  MUSIC_Stop();
  RunFrames(120);
  SNDSYS_entercritical();
  const uint32_t ticks = sndgs.tick;
  SNDSYS_leavecritical();
  const uint64_t audioFrames = AIGetFrameCount();

  const Played centre = Play(kTone);
  RunFrames(30);
  const Played click = Play(kClick);
  RunFrames(12);
  const Played plain = Play(kToneMixer);
  RunFrames(20);
  const Played doubled = Play(kToneMixer, [](SNDPLAYOPTS& o) { o.pitchMult = 8192; });
  RunFrames(20);
  const Played right = Play(kTone, [](SNDPLAYOPTS& o) { o.azimuth = 0x4000; });
  RunFrames(30);
  const Played quiet = Play(kTone, [](SNDPLAYOPTS& o) { o.volume = 64; });
  RunFrames(30);
  const Played filtered = Play(kToneMixer, [](SNDPLAYOPTS& o) { o.lowPass = 300; });
  RunFrames(20);
  SNDSYS_entercritical();
  const uint32_t ticksAfter = sndgs.tick;
  SNDSYS_leavecritical();
  // The 100 Hz service keeps to the audio clock: 100 ticks for 32,000 samples.
  const double seconds = static_cast<double>(AIGetFrameCount() - audioFrames) * kFrame / 32000.0;
  EXPECT_GT(seconds, 1.0);
  EXPECT_NEAR(static_cast<double>(ticksAfter - ticks), seconds * 100.0, 2.0);

  // Twelve looping hums fill the mixer's voices; a click of a higher priority takes the
  // oldest one's voice.
  std::vector<int> hums;
  for (int i = 0; i < 12; ++i) {
    hums.push_back(Play(kHumMixer).handle);
    RunFrames(1);
  }
  const Played stealer = Play(kClick);
  SNDSYS_entercritical();
  EXPECT_GE(stealer.handle, 0);
  EXPECT_EQ(SNDover(hums[0]), 1);
  for (size_t i = 1; i < hums.size(); ++i) EXPECT_EQ(SNDover(hums[i]), 0) << i;
  SNDPROFILEVOICES voices;
  EXPECT_EQ(SNDPROFILE_voices(&voices), 12);
  for (int h : hums) SNDstop(h);
  SNDSYS_leavecritical();
  RunFrames(10);

  // A looped patch sounds past its samples' end until it is stopped.
  const Played hum = Play(kHum);
  RunFrames(40);
  SNDSYS_entercritical();
  EXPECT_EQ(SNDover(hum.handle), 0);
  EXPECT_EQ(SNDtimeremaining(hum.handle), SNDERR_NOTIME);
  SNDstop(hum.handle);
  SNDSYS_leavecritical();
  const uint64_t stopped = AIGetFrameCount();
  RunFrames(10);

  AIFlushOutput();
  const kestrel::test::WavChannels out = kestrel::test::ReadWavOutput(path);
  for (const Played* p : {&centre, &click, &plain, &doubled, &right, &quiet, &filtered, &hum}) ASSERT_GE(p->handle, 0);

  // Onsets: a DSP voice in the next audio frame (three samples into its converter), a
  // mixer voice one frame later, as the mixer's output returns through the DSP.
  const size_t dspFrom = static_cast<size_t>(centre.frame) * kFrame;
  EXPECT_TRUE(Silent(out.left, dspFrom - 2 * kFrame, 2 * kFrame));
  const size_t dspOnset = Onset(out.left, dspFrom);
  EXPECT_GE(dspOnset, dspFrom);
  EXPECT_LT(dspOnset, dspFrom + 16);
  const size_t mixerFrom = static_cast<size_t>(click.frame + 1) * kFrame;
  EXPECT_TRUE(Silent(out.left, static_cast<size_t>(click.frame) * kFrame, kFrame));
  const size_t mixerOnset = Onset(out.left, mixerFrom - kFrame);
  EXPECT_GE(mixerOnset, mixerFrom);
  EXPECT_LT(mixerOnset, mixerFrom + 4);

  // Pitch: the multiplied tone crosses zero twice as often (440 Hz against 880 Hz).
  const size_t window = 3200;  // 0.1 s
  const int plainCrossings = Crossings(out.left, static_cast<size_t>(plain.frame + 2) * kFrame, window);
  const int doubledCrossings = Crossings(out.left, static_cast<size_t>(doubled.frame + 2) * kFrame, window);
  EXPECT_NEAR(plainCrossings, 88, 3);
  EXPECT_NEAR(static_cast<double>(doubledCrossings) / plainCrossings, 2.0, 0.06);

  // The pan split: centred, both sides alike; to the right, the left side silent.
  const size_t centreAt = static_cast<size_t>(centre.frame + 4) * kFrame;
  const double centreLeft = kestrel::test::WavRms(out.left, centreAt, window);
  EXPECT_GT(centreLeft, 5000.0);
  EXPECT_NEAR(kestrel::test::WavRms(out.right, centreAt, window), centreLeft, centreLeft * 0.01);
  const size_t rightAt = static_cast<size_t>(right.frame + 4) * kFrame;
  EXPECT_LT(kestrel::test::WavRms(out.left, rightAt, window), kestrel::test::WavRms(out.right, rightAt, window) * 0.02);
  EXPECT_NEAR(kestrel::test::WavRms(out.right, rightAt, window), centreLeft * 1.414, centreLeft * 0.05);

  // Volume 64 of 127 halves the tone; the low-pass chain cuts it down further.
  const double quietLeft = kestrel::test::WavRms(out.left, static_cast<size_t>(quiet.frame + 4) * kFrame, window);
  EXPECT_NEAR(quietLeft / centreLeft, 64.0 / 127.0, 0.02);
  const double plainLevel = kestrel::test::WavRms(out.left, static_cast<size_t>(plain.frame + 4) * kFrame, window);
  const double filteredLevel = kestrel::test::WavRms(out.left, static_cast<size_t>(filtered.frame + 4) * kFrame, window);
  EXPECT_LT(filteredLevel, plainLevel * 0.4);
  EXPECT_GT(filteredLevel, plainLevel * 0.05);

  // The looped hum: still sounding half a second in (its samples last a quarter), gone
  // from the frame it was stopped.
  EXPECT_GT(kestrel::test::WavRms(out.left, static_cast<size_t>(hum.frame) * kFrame + 16000, window), 1000.0);
  EXPECT_TRUE(Silent(out.left, static_cast<size_t>(stopped) * kFrame, 10 * kFrame));

  kestrel::test::EndLevelByChangeRequest();
  EXPECT_FALSE(Snd::System::IsInited());
  EXPECT_EQ(SoundStaticBankHandle(), -12);
}

// The bank's compressed patches as the level plays them: the Mivox speech and the VUZI
// tone are heard from the frame after they start, the tone with a time-stretch table,
// played at twice its duration, keeps its pitch and lasts twice as long, and the
// looping VUZI hum sounds past its samples' end until it is stopped.
TEST(DemoSoundBank, TheLevelsCompressedPatchesAreHeard) {
  const LevelWavCapture capture("demo_sound_codecs_");
  const std::string& path = capture.path();

  Gameloop_BeginLevel();
  // The level's music (its trigger about the start sends the start event) is muted.
  Music_SetUserVolumes(1.0f, 0.0f);
  // The level's own sounds by alias and its ambience stream are off: the test hears its
  // patches alone.
  Vantor::SoundMan::Instance()->SetSoundDisabled(true);
  AmbientStream_Stop();
  ASSERT_GE(SoundStaticBankHandle(), 0);
  RunFrames(6);
  const Played speech = Play(kSpeech);
  RunFrames(40);
  const Played vuzi = Play(kToneVuzi);
  RunFrames(30);
  const Played stretched = Play(kToneStretch, [](SNDPLAYOPTS& o) { o.timeMult = 8192; });
  RunFrames(50);
  const Played looped = Play(kHumVuzi);
  RunFrames(40);
  SNDSYS_entercritical();
  EXPECT_EQ(SNDover(looped.handle), 0);
  SNDstop(looped.handle);
  SNDSYS_leavecritical();
  const uint64_t stopped = AIGetFrameCount();
  RunFrames(70);
  AIFlushOutput();
  const kestrel::test::WavChannels out = kestrel::test::ReadWavOutput(path);
  for (const Played* p : {&speech, &vuzi, &stretched, &looped}) ASSERT_GE(p->handle, 0);

  // Mixer voices are heard one audio frame after they start.
  for (const Played* p : {&speech, &vuzi, &stretched}) {
    const size_t from = static_cast<size_t>(p->frame + 1) * kFrame;
    EXPECT_TRUE(Silent(out.left, from - kFrame, kFrame));
    EXPECT_LT(Onset(out.left, from - kFrame), from + 8);
  }
  // The speech: a glide of 18 frames of 432 samples at 16 kHz (0.49 s).
  const size_t speechAt = static_cast<size_t>(speech.frame + 2) * kFrame;
  EXPECT_GT(kestrel::test::WavRms(out.left, speechAt, 3200), 300.0);
  // The tone lasts 0.3 s; stretched, 0.6 s at the same pitch.
  const size_t window = 1600;
  const size_t vuziAt = static_cast<size_t>(vuzi.frame + 2) * kFrame;
  const size_t stretchedAt = static_cast<size_t>(stretched.frame + 2) * kFrame;
  EXPECT_NEAR(Crossings(out.left, vuziAt, window), 44, 3);
  EXPECT_NEAR(Crossings(out.left, stretchedAt, window), 44, 3);
  const size_t late = 14400;  // 0.45 s in
  EXPECT_LT(kestrel::test::WavRms(out.left, vuziAt + late, window), 50.0);
  EXPECT_GT(kestrel::test::WavRms(out.left, stretchedAt + late, window), 1000.0);
  // The hum's samples last a quarter of a second; looped, it is heard half a second in,
  // and a second after it was stopped its effects tail has died away too.
  EXPECT_GT(kestrel::test::WavRms(out.left, static_cast<size_t>(looped.frame) * kFrame + 16000, window), 1000.0);
  EXPECT_TRUE(Silent(out.left, static_cast<size_t>(stopped) * kFrame + 32000, 8 * kFrame));

  kestrel::test::EndLevelByChangeRequest();
}

// The bank's Layer III chord (DEDuruz3 on two mixer voices sharing one decoder): heard
// on both sides from the frame after it starts, and silent once its 0.6 s are over.
TEST(DemoSoundBank, TheLevelsLayer3ChordIsHeardAndEnds) {
  const LevelWavCapture capture("demo_sound_layer3_");
  const std::string& path = capture.path();

  Gameloop_BeginLevel();
  // The level's music (its trigger about the start sends the start event) is muted.
  Music_SetUserVolumes(1.0f, 0.0f);
  // The level's own sounds by alias and its ambience stream are off: the test hears its
  // patches alone.
  Vantor::SoundMan::Instance()->SetSoundDisabled(true);
  AmbientStream_Stop();
  ASSERT_GE(SoundStaticBankHandle(), 0);
  RunFrames(6);
  const Played chord = Play(kChordLayer3);
  RunFrames(60);
  AIFlushOutput();
  const kestrel::test::WavChannels out = kestrel::test::ReadWavOutput(path);
  ASSERT_GE(chord.handle, 0);

  const size_t from = static_cast<size_t>(chord.frame + 1) * kFrame;
  EXPECT_TRUE(Silent(out.left, from - kFrame, kFrame));
  EXPECT_LT(Onset(out.left, from - kFrame), from + 8);
  const size_t window = 3200;  // 0.1 s at 32 kHz
  const size_t at = from + kFrame;
  EXPECT_GT(kestrel::test::WavRms(out.left, at, window), 300.0);
  EXPECT_GT(kestrel::test::WavRms(out.right, at, window), 300.0);
  const size_t after = from + 22400;  // 0.7 s in
  EXPECT_LT(kestrel::test::WavRms(out.left, after, window), 50.0);
  EXPECT_LT(kestrel::test::WavRms(out.right, after, window), 50.0);

  kestrel::test::EndLevelByChangeRequest();
}

// Voices of the engine in use on each device.
SNDPROFILEVOICES VoicesInUse() {
  SNDPROFILEVOICES voices{};
  SNDSYS_entercritical();
  SNDPROFILE_voices(&voices);
  SNDSYS_leavecritical();
  return voices;
}

// The signal post's sounding stage, sent as the trigger over the exit marker sends it:
// its DSP aliases take DSP voices (the bell's tone, the stereo pair's two, the drone's)
// and are heard in the first audio frame after the game frame that starts them, before
// any mixer voice could be; the drone loops on alone on its DSP voice and goes at the
// level's end.
TEST(DemoSoundBank, TheSignalPostsDspSoundsPlayOnTheDspsVoices) {
  const LevelWavCapture capture("demo_sound_dsp_");
  const std::string& path = capture.path();

  Gameloop_BeginLevel();
  Music_SetUserVolumes(1.0f, 0.0f);
  AmbientTrack_Select("", 0, 0);
  RunFrames(6);
  AmbientTrack_Select("", 0, 0);
  MUSIC_Stop();
  RunFrames(120);
  ASSERT_EQ(VoicesInUse().dspVoices, 0);

  BSSendMessageToGroup(NameCrc("ExitChimes"), NameCrc("Chime"), nullptr, nullptr, nullptr, nullptr);
  uint64_t started = 0;
  for (int frame = 0; frame < 10 && started == 0; ++frame) {
    const uint64_t before = AIGetFrameCount();
    RunFrames(1);
    if (VoicesInUse().dspVoices > 0) started = before;
  }
  ASSERT_GT(started, 0u) << "the post's sounds took DSP voices";
  EXPECT_EQ(VoicesInUse().dspVoices, 4) << "the bell's tone, the stereo pair and the drone";
  RunFrames(120);
  EXPECT_EQ(VoicesInUse().dspVoices, 1) << "the drone loops on; the others ended and were reclaimed";
  const uint64_t looping = AIGetFrameCount();
  RunFrames(2);

  AIFlushOutput();
  const kestrel::test::WavChannels out = kestrel::test::ReadWavOutput(path);
  const size_t from = static_cast<size_t>(started) * kFrame;
  EXPECT_TRUE(Silent(out.left, from - 2 * kFrame, 2 * kFrame));
  EXPECT_TRUE(Silent(out.right, from - 2 * kFrame, 2 * kFrame));
  EXPECT_LT(Onset(out.left, from), from + 16) << "a DSP voice, heard in the frame it starts";
  EXPECT_LT(Onset(out.right, from), from + 16);
  EXPECT_GT(kestrel::test::WavRms(out.left, static_cast<size_t>(looping - 10) * kFrame, 10 * kFrame), 100.0)
      << "the drone";

  kestrel::test::EndLevelByChangeRequest();
  EXPECT_EQ(VoicesInUse().dspVoices, 0);
}

}  // namespace
}  // namespace demo_sound_bank_test
