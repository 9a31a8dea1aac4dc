// Arbitrary bytes as a movie subtitle script: rows are parsed from a block of exactly
// the script's size, and every row and frame lookup stays inside the rows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ui/movies/MovieDecoder.h"
#include "ui/movies/MovieHeapHooks.h"
#include "ui/movies/MovieSubtitles.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Movra::UseMovieHeapHooks();
  std::unique_ptr<char[]> script(new char[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(script.get(), data, size);
  Movra::AV_SUBTITLE_ARRAY rows;
  Check(rows.Init(script.get(), size));
  const int count = rows.GetNumberOfSubtitle();
  for (uint32_t frame : {0u, 1u, 100u, 101u, 5000u, 0xFFFFFFFFu}) {
    const Movra::AV_SUBTITLE* row = rows.FindSubtitle(frame);
    Check((row == nullptr) == (count == 0));
    if (row != nullptr) Check(row >= rows.GetSubtitle(0) && row <= rows.GetSubtitle(count - 1));
  }
  return 0;
}
