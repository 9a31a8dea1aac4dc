// Seeds of MovieChunks_fuzz and MovieSubtitles_fuzz: MAD movies from the encoder with
// each frame pattern, one with audio and unknown chunks between its frames, a VP6 header
// with a frame, a VP6 movie from the key-frame encoder, and subtitle scripts with
// inherited cells and odd endings.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/MovieWriter.h"

namespace {

// Builds the inputs of two fuzz targets, movies and subtitle scripts. A movie seed is one pace
// byte followed by the movie, put together by WriteMovieSeed; a script seed is the bare text with
// no byte in front. MakeMovieChunksSeeds changes one MovieSource as it goes, so what is set for
// one movie stays in force for the next.
void WriteMovieSeed(const std::string& folder, const std::string& name, uint8_t pace, const std::vector<uint8_t>& movie) {
  std::vector<uint8_t> seed{pace};
  seed.insert(seed.end(), movie.begin(), movie.end());
  kestrel::fuzz::WriteSeed(folder, name, seed.data(), seed.size());
}

void MakeMovieChunksSeeds(const std::string& folder) {
  kestrel::tools::MovieSource source;
  source.width = 32;
  source.height = 16;
  source.frames = 6;
  for (const char* pattern : {"K", "KMEE", "KEEME"}) {
    source.pattern = pattern;
    WriteMovieSeed(folder, std::string("mad_") + pattern, 0, kestrel::tools::WriteMovie(source));
  }
  source.pattern = "KEEMEEKE";
  source.frames = 8;
  // Joined by hand: a SCHl chunk of 12 zero bytes, the whole encoded movie, then an XXXX chunk of
  // four bytes. The pattern's eight letters match the eight frames.
  std::vector<uint8_t> mixed = kestrel::tools::MovieChunk("SCHl", std::vector<uint8_t>(12, 0));
  const std::vector<uint8_t> mad = kestrel::tools::WriteMovie(source);
  mixed.insert(mixed.end(), mad.begin(), mad.end());
  const std::vector<uint8_t> other = kestrel::tools::MovieChunk("XXXX", std::vector<uint8_t>(4, 9));
  mixed.insert(mixed.end(), other.begin(), other.end());
  WriteMovieSeed(folder, "mad_skipping", 0x5A, mixed);
  std::vector<uint8_t> header(22, 0);
  // Each value is below 256, so setting the first byte of its little-endian field is enough and
  // the zero fill supplies the rest. A width of 300 would need two bytes, 0x2C and then 0x01.
  header[4] = 64, header[6] = 48, header[16] = 30, header[20] = 1;  // 64x48, 30/1
  std::vector<uint8_t> vp6 = kestrel::tools::MovieChunk("MVhd", header);
  const std::vector<uint8_t> key = kestrel::tools::MovieChunk("MV0K", std::vector<uint8_t>(24, 0x35));
  vp6.insert(vp6.end(), key.begin(), key.end());
  WriteMovieSeed(folder, "vp6_header", 0, vp6);
  // Size and pattern carry over from the mixed movie, 32 by 16 and KEEMEEKE; only the codec and
  // the frame count change.
  source.codec = kestrel::tools::MovieCodec::Vp6;
  source.frames = 3;
  WriteMovieSeed(folder, "vp6_key_frames", 0, kestrel::tools::WriteMovie(source));
}

void MakeMovieSubtitlesSeeds(const std::string& folder) {
  // Rows may stop early or leave cells empty: in the row of frame 250, five tabs after the 2 skip
  // X, Y, WIDTH and HEIGHT, so "left" lands under JUSTIFY_X. The second script has CRLF line ends
  // and no final line break.
  const char* const scripts[] = {
      "FRAME\tSTRINGID\tX\tY\tWIDTH\tHEIGHT\tJUSTIFY_X\tJUSTIFY_Y\tSHAPE\tA\tR\tG\tB\n"
      "0\t0\t32\t350\t600\t50\tCENTER\tBOTTOM\t0\t255\t255\t255\t255\n100\t1\n250\t2\t\t\t\t\tleft\n",
      "FRAME\tSTRINGID\r\n0\t1\r\n50\t2",
      "junk\tFRAME\n\t\t\n",
  };
  int i = 0;
  for (const char* script : scripts) {
    const std::string text(script);
    kestrel::fuzz::WriteSeed(folder, "script" + std::to_string(i++), text.data(), text.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_movieChunksSeeds, "MovieChunks", MakeMovieChunksSeeds);
KESTREL_FUZZ_SEEDS(g_movieSubtitlesSeeds, "MovieSubtitles", MakeMovieSubtitlesSeeds);
