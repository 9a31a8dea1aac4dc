// Banks of the mixer's compressed codecs and time-stretch tables: the writer's VUZI
// encoding is the engine decoder's output bit for bit, a good bank plays on a mixer
// voice through its codec's node (stretched when asked), and the check refuses data
// that runs past the image and tables the stretcher cannot follow, saying why.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/arena/ByteSwap.h"
#include "sound/CZQXABLKDecf.h"
#include "sound/SndMixer.h"
#include "sound/SndTags.h"
#include "tests/sound/SoundTestSupport.h"
#include "tools/writers/Layer3Peer.h"
#include "tools/writers/Layer3Rewrap.h"
#include "tools/writers/VuziEncoder.h"

namespace snd_bank_codecs_test {
namespace {

using namespace sound_test;
using kestrel::tools::SoundBankPatch;
using kestrel::tools::SoundBankTimbre;
using kestrel::tools::SoundCodec;

// A smooth tone with a jump of 20000 at every 500th sample, the first included. The peak stays
// near 29000, so the cast to 16 bits cannot overflow.
std::vector<int16_t> Tone(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) {
    s[i] = static_cast<int16_t>(9000 * std::sin(0.07 * static_cast<double>(i)) + (i % 500 == 0 ? 20000 : 0));
  }
  return s;
}

SoundBankPatch Patch(SoundBankTimbre t) {
  SoundBankPatch p;
  p.timbres.push_back(std::move(t));
  return p;
}

TEST(VuziEncoder, ItsReferenceIsTheDecodersOutputBitForBit) {
  for (const bool raw : {false, true}) {
    // 40 blocks of 28 samples and 5 more, so the encoder also has to deal with a last block that
    // is not full.
    std::vector<int16_t> samples = Tone(28 * 40 + 5);
    uint32_t noise = 12345;
    // 280 and 336 are multiples of 28, so the noise fills blocks 10 and 11 exactly and leaves
    // their neighbours as plain tone. The fixed seed makes each run the same.
    for (size_t i = 280; i < 336; ++i) {  // two blocks of full-scale noise
      noise = noise * 1103515245u + 12345u;
      samples[i] = static_cast<int16_t>(noise >> 16);
    }
    const kestrel::tools::VuziEncoding e = kestrel::tools::EncodeVuzi(samples, raw);
    Snd::CZQXABLKDecf decoder;
    // The decoder is told the length of the reference, not that of the samples; the error loop
    // below then compares only as far as the original samples go.
    ASSERT_EQ(decoder.Feed(e.data.data(), static_cast<int32_t>(e.data.size()), static_cast<int32_t>(e.reference.size())), 0);
    std::vector<float> out(e.reference.size());
    ASSERT_EQ(decoder.Decode(out.data(), static_cast<int32_t>(out.size())), static_cast<int32_t>(out.size()));
    // The floats are compared exactly, since the reference is meant to be the decoder's own output
    // and not an approximation of it.
    EXPECT_EQ(out, e.reference);
    double worst = 0.0;
    for (size_t i = 0; i < samples.size(); ++i) worst = std::max(worst, std::abs(out[i] - static_cast<double>(samples[i])));
    // The bound is on the worst single sample. Without raw blocks the noise may be off by much
    // more, hence the wider limit.
    EXPECT_LT(worst, raw ? 2048.0 : 8192.0);
    // The noise codes too coarsely for 4 bits: raw blocks take them when allowed.
    EXPECT_EQ(e.data.size() > e.reference.size() / 28 * 15, raw);
  }
}

class CodecBanks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartEngine()); }
  void TearDown() override { StopEngine(); }

  int Add(const std::vector<uint8_t>& image, std::string* why = nullptr) {
    uint8_t* at = PlaceImage(image);
    char reason[kSndBankWhyBytes] = {};
    int handle = -1;
    EngineLock lock;
    const int result = SNDbankadd(&handle, at, static_cast<uint32_t>(image.size()), reason, sizeof(reason));
    if (why != nullptr) *why = reason;
    // Success is reported as 8, which must not be mistaken for a handle. Callers get the handle
    // itself or the failing result, so a test for >= 0 is enough.
    return result == 8 ? handle : result;
  }
};

