#pragma once
// The two decoders of packed resource archives, fed the packed bytes a piece at a
// time as they arrive from the disc.
//
// LZSS: a flag byte governs the next eight items, least significant bit first. A 1
// bit is a literal byte; a 0 bit is a reference, two bytes forming the
// little-endian word w: copy (w >> 12) + 3 bytes (3 to 18) from 4096 - (w & 0xFFF)
// bytes back in the output (1 to 4096), one byte at a time forward.
//
// RLE: a control byte c below 0x80 is followed by c + 1 literal bytes; a control
// byte of 0x80 or more is followed by one byte written 0x101 - c times (2 to 129).
//
// Each load keeps its own RezDecodeState, so a synchronous load on the main thread
// and an asynchronous one on the disc-reading thread never share decoder state.
// Decoding never writes past the unpacked size (a reference or run that would run
// over it is cut short, and decoding then ends) and never reads before the start of
// the output (such a reference marks the stream corrupt).

#include <cstdint>

enum class RezDecodeResult : int32_t {
  kCorrupt = -1,   // a reference before the start of the output; sticky
  kNeedMore = 0,   // every byte given was used; the output is not full yet
  kDone = 1,       // the output holds the unpacked size; later input is ignored
};

struct RezDecodeState {
  uint8_t* output = nullptr;
  uint32_t size = 0;      // the unpacked size: bytes the output can take
  uint32_t position = 0;  // bytes written so far
  // LZSS: the flag bits not yet used, above a marker bit (1 when a new flag byte is
  // due); RLE: the control byte of a run whose value byte has not arrived (0 when
  // none).
  uint32_t code = 1;
  // LZSS: first byte of a reference whose second byte is in the next piece (-1 when
  // none); RLE: literal bytes still to copy.
  int32_t pending = -1;
  RezDecodeResult result = RezDecodeResult::kNeedMore;
};

// Starts a decode of unpackedSize bytes into destination (which holds that many).
// LZSS and RLE start alike.
void RezDecodeBegin(RezDecodeState& state, uint8_t* destination, uint32_t unpackedSize);

// Feeds the next inputLength bytes of packed data. An input length of 0 changes
// nothing. Returns the state's result.
RezDecodeResult DLZSS(RezDecodeState& state, const uint8_t* input, uint32_t inputLength);
RezDecodeResult DRLE(RezDecodeState& state, const uint8_t* input, uint32_t inputLength);

using RezDecodeFunction = RezDecodeResult (*)(RezDecodeState& state, const uint8_t* input,
                                              uint32_t inputLength);
