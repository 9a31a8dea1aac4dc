#pragma once
// The action side of one movie file: its data block (big-endian, as the host loaded
// it), and the script values its prepared action streams refer to. Preparing a
// stream leaves every text reference an offset from the block's start and writes
// into each Push or constant-pool item the number of its prepared value in this
// table, so no host address is ever written into the block. Main thread only.

#include <cstdint>
#include <vector>

#include "vui/ZQStringC.h"

class VyxValue;

class VyxMovieActions {
 public:
  VyxMovieActions(uint8_t* data, uint32_t size, const char* name);
  ~VyxMovieActions();
  VyxMovieActions(const VyxMovieActions&) = delete;
  VyxMovieActions& operator=(const VyxMovieActions&) = delete;

  uint8_t* Data() const { return data_; }
  uint32_t Size() const { return size_; }
  const char* Name() const { return name_.c_str(); }
  // The text at a checked offset (0 means none).
  const char* Text(uint32_t offset) const {
    return offset == 0 ? nullptr : reinterpret_cast<const char*>(data_ + offset);
  }
  // A prepared value with its Push form decoded once: a value pushed as it is, or the
  // number of the constant-pool entry or register it names.
  enum class Form : uint8_t { kValue, kLookup, kRegister };
  struct PreparedItem {
    VyxValue* value;
    uint32_t operand;
    Form form;
  };
  // Item number n of the prepared values; the undefined value when out of range.
  VyxValue* Item(uint32_t n) const {
    VyxValue* value = n < itemCount_ ? items_[n].value : nullptr;
    return value != nullptr ? value : UndefinedItem();
  }
  // Item number n with its form; a value item holding the undefined value when out
  // of range.
  PreparedItem Prepared(uint32_t n) const {
    if (n < itemCount_ && items_[n].value != nullptr) return items_[n];
    return PreparedItem{UndefinedItem(), 0, Form::kValue};
  }
  // Stores a prepared value under number n (growing the table); false without memory.
  bool SetItem(uint32_t n, VyxValue* value);
  VyxValue* TakeItem(uint32_t n);
  uint32_t ItemCount() const { return itemCount_; }
  // The script version from the block's header (byte 8 ':' and a digit), else 6.
  int32_t SwfVersion() const;

  // The byte ranges [first, last) that prepared streams occupy and that preparation
  // writes (item arrays): a new stream may overlap none of them, so that preparing
  // one stream never changes the code of another. Kept in order and apart.
  struct Span {
    uint32_t first;
    uint32_t last;
  };
  bool Overlaps(const Span& span) const;
  // Adds a prepared stream's spans: in order, apart from one another and from every
  // span added before.
  void AddSpans(const std::vector<Span>& spans);

 private:
  static VyxValue* UndefinedItem();

  uint8_t* data_;
  uint32_t size_;
  ZQStringC name_;
  PreparedItem* items_ = nullptr;
  uint32_t itemCount_ = 0;
  uint32_t itemCapacity_ = 0;
  std::vector<Span> spans_;
};