// The offset of a tag's data in the first patch's first timbre.
size_t TagAt(const std::vector<uint8_t>& image, uint8_t tag) {
  // The word at 20 holds the first patch's offset, counted from that word's own position, so 20 is
  // added back to get a place in the image.
  const uint32_t patchAt = 20 + kestrel::LoadBE32(image.data() + 20);
  SNDTAGINFO info;
  // The tags begin 4 bytes into the patch, and the end of the image is handed over as the limit
  // for the walk.
  SNDI_taginit(&info, image.data() + patchAt + 4, image.data() + image.size());
  while (SNDI_gettag(&info) != 0) {
    if (info.tag == tag) return static_cast<size_t>(info.data - image.data());
  }
  // 0 means the tag is not there; it cannot be a real position, because the bank's header comes
  // first.
  return 0;
}

TEST_F(CodecBanks, CompressedPatchesPlayOnMixerVoicesThroughTheirCodecsNodes) {
  SoundBankTimbre vuzi = Timbre(Tone(3000), SND_RENDER_MIXER, 32000, SoundCodec::Vuzi);
  SoundBankTimbre mivox = Timbre(Tone(3000), SND_RENDER_MIXER, 32000, SoundCodec::Mivox);
  // Copied before the half window is set, so the plain VUZI patch keeps no stretch table and only
  // the third patch has one.
  SoundBankTimbre stretched = vuzi;
  stretched.stretchHalf = 40;
  const int bank = Add(kestrel::tools::WriteSoundBank({Patch(vuzi), Patch(mivox), Patch(stretched)}));
  ASSERT_GE(bank, 0);
  for (int patch = 0; patch < 3; ++patch) {
    SNDPLAYOPTS options;
    SNDplaysetdef(&options);
    // All three patches ask for the same time change, yet only the one with a table may get a
    // stretcher, as the count of 1 at the end requires.
    options.timeMult = 8192;
    EngineLock lock;
    ASSERT_GE(SNDBANK_play(bank, patch, &options), 0) << patch;
  }
  int32_t out[4][kSndSliceSamples];
  int32_t* blocks[4] = {out[0], out[1], out[2], out[3]};
  {
    EngineLock lock;
    // The slices are mixed by direct calls with the lock held, so the voices advance by exactly
    // ten slices before they are looked at.
    for (int i = 0; i < 10; ++i) MIX_audioslice(blocks, kSndSliceSamples);
  }
  int playing = 0;
  int stretchedVoices = 0;
  for (int v = 0; v < sndmix.settings.voiceCount; ++v) {
    if (sndmix.voices[v].state != SNDMIX_PLAYING) continue;
    ++playing;
    // A frame position above 0 shows that the voice really took samples from its codec and was not
    // merely marked as playing.
    EXPECT_GT(MIX_getframe(v), 0) << v;
    if (sndmix.voices[v].timeStretch != nullptr) ++stretchedVoices;
  }
  EXPECT_EQ(playing, 3);
  EXPECT_EQ(stretchedVoices, 1);
}

