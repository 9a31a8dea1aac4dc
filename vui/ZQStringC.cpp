/*
 * Implements a string whose text sits in a reference-counted block together with its length,
 * capacity and cached hash. Empty strings point at one static block, and a block is changed in
 * place only where its count is 1; otherwise the new text is built in a fresh block and the old
 * one is released. Append and its callers grow text through ChangeBuffer, while most other edits
 * build a new string and move it in. Lengths are bytes, cut at kMaxLength, and the UTF8_ methods
 * translate between character positions and byte offsets.
 */
#include "vui/ZQStringC.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vui/VyxHost.h"

namespace {

// The block's fixed part before the text, and the one extra byte of the terminator.
constexpr uint32_t kBlockOverhead = 9;
// NewBlock caps its size here, which makes the largest capacity exactly kMaxLength.
constexpr uint32_t kLargestBlock = ZQStringC::kMaxLength + kBlockOverhead;

// Folds ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters stay
// as they are.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// Text plus the 9 bytes of overhead, rounded up to a multiple of 4. For n = 5 that is 17 cut to
// 16, a capacity of 7; for n = 3 it is 12, which fits exactly.
uint32_t ExactBlockSize(uint32_t n) { return (n + 12) & ~3u; }
// Adds an eighth as headroom so that repeated appends don't allocate each time: n = 40 gives 40 +
// 5 + 12 = 57, cut to 56, a capacity of 47.
uint32_t GrowthBlockSize(uint32_t n) { return (n + n / 8 + 12) & ~3u; }

uint32_t Clamp(uint32_t n) { return n > ZQStringC::kMaxLength ? ZQStringC::kMaxLength : n; }

// The byte count of the UTF-8 sequence a lead byte starts.
uint32_t SequenceLength(uint8_t lead) {
  // Looks at the lead byte alone. A stray continuation byte (0x80 to 0xbf) also gets 4, so a step
  // can pass the end of the text and callers have to check their offset.
  if (lead <= 0x7f) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  return 4;
}

}  // namespace

// FNV-1a over the lower-cased text, cut to 16 bits, so names that differ only in ASCII case hash
// alike. Bytes from 0x80 up are sign-extended before the xor, which gives other results than the
// usual unsigned form.
uint16_t ZQHash(const char* text) {
  uint32_t h = 2166136261u;
  for (const char* p = text; *p != 0; ++p) {
    int32_t value = static_cast<signed char>(*p);
    if (value >= 'A' && value <= 'Z') value += 0x20;
    h ^= static_cast<uint32_t>(value);
    h *= 16777619u;
  }
  const uint16_t low = static_cast<uint16_t>(h);
  // The result is never 0, so the 0 that editing methods leave in a block's hash can't be mistaken
  // for a real one.
  return low == 0 ? 0x4567 : low;
}

// The count starts at 257 and the capacity is 0, so the tests for a count of 1 send edits to a new
// block instead of writing into this shared one.
ZQStringC::Block ZQStringC::sEmptyBlock = {0x0101, 0, 0, 0, {0}};

ZQStringC::Block* ZQStringC::EmptyBlock() { return &sEmptyBlock; }

// Returns a block with one reference and empty text, or null when memory runs out. The size must
// be at least the 9 bytes of overhead; the two size functions give 12 or more.
ZQStringC::Block* ZQStringC::NewBlock(uint32_t bytes) {
  if (bytes > kLargestBlock) bytes = kLargestBlock;
  Block* block = static_cast<Block*>(VyxMemAlloc(bytes));
  if (block == nullptr) return nullptr;
  block->references = 1;
  block->length = 0;
  block->capacity = static_cast<uint16_t>(bytes - kBlockOverhead);
  block->hash = 0;
  block->text[0] = 0;
  return block;
}

void ZQStringC::FreeBlock(Block* block) { VyxMemFree(block); }

ZQStringC::ZQStringC(uint32_t reserve) : block_(&sEmptyBlock) {
  if (reserve == 0) return;
  if (Block* b = NewBlock(ExactBlockSize(Clamp(reserve)))) block_ = b;
}

