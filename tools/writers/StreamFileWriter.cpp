/*
 * Builds streamed-sound files from 16-bit samples and packs several of them into a BIG archive. A
 * stream is a header chunk holding tagged values, then data chunks of at most chunkFrames frames,
 * then an empty end chunk. BuildStreamFile gathers the settings and the WAV samples from a text
 * source before writing anything, so its lines may come in any order. BuildStreamArchive runs it
 * once per entry line and hands the results to the archive writer.
 */
#include "tools/writers/StreamFileWriter.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/arena/ByteSwap.h"
#include "sound/SndStreamFormat.h"
#include "tools/writers/BigWriter.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SourceText.h"
#include "tools/writers/WavFile.h"

namespace kestrel::tools {

namespace {

// Channel data starts on 4-byte boundaries of the chunk.
constexpr uint32_t kStreamDataAlign = 4;

// Writes one entry of the header patch in six bytes: the tag, the length 4, then the value in
// big-endian order.
void StreamPutTag(std::vector<uint8_t>& out, uint8_t tag, uint32_t value) {
  out.push_back(tag);
  out.push_back(4);
  uint8_t word[4];
  StoreBE32(word, value);
  out.insert(out.end(), word, word + 4);
}

// The stored size counts the chunk header as well as the body, so an end chunk with no body still
// has the size of its header.
std::vector<uint8_t> StreamChunk(uint32_t id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> chunk(sizeof(SNDSTREAMCHUNK));
  SNDSTREAMCHUNK header{};
  header.id = id;
  header.size = static_cast<uint32_t>(sizeof(SNDSTREAMCHUNK) + body.size());
  std::memcpy(chunk.data(), &header, sizeof(header));
  chunk.insert(chunk.end(), body.begin(), body.end());
  return chunk;
}

// A frame is one sample for each channel. The division drops an incomplete last frame (7 stereo
// samples give 3 frames), and the check avoids dividing by zero.
uint32_t StreamFrames(const StreamSound& sound) {
  return sound.channels <= 0 ? 0 : static_cast<uint32_t>(sound.samples.size() / static_cast<size_t>(sound.channels));
}

}  // namespace

std::vector<uint8_t> WriteStreamHeaderChunk(const StreamSound& sound) {
  std::vector<uint8_t> patch = {'P', 'T', 0, 0};
  // A statedFrames of 0 or more overrides the count in the header only; the data chunks still
  // follow the real samples.
  const uint32_t frames = sound.statedFrames >= 0 ? static_cast<uint32_t>(sound.statedFrames) : StreamFrames(sound);
  StreamPutTag(patch, 0x84, static_cast<uint32_t>(sound.rate));
  StreamPutTag(patch, 0x82, static_cast<uint32_t>(sound.channels));
  StreamPutTag(patch, 0xA0, 7);  // 16-bit big-endian PCM
  StreamPutTag(patch, 0x85, frames);
  StreamPutTag(patch, 0x8C, sound.renderFlags);
  // 0xFF follows the last tag and 0xFC bytes fill up to a multiple of 4. Here 4 bytes of prefix,
  // five tags of 6 and the 0xFF make 35, so one filler byte is added.
  patch.push_back(0xFF);
  while (patch.size() % 4 != 0) patch.push_back(0xFC);
  return StreamChunk(kSndStreamHeaderId, patch);
}

std::vector<uint8_t> WriteStreamDataChunk(const StreamSound& sound, uint32_t first, uint32_t frames) {
  const uint32_t channels = static_cast<uint32_t>(std::max(sound.channels, 1));
  const uint32_t tableEnd = sizeof(SNDSTREAMDATA) + 4 * channels;
  // Rounds each channel's bytes up to the alignment: 3 frames take 6 bytes and occupy 8, the last
  // two staying zero.
  const uint32_t channelBytes = (frames * 2 + kStreamDataAlign - 1) / kStreamDataAlign * kStreamDataAlign;
  std::vector<uint8_t> body(tableEnd + channelBytes * channels, 0);
  StoreBE32(body.data(), frames);
  for (uint32_t c = 0; c < channels; ++c) {
    // Offsets count from the end of the table, not from the chunk's start. In the 3-frame stereo
    // case they are 0 and 8.
    StoreBE32(body.data() + 4 + 4 * c, c * channelBytes);
    uint8_t* data = body.data() + tableEnd + c * channelBytes;
    for (uint32_t f = 0; f < frames; ++f) {
      // The samples are interleaved in memory but stored channel by channel. For stereo, frame 5
      // of channel 1 is sample 5 * 2 + 1 = 11. An index past the end gives silence.
      const size_t index = static_cast<size_t>(first + f) * channels + c;
      const int16_t sample = index < sound.samples.size() ? sound.samples[index] : 0;
      StoreBE16(data + 2 * f, static_cast<uint16_t>(sample));
    }
  }
  return StreamChunk(kSndStreamDataId, body);
}

std::vector<uint8_t> WriteStreamEndChunk() { return StreamChunk(kSndStreamEndId, {}); }

std::vector<uint8_t> WriteStreamFile(const StreamSound& sound) {
  std::vector<uint8_t> file = WriteStreamHeaderChunk(sound);
  const uint32_t total = StreamFrames(sound);
  // A step of 0 would never advance the loop, hence the minimum of 1. With 2500 frames and a step
  // of 1000 the chunks hold 1000, 1000 and 500 frames; with no frames the header is followed
  // directly by the end chunk.
  const uint32_t step = std::max<uint32_t>(sound.chunkFrames, 1);
  for (uint32_t first = 0; first < total; first += step) {
    const std::vector<uint8_t> chunk = WriteStreamDataChunk(sound, first, std::min(step, total - first));
    file.insert(file.end(), chunk.begin(), chunk.end());
  }
  const std::vector<uint8_t> end = WriteStreamEndChunk();
  file.insert(file.end(), end.begin(), end.end());
  return file;
}

bool BuildStreamFile(const std::string& text, const std::filesystem::path& folder, std::vector<uint8_t>& image,
                     std::string& error) {
  StreamSound sound;
  bool haveWav = false;
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    std::string value;
    if (!(in >> value)) return error = lines.Error(word + " needs a value"), false;
    if (word == "wav") {
      std::vector<uint8_t> bytes;
      WavSamples wav;
      std::string why;
      if (!ReadFileBytes(folder / value, bytes)) return error = lines.Error("cannot read " + value), false;
      if (!ReadWav(bytes, wav, why)) return error = lines.Error(value + ": " + why), false;
      if (wav.channels < 1 || wav.channels > 6 || wav.rate <= 0 || wav.rate > 65535) {
        return error = lines.Error(value + ": needs 1 to 6 channels at a rate below 65536 Hz"), false;
      }
      // A later wav line replaces the rate, channels and samples together, so they always describe
      // the same file.
      sound.rate = wav.rate;
      sound.channels = wav.channels;
      sound.samples = std::move(wav.samples);
      haveWav = true;
    } else if (word == "chunk") {
      long long frames = 0;
      if (!ParseNumber(value, frames) || frames < 1 || frames > 65536) {
        return error = lines.Error("chunk needs 1 to 65536 frames"), false;
      }
      sound.chunkFrames = static_cast<uint32_t>(frames);
    } else if (word == "render") {
      if (value != "mixer" && value != "dsp") return error = lines.Error("render is mixer or dsp"), false;
      sound.renderFlags = value == "mixer" ? 0x4 : 0x200;
    } else {
      return error = lines.Error("unknown directive \"" + word + "\""), false;
    }
  }
  if (!haveWav) return error = "no wav line", false;
  image = WriteStreamFile(sound);
  return true;
}

