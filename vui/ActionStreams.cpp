// Preparing action streams in a movie's data block and undoing it. A stream is
// checked whole before anything is written: every opcode must be one the table
// knows, every operand, text, item array, branch target, with block, function body
// and try block must lie inside the stream and land on an opcode, and every
// constant item must exist and be of a known type.

#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"

namespace {

using kestrel::LoadBE16;
using kestrel::LoadBE32;
using kestrel::StoreBE32;

enum class Operands : uint8_t {
  kUnknown,
  kNone,
  kIndex8,
  kInt8,
  kIndex16,
  kInt16,
  kWord,        // 32 bits, not aligned
  kText,        // aligned text reference
  kItemList,    // aligned count and item array reference
  kBranch,      // aligned signed offset
  kNumber,      // aligned 32 bits
  kTwoTexts,    // aligned URL and target references
  kWith,        // aligned block size (after preparation: the block's end)
  kFunction,    // aligned 24-byte record and body
  kFunction2,   // aligned 28-byte record and body
  kTry,         // aligned 20-byte record and blocks
};

// The opcodes the table holds, the empty ones included.
constexpr uint8_t kKnownOpcodes[] = {
    0x00, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14,
    0x15, 0x17, 0x18, 0x1C, 0x1D, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43,
    0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55,
    0x56, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x69, 0x70,
    0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x81, 0x83, 0x87, 0x88, 0x8A, 0x8B, 0x8C, 0x8E, 0x8F, 0x94, 0x96, 0x99,
    0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3,
    0xB4, 0xB5, 0xB6, 0xB7, 0xB8};
static_assert(sizeof kKnownOpcodes == 131);

Operands OperandsOf(uint8_t opcode) {
  if (std::memchr(kKnownOpcodes, opcode, sizeof kKnownOpcodes) == nullptr) return Operands::kUnknown;
  switch (opcode) {
    case 0xA2: case 0xAE: case 0xAF: case 0xB0: case 0xB1: case 0xB2: case 0xB3: return Operands::kIndex8;
    case 0xB5: return Operands::kInt8;
    case 0xA3: return Operands::kIndex16;
    case 0xB6: return Operands::kInt16;
    case 0xB4: case 0xB7: return Operands::kWord;
    case 0xA1: case 0xA4: case 0xA5: case 0xA6: case 0xA7: case 0x8B: case 0x8C: return Operands::kText;
    case 0x88: case 0x96: return Operands::kItemList;
    case 0x99: case 0x9D: case 0xB8: return Operands::kBranch;
    case 0x81: case 0x9F: case 0x87: return Operands::kNumber;
    case 0x83: return Operands::kTwoTexts;
    case 0x94: return Operands::kWith;
    case 0x9B: return Operands::kFunction;
    case 0x8E: return Operands::kFunction2;
    case 0x8F: return Operands::kTry;
    default: return Operands::kNone;
  }
}

constexpr uint32_t kFunctionRecord = 24;
constexpr uint32_t kFunction2Record = 28;
constexpr uint32_t kTryRecord = 20;
constexpr uint32_t kPoolMarker0 = 0x98765432;
constexpr uint32_t kPoolMarker1 = 0x12345678;

uint32_t Align4(uint32_t offset) { return (offset + 3) & ~3u; }

// One opcode as the walk meets it: where its operand record starts (after aligning)
// and where the next opcode begins.
struct Step {
  uint8_t opcode;
  Operands operands;
  uint32_t offset;  // of the opcode byte
  uint32_t record;  // of the operand record
  uint32_t next;
};

// Decodes the opcode at offset; false when its operands run past the block.
bool Decode(const uint8_t* data, uint32_t size, uint32_t offset, Step& step) {
  step.opcode = data[offset];
  step.operands = OperandsOf(step.opcode);
  step.offset = offset;
  uint32_t at = offset + 1;
  auto need = [&](uint32_t bytes) { return at <= size && bytes <= size - at; };
  switch (step.operands) {
    case Operands::kUnknown: return false;
    case Operands::kNone: step.record = at; step.next = at; return true;
    case Operands::kIndex8: case Operands::kInt8:
      step.record = at; step.next = at + 1; return need(1);
    case Operands::kIndex16: case Operands::kInt16:
      step.record = at; step.next = at + 2; return need(2);
    case Operands::kWord: step.record = at; step.next = at + 4; return need(4);
    default: break;
  }
  at = Align4(at);
  step.record = at;
  uint32_t bytes = 4;
  switch (step.operands) {
    case Operands::kItemList: case Operands::kTwoTexts: bytes = 8; break;
    case Operands::kFunction: bytes = kFunctionRecord; break;
    case Operands::kFunction2: bytes = kFunction2Record; break;
    case Operands::kTry: bytes = kTryRecord; break;
    default: break;
  }
  step.next = at + bytes;
  return need(bytes);
}

// What a failed check reports.
struct Refusal {
  uint32_t offset = 0;
  const char* what = nullptr;
  bool Fail(uint32_t at, const char* reason) {
    if (what == nullptr) {
      offset = at;
      what = reason;
    }
    return false;
  }
};

class StreamChecker {
 public:
  StreamChecker(const uint8_t* data, uint32_t size, const uint8_t* constants, uint32_t constantsSize)
      : data_(data), size_(size), constants_(constants), constantsSize_(constantsSize) {}

