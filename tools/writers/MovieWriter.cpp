/*
 * Builds a whole movie in memory from synthetic pictures and an optional sine tone.
 * ParseMovieSource checks and fills the settings; WriteMovie then draws each picture, encodes it
 * with the chosen codec and appends the chunk, followed by the audio that plays up to the end of
 * that frame. Pictures depend only on size and frame index, so the same source gives the same
 * input to the encoders each time. The parser's checks matter to WriteMovie, which divides by the
 * rate and by the pattern length without testing them.
 */
#include "tools/writers/MovieWriter.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "tools/writers/SourceText.h"
#include "tools/writers/StreamFileWriter.h"
#include "tools/writers/Vp6Encoder.h"

namespace kestrel::tools {

// Exactly four characters of the id are read, so it needs no terminator. The size counts the
// header too: 22 data bytes give 30, stored as 1E 00 00 00.
std::vector<uint8_t> MovieChunk(const char* id, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> chunk(8 + data.size());
  std::copy(id, id + 4, chunk.begin());
  const uint32_t size = static_cast<uint32_t>(chunk.size());
  for (int i = 0; i < 4; ++i) chunk[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  std::copy(data.begin(), data.end(), chunk.begin() + 8);
  return chunk;
}

YuvPicture GeneratedMoviePicture(int32_t width, int32_t height, int32_t index) {
  YuvPicture p(width, height);
  const int box = std::max(8, height / 4);
  // The box moves two pixels a frame and wraps before its right edge would leave the picture: at
  // 64x48 it is 12 wide and returns to 0 at frame 26. The lower bound of 1 keeps the modulus valid
  // when the box is as wide as the picture or wider.
  const int bx = (index * 2) % std::max(1, width - box);
  // Every four frames the box drops one line, through five positions from 2 above centre to 2
  // below, then starts again.
  const int by = height / 2 - box / 2 + ((index / 4) % 5) - 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inBox = x >= bx && x < bx + box && y >= by && y < by + box;
      // The gradient runs from 40 to at most 198, so the box at 235 stands out everywhere and no
      // value overflows a byte.
      p.y[static_cast<size_t>(y) * width + x] =
          static_cast<uint8_t>(inBox ? 235 : 40 + (x * 120) / width + (y * 40) / height);
    }
  }
  const int cw = width / 2;
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < cw; ++x) {
      // Chroma planes have half the width and height, so coordinates are doubled to test against
      // the same box as the luma.
      const bool inBox = 2 * x >= bx && 2 * x < bx + box && 2 * y >= by && 2 * y < by + box;
      p.u[static_cast<size_t>(y) * cw + x] = static_cast<uint8_t>(inBox ? 90 : 128 + (x * 60) / cw - 30);
      p.v[static_cast<size_t>(y) * cw + x] = static_cast<uint8_t>(inBox ? 200 : 150 - (y * 40) / (height / 2));
    }
  }
  return p;
}