bool BuildStreamArchive(const std::string& text, const std::filesystem::path& folder, std::vector<uint8_t>& image,
                        std::string& error) {
  std::vector<BigMember> members;
  BigLayout layout;
  // The default when no align line is given. The value covers the whole archive, wherever the line
  // stands, and the last one wins.
  layout.alignment = 32;
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "align") {
      long long bytes = 0;
      std::string value;
      if (!(in >> value) || !ParseNumber(value, bytes) || bytes < 1 || bytes > (1 << 20)) {
        return error = lines.Error("align needs 1 to 1048576 bytes"), false;
      }
      layout.alignment = static_cast<uint32_t>(bytes);
    } else if (word == "entry") {
      BigMember member;
      std::string source;
      if (!(in >> member.name >> source)) return error = lines.Error("entry needs a name and a stream source"), false;
      std::vector<uint8_t> sourceBytes;
      if (!ReadFileBytes(folder / source, sourceBytes)) return error = lines.Error("cannot read " + source), false;
      const std::string sourceText(sourceBytes.begin(), sourceBytes.end());
      std::string why;
      // The entry's wav path is resolved against the folder of its own stream source, not the
      // archive list's, so a stream source reads the same whether built alone or from a list.
      if (!BuildStreamFile(sourceText, (folder / source).parent_path(), member.data, why)) {
        return error = lines.Error(source + ": " + why), false;
      }
      members.push_back(std::move(member));
    } else {
      return error = lines.Error("unknown directive \"" + word + "\""), false;
    }
  }
  if (members.empty()) return error = "no entry line", false;
  return WriteBigArchive(members, layout, image, error);
}

}  // namespace kestrel::tools
