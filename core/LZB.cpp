#include "core/LZB.h"

#include <cstring>

#include "core/Print.h"

namespace {

// Field widths and where the command stream starts, from the type word.
struct LzbHeader {
  uint32_t size = 0;    // uncompressed size as stated
  size_t commands = 0;  // offset of the first command
};

uint32_t LoadBigEndian(const uint8_t* p, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value = (value << 8) | p[i];
  return value;
}

// Bit 0x80 of the first byte selects 4-byte size fields, bit 0x01 an additional
// size field before the one the decoder uses.
LzbStatus ReadHeader(const uint8_t* block, size_t blockBytes, LzbHeader& header) {
  if (blockBytes < 2) return LzbStatus::HeaderTruncated;
  const size_t width = (block[0] & 0x80) != 0 ? 4 : 3;
  const size_t sizeField = 2 + ((block[0] & 0x01) != 0 ? width : 0);
  if (blockBytes < sizeField + width) return LzbStatus::HeaderTruncated;
  header.size = LoadBigEndian(block + sizeField, width);
  header.commands = sizeField + width;
  return LzbStatus::Ok;
}

// One command, decoded from its first bytes.
struct LzbCommand {
  size_t bytes = 1;     // command bytes before the literals
  size_t literals = 0;  // literal bytes that follow
  size_t length = 0;    // bytes to copy; 0 for none
  size_t distance = 0;  // back from the output position, 1 or more
  bool end = false;
};

// Reads the command at `in`; false when its command bytes run past `end`.
inline bool ReadCommand(const uint8_t* in, const uint8_t* end, LzbCommand& command) {
  const uint8_t b0 = in[0];
  const size_t available = static_cast<size_t>(end - in);
  if (b0 < 0x80) {  // short
    if (available < 2) return false;
    command.bytes = 2;
    command.literals = b0 & 3;
    command.length = ((b0 >> 2) & 7) + 3;
    command.distance = ((b0 & 0x60u) << 3) + in[1] + 1;
  } else if (b0 < 0xC0) {  // medium
    if (available < 3) return false;
    command.bytes = 3;
    command.literals = in[1] >> 6;
    command.length = (b0 & 0x3Fu) + 4;
    command.distance = ((in[1] & 0x3Fu) << 8) + in[2] + 1;
  } else if (b0 < 0xE0) {  // long
    if (available < 4) return false;
    command.bytes = 4;
    command.literals = b0 & 3;
    command.length = ((b0 & 0x0Cu) << 6) + in[3] + 5;
    command.distance = ((b0 & 0x10u) << 12) + (static_cast<size_t>(in[1]) << 8) + in[2] + 1;
  } else if (b0 <= 0xFB) {  // literal run
    command.bytes = 1;
    command.literals = ((b0 & 0x1Fu) << 2) + 4;
    command.length = 0;
  } else {  // end
    command.bytes = 1;
    command.literals = b0 & 3;
    command.length = 0;
    command.end = true;
  }
  return true;
}

// Copies `length` bytes from `distance` back, byte by byte in effect: where the
// distance is shorter than the length the copy repeats what it has just written.
inline void CopyBack(uint8_t* out, size_t distance, size_t length) {
  const uint8_t* from = out - distance;
  if (distance >= length) {
    std::memcpy(out, from, length);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else if (distance >= 8) {
    // Each 8-byte piece reads only bytes written before it.
    size_t i = 0;
    for (; i + 8 <= length; i += 8) std::memcpy(out + i, from + i, 8);
    for (; i < length; ++i) out[i] = from[i];
  } else {
    for (size_t i = 0; i < length; ++i) out[i] = from[i];
  }
}

LzbStatus Decode(uint8_t* destination, size_t capacity, const uint8_t* block, size_t blockBytes,
                 uint32_t& size, size_t& consumed) {
  LzbHeader header;
  const LzbStatus headerStatus = ReadHeader(block, blockBytes, header);
  if (headerStatus != LzbStatus::Ok) return headerStatus;
  if (header.size > static_cast<uint32_t>(INT32_MAX) || header.size > capacity) {
    return LzbStatus::SizeTooLarge;
  }
  const uint8_t* in = block + header.commands;
  const uint8_t* const end = block + blockBytes;
  const size_t limit = header.size;
  size_t out = 0;
  LzbCommand command;
  for (;;) {
    if (in >= end || !ReadCommand(in, end, command)) return LzbStatus::InputPastBlock;
    in += command.bytes;
    if (command.literals > static_cast<size_t>(end - in)) return LzbStatus::InputPastBlock;
    if (command.literals > limit - out) return LzbStatus::OutputPastSize;
    if (command.literals != 0) std::memcpy(destination + out, in, command.literals);
    in += command.literals;
    out += command.literals;
    if (command.end) break;
    if (command.length == 0) continue;
    if (command.distance > out) return LzbStatus::CopyBeforeStart;
    if (command.length > limit - out) return LzbStatus::OutputPastSize;
    CopyBack(destination + out, command.distance, command.length);
    out += command.length;
  }
  if (out != limit) return LzbStatus::OutputShort;
  size = header.size;
  consumed = static_cast<size_t>(in - block);
  return LzbStatus::Ok;
}

bool IsLzbType(const uint8_t* block, size_t blockBytes) {
  if (block == nullptr || blockBytes < 2 || block[1] != 0xFB) return false;
  const uint8_t first = block[0];
  return first == 0x10 || first == 0x11 || first == 0x90 || first == 0x91;
}

}  // namespace

int32_t REF_decode(void* destination, size_t capacity, const void* block, size_t blockBytes,
                   uint32_t* consumed, LzbStatus* status) {
  if (consumed != nullptr) *consumed = 0;
  LzbStatus result = LzbStatus::NullBlock;
  uint32_t size = 0;
  size_t read = 0;
  if (block != nullptr) {
    // A destination that is missing can hold nothing.
    if (destination == nullptr) capacity = 0;
    result = Decode(static_cast<uint8_t*>(destination), capacity,
                    static_cast<const uint8_t*>(block), blockBytes, size, read);
  }
  if (status != nullptr) *status = result;
  if (result == LzbStatus::NullBlock) return 0;
  if (result != LzbStatus::Ok) return -1;
  // The header is at most 10 bytes and the commands lie inside the block; a block of
  // 4 GiB or more cannot have been decoded into a destination below 2 GiB.
  if (consumed != nullptr) *consumed = static_cast<uint32_t>(read);
  return static_cast<int32_t>(size);
}

int32_t sizerefpack(const void* block, size_t blockBytes, uint32_t* compressedLength) {
  if (compressedLength != nullptr) *compressedLength = 0;
  if (block == nullptr) return 0;
  const auto* bytes = static_cast<const uint8_t*>(block);
  LzbHeader header;
  // Read with the widths the type word selects, as REF_decode does, so the length
  // measured here is the one the decoder consumes for every header form.
  if (ReadHeader(bytes, blockBytes, header) != LzbStatus::Ok) return -1;
  if (header.size > static_cast<uint32_t>(INT32_MAX)) return -1;
  if (compressedLength == nullptr) return static_cast<int32_t>(header.size);
  const uint8_t* in = bytes + header.commands;
  const uint8_t* const end = bytes + blockBytes;
  LzbCommand command;
  for (;;) {
    if (in >= end || !ReadCommand(in, end, command)) return -1;
    in += command.bytes;
    if (command.literals > static_cast<size_t>(end - in)) return -1;
    in += command.literals;
    if (command.end) break;
  }
  const size_t length = static_cast<size_t>(in - bytes);
  if (length > UINT32_MAX) return -1;
  *compressedLength = static_cast<uint32_t>(length);
  return static_cast<int32_t>(header.size);
}

int32_t unpack(const void* block, size_t blockBytes, void* destination, size_t capacity,
               LzbStatus* status) {
  if (!IsLzbType(static_cast<const uint8_t*>(block), blockBytes)) {
    if (status != nullptr) *status = block == nullptr ? LzbStatus::NullBlock : LzbStatus::NotLzb;
    return 0;
  }
  return REF_decode(destination, capacity, block, blockBytes, nullptr, status);
}

int32_t unpackz(const void* block, size_t blockBytes, void* destination, size_t capacity,
                LzbStatus* status) {
  return unpack(block, blockBytes, destination, capacity, status);
}

uint32_t unpacksize(const void* block, size_t blockBytes) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  if (bytes == nullptr || blockBytes < 2 || bytes[1] != 0xFB) return 0;
  const uint8_t first = bytes[0];
  const uint8_t kind = first & 0x7F;  // the 3-byte form of the type
  const bool known = kind == 0x10 || kind == 0x11 || (kind >= 0x18 && kind <= 0x1B) ||
                     kind == 0x1E || kind == 0x1F || (kind >= 0x30 && kind <= 0x35) ||
                     kind == 0x46 || kind == 0x47;
  if (!known) return 0;
  const size_t width = (first & 0x80) != 0 ? 4 : 3;
  // 11 and 91 carry the additional size field first; the size callers allocate for is
  // the one after it.
  const size_t at = 2 + (kind == 0x11 ? width : 0);
  if (blockBytes < at + width) return 0;
  return LoadBigEndian(bytes + at, width);
}

uint32_t unpacksizez(const void* block, size_t blockBytes) {
  return unpacksize(block, blockBytes);
}

const char* LZB_statustext(LzbStatus status) {
  switch (status) {
    case LzbStatus::Ok: return "sound block";
    case LzbStatus::NullBlock: return "no block";
    case LzbStatus::NotLzb: return "not an LZB block (type word is not 10FB, 11FB, 90FB or 91FB)";
    case LzbStatus::HeaderTruncated: return "block ends inside its header";
    case LzbStatus::SizeTooLarge: return "stated size does not fit the destination";
    case LzbStatus::InputPastBlock: return "a command runs past the end of the block";
    case LzbStatus::CopyBeforeStart: return "a copy reaches back before the start of the output";
    case LzbStatus::OutputPastSize: return "commands produce more bytes than the stated size";
    case LzbStatus::OutputShort: return "stream ends before the stated size";
  }
  return "unknown status";
}

void LZB_report(const char* fileName, LzbStatus status) {
  PRINT_string(PRINT_CHANNEL_ALERT, "LZB: %s: %s\n", fileName != nullptr ? fileName : "(block)",
               LZB_statustext(status));
}