ZQStringC::ZQStringC(char fill, uint32_t count) : block_(&sEmptyBlock) {
  count = Clamp(count);
  if (count == 0) return;
  Block* b = NewBlock(ExactBlockSize(count));
  if (b == nullptr) return;
  std::memset(b->text, fill, count);
  b->text[count] = 0;
  b->length = static_cast<uint16_t>(count);
  block_ = b;
}

ZQStringC::ZQStringC(const char* text) : block_(&sEmptyBlock) { InitFromBuffer(text); }

// Copies exactly length bytes, 0 bytes included, so the source needs no terminator. If the
// allocation fails the string is empty.
ZQStringC::ZQStringC(const char* text, uint32_t length) : block_(&sEmptyBlock) {
  length = Clamp(length);
  if (length == 0) return;
  Block* b = NewBlock(ExactBlockSize(length));
  if (b == nullptr) return;
  std::memcpy(b->text, text, length);
  b->text[length] = 0;
  b->length = static_cast<uint16_t>(length);
  block_ = b;
}

ZQStringC& ZQStringC::operator=(const char* text) {
  // The old block is released only after the copy, so text may point into this string's own
  // buffer.
  Block* old = block_;
  block_ = &sEmptyBlock;
  InitFromBuffer(text);
  Unref(old);
  return *this;
}

// Overwrites block_ without releasing it, so a caller that holds a real block must keep it aside
// and release it. Null text, empty text and a failed allocation all end as the empty string.
void ZQStringC::InitFromBuffer(const char* text) {
  const uint32_t length = text == nullptr ? 0 : Clamp(static_cast<uint32_t>(std::strlen(text)));
  Block* b = length == 0 ? nullptr : NewBlock(ExactBlockSize(length));
  if (b == nullptr) {
    block_ = &sEmptyBlock;
    ++sEmptyBlock.references;
    return;
  }
  std::memcpy(b->text, text, length);
  b->text[length] = 0;
  b->length = static_cast<uint16_t>(length);
  block_ = b;
}

bool ZQStringC::operator==(const ZQStringC& other) const {
  // Compares by length and bytes, so text after an inner 0 byte counts too, unlike in EqualNoCase.
  if (block_->length != other.block_->length) return false;
  return block_ == other.block_ || std::memcmp(block_->text, other.block_->text, block_->length) == 0;
}

bool ZQStringC::EqualNoCase(const char* text) const {
  const char* a = block_->text;
  for (;; ++a, ++text) {
    if (Fold(*a) != Fold(*text)) return false;
    if (*a == 0) return true;
  }
}

bool ZQStringC::EqualNoCase(const ZQStringC& other) const {
  if (block_ == other.block_) return true;
  if (block_->length != other.block_->length) return false;
  return EqualNoCase(other.c_str());
}

// Makes room for needed bytes of text and keeps keep bytes from sourceOffset on. With pushZero
// false, the caller must write the new tail and its terminator. Failure shows only in the length,
// which stays unchanged.
void ZQStringC::ChangeBuffer(uint32_t needed, uint32_t sourceOffset, uint32_t keep, bool pushZero,
                             uint32_t newLength) {
  if (block_->references == 1 && needed <= block_->capacity) {
    // The kept range can overlap its new place in the same buffer, hence memmove.
    if (sourceOffset != 0) std::memmove(block_->text, block_->text + sourceOffset, keep);
    block_->length = static_cast<uint16_t>(newLength);
    block_->hash = 0;
    if (pushZero) block_->text[newLength] = 0;
    return;
  }
  Block* old = block_;
  if (needed == 0) {
    block_ = &sEmptyBlock;
    ++sEmptyBlock.references;
  } else {
    Block* b = NewBlock(GrowthBlockSize(needed));
    if (b == nullptr) return;  // out of memory: the string stays as it was
    std::memcpy(b->text, old->text + sourceOffset, keep);
    b->length = static_cast<uint16_t>(newLength);
    if (pushZero) b->text[newLength] = 0;
    block_ = b;
  }
  Unref(old);
}

ZQStringC& ZQStringC::operator+=(const ZQStringC& other) {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return *this = other;
  Append(other.c_str(), other.Size());
  return *this;
}

ZQStringC& ZQStringC::operator+=(const char* text) {
  Append(text, kMaxLength);
  return *this;
}

