// The bank registry and the check every image passes before it is registered.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/arena/ByteSwap.h"
#include "sound/SndTags.h"
#include "tests/sound/SoundTestSupport.h"

namespace snd_bank_test {
namespace {

using namespace sound_test;
using kestrel::tools::SoundBankPatch;
using kestrel::tools::SoundBankTimbre;
using kestrel::tools::SoundCodec;

SoundBankPatch Patch(SoundBankTimbre t) {
  SoundBankPatch p;
  p.timbres.push_back(std::move(t));
  return p;
}

// The phase moves 0.1 radian a sample, so a period is about 63 samples, and the peak of 8000 stays
// well inside 16 bits.
std::vector<int16_t> Sine(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(8000 * std::sin(0.1 * static_cast<double>(i)));
  return s;
}

// Each test gets a freshly started engine, so handle numbers can be checked as exact values
// counted from 0.
class Banks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartEngine()); }
  void TearDown() override { StopEngine(); }

  // Registers an image placed in console memory; the result, the handle and the reason.
  int Add(const std::vector<uint8_t>& image, int* handle, std::string* why = nullptr, int slot = 0) {
    uint8_t* at = PlaceImage(image, slot);
    // Zeroed first, so the copy into `why` reads as an empty string if the call writes no reason.
    char reason[kSndBankWhyBytes] = {};
    EngineLock lock;
    const int result = SNDbankadd(handle, at, static_cast<uint32_t>(image.size()), reason, sizeof(reason));
    if (why != nullptr) *why = reason;
    return result;
  }
};

// The result and the handle are separate things: each of the eight calls returns 8, while the
// handles count from 0 to 7.
TEST_F(Banks, AddingGivesEightAndTheNinthFindsNoSlot) {
  const std::vector<uint8_t> image = kestrel::tools::WriteSoundBank({Patch(Timbre(Sine(100), SND_RENDER_MIXER))});
  for (int i = 0; i < 8; ++i) {
    int handle = -1;
    EXPECT_EQ(Add(image, &handle, nullptr, i % 8), 8);
    EXPECT_EQ(handle, i);
  }
  int handle = 0;
  // A failed add also overwrites the handle with the error code, so a caller can't go on using the
  // value it held before.
  EXPECT_EQ(Add(image, &handle), SNDERR_NORESOURCE);
  EXPECT_EQ(handle, SNDERR_NORESOURCE);
  // A handle of -1 stands for the whole registry, and is accepted even when nothing is left to
  // remove. A single handle such as 3, registered above but gone by now, gives an error instead.
  EXPECT_EQ(SNDbankremove(-1), 0);
  EXPECT_EQ(SNDbankremove(-1), 0);  // an empty registry
  EXPECT_EQ(SNDbankremove(3), SNDERR_HANDLE);
}

TEST_F(Banks, AnEmptyPatchNumberPlaysNothing) {
  SoundBankPatch empty;
  empty.empty = true;
  const int bank = AddBank({empty, Patch(Timbre(Sine(100), SND_RENDER_MIXER))});
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  EngineLock lock;
  // Patch 0 exists in the table but holds nothing, patch 2 is one past the end of the two-entry
  // table, and bank + 1 was never registered. The three cases give the same error.
  EXPECT_EQ(SNDBANK_play(bank, 0, &options), SNDERR_HANDLE);
  EXPECT_GE(SNDBANK_play(bank, 1, &options), 0);
  EXPECT_EQ(SNDBANK_play(bank, 2, &options), SNDERR_HANDLE);
  EXPECT_EQ(SNDBANK_play(bank + 1, 1, &options), SNDERR_HANDLE);
  options.timeMult = 100;  // clamped before any play
  SNDBANK_play(bank, 1, &options);
  // The clamp is written back into the caller's own options: 100 goes in and 2048 is there
  // afterwards.
  EXPECT_EQ(options.timeMult, 2048);
}