namespace {

// Overwrites bytes in place, so the vector must already reach at + size. Bits of the value above
// the given size are dropped.
void PutLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<uint8_t> Vp6HeaderChunk(int32_t width, int32_t height, double framesPerSecond, int32_t frames) {
  // 22 bytes after the chunk header: a format word, width and height at 4 and 6, the
  // frame count at 8, the rate's numerator at 16 and denominator at 20.
  std::vector<uint8_t> data(22, 0);
  std::copy_n("VP60", 4, data.begin());
  PutLittleEndian(data, 4, static_cast<uint32_t>(width), 2);
  PutLittleEndian(data, 6, static_cast<uint32_t>(height), 2);
  PutLittleEndian(data, 8, static_cast<uint32_t>(frames), 4);
  // NTSC-style rates (29.97) as n x 1000 / 1001, any other to a thousandth of a frame.
  const double ntsc = framesPerSecond * 1001.0 / 1000.0;
  // 29.97 x 1.001 is 29.99997, close enough to 30 to be stored as 30000/1001; 25 gives 25.025 and
  // is stored as 25000/1000.
  const bool isNtsc = std::abs(ntsc - std::round(ntsc)) < 1e-3;
  const auto numerator = static_cast<uint32_t>(std::lround(isNtsc ? std::round(ntsc) * 1000.0 : framesPerSecond * 1000.0));
  PutLittleEndian(data, 16, numerator, 4);
  PutLittleEndian(data, 20, isNtsc ? 1001u : 1000u, 2);
  return MovieChunk("MVhd", data);
}

std::vector<uint8_t> WriteMovie(const MovieSource& source, std::vector<YuvPicture>* reconstructions) {
  MadEncoder encoder(source.width, source.height, MadPeriodForRate(source.framesPerSecond), source.scale);
  Vp6KeyFrameEncoder vp6(source.width, source.height);
  const bool isVp6 = source.codec == MovieCodec::Vp6;
  std::vector<uint8_t> movie;
  if (isVp6) movie = Vp6HeaderChunk(source.width, source.height, source.framesPerSecond, source.frames);
  // The audio: 16-bit mono at 32 kHz, each frame's share in a data chunk after it.
  StreamSound sound;
  if (source.toneHz > 0.0) {
    const double pi = std::acos(-1.0);
    // Rounded up so the tone covers the full running time: 30 frames at 29.97 and 32 kHz need
    // 32032.03 samples, hence 32033. Without a tone the samples stay empty, which switches off
    // every audio step below.
    const auto total = static_cast<size_t>(std::ceil(source.frames / source.framesPerSecond * sound.rate));
    sound.samples.resize(total);
    for (size_t i = 0; i < total; ++i) {
      sound.samples[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * pi * source.toneHz * i / sound.rate)));
    }
    const std::vector<uint8_t> header = WriteStreamHeaderChunk(sound);
    movie.insert(movie.end(), header.begin(), header.end());
  }
  uint32_t audioDone = 0;
  for (int32_t i = 0; i < source.frames; ++i) {
    const char kindLetter = source.pattern[static_cast<size_t>(i) % source.pattern.size()];
    // The first frame is a key frame whatever the pattern says, since no earlier picture exists to
    // predict from. The kind affects MAD only; the VP6 branch ignores it.
    const MadFrameKind kind = i == 0 || kindLetter == 'K' ? MadFrameKind::Key
                              : kindLetter == 'M'         ? MadFrameKind::Reference
                                                          : MadFrameKind::Predicted;
    const YuvPicture picture = GeneratedMoviePicture(source.width, source.height, i);
    const std::vector<uint8_t> chunk = isVp6 ? MovieChunk("MV0K", vp6.Encode(picture)) : encoder.Encode(picture, kind);
    movie.insert(movie.end(), chunk.begin(), chunk.end());
    if (!sound.samples.empty()) {
      // Each frame carries the samples up to its end; the last carries all that remain.
      const auto total = static_cast<uint32_t>(sound.samples.size());
      // Computed from the start of the movie rather than per frame, so rounding never accumulates:
      // at 29.97 the first two frames end at samples 1068 and 2135, giving shares of 1068 and
      // 1067.
      const uint32_t until =
          i + 1 == source.frames
              ? total
              : std::min(total, static_cast<uint32_t>(std::lround((i + 1) / source.framesPerSecond * sound.rate)));
      // At very high rates a frame's share can round to nothing; no chunk is written then.
      if (until > audioDone) {
        const std::vector<uint8_t> data = WriteStreamDataChunk(sound, audioDone, until - audioDone);
        movie.insert(movie.end(), data.begin(), data.end());
        audioDone = until;
      }
    }
    if (reconstructions != nullptr) {
      reconstructions->push_back(isVp6 ? vp6.LastReconstruction() : encoder.LastReconstruction());
    }
  }
  if (!sound.samples.empty()) {
    const std::vector<uint8_t> end = WriteStreamEndChunk();
    movie.insert(movie.end(), end.begin(), end.end());
  }
  return movie;
}

// Settings without a line keep the values the caller passed in, and a repeated directive overrides
// the earlier one. Only the size line is compulsory.
bool ParseMovieSource(const std::string& text, MovieSource& source, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  bool sized = false;
  while (lines.Next(word, in)) {
    bool ok = true;
    if (word == "mad" || word == "vp6") {
      source.codec = word == "mad" ? MovieCodec::Mad : MovieCodec::Vp6;
      // Multiples of 16 also make the halved chroma sizes exact.
      ok = static_cast<bool>(in >> source.width >> source.height) && source.width > 0 && source.height > 0 &&
           source.width % 16 == 0 && source.height % 16 == 0 && source.width <= 2048 && source.height <= 2048;
      sized = ok;
    } else if (word == "rate") {
      ok = static_cast<bool>(in >> source.framesPerSecond) && source.framesPerSecond > 0.0;
    } else if (word == "scale") {
      ok = static_cast<bool>(in >> source.scale) && source.scale >= 1 && source.scale <= 127;
    } else if (word == "frames") {
      ok = static_cast<bool>(in >> source.frames) && source.frames >= 1 && source.frames <= 100000;
    } else if (word == "pattern") {
      ok = static_cast<bool>(in >> source.pattern) &&
           source.pattern.find_first_not_of("KME") == std::string::npos;
    } else if (word == "tone") {
      // The upper limit is half the 32 kHz sample rate, above which a sampled tone would alias.
      ok = static_cast<bool>(in >> source.toneHz) && source.toneHz > 0.0 && source.toneHz < 16000.0;
    } else {
      error = lines.Error("unknown directive \"" + word + "\"");
      return false;
    }
    if (!ok) {
      error = lines.Error("a bad value for \"" + word + "\"");
      return false;
    }
  }
  if (!sized) {
    error = "no \"mad WIDTH HEIGHT\" or \"vp6 WIDTH HEIGHT\" line (sizes are multiples of 16 up to 2048)";
    return false;
  }
  return true;
}

}  // namespace kestrel::tools
