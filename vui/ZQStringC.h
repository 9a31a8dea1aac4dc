#pragma once
// The movie player's byte string: one pointer to a shared, counted block {reference
// count, length, capacity, cached hash, text}. Copies share the block; writers
// unshare it first (copy on write). Blocks come from the host's slots 0 and 1; the
// empty string is one shared block that is never freed. Lengths are 16-bit: text
// past 65535 bytes is cut there. Main thread only.

#include <cstdint>
#include <cstring>

class ZQStringC {
 public:
  static constexpr uint32_t kMaxLength = 65535;

  ZQStringC() : block_(&sEmptyBlock) { ++sEmptyBlock.references; }
  explicit ZQStringC(uint32_t reserve);
  ZQStringC(char fill, uint32_t count);
  explicit ZQStringC(const char* text);
  ZQStringC(const char* text, uint32_t length);
  ZQStringC(const ZQStringC& other) : block_(other.block_) { AddBlockReference(block_); }
  ZQStringC(ZQStringC&& other) noexcept : block_(other.block_) { other.block_ = &sEmptyBlock; }
  ~ZQStringC() { Unref(block_); }
  ZQStringC& operator=(const ZQStringC& other) {
    if (block_ == other.block_) return *this;
    Block* old = block_;
    block_ = other.block_;
    AddBlockReference(block_);
    Unref(old);
    return *this;
  }
  ZQStringC& operator=(ZQStringC&& other) noexcept {
    Block* mine = block_;
    block_ = other.block_;
    other.block_ = mine;
    return *this;
  }
  ZQStringC& operator=(const char* text);

  // Replaces the handle by a copy of the text ("" gives the shared empty block).
  void InitFromBuffer(const char* text);

  bool operator==(const ZQStringC& other) const;
  bool operator!=(const ZQStringC& other) const { return !(*this == other); }
  // Equal to a text literal, byte for byte.
  template <uint32_t N>
  bool Is(const char (&text)[N]) const {
    return block_->length == N - 1 && std::memcmp(block_->text, text, N - 1) == 0;
  }
  // Equal once A-Z are taken as a-z; bytes from 0x80 compare as they are.
  bool EqualNoCase(const char* text) const;
  bool EqualNoCase(const ZQStringC& other) const;

  ZQStringC& operator+=(const ZQStringC& other);
  ZQStringC& operator+=(const char* text);
  // The bytes of text before its first 0, at most count of them.
  void Append(const char* text, uint32_t count);
  // Becomes left's text whole followed by right's up to its first 0 byte (cut where the
  // length would pass its limit), written into this string's own block when it is
  // unshared and has room. Out of memory the string stays as it was.
  void AssignJoined(const ZQStringC& left, const ZQStringC& right);
  void AppendByte(char byte);
  void Duplicate(const ZQStringC& other);
  void ReserveSize(uint32_t count);
  bool IsEnoughSize(uint32_t count) const { return Capacity() > count; }
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int32_t Find(const char* text, int32_t start) const;
  int32_t Find(char byte, int32_t start) const;
  int32_t Delete(int32_t start, int32_t count);
  ZQStringC Left(int32_t count) const;
  ZQStringC Mid(int32_t start) const;
  ZQStringC Mid(int32_t start, int32_t count) const;
  void MakeLower();
  int32_t EndWithRemove(const char* suffix);

  // UTF-8 read by the lead byte alone (continuation bytes are not checked).
  int32_t UTF8_Size() const;
  const char* UTF8_GetBuffer(int32_t index) const;
  ZQStringC UTF8_Mid(int32_t start, int32_t count = 0x7fffffff) const;
  void UTF8_Append(const char* text, int32_t count);
  int32_t UTF8_Find(const char* pattern, int32_t start) const;
  void UTF8_Initialize(uint32_t codePoint);

  // The case-folded 16-bit FNV-1a hash, cached in the block.
  uint16_t CalculateHashValue() const;
  uint16_t Hash() const { return block_->hash != 0 ? block_->hash : CalculateHashValue(); }

  const char* c_str() const { return block_->text; }
  uint32_t Size() const { return block_->length; }
  bool IsEmpty() const { return block_->length == 0; }
  bool IsSharedEmpty() const { return block_ == &sEmptyBlock; }
  char operator[](uint32_t i) const { return block_->text[i]; }

  struct Block {
    uint16_t references;
    uint16_t length;
    uint16_t capacity;
    uint16_t hash;
    char text[1];
  };
  const Block* Data() const { return block_; }
  uint32_t Capacity() const { return block_->capacity; }
  uint32_t References() const { return block_->references; }

  static Block* EmptyBlock();

 private:
  void ChangeBuffer(uint32_t needed, uint32_t sourceOffset, uint32_t keep, bool pushZero, uint32_t newLength);
  static Block* NewBlock(uint32_t bytes);
  // A count that reached its ceiling stays there: the block is then kept for good
  // rather than freed while holders remain. The shared empty block is never freed.
  static void AddBlockReference(Block* block) {
    if (block->references != 0xffff) ++block->references;
  }
  static void Unref(Block* block) {
    if (block == &sEmptyBlock || block->references == 0xffff) return;
    if (--block->references == 0) FreeBlock(block);
  }
  static void FreeBlock(Block* block);

  static Block sEmptyBlock;
  Block* block_;
};

// The 16-bit hash of a text as the string computes it.
uint16_t ZQHash(const char* text);