// Takes text up to count bytes or its first 0 byte, whichever comes first, and drops what would
// exceed kMaxLength.
void ZQStringC::Append(const char* text, uint32_t count) {
  if (text == nullptr) return;
  uint32_t n = 0;
  while (n < count && text[n] != 0) ++n;
  const uint32_t length = Size();
  if (length + n > kMaxLength) n = kMaxLength - length;
  if (n == 0) return;
  ChangeBuffer(length + n, 0, length, false, length + n);
  // A length other than the expected one means ChangeBuffer got no memory; writing on would
  // overrun the old block.
  if (Size() != length + n) return;
  std::memcpy(block_->text + length, text, n);
  block_->text[length + n] = 0;
}

// Sets this string to left followed by right, with right ending at its first 0 byte. If the sum is
// too long only right is shortened. When memory runs out the old text stays.
void ZQStringC::AssignJoined(const ZQStringC& left, const ZQStringC& right) {
  const uint32_t leftLength = left.Size();
  const void* zero = std::memchr(right.c_str(), 0, right.Size());
  uint32_t rightLength = zero != nullptr ? static_cast<uint32_t>(static_cast<const char*>(zero) - right.c_str())
                                         : right.Size();
  if (leftLength + rightLength > kMaxLength) rightLength = kMaxLength - leftLength;
  const uint32_t length = leftLength + rightLength;
  if (length == 0) {
    *this = ZQStringC();
    return;
  }
  Block* target = block_;
  // Writing in place would destroy a source that uses the same block, so left or right sharing it
  // forces a new block. The old one is released after both copies.
  const bool inPlace = block_->references == 1 && length <= block_->capacity && block_ != left.block_ &&
                       block_ != right.block_;
  if (!inPlace) {
    target = NewBlock(GrowthBlockSize(length));
    if (target == nullptr) return;
  }
  std::memcpy(target->text, left.c_str(), leftLength);
  std::memcpy(target->text + leftLength, right.c_str(), rightLength);
  target->text[length] = 0;
  target->length = static_cast<uint16_t>(length);
  target->hash = 0;
  if (!inPlace) {
    Unref(block_);
    block_ = target;
  }
}

// A 0 byte adds nothing, since Append stops at it.
void ZQStringC::AppendByte(char byte) {
  const char text[2] = {byte, 0};
  Append(text, 1);
}

void ZQStringC::Duplicate(const ZQStringC& other) {
  const uint32_t length = other.Size();
  ZQStringC copy(other.c_str(), length);
  // The text is the same, so its hash carries over. The shared empty block, which copy holds for
  // empty text or after a failed allocation, must not be written.
  if (copy.block_ != &sEmptyBlock) copy.block_->hash = other.block_->hash;
  *this = std::move(copy);
}

// Also shortens: a string of 10 bytes given a count of 4 keeps its first 4. A count of 0 on an
// unshared block empties the text but keeps the buffer.
void ZQStringC::ReserveSize(uint32_t count) {
  count = Clamp(count);
  const uint32_t keep = Size() < count ? Size() : count;
  if (count == 0 && block_->references != 1) {
    *this = ZQStringC();
    return;
  }
  if (block_->references == 1 && count <= block_->capacity) {
    block_->length = static_cast<uint16_t>(keep);
    block_->text[keep] = 0;
    block_->hash = 0;
    return;
  }
  Block* b = NewBlock(GrowthBlockSize(count));
  if (b == nullptr) return;
  std::memcpy(b->text, block_->text, keep);
  b->text[keep] = 0;
  b->length = static_cast<uint16_t>(keep);
  Block* old = block_;
  block_ = b;
  Unref(old);
}

void ZQStringC::Format(const char* format, ...) {
  // The result is cut at 1023 bytes. Formatting into a local buffer first lets the arguments point
  // at this string's own text.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  *this = text;
}

// Returns a byte offset from the beginning of the string, or -1. The search ends at the first 0
// byte after start, while the single-byte form below covers the whole length.
int32_t ZQStringC::Find(const char* text, int32_t start) const {
  if (start < 0) start = 0;
  if (static_cast<uint32_t>(start) >= Size()) return -1;
  const char* found = std::strstr(block_->text + start, text);
  return found == nullptr ? -1 : static_cast<int32_t>(found - block_->text);
}

