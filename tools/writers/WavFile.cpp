/*
 * Converts between the bytes of a WAV file held in memory and interleaved 16-bit samples. ReadWav
 * walks the RIFF chunks, takes the channel count and rate from the format chunk and returns at the
 * first data chunk, so whatever follows that is not looked at. WriteWav lays out a fixed 44-byte
 * header and then the samples. ReadWav fills its result as it goes, so a failed read can leave the
 * channels and rate changed.
 */
#include "tools/writers/WavFile.h"

#include <cstring>

#include "platform/arena/ByteSwap.h"

namespace kestrel::tools {

namespace {

constexpr uint16_t kPcmFormat = 1;
// Accepted beside plain PCM because the longer extensible format chunk begins with the same 16
// bytes, so the same offsets serve both.
constexpr uint16_t kExtensibleFormat = 0xFFFE;

}  // namespace

bool ReadWav(const std::vector<uint8_t>& bytes, WavSamples& wav, std::string& error) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAV file (no RIFF WAVE header)";
    return false;
  }
  bool haveFormat = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    const uint32_t size = LoadLE32(chunk + 4);
    // The loop condition keeps at + 8 within the file, so this subtraction cannot wrap, whereas
    // adding a huge size to the offset might.
    if (size > bytes.size() - at - 8) {
      error = "its chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" runs past the file's end";
      return false;
    }
    const uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) {
        error = "its format chunk is short";
        return false;
      }
      const uint16_t format = LoadLE16(body);
      wav.channels = LoadLE16(body + 2);
      wav.rate = static_cast<int>(LoadLE32(body + 4));
      const uint16_t bits = LoadLE16(body + 14);
      if ((format != kPcmFormat && format != kExtensibleFormat) || bits != 16) {
        error = "only 16-bit PCM samples are read (format " + std::to_string(format) + ", " + std::to_string(bits) +
                " bits)";
        return false;
      }
      if (wav.channels < 1 || wav.channels > 6 || wav.rate < 1 || wav.rate > 65535) {
        error = "it has " + std::to_string(wav.channels) + " channels at " + std::to_string(wav.rate) +
                " Hz (1 to 6 channels, up to 65535 Hz are read)";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = "its data comes before its format";
        return false;
      }
      // Rounds down to whole frames: 10 bytes of stereo give 10 / 4 = 2 frames, hence 4 samples,
      // and the last 2 bytes are dropped.
      const uint32_t frames = size / (2u * static_cast<uint32_t>(wav.channels));
      wav.samples.resize(static_cast<size_t>(frames) * wav.channels);
      for (size_t i = 0; i < wav.samples.size(); ++i) wav.samples[i] = static_cast<int16_t>(LoadLE16(body + 2 * i));
      return true;
    }
    // RIFF pads odd chunks to an even length without counting the pad: a size of 5 advances 8 + 5
    // + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  error = "it has no data chunk";
  return false;
}

std::vector<uint8_t> WriteWav(const WavSamples& wav) {
  const uint32_t dataBytes = static_cast<uint32_t>(wav.samples.size() * 2);
  std::vector<uint8_t> out(44 + dataBytes);
  uint8_t* p = out.data();
  std::memcpy(p, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  StoreLE32(p + 4, 36 + dataBytes);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  StoreLE32(p + 16, 16);
  StoreLE16(p + 20, kPcmFormat);
  StoreLE16(p + 22, static_cast<uint16_t>(wav.channels));
  StoreLE32(p + 24, static_cast<uint32_t>(wav.rate));
  StoreLE32(p + 28, static_cast<uint32_t>(wav.rate * wav.channels * 2));
  StoreLE16(p + 32, static_cast<uint16_t>(wav.channels * 2));
  StoreLE16(p + 34, 16);
  std::memcpy(p + 36, "data", 4);
  StoreLE32(p + 40, dataBytes);
  for (size_t i = 0; i < wav.samples.size(); ++i) StoreLE16(p + 44 + 2 * i, static_cast<uint16_t>(wav.samples[i]));
  return out;
}

}  // namespace kestrel::tools
