#pragma once
// 8-bit RGB PNG files of presented frames, fast enough to write every frame: the rows
// are filtered with one fixed filter and compressed by RunDeflate, slice by slice
// while they are still in the cache.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vi/RunDeflate.h"

namespace kestrel::vi {

class PngEncoder {
 public:
  // Builds the file of a width x height picture, three bytes a pixel, rows top first.
  // False when there is nothing to encode (a zero size) or the size is more than a
  // PNG can hold.
  bool Encode(const uint8_t* rgb, uint32_t width, uint32_t height);
  // The file the last successful Encode built. Buffers are kept between frames.
  const std::vector<uint8_t>& File() const { return file_; }

 private:
  void PutChunk(const char (&type)[5], const uint8_t* data, size_t size);

  RunDeflate deflate_;
  std::vector<uint8_t> rows_;  // the filtered image data, each row led by its filter type
  std::vector<uint8_t> file_;
};

}  // namespace kestrel::vi