// After the header moves, plays read the copy and the samples stay where they were.
TEST_F(Banks, AHeaderCopyBecomesTheRegisteredBase) {
  const int bank = AddBank({Patch(Timbre(Sine(500), SND_RENDER_MIXER))});
  const int size = SNDbankheadersize(bank);
  ASSERT_GT(size, 20);
  // The copy goes to the last of slots 0 to 7, clear of the image at the start of the image area,
  // which is overwritten below.
  uint8_t* copy = Arena(kImagesOffset + 7 * kImageSlotBytes);
  EXPECT_EQ(SNDbankheadercopy(copy, bank), 0);
  // From here a read through the old header would meet 0xEE bytes, so the right size and patch
  // description can only come from the copy.
  std::memset(Arena(kImagesOffset), 0xEE, static_cast<size_t>(size));  // the first header is gone
  EXPECT_EQ(SNDbankheadersize(bank), size);
  SNDSAMPLEFORMAT format;
  SNDSAMPLEATTR attributes;
  SNDSAMPLEDESC description;
  ASSERT_EQ(SNDBANK_patchinfo(bank, 0, &format, &attributes, &description), 0);
  EXPECT_EQ(description.samples, 500u);
  // Only the header moved. The sample pointer still lies in the first image, at or past its
  // header's end, so that part of the image must stay in place while the bank is used.
  EXPECT_GE(static_cast<const uint8_t*>(description.data[0]), Arena(kImagesOffset) + size);
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  EngineLock lock;
  EXPECT_GE(SNDBANK_play(bank, 0, &options), 0);
}

// Every way an image can lie about its bytes is refused with one reason, and nothing
// is registered.
TEST_F(Banks, BadImagesAreRefusedWithTheirReason) {
  const std::vector<uint8_t> good = kestrel::tools::WriteSoundBank({Patch(Timbre(Sine(300), SND_RENDER_MIXER))});
  // The table entry at byte 20 holds an offset counted from the entry itself, so 20 is added to
  // it: a stored 12 would put the patch at byte 32.
  const uint32_t patchAt = 20 + kestrel::LoadBE32(good.data() + 20);
  // Gives the position of a tag's data, not of the tag byte, by walking the tags that begin 4
  // bytes into the patch. A tag that isn't found gives 0, and a case would then spoil the start of
  // the header instead.
  auto tagAt = [&](const std::vector<uint8_t>& image, uint8_t tag) {
    SNDTAGINFO info;
    SNDI_taginit(&info, image.data() + patchAt + 4, image.data() + image.size());
    while (SNDI_gettag(&info) != 0) {
      if (info.tag == tag) return static_cast<size_t>(info.data - image.data());
    }
    return size_t{0};
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* reason;
  };
  // The sample cases keep one value true and spoil the other: data starting 10 bytes before the
  // end can't hold 300 samples, nor can the bank hold 100000. The loop case sets a start of 0x7F
  // and an end of 0x10, so the loop would run from 127 back to 16.
  const std::vector<Case> cases = {
      {"short header", [](std::vector<uint8_t>& b) { b.resize(12); }, "its header needs 20 bytes"},
      {"patch count", [](std::vector<uint8_t>& b) { kestrel::StoreBE16(b.data() + 6, 60000); }, "table of 60000 patches"},
      {"resident size", [](std::vector<uint8_t>& b) { kestrel::StoreBE32(b.data() + 12, 0x100000); }, "resident header"},
      {"patch offset", [](std::vector<uint8_t>& b) { kestrel::StoreBE32(b.data() + 20, 0x7FFFFF00); }, "lies outside"},
      {"patch header", [&](std::vector<uint8_t>& b) { b[patchAt] = 'X'; }, "no patch header"},
      {"no end tag",
       [](std::vector<uint8_t>& b) {
         size_t end = kestrel::LoadBE32(b.data() + 8);
         // Searches backwards from the header's end, so the 0xFF found is the closing tag and not
         // an equal byte earlier in the patch.
         while (b[--end] != 0xFF) {
         }
         b[end] = 0x00;  // the padding after it reads as empty tags up to the header's end
       },
       "without its end tag"},
      {"samples past the end", [&](std::vector<uint8_t>& b) { kestrel::StoreBE32(b.data() + tagAt(b, 0x88), static_cast<uint32_t>(b.size() - 10)); },
       "run past the bank's"},
      {"patch longer than its data", [&](std::vector<uint8_t>& b) { kestrel::StoreBE32(b.data() + tagAt(b, 0x85), 100000); },
       "run past the bank's"},
      {"channels", [&](std::vector<uint8_t>& b) { b[tagAt(b, 0x82)] = 9; }, "9 channels"},
      {"loop", [&](std::vector<uint8_t>& b) { b[tagAt(b, 0x86)] = 0x7F; b[tagAt(b, 0x87)] = 0x10; }, "loop 127..16"},
  };
  for (const Case& c : cases) {
    // Each case spoils a new copy of the good image, so a refusal can't come from an earlier
    // case's damage.
    std::vector<uint8_t> image = good;
    c.spoil(image);
    int handle = 0;
    std::string why;
    EXPECT_EQ(Add(image, &handle, &why), SNDERR_HANDLE) << c.what;
    EXPECT_EQ(handle, SNDERR_HANDLE) << c.what;
    EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
  }
  int handle = 0;
  EXPECT_EQ(Add(good, &handle), 8);
  EXPECT_EQ(handle, 0);  // nothing took a slot before
}

