// Arbitrary bytes as a movie file held in memory: the chunk walk, the codec choice and
// the MAD and VP6 codecs must end the movie on damaged data without reading or
// writing outside the file, a plane or a block, and every frame must lie within its
// planes. The first byte chooses the frame numbers asked for (falling behind skips).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/movies/MovieChunkPull.h"
#include "ui/movies/MovieDecoder.h"
#include "ui/movies/MovieHeapHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Movra::UseMovieHeapHooks();
  const uint8_t pace = data[0];
  // The movie in a block of exactly its size, so a read past it is seen.
  const size_t length = size - 1;
  std::unique_ptr<uint8_t[]> movie(new uint8_t[length > 0 ? length : 1]);
  if (length > 0) std::memcpy(movie.get(), data + 1, length);
  Movra::MovieChunkPull pull(movie.get(), length, "fuzz.vp6");
  Movra::DECODER decoder(pull.Setup(2));
  uint32_t frameNumber = 0;
  for (int i = 0; i < 400; ++i) {
    Movra::FRAME* frame = decoder.GetFrame(frameNumber);
    if (frame == nullptr) break;
    // Touch every byte of the picture: a plane outside its block is found here.
    uint32_t sum = 0;
    for (int p = 0; p < 3; ++p) {
      const int w = p == 0 ? frame->width : frame->width / 2;
      const int h = p == 0 ? frame->height : frame->height / 2;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) sum += frame->plane[p][static_cast<ptrdiff_t>(y) * frame->stride[p] + x];
      }
    }
    (void)sum;
    decoder.ReleaseFrame(frame);
    frameNumber += (pace >> (i % 8)) & 1 ? 3 : 0;
  }
  return 0;
}
