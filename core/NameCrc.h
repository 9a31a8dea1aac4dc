#pragma once
// Ids that are names. The game never stores the names of its messages, record fields,
// classes and the like: it compares the CRC-32 of their text. NameCrc("Activate") is
// that id, worked out by the compiler, so a named id is written once, as its name.
// The CRC is ZQ::CRC32's (core/CRC32.h), bit for bit: NameCrc(name) equals
// CalcString(name) and NameCrcIgnoringCase(name) equals CalcIString(name).

#include <cstdint>
#include <string_view>

#include "platform/host/Crc32Step.h"

namespace kestrel::core {

// The compiler runs the CRC a bit at a time, so no table is needed.
constexpr uint32_t Crc32OfName(std::string_view name, bool foldAsciiLetters) {
  uint32_t reg = 0xFFFFFFFFu;
  for (const char c : name) {
    auto byte = static_cast<uint8_t>(c);
    if (foldAsciiLetters && byte >= 'a' && byte <= 'z') byte = static_cast<uint8_t>(byte - 0x20);
    reg = kestrel::host::Crc32StepBitwise(reg, byte);
  }
  return ~reg;
}

}  // namespace kestrel::core

// The id of a name whose case counts (message, field, class and resource names).
consteval uint32_t NameCrc(std::string_view name) { return kestrel::core::Crc32OfName(name, false); }

// The id of a name compared whatever its case (XML elements and attributes): the
// letters a to z count as A to Z.
consteval uint32_t NameCrcIgnoringCase(std::string_view name) {
  return kestrel::core::Crc32OfName(name, true);
}
