#pragma once
// Movie files: chunks with no file header, each a four-character id, a little-endian
// 32-bit size counting its 8 header bytes, then its data. MAD and VP6 movies are built
// from generated pictures for the tests and the demo disc.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/MadEncoder.h"

namespace kestrel::tools {

// A chunk of `id` (four characters) around `data`.
std::vector<uint8_t> MovieChunk(const char* id, const std::vector<uint8_t>& data);

// A generated picture for frame `index`: a colour gradient with a bright box moving
// across it, so key and predicted frames both have something to code.
YuvPicture GeneratedMoviePicture(int32_t width, int32_t height, int32_t index);

enum class MovieCodec { Mad, Vp6 };

struct MovieSource {
  MovieCodec codec = MovieCodec::Mad;
  int32_t width = 64;
  int32_t height = 48;
  double framesPerSecond = 29.97;
  int32_t scale = 4;  // MAD's quantiser scale (VP6 frames use the encoder's fixed one)
  int32_t frames = 30;
  std::string pattern = "K";  // MAD frame kinds repeated over the frames: K, M or E
  // A sine tone (Hz) as the movie's audio, streamed in chunks between the frames; 0:
  // a silent movie.
  double toneHz = 0.0;
};

// The movie of a source: MAD chunks, or a VP6 header chunk ("MVhd") and one key frame
// chunk ("MV0K") a picture. The decoder's pictures of every frame go to
// `reconstructions` when it is given.
std::vector<uint8_t> WriteMovie(const MovieSource& source, std::vector<YuvPicture>* reconstructions = nullptr);

// Reads a movie source: "mad WIDTH HEIGHT" or "vp6 WIDTH HEIGHT", "rate FPS", "scale Q",
// "frames N", "pattern KMEE...", "tone HZ". False with `error` naming the line.
// The VP6 header chunk of a movie of `frames` pictures of width x height at the rate,
// given as a fraction (30000/1001 for 29.97).
std::vector<uint8_t> Vp6HeaderChunk(int32_t width, int32_t height, double framesPerSecond, int32_t frames);

bool ParseMovieSource(const std::string& text, MovieSource& source, std::string& error);

}  // namespace kestrel::tools
