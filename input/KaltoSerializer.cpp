/*
 * Moves values between memory and a big-endian byte buffer, with the same calls serving both
 * directions. The number methods pack into a small local array before Serialize when writing and
 * unpack from it afterwards when reading, so the host's byte order never reaches the buffer.
 * Serialize checks the bounds and advances the shared offset; once a value does not fit, later
 * calls fail too.
 */
#include "input/KaltoSerializer.h"

#include <cstring>

#include "core/BigEndian.h"

namespace ZQ::Kalto {

bool Serializer::Serialize(void* data, uint32_t n) {
  if (!m_ok) return false;
  if (m_writing && m_buffer == nullptr) {
    m_offset += n;
    return true;
  }
  // Subtracting from the size avoids the overflow that m_offset + n could hit for a large n.
  if (n > m_size - m_offset) {
    m_ok = false;
    return false;
  }
  if (m_writing) {
    std::memcpy(m_buffer + m_offset, data, n);
  } else {
    std::memcpy(data, m_buffer + m_offset, n);
  }
  m_offset += n;
  return true;
}

bool Serializer::Int32(int32_t& value) {
  uint8_t bytes[4];
  if (m_writing) kestrel::StoreBE32(bytes, static_cast<uint32_t>(value));
  if (!Serialize(bytes, sizeof bytes)) return false;
  if (!m_writing) value = static_cast<int32_t>(kestrel::LoadBE32(bytes));
  return true;
}

bool Serializer::Int16(int32_t& value) {
  uint8_t bytes[2];
  // Only the low 16 bits are stored, and reading extends the sign: -2 survives, 70000 comes back
  // as 4464.
  if (m_writing) kestrel::StoreBE16(bytes, static_cast<uint16_t>(value));
  if (!Serialize(bytes, sizeof bytes)) return false;
  if (!m_writing) value = static_cast<int16_t>(kestrel::LoadBE16(bytes));
  return true;
}

bool Serializer::Float(float& value) {
  uint8_t bytes[4];
  if (m_writing) kestrel::StoreBEFloat(bytes, value);
  if (!Serialize(bytes, sizeof bytes)) return false;
  if (!m_writing) value = kestrel::LoadBEFloat(bytes);
  return true;
}

bool Serializer::Bool(bool& value, bool anyNonZero) {
  uint8_t byte = value ? 1 : 0;
  if (!Serialize(&byte, 1)) return false;
  if (!m_writing) value = anyNonZero ? byte != 0 : byte == 1;
  return true;
}

bool Serializer::Vector(Math::Coordinate3& value) { return Float(value.x) && Float(value.y) && Float(value.z); }

bool Serializer::Name(char (&name)[64]) {
  constexpr int32_t kKept = 63;
  int32_t length = 0;
  if (m_writing) length = static_cast<int32_t>(strnlen(name, kKept));
  if (!Int32(length)) return false;
  if (m_writing) return Serialize(name, static_cast<uint32_t>(length));
  if (length < 0 || static_cast<uint32_t>(length) > Remaining()) {
    m_ok = false;
    return false;
  }
  // A stored length of 70 copies 63 bytes and skips 7; the cleared last byte ends the name.
  const int32_t kept = length < kKept ? length : kKept;
  std::memset(name, 0, sizeof name);
  Serialize(name, static_cast<uint32_t>(kept));
  m_offset += static_cast<uint32_t>(length - kept);  // bytes past the 63rd are skipped
  return true;
}

}  // namespace ZQ::Kalto