int32_t ZQStringC::Find(char byte, int32_t start) const {
  if (start < 0) start = 0;
  for (uint32_t i = static_cast<uint32_t>(start); i < Size(); ++i) {
    if (block_->text[i] == byte) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t ZQStringC::Delete(int32_t start, int32_t count) {
  const int32_t length = static_cast<int32_t>(Size());
  if (start < 0) start = 0;
  if (count <= 0 || start >= length) return length;
  // Limits count by the bytes left instead of adding it to start, which could overflow. Deleting 3
  // from 1 in "abcdef" joins "a" and "ef" and returns 3.
  if (count > length - start) count = length - start;
  ZQStringC result(c_str(), static_cast<uint32_t>(start));
  result.Append(c_str() + start + count, static_cast<uint32_t>(length - start - count));
  *this = std::move(result);
  return static_cast<int32_t>(Size());
}

ZQStringC ZQStringC::Left(int32_t count) const {
  if (count <= 0) return ZQStringC();
  if (static_cast<uint32_t>(count) >= Size()) return *this;
  return ZQStringC(c_str(), static_cast<uint32_t>(count));
}

ZQStringC ZQStringC::Mid(int32_t start) const {
  if (start <= 0) return *this;
  if (static_cast<uint32_t>(start) >= Size()) return ZQStringC();
  return ZQStringC(c_str() + start, Size() - static_cast<uint32_t>(start));
}

ZQStringC ZQStringC::Mid(int32_t start, int32_t count) const {
  if (start < 0) start = 0;
  if (count <= 0 || static_cast<uint32_t>(start) >= Size()) return ZQStringC();
  const uint32_t left = Size() - static_cast<uint32_t>(start);
  return ZQStringC(c_str() + start, static_cast<uint32_t>(count) < left ? static_cast<uint32_t>(count) : left);
}

void ZQStringC::MakeLower() {
  if (IsEmpty()) return;
  // Works on a private copy, because other strings may hold the same block.
  ZQStringC copy(c_str(), Size());
  for (uint32_t i = 0; i < copy.Size(); ++i) copy.block_->text[i] = Fold(copy.block_->text[i]);
  *this = std::move(copy);
}

// Compares with case and returns 1 if the suffix was cut off. An empty suffix always matches and
// returns 1.
int32_t ZQStringC::EndWithRemove(const char* suffix) {
  const uint32_t n = static_cast<uint32_t>(std::strlen(suffix));
  if (n > Size() || std::memcmp(c_str() + Size() - n, suffix, n) != 0) return 0;
  *this = ZQStringC(c_str(), Size() - n);
  return 1;
}

int32_t ZQStringC::UTF8_Size() const {
  const uint8_t* text = reinterpret_cast<const uint8_t*>(block_->text);
  const uint32_t size = Size();
#if defined(__SSE2__)
  // Text of sixteen bytes or more that is all ASCII without a 0 byte, the common case,
  // has a character a byte: one pass of sixteen-byte reads (the last one overlapping)
  // tells.
  if (size >= 16) {
    __m128i seen = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t at = 0;; at += 16) {
      // Pulls the last read back to end at the text's end: for 20 bytes the reads start at 0 and
      // 4.
      if (at + 16 > size) at = size - 16;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      // The compare turns a 0 byte into 0xff, so a high bit in seen means either a non-ASCII byte
      // or a 0 byte.
      seen = _mm_or_si128(seen, _mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, zero)));
      if (at + 16 == size) break;
    }
    if (_mm_movemask_epi8(seen) == 0) return static_cast<int32_t>(size);
  }
