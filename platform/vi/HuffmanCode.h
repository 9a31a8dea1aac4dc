#pragma once
// Prefix codes as deflate streams carry them: code lengths from symbol counts,
// limited to a maximum length, and the canonical codes those lengths stand for.

#include <cstddef>
#include <cstdint>

namespace kestrel::vi {

// The longest code a deflate literal/length or distance code may have, and the
// longest of the code-length code that describes them.
constexpr int kMaxDeflateCodeLength = 15;
constexpr int kMaxCodeLengthCodeLength = 7;
// The most symbols a code built here may have (the literal/length alphabet).
constexpr int kMaxCodeSymbols = 288;

// Sets lengths[0, symbols) to an optimal prefix code for `counts` among those whose
// lengths do not exceed maxLength (which must allow `symbols` codes). Symbols counted
// zero get length 0. The code is always complete: when fewer than two symbols are
// counted, a second one is given a code too, since decoders reject a lone code.
void BuildCodeLengths(const uint32_t* counts, int symbols, int maxLength, uint8_t* lengths);

// The canonical codes of `lengths`, bit-reversed so they can be written to the stream
// least significant bit first.
void BuildCanonicalCodes(const uint8_t* lengths, int symbols, uint16_t* codes);

}  // namespace kestrel::vi
