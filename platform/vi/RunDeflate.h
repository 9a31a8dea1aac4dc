#pragma once
// A zlib stream made for filtered image rows. It searches for no repeated strings:
// its only matches are runs of one repeated byte (a flat area of a filtered picture is
// a run of zeros), and each slice of rows is one block with its own Huffman codes, or
// stored when coding would not make it smaller. One pass lists a block's literals and
// runs, a second counts them, a third writes their codes: several times faster than a
// general compressor, and about as small on pictures, which filtering has made mostly
// zeros and small differences.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vi/HuffmanCode.h"

namespace kestrel::vi {

class RunDeflate {
 public:
  // Starts a new stream; earlier output is dropped.
  void Begin();
  // Encodes data[encoded, end) as one block, where `encoded` is what earlier calls
  // covered: `data` is the whole stream so far, which runs may reach back into. The
  // last block ends the stream.
  void AddBlock(const uint8_t* data, size_t end, bool last);
  // The stream (complete once the last block is added).
  const uint8_t* Output() const { return out_.data(); }
  size_t OutputSize() const { return outSize_; }

 private:
  struct Code {
    uint8_t lengths[kMaxCodeSymbols];
    uint16_t codes[kMaxCodeSymbols];
  };

  void FindRuns(const uint8_t* data, size_t begin, size_t end);
  void CountSymbols();
  uint16_t* PutLiterals(const uint8_t* from, size_t count, size_t readable, uint16_t* out);
  uint16_t* PutRun(uint32_t run, uint16_t* out);
  void BuildCodes();
  uint64_t CodedBits() const;
  uint64_t StoredBits(size_t size) const;
  void WriteHeader(bool last);
  void WriteSymbols();
  void WriteStored(const uint8_t* data, size_t begin, size_t end, bool last);

  // The bit writer: bits go out least significant first.
  void PutBits(uint64_t bits, uint32_t count) {
    bitBuffer_ |= bits << bitCount_;
    bitCount_ += count;
  }
  void FlushBits();       // writes the whole bytes held (at most 56 bits may be held)
  void AlignToByte();     // pads the bits held to a whole byte and writes them
  void Reserve(size_t more);

  size_t encoded_ = 0;
  uint32_t adler_ = 1;
  std::vector<uint8_t> out_;
  size_t outSize_ = 0;
  uint64_t bitBuffer_ = 0;
  uint32_t bitCount_ = 0;

  // The block's symbols in order: literals and matches (see FindRuns).
  std::vector<uint16_t> symbols_;
  size_t symbolCount_ = 0;
  uint32_t literalCounts_[kMaxCodeSymbols] = {};
  uint32_t distanceCounts_[30] = {};
  Code literal_{};
  Code distance_{};
  // The block header's code lengths, run-length coded: symbol and extra bits each.
  std::vector<uint8_t> lengthSymbols_;
  std::vector<uint8_t> lengthExtras_;
  uint32_t lengthSymbolCounts_[19] = {};
  Code lengthCode_{};
  int literalSymbols_ = 257;
  int distanceSymbols_ = 1;
  int lengthCodeSymbols_ = 4;
};

}  // namespace kestrel::vi
