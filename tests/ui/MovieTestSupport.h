#pragma once
// What the movie tests share: the movie library's allocation hooks over the C heap, and
// decoding every frame of a movie held in memory.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/writers/MadEncoder.h"
#include "ui/movies/MovieChunkPull.h"
#include "ui/movies/MovieDecoder.h"
#include "ui/movies/MovieHeapHooks.h"

// Installs allocation hooks over the C heap for the test's lifetime.
class MovieTestHooks {
 public:
  MovieTestHooks() : m_saved(Movra::movra_sys) { Movra::UseMovieHeapHooks(); }
  ~MovieTestHooks() { Movra::movra_sys = m_saved; }

 private:
  Movra::Movra_SYSTEM m_saved;
};

struct MovieFrames {
  std::vector<kestrel::tools::YuvPicture> pictures;
  float frameRate = 0.0f;
  uint32_t firstCounter = 0;
  bool damaged = false;
};

// A frame's planes copied out, without their strides' padding.
inline kestrel::tools::YuvPicture CopyMovieFrame(const Movra::FRAME& frame) {
  kestrel::tools::YuvPicture p(frame.width, frame.height);
  std::vector<uint8_t>* planes[3] = {&p.y, &p.u, &p.v};
  for (int i = 0; i < 3; ++i) {
    const int w = i == 0 ? frame.width : frame.width / 2;
    const int h = i == 0 ? frame.height : frame.height / 2;
    for (int r = 0; r < h; ++r) {
      std::memcpy(planes[i]->data() + static_cast<size_t>(r) * w, frame.plane[i] + static_cast<ptrdiff_t>(r) * frame.stride[i],
                  static_cast<size_t>(w));
    }
  }
  return p;
}

// Every frame of the movie, asked for by `frameNumbers` when given (frame 0 for each
// otherwise, which never skips).
inline MovieFrames DecodeAllFrames(const std::vector<uint8_t>& movie, const std::vector<uint32_t>& frameNumbers = {}) {
  MovieFrames result;
  Movra::MovieChunkPull pull(movie.data(), movie.size(), "test.vp6");
  Movra::DECODER decoder(pull.Setup(2));
  for (size_t i = 0;; ++i) {
    const uint32_t n = i < frameNumbers.size() ? frameNumbers[i] : 0;
    Movra::FRAME* frame = decoder.GetFrame(n);
    if (frame == nullptr) break;
    if (i == 0) result.firstCounter = decoder.GetCurrentFrameNumber();
    result.pictures.push_back(CopyMovieFrame(*frame));
    decoder.ReleaseFrame(frame);
  }
  result.frameRate = decoder.GetFrameRate();
  result.damaged = pull.Damaged();
  return result;
}
