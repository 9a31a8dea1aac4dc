#pragma once
// The gesture library's definition format: a byte buffer that definitions and
// transitions write themselves into or read themselves from. Values are big-endian:
// signed 32-bit words and IEEE single floats of 4 bytes, bools of 1 byte, a
// transition's device of 2 bytes; a name is a 32-bit length and that many bytes (at
// most 63 kept on reading, the rest skipped). Reading never passes the end of the
// bytes it was given: a record that would is refused and the serializer stays failed.

#include <cstdint>

#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

class Serializer {
 public:
  // Writing into `buffer` (null: only counting the bytes) or reading from it.
  Serializer(uint8_t* buffer, uint32_t size, bool writing) : m_buffer(buffer), m_size(size), m_writing(writing) {}

  bool IsWriting() const { return m_writing; }
  // False once a value did not fit.
  bool Ok() const { return m_ok; }
  uint32_t Offset() const { return m_offset; }
  uint32_t Remaining() const { return m_ok ? m_size - m_offset : 0; }

  // n bytes between the value and the buffer; false when they do not fit.
  bool Serialize(void* data, uint32_t n);
  bool Int32(int32_t& value);
  // A value kept in 32 bits and stored in 16.
  bool Int16(int32_t& value);
  bool Float(float& value);
  // A bool read back is true for the byte 1 (for any non-zero byte with anyNonZero).
  bool Bool(bool& value, bool anyNonZero = false);
  bool Vector(Math::Coordinate3& value);
  bool Name(char (&name)[64]);

 private:
  uint8_t* m_buffer;
  uint32_t m_size;
  uint32_t m_offset = 0;
  bool m_writing;
  bool m_ok = true;
};

}  // namespace ZQ::Kalto