  bool Check(uint32_t start, Refusal& refusal) {
    if (start >= size_) return refusal.Fail(start, "the stream starts past the data");
    if (!ItemTable(refusal)) return false;
    // Walk to End, recording every opcode's start.
    std::vector<Step> steps;
    uint32_t at = start;
    for (;;) {
      if (at >= size_) return refusal.Fail(at, "the stream runs past its block");
      Step step;
      if (!Decode(data_, size_, at, step)) {
        return refusal.Fail(at, step.operands == Operands::kUnknown ? "an unknown opcode" : "operands run past the block");
      }
      steps.push_back(step);
      if (step.opcode == 0) break;
      at = step.next;
    }
    start_ = start;
    end_ = steps.back().next;
    boundaries_.assign(end_ - start + 1, false);
    for (const Step& s : steps) boundaries_[s.offset - start] = true;
    boundaries_[end_ - start] = true;
    for (const Step& s : steps) {
      if (!CheckOperands(s, refusal)) return false;
    }
    return CheckSpans(steps, refusal);
  }

  const std::vector<VyxMovieActions::Span>& Spans() const { return spans_; }
  void SetMovie(const VyxMovieActions* movie) { movie_ = movie; }

  uint32_t ItemCount() const { return itemCount_; }
  uint32_t ItemTable() const { return itemTable_; }

 private:
  bool ItemTable(Refusal& refusal) {
    if (constants_ == nullptr || constantsSize_ < 32) {
      itemCount_ = 0;
      return true;
    }
    itemTable_ = LoadBE32(constants_ + 28);
    if (itemTable_ > constantsSize_) return refusal.Fail(0, "the constant item table lies past the constant file");
    itemCount_ = (constantsSize_ - itemTable_) / 8;
    return true;
  }

  bool OnBoundary(uint32_t offset) const {
    return offset >= start_ && offset <= end_ && boundaries_[offset - start_];
  }

  bool CheckText(uint32_t offset, uint32_t at, Refusal& refusal) const {
    if (offset == 0) return true;
    if (offset >= size_ || std::memchr(data_ + offset, 0, size_ - offset) == nullptr) {
      return refusal.Fail(at, "a text runs past the block");
    }
    return true;
  }

  bool CheckItem(uint32_t index, uint32_t at, Refusal& refusal) const {
    if (index >= itemCount_) return refusal.Fail(at, "a constant item lies past the item table");
    const uint8_t* item = constants_ + itemTable_ + 8 * index;
    const uint32_t type = LoadBE32(item);
    const uint32_t value = LoadBE32(item + 4);
    switch (type) {
      case 1:
        if (value >= constantsSize_ || std::memchr(constants_ + value, 0, constantsSize_ - value) == nullptr) {
          return refusal.Fail(at, "a constant text runs past the constant file");
        }
        return true;
      case 3: case 4: case 5: case 6: case 7: case 8: return true;
      default: return refusal.Fail(at, "a constant item of an unknown type");
    }
  }

  // A block of size bytes from from must end inside the stream on an opcode.
  bool CheckBlockEnd(uint32_t from, uint32_t blockSize, uint32_t at, Refusal& refusal) const {
    if (blockSize > end_ - from || !OnBoundary(from + blockSize)) {
      return refusal.Fail(at, "a block runs past its stream");
    }
    return true;
  }

