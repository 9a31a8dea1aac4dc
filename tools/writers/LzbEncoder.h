#pragma once
// Writes LZB blocks that core/LZB.h decodes: a greedy compressor for whole files (the
// kestrel-pack "lzb" command, fuzz seeds, the benchmark) and a command writer that
// lays down chosen commands one by one, for tests that need a particular command or a
// damaged block.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kestrel::tools {

// Type words' first bytes: 3-byte size fields, + additional size field, 4-byte fields.
enum : uint8_t {
  kLzbForm10 = 0x10,
  kLzbForm11 = 0x11,
  kLzbForm90 = 0x90,
  kLzbForm91 = 0x91,
};

// The header: type word (first byte `form`, second 0xFB), the additional size field
// when form bit 0x01 is set, then the uncompressed size; fields 4 bytes wide when form
// bit 0x80 is set, else 3 (higher bits are dropped).
std::vector<uint8_t> LzbHeaderBytes(uint8_t form, uint32_t size, uint32_t additionalSize = 0);

// Appends single commands to a stream. Each returns false, writing nothing, when its
// arguments are outside the command's ranges:
//   Short   0-3 literals, length 3-10, distance 1-1024
//   Medium  0-3 literals, length 4-67, distance 1-16384
//   Long    0-3 literals, length 5-1028, distance 1-131072
//   Run     4-112 literals, a multiple of 4
//   End     0-3 literals
class LzbCommandWriter {
 public:
  bool Short(const uint8_t* literals, size_t count, size_t length, size_t distance);
  bool Medium(const uint8_t* literals, size_t count, size_t length, size_t distance);
  bool Long(const uint8_t* literals, size_t count, size_t length, size_t distance);
  bool Run(const uint8_t* literals, size_t count);
  bool End(const uint8_t* literals = nullptr, size_t count = 0);
  // Raw bytes, for damaged streams.
  void Bytes(std::initializer_list<uint8_t> bytes);

  const std::vector<uint8_t>& Stream() const { return stream_; }
  // Header + stream.
  std::vector<uint8_t> Block(uint8_t form, uint32_t size, uint32_t additionalSize = 0) const;

 private:
  void Literals(const uint8_t* literals, size_t count);
  std::vector<uint8_t> stream_;
};

// Commands of each kind an encoding used.
struct LzbEncodeCounts {
  size_t shortCopies = 0;
  size_t mediumCopies = 0;
  size_t longCopies = 0;
  size_t literalRuns = 0;
  size_t ends = 0;
};

// Compresses `size` bytes into one block with a hash-chain search over the last
// 131,072 bytes. `form` picks the header; a size that needs more than 3 bytes turns a
// 3-byte form into its 4-byte one. The additional size field, when the form has one,
// holds `additionalSize`. Decoding gives the input back exactly.
std::vector<uint8_t> LzbEncode(const uint8_t* data, size_t size, uint8_t form = kLzbForm10,
                               uint32_t additionalSize = 0, LzbEncodeCounts* counts = nullptr);

}  // namespace kestrel::tools