#endif
  int32_t count = 0;
  uint32_t i = 0;
  while (i < size && text[i] != 0) {
#if defined(__SSE2__)
    // Sixteen bytes at a time while they are all ASCII and none is 0: one character
    // each. Fewer than sixteen left are read as the last sixteen of the text.
    if (size >= 16) {
      const uint32_t at = i + 16 <= size ? i : size - 16;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
      if (_mm_movemask_epi8(_mm_or_si128(bytes, _mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) == 0) {
        // Only bytes from i on are new: with size 20 and i = 16 the read starts at 4 and adds 4.
        // An odd byte among those reread merely sends the work to the slower paths below.
        count += static_cast<int32_t>(at + 16 - i);
        i = at + 16;
        continue;
      }
    }
#endif
    // Eight bytes at a time while they are all ASCII and none is 0: one character each.
    uint64_t word;
    // The subtraction sets a high bit for a 0 byte and word itself has one for each non-ASCII
    // byte. A borrow can mark a wrong byte only next to a real 0, so the test against zero holds.
    // The comma keeps memcpy behind the bounds check.
    if (i + 8 <= size && (std::memcpy(&word, text + i, 8), true) &&
        ((word | ((word - 0x0101010101010101u) & ~word)) & 0x8080808080808080u) == 0) {
      i += 8;
      count += 8;
      continue;
    }
    i += text[i] <= 0x7f ? 1 : SequenceLength(text[i]);
    ++count;
  }
  return count;
}

// Walks index characters from the start. In "aéb", 4 bytes long, index 2 gives offset 3 and index
// 3 the terminator; index 4 gives null, as does a last character cut short.
const char* ZQStringC::UTF8_GetBuffer(int32_t index) const {
  uint32_t i = 0;
  for (int32_t n = 0; n < index; ++n) {
    if (i >= Size() || block_->text[i] == 0) return nullptr;
    i += SequenceLength(static_cast<uint8_t>(block_->text[i]));
  }
  return i > Size() ? nullptr : block_->text + i;
}

ZQStringC ZQStringC::UTF8_Mid(int32_t start, int32_t count) const {
  if (start < 0) start = 0;
  if (count <= 0) return ZQStringC();
  const char* from = UTF8_GetBuffer(start);
  if (from == nullptr) return ZQStringC();
  ZQStringC result;
  result.UTF8_Append(from, count);
  return result;
}

void ZQStringC::UTF8_Append(const char* text, int32_t count) {
  uint32_t bytes = 0;
  for (int32_t n = 0; n < count && text[bytes] != 0; ++n) {
    const uint32_t step = SequenceLength(static_cast<uint8_t>(text[bytes]));
    uint32_t k = 0;
    while (k < step && text[bytes + k] != 0) ++k;
    bytes += k;
    // A character cut off by the terminator is added with the bytes it has, and the walk stops
    // there.
    if (k < step) break;
  }
  Append(text, bytes);
}

// Searches by bytes, then counts characters up to the match. For "b" in "aéb" the byte offset 3
// becomes index 2, counted from the string's beginning and not from start.
int32_t ZQStringC::UTF8_Find(const char* pattern, int32_t start) const {
  const char* from = UTF8_GetBuffer(start < 0 ? 0 : start);
  if (from == nullptr) return -1;
  const int32_t at = Find(pattern, static_cast<int32_t>(from - c_str()));
  if (at < 0) return -1;
  int32_t index = 0;
  for (uint32_t i = 0; i < static_cast<uint32_t>(at); i += SequenceLength(static_cast<uint8_t>(block_->text[i]))) {
    ++index;
  }
  return index;
}

// Makes the string one encoded character, without rejecting any value: 0x20ac becomes e2 82 ac.
void ZQStringC::UTF8_Initialize(uint32_t cp) {
  char bytes[5] = {};
  if (cp < 0x80) {
    bytes[0] = static_cast<char>(cp);
  } else if (cp < 0x800) {
    bytes[0] = static_cast<char>(0xc0 | (cp >> 6));
    bytes[1] = static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    bytes[0] = static_cast<char>(0xe0 | (cp >> 12));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    bytes[2] = static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    bytes[0] = static_cast<char>(0xf0 | ((cp >> 18) & 0x07));
    bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    bytes[3] = static_cast<char>(0x80 | (cp & 0x3f));
  }
  // Code point 0 would measure as length 0, so it is given one byte explicitly.
  const uint32_t n = cp == 0 ? 1 : static_cast<uint32_t>(std::strlen(bytes));
  *this = ZQStringC(bytes, n);
}

uint16_t ZQStringC::CalculateHashValue() const {
  // The static block is left unwritten; the hash of empty text is the low half of the start value,
  // 0x9dc5. Otherwise each call hashes again up to the first 0 byte and stores the result in the
  // block, where every string sharing it sees it.
  if (block_ == &sEmptyBlock) return ZQHash("");
  block_->hash = ZQHash(block_->text);
  return block_->hash;
}
