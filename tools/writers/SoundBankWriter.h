#pragma once
// Builds sound bank images (.abk, sound/SndBank.h) from a readable patch list and WAV
// files. One directive a line, '#' starts a comment:
//
//   resident all          the samples count as part of the resident header (word 12),
//                         so a loader that reads only the header gets them too
//   patch NAME            a patch (numbered from 0 in the order of the list)
//   empty                 a patch number with no patch (its table entry is 0)
//   timbre KEY=VALUE ...  a timbre of the patch before it, its sample a WAV file:
//     wav=FILE            16-bit PCM, 1 to 6 channels (relative to the list's folder)
//     codec=pcm16|adpcm|vuzi|mivox   big-endian 16-bit PCM (the default), the DSP's
//                         ADPCM, or the mixer's VUZI ADPCM or Mivox speech (encoded here)
//     mivox=FILE          Mivox frames chosen in a readable source (MivoxWriter.h)
//                         instead of a WAV file: a mono timbre of 432 samples a frame
//     layer3=FILE         a Layer III signal source (Layer3Peer.h) instead of a WAV
//                         file: encoded by libavcodec's MP3 encoder, its granules
//                         re-wrapped as DEDuruz3 (one stream for every channel)
//     rate=HZ             the sample rate (after wav=, whose rate it replaces)
//     stretch=H           a time-stretch table per channel, half window H (1..255), its
//                         offsets chosen where each window best matches the signal ahead
//     render=dsp|mixer|both   the voices it plays on (default: dsp)
//     loop=START:END      loop the samples START to END (inclusive); loop=all loops
//                         the whole sample; without it the timbre plays once
//     volume=V pan=P priority=P root=K detune=CENTS bend=SEMITONES
//     keys=LOW:HIGH velocities=LOW:HIGH   the ranges the timbre answers
//     panspread=N volumespread=N detunespread=N randompitch=N
//     envelope=TICKS:LEVEL,...  envelope segments (100 ticks a second; -1 forever)
//
// The resident header holds the patch table and the patches; the samples follow it,
// each channel's data on a 32-byte boundary, the channels of a timbre one after another.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::tools {

enum class SoundCodec { Pcm16, Adpcm, Vuzi, Mivox, Deduruz3 };

struct SoundBankTimbre {
  int rate = 32000;
  int channels = 1;
  std::vector<int16_t> samples;  // interleaved
  SoundCodec codec = SoundCodec::Pcm16;
  uint16_t renderFlags = 0x200;
  int64_t loopStart = -1;
  int64_t loopEnd = -1;
  // Timbre tags with their values (volume, pan, priority ...), written as 1 to 4
  // bytes as the value needs.
  std::vector<std::pair<uint8_t, int32_t>> values;
  // Tags written as they stand, after everything else (for odd banks in tests).
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> rawTags;
  std::vector<std::pair<int32_t, int32_t>> envelope;  // {ticks, level}
  int stretchHalf = 0;                                 // 0: no time-stretch table
  std::vector<uint8_t> mivoxStream;                    // chosen Mivox frames (mono), else encoded
  int mivoxVersion = 1;
  std::vector<uint8_t> layer3Patch;  // DEDuruz3: the re-wrapped granules of every channel
};

struct SoundBankPatch {
  bool empty = false;
  std::vector<SoundBankTimbre> timbres;
};

// The image of a bank of these patches; with `samplesResident` word 12 counts the
// samples as resident too.
std::vector<uint8_t> WriteSoundBank(const std::vector<SoundBankPatch>& patches, bool samplesResident = false);

// Parses a patch list (its WAV files relative to `folder`) and writes the bank; false
// with `error` naming the source line.
bool BuildSoundBank(const std::string& text, const std::filesystem::path& folder, std::vector<uint8_t>& image,
                    std::string& error);

}  // namespace kestrel::tools