  bool CheckOperands(const Step& s, Refusal& refusal) const {
    const uint8_t* record = data_ + s.record;
    switch (s.operands) {
      case Operands::kText:
        return CheckText(LoadBE32(record), s.offset, refusal);
      case Operands::kTwoTexts:
        return CheckText(LoadBE32(record), s.offset, refusal) && CheckText(LoadBE32(record + 4), s.offset, refusal);
      case Operands::kItemList: {
        const uint32_t count = LoadBE32(record);
        const uint32_t array = LoadBE32(record + 4);
        if (count == 0) return true;
        if (array >= size_ || count > (size_ - array) / 4) return refusal.Fail(s.offset, "an item array runs past the block");
        for (uint32_t i = 0; i < count; ++i) {
          if (!CheckItem(LoadBE32(data_ + array + 4 * i), s.offset, refusal)) return false;
        }
        return true;
      }
      case Operands::kBranch: {
        const int64_t target = static_cast<int64_t>(s.next) + static_cast<int32_t>(LoadBE32(record));
        if (target < start_ || target >= end_ || !OnBoundary(static_cast<uint32_t>(target))) {
          return refusal.Fail(s.offset, "a branch leaves its stream");
        }
        return true;
      }
      case Operands::kWith:
        return CheckBlockEnd(s.next, LoadBE32(record), s.offset, refusal);
      case Operands::kFunction:
      case Operands::kFunction2: {
        const bool two = s.operands == Operands::kFunction2;
        if (!CheckText(LoadBE32(record), s.offset, refusal)) return false;
        const uint32_t count = LoadBE32(record + 4);
        const uint32_t array = LoadBE32(record + (two ? 12 : 8));
        const uint32_t entry = two ? 8 : 4;
        if (count != 0 && (array >= size_ || count > (size_ - array) / entry)) {
          return refusal.Fail(s.offset, "a parameter list runs past the block");
        }
        for (uint32_t i = 0; i < count; ++i) {
          if (!CheckText(LoadBE32(data_ + array + entry * i + (two ? 4 : 0)), s.offset, refusal)) return false;
        }
        return CheckBlockEnd(s.next, LoadBE32(record + (two ? 16 : 12)), s.offset, refusal);
      }
      case Operands::kTry: {
        const uint32_t trySize = LoadBE32(record);
        const uint32_t catchSize = LoadBE32(record + 4);
        const uint32_t finallySize = LoadBE32(record + 8);
        const uint8_t flags = record[12];
        if ((flags & 4) == 0 && !CheckText(LoadBE32(record + 16), s.offset, refusal)) return false;
        if (!CheckBlockEnd(s.next, trySize, s.offset, refusal)) return false;
        if (!CheckBlockEnd(s.next + trySize, catchSize, s.offset, refusal)) return false;
        return CheckBlockEnd(s.next + trySize + catchSize, finallySize, s.offset, refusal);
      }
      default:
        return true;
    }
  }

  // The stream's code and its item arrays may overlap neither one another nor what
  // the movie's streams prepared before occupy.
  bool CheckSpans(const std::vector<Step>& steps, Refusal& refusal) {
    spans_.clear();
    spans_.push_back({start_, end_});
    for (const Step& s : steps) {
      if (s.operands != Operands::kItemList) continue;
      const uint32_t count = LoadBE32(data_ + s.record);
      const uint32_t array = LoadBE32(data_ + s.record + 4);
      if (count != 0) spans_.push_back({array, array + 4 * count});
    }
    for (size_t i = 0; i < spans_.size(); ++i) {
      for (size_t j = i + 1; j < spans_.size(); ++j) {
        if (spans_[i].first < spans_[j].last && spans_[j].first < spans_[i].last) {
          return refusal.Fail(start_, "an item array overlaps code or another item array");
        }
      }
      if (movie_ != nullptr && movie_->Overlaps(spans_[i])) {
        return refusal.Fail(start_, "the stream overlaps another prepared stream");
      }
    }
    return true;
  }

