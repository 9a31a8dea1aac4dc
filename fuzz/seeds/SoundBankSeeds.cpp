// Seeds of SoundBank_fuzz: banks the sound bank writer makes (16-bit PCM on mixer and
// DSP voices, ADPCM with a loop, stereo, layered timbres, an empty patch number) and
// the demo level's bank from its patch list.

#include <cmath>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SoundBankWriter.h"

namespace {

using kestrel::tools::SoundBankPatch;
using kestrel::tools::SoundBankTimbre;
using kestrel::tools::SoundCodec;

SoundBankTimbre Timbre(size_t samples, int channels, SoundCodec codec, uint16_t render) {
  SoundBankTimbre t;
  t.rate = 16000;
  t.channels = channels;
  t.codec = codec;
  t.renderFlags = render;
  for (size_t i = 0; i < samples * static_cast<size_t>(channels); ++i) {
    t.samples.push_back(static_cast<int16_t>(6000 * std::sin(0.07 * static_cast<double>(i))));
  }
  return t;
}

void Write(const std::string& folder, const std::string& name, const std::vector<SoundBankPatch>& patches) {
  const std::vector<uint8_t> image = kestrel::tools::WriteSoundBank(patches);
  kestrel::fuzz::WriteSeed(folder, name, image.data(), image.size());
}

void MakeSoundBankSeeds(const std::string& folder) {
  SoundBankPatch mixer;
  mixer.timbres.push_back(Timbre(300, 1, SoundCodec::Pcm16, 0x4));
  SoundBankPatch dsp;
  dsp.timbres.push_back(Timbre(300, 1, SoundCodec::Pcm16, 0x200));
  SoundBankPatch looped;
  SoundBankTimbre adpcm = Timbre(420, 1, SoundCodec::Adpcm, 0x200);
  adpcm.loopStart = 28;
  adpcm.loopEnd = 419;
  adpcm.envelope = {{10, 127}, {40, 0}};
  looped.timbres.push_back(adpcm);
  SoundBankPatch stereo;
  stereo.timbres.push_back(Timbre(200, 2, SoundCodec::Pcm16, 0x204));
  SoundBankPatch layered;
  layered.timbres.push_back(Timbre(100, 1, SoundCodec::Pcm16, 0x4));
  layered.timbres.push_back(Timbre(150, 1, SoundCodec::Adpcm, 0x200));
  SoundBankPatch empty;
  empty.empty = true;
  Write(folder, "mixer", {mixer});
  Write(folder, "dsp", {dsp});
  Write(folder, "looped", {looped});
  Write(folder, "several", {mixer, empty, stereo, layered, looped});
  // The mixer's compressed codecs: a looping VUZI sample (its loop inside one block
  // sequence), stereo VUZI with time-stretch tables, and Mivox speech.
  SoundBankTimbre vuziLoop = Timbre(600, 1, SoundCodec::Vuzi, 0x4);
  vuziLoop.loopStart = 40;
  vuziLoop.loopEnd = 599;
  SoundBankTimbre vuziStereo = Timbre(500, 2, SoundCodec::Vuzi, 0x4);
  vuziStereo.stretchHalf = 12;
  SoundBankPatch compressed[3];
  compressed[0].timbres.push_back(vuziLoop);
  compressed[1].timbres.push_back(vuziStereo);
  compressed[2].timbres.push_back(Timbre(900, 1, SoundCodec::Mivox, 0x4));
  Write(folder, "compressed", {compressed[0], compressed[1], compressed[2]});

  std::string text;
  const std::string source = std::string(KESTREL_SOURCE_DIR) + "/demo/data/2/2_1/sound/Scr.bank.txt";
  std::vector<uint8_t> image;
  std::string error;
  if (kestrel::tools::ReadTextFile("soundbank", source.c_str(), text) &&
      kestrel::tools::BuildSoundBank(text, std::string(KESTREL_SOURCE_DIR) + "/demo/data/2/2_1/sound", image, error)) {
    kestrel::fuzz::WriteSeed(folder, "demo", image.data(), image.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_soundBankSeeds, "SoundBank", MakeSoundBankSeeds);
