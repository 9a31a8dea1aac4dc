#pragma once
// A VP6 video decoder: one compressed frame in, one picture of three 8-bit planes out.
// The planes are upright (first row at the top) and belong to the decoder: a picture is
// valid until the next decode or until the decoder is destroyed.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Vp6 {

struct Picture {
  const uint8_t* plane[3] = {};  // Y, U, V; the chroma planes half size both ways
  int32_t stride[3] = {};
  int32_t width = 0;
  int32_t height = 0;
};

class Decoder {
 public:
  // A decoder for pictures of width x height; Valid() is false when none could be made.
  Decoder(int32_t width, int32_t height);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  bool Valid() const;
  // Decodes one frame; false (the last picture kept) when the data is damaged or the
  // picture is not of the decoder's size.
  bool DecodeFrame(const uint8_t* data, size_t size);
  // The last decoded picture (no planes before the first good decode).
  const Picture& LastPicture() const { return m_picture; }

 private:
  struct State;
  std::unique_ptr<State> m_state;
  Picture m_picture;
  int32_t m_width;
  int32_t m_height;
};

}  // namespace Vp6