TEST_F(Banks, AnAdpcmTimbreNeedsItsCoefficientsAndALoopInsideItsSamples) {
  SoundBankTimbre t = Timbre(Sine(400), SND_RENDER_DSP, 32000, SoundCodec::Adpcm);
  t.loopStart = 10;
  // The loop end is inclusive: 399 is the last of 400 samples and is accepted, while 400 is
  // refused below.
  t.loopEnd = 399;
  const std::vector<uint8_t> good = kestrel::tools::WriteSoundBank({Patch(t)});
  int handle = 0;
  ASSERT_EQ(Add(good, &handle), 8);
  // The next images are placed in the same memory slot, so this bank leaves the registry before
  // its bytes are replaced.
  SNDbankremove(handle);
  t.loopEnd = 400;  // one past the last sample
  std::string why;
  EXPECT_EQ(Add(kestrel::tools::WriteSoundBank({Patch(t)}), &handle, &why), SNDERR_HANDLE);
  EXPECT_NE(why.find("loop 10..400 lies outside its 400 samples"), std::string::npos) << why;
  // Back to a valid loop, so that the coefficient tag is the one thing left to refuse.
  t.loopEnd = 399;
  t.rawTags.push_back({0x8F, std::vector<uint8_t>(8, 0)});  // a later, short coefficient tag wins
  EXPECT_EQ(Add(kestrel::tools::WriteSoundBank({Patch(t)}), &handle, &why), SNDERR_HANDLE);
  EXPECT_NE(why.find("has no coefficients"), std::string::npos) << why;
  SoundBankTimbre mixer = Timbre(Sine(400), SND_RENDER_MIXER, 32000, SoundCodec::Adpcm);
  EXPECT_EQ(Add(kestrel::tools::WriteSoundBank({Patch(mixer)}), &handle, &why), SNDERR_HANDLE);
  EXPECT_NE(why.find("plays only on the DSP"), std::string::npos) << why;
}

TEST_F(Banks, AnImageOutsideConsoleMemoryIsRefused) {
  const std::vector<uint8_t> image = kestrel::tools::WriteSoundBank({Patch(Timbre(Sine(100), SND_RENDER_MIXER))});
  int handle = 0;
  char why[kSndBankWhyBytes];
  EngineLock lock;
  // Calls the registry directly, because Add would first place the image in console memory. Here
  // the address is that of the vector's own storage.
  EXPECT_EQ(SNDbankadd(&handle, image.data(), static_cast<uint32_t>(image.size()), why, sizeof(why)), SNDERR_HANDLE);
  EXPECT_NE(std::string(why).find("console memory"), std::string::npos) << why;
}

}  // namespace
}  // namespace snd_bank_test
