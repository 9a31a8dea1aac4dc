#pragma once
// LZB block decompression: an LZ77-family block format. The vector-UI host unpacks
// the files it loads asynchronously with `unpacksize` (to learn how much to allocate)
// and `unpack`; the shape library measures compressed shape records with
// `sizerefpack`.
//
// Block (every number big-endian):
//   type word   2 bytes; second byte 0xFB. First byte bit 0x80: size fields are 4 bytes
//               instead of 3. Bit 0x01: an additional size field comes first (skipped).
//               LZB blocks start 10 FB, 11 FB, 90 FB or 91 FB.
//   [additional size field]  3 or 4 bytes, with bit 0x01 only
//   uncompressed size        3 or 4 bytes
//   commands    by first byte b0; the literal bytes follow the command bytes, then the
//               copy is made from (output position - distance), one byte at a time, so
//               a distance shorter than the length repeats what was just written:
//     short    00-7F  b0 b1        literals b0&3   length ((b0>>2)&7)+3 (3-10)
//                                  distance ((b0&0x60)<<3)+b1+1 (1-1024)
//     medium   80-BF  b0 b1 b2     literals b1>>6  length (b0&0x3F)+4 (4-67)
//                                  distance ((b1&0x3F)<<8)+b2+1 (1-16384)
//     long     C0-DF  b0 b1 b2 b3  literals b0&3   length ((b0&0x0C)<<6)+b3+5 (5-1028)
//                                  distance ((b0&0x10)<<12)+(b1<<8)+b2+1 (1-131072)
//     literal  E0-FB  b0           literals ((b0&0x1F)<<2)+4 (4-112), no copy
//     end      FC-FF  b0           literals b0&3, then the stream ends
//
// Blocks are outside input. Every function takes the number of block bytes it may
// read, and the decoders the capacity of the destination; nothing reads or writes
// outside them. A block that would make the decoder do so, whose commands produce more
// or fewer bytes than its header states, or whose stated size exceeds the destination
// is corrupt: the decoder stops and reports it (-1) with a status that says what is
// wrong. Bytes already written to the destination before the fault stay there.
//
// Decoding is one pass with no state kept between calls, no allocation and no window
// beyond the destination; any thread may call these functions.

#include <cstddef>
#include <cstdint>

// What is wrong with a block, if anything.
enum class LzbStatus : int {
  Ok = 0,
  NullBlock,            // no block was given
  NotLzb,               // unpack: the type word is not 10FB, 11FB, 90FB or 91FB
  HeaderTruncated,      // the block ends inside its header
  SizeTooLarge,         // stated size above what the destination (or any buffer) holds
  InputPastBlock,       // a command or its literals run past the block's end
  CopyBeforeStart,      // a copy reaches back before the destination's first byte
  OutputPastSize,       // the commands produce more bytes than the stated size
  OutputShort,          // the stream ends before producing the stated size
};

// Decodes the block (blockBytes bytes) into the destination (capacity bytes) and
// returns the uncompressed size, or -1 when the block is corrupt. `consumed`, when
// given, receives the block bytes read, header included (0 on failure). `status`, when
// given, receives what is wrong (Ok on success). A null block gives 0 and writes
// nothing (consumed 0, status NullBlock).
int32_t REF_decode(void* destination, size_t capacity, const void* block, size_t blockBytes,
                   uint32_t* consumed, LzbStatus* status = nullptr);

// The block's uncompressed size from its header. When `compressedLength` is given,
// also walks the command stream without output and stores the block's length, header
// included; this is the same count REF_decode consumes. Returns -1 (length 0) when the
// header or the walk runs past blockBytes. A null block gives 0 (length 0).
int32_t sizerefpack(const void* block, size_t blockBytes, uint32_t* compressedLength);

// For a block whose type word is 10FB, 11FB, 90FB or 91FB: REF_decode into the
// destination, returning the uncompressed size or -1 for a corrupt block. Any other
// block (or a null one, or fewer than 2 bytes) gives 0 and writes nothing.
int32_t unpack(const void* block, size_t blockBytes, void* destination, size_t capacity,
               LzbStatus* status = nullptr);
int32_t unpackz(const void* block, size_t blockBytes, void* destination, size_t capacity,
                LzbStatus* status = nullptr);

// The uncompressed size a compressed block's header announces, without decoding: for
// second byte 0xFB and first bytes 10, 11, 18-1B, 1E, 1F, 30-35, 46, 47 a 3-byte
// field, and for the same values + 0x80 a 4-byte field, read at offset 2 (after the
// additional size field for 11 and 91, whose field at offset 2 is not the size the
// decoder produces). 0 for anything else, or when the header is cut short. Headers of
// other compressors are recognised here although `unpack` refuses them.
uint32_t unpacksize(const void* block, size_t blockBytes);
uint32_t unpacksizez(const void* block, size_t blockBytes);

// A short English text for a status.
const char* LZB_statustext(LzbStatus status);
// Prints "LZB: <fileName>: <what>" on the alert channel; callers that know which file
// a block came from call it when a decode fails.
void LZB_report(const char* fileName, LzbStatus status);