  const VyxMovieActions* movie_ = nullptr;
  std::vector<VyxMovieActions::Span> spans_;
  const uint8_t* data_;
  uint32_t size_;
  const uint8_t* constants_;
  uint32_t constantsSize_;
  uint32_t itemTable_ = 0;
  uint32_t itemCount_ = 0;
  uint32_t start_ = 0;
  uint32_t end_ = 0;
  std::vector<bool> boundaries_;
};

// The prepared value of a constant item: every one but a pooled string holds one
// reference.
VyxValue* PrepareItem(const uint8_t* constants, uint32_t itemTable, uint32_t index) {
  const uint8_t* item = constants + itemTable + 8 * index;
  const uint32_t type = LoadBE32(item);
  const uint32_t value = LoadBE32(item + 4);
  VyxValue* made = nullptr;
  switch (type) {
    case 1: return StringPool::GetFromPool(reinterpret_cast<const char*>(constants + value));
    case 3: return gpUndefinedValue;
    case 4: made = new VyxRegister(value); break;
    case 5: made = VyxBoolean::Make(value != 0); break;
    case 6: made = VyxFloat::Make(std::bit_cast<float>(value)); break;
    case 7: made = VyxInteger::Make(static_cast<int32_t>(value)); break;
    case 8: made = new VyxLookup(value); break;
    default: break;
  }
  VyxAddRef(made);
  return made;
}

// Walks a checked (or prepared) stream from start to its End.
template <typename Visit>
void Walk(const uint8_t* data, uint32_t size, uint32_t start, Visit visit) {
  uint32_t at = start;
  Step step;
  while (at < size && Decode(data, size, at, step)) {
    visit(step);
    if (step.opcode == 0) return;
    at = step.next;
  }
}

}  // namespace

bool VyxActionInterpreter::resolveStream(VyxMovieActions& movie, uint32_t start, const uint8_t* constants,
                                         uint32_t constantsSize, int32_t* counter) {
  uint8_t* data = movie.Data();
  StreamChecker checker(data, movie.Size(), constants, constantsSize);
  checker.SetMovie(&movie);
  Refusal refusal;
  VyxReleasePendingValues();
  if (!checker.Check(start, refusal)) {
    VyxPrint("<WARNING> Vyx: movie \"%s\": %s at opcode offset 0x%x; the stream is refused\n", movie.Name(),
             refusal.what, refusal.offset);
    return false;
  }
  for (const VyxMovieActions::Span& span : checker.Spans()) movie.AddSpan(span);
  bool ok = true;
  Walk(data, movie.Size(), start, [&](const Step& s) {
    uint8_t* record = data + s.record;
    switch (s.operands) {
      case Operands::kWith:
        StoreBE32(record, s.next + LoadBE32(record));
        break;
      case Operands::kItemList: {
        const uint32_t count = LoadBE32(record);
        const uint32_t array = LoadBE32(record + 4);
        for (uint32_t i = 0; i < count; ++i) {
          const uint32_t index = LoadBE32(data + array + 4 * i);
          const uint32_t number = static_cast<uint32_t>((*counter)++);
          if (!movie.SetItem(number, PrepareItem(constants, checker.ItemTable(), index))) ok = false;
          StoreBE32(data + array + 4 * i, number);
          if ((i + 1) % 16 == 0) VyxReleasePendingValues();
        }
        break;
      }
      default:
        break;
    }
    VyxReleasePendingValues();
  });
  if (!ok) VyxPrint("<WARNING> Vyx: movie \"%s\": no memory for its constant items\n", movie.Name());
  return ok;
}

void VyxActionInterpreter::unresolveStream(VyxMovieActions& movie, uint32_t start, int32_t* counter) {
  uint8_t* data = movie.Data();
  VyxReleasePendingValues();
  Walk(data, movie.Size(), start, [&](const Step& s) {
    uint8_t* record = data + s.record;
    switch (s.operands) {
      case Operands::kWith:
        StoreBE32(record, LoadBE32(record) - s.next);
        break;
      case Operands::kFunction:
        StoreBE32(record + 16, kPoolMarker0);
        StoreBE32(record + 20, kPoolMarker1);
        break;
      case Operands::kFunction2:
        StoreBE32(record + 20, kPoolMarker0);
        StoreBE32(record + 24, kPoolMarker1);
        break;
      case Operands::kItemList: {
        const uint32_t count = LoadBE32(record);
        const uint32_t array = LoadBE32(record + 4);
        for (uint32_t i = 0; i < count; ++i) {
          VyxValue* value = movie.TakeItem(LoadBE32(data + array + 4 * i));
          if (value != nullptr && value->Kind() == kVyxKindString && value->pinCount_ != 0) {
            StringPool::RemoveFromPool(static_cast<VyxString*>(value));
          } else {
            VyxRelease(value);
          }
          StoreBE32(data + array + 4 * i, static_cast<uint32_t>((*counter)++));
          if ((i + 1) % 16 == 0) VyxReleasePendingValues();
        }
        break;
      }
      default:
        break;
    }
    VyxReleasePendingValues();
  });
}