TEST_F(CodecBanks, CompressedDataAndStretchTablesThatCannotPlayAreRefused) {
  SoundBankTimbre vuzi = Timbre(Tone(1000), SND_RENDER_MIXER, 32000, SoundCodec::Vuzi);
  // A half window of 20 gives the image a stretch table to spoil, and makes 21 the first action
  // value that is too large.
  vuzi.stretchHalf = 20;
  SoundBankTimbre looping = Timbre(Tone(1000), SND_RENDER_MIXER, 32000, SoundCodec::Vuzi);
  // The loop ends on the last of the 1000 samples, so the second block, spoiled below, lies inside
  // it.
  looping.loopStart = 100;
  looping.loopEnd = 999;
  const SoundBankTimbre mivox = Timbre(Tone(1000), SND_RENDER_MIXER, 32000, SoundCodec::Mivox);
  SoundBankTimbre layer3;
  {
    kestrel::tools::Layer3Signal signal;
    std::vector<uint8_t> stream;
    std::string error;
    // The steps run in order and stop at the first that fails, so error holds that step's message.
    ASSERT_TRUE(kestrel::tools::ParseLayer3Source("rate 22050\nchannels 2\nseconds 0.2\ntone 440 0.3\n", signal, error) &&
                kestrel::tools::EncodeLayer3(signal, stream, error) &&
                kestrel::tools::RewrapLayer3(stream, layer3.layer3Patch, error))
        << error;
    layer3.codec = SoundCodec::Deduruz3;
    // Rate, channels and samples are taken from the parsed signal, so the timbre describes the
    // very stream that was encoded.
    layer3.rate = signal.sampleRate;
    layer3.channels = signal.channels;
    layer3.samples = signal.samples;
    layer3.renderFlags = SND_RENDER_MIXER;
  }
  struct Case {
    const char* what;
    SoundBankTimbre timbre;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* reason;
  };
  // The values sit just or far outside what the timbres allow: a count of 100000 for 1000 samples,
  // and 1001 stretch frames where 1000 exist. In the loop case the word at tag 0x88 gives the
  // position of the sample data; with 15 bytes to a block, adding 15 lands on the first byte of
  // the second block, which 0xEE turns into a raw one.
  const std::vector<Case> cases = {
      {"VUZI cut short", vuzi, [](std::vector<uint8_t>& b) { b.resize(b.size() - 64); }, "blocks run past the bank"},
      {"VUZI count past its data", vuzi,
       [](std::vector<uint8_t>& b) { kestrel::StoreBE32(b.data() + TagAt(b, 0x85), 100000); }, "past the bank"},
      {"raw block in a revision-2 loop", looping, [](std::vector<uint8_t>& b) { b[kestrel::LoadBE32(b.data() + TagAt(b, 0x88)) + 15] = 0xEE; },
       "a raw block lies in a looping sample"},
      {"Mivox cut short", mivox, [](std::vector<uint8_t>& b) { b.resize(b.size() - 40); }, "runs past the data"},
      {"Layer III cut short", layer3, [](std::vector<uint8_t>& b) { b.resize(b.size() - 300); }, "past the end of the data"},
      {"Layer III count past its data", layer3,
       [](std::vector<uint8_t>& b) { kestrel::StoreBE32(b.data() + TagAt(b, 0x85), 100000); }, "codec 23 channel 0"},
      {"stretch half window 0", vuzi, [](std::vector<uint8_t>& b) { b[TagAt(b, 0x98) + 1] = 0; }, "half window of 0"},
      {"stretch action past H", vuzi, [](std::vector<uint8_t>& b) { b[TagAt(b, 0x98) + 8] = 21; }, "action past its half window"},
      {"stretch frames past the sample", vuzi,
       [](std::vector<uint8_t>& b) { kestrel::StoreBE32(b.data() + TagAt(b, 0x98) + 2, 1001); }, "more frames than the sample has"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = kestrel::tools::WriteSoundBank({Patch(c.timbre)});
    std::string why;
    // The unspoiled bank must be accepted first, so that the refusal that follows can only come
    // from the spoiled bytes.
    ASSERT_GE(Add(image), 0) << c.what;
    // The handle from the line above is not kept, so the bank is removed with -1 before the
    // spoiled copy is added.
    SNDbankremove(-1);
    c.spoil(image);
    // The general code is the same for each case; only the reason text tells whether the intended
    // check refused the bank.
    EXPECT_EQ(Add(image, &why), SNDERR_HANDLE) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
}

}  // namespace
}  // namespace snd_bank_codecs_test
