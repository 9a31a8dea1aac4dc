// Preparing action streams in a movie's data block and undoing it. A stream is
// checked whole before anything is written: every opcode must be one the table
// knows, every operand, text, item array, branch target, with block, function body
// and try block must lie inside the stream and land on an opcode, and every
// constant item must exist and be of a known type.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "vui/StringPool.h"
#include "vui/VyxActionInterpreter.h"
#include "vui/VyxMovieFormat.h"
#include "vui/VyxOpcodes.h"

namespace {

using kestrel::LoadBE16;
using kestrel::LoadBE32;
using kestrel::StoreBE32;

using Operands = VyxOperands;

// Turns an action stream in the movie's data block into its runnable form and back, in place.
// resolveStream first lets StreamChecker decode the stream up to its End and test it without
// writing; a second walk then rewrites the with sizes and the item slots, and the occupied spans
// are recorded last. unresolveStream makes the same walk to undo this. The passes share Decode, so
// they agree on where each opcode and record lies. An item slot changes meaning on the way: first
// an index into the constant file's table, then a number in the movie's own items.
uint32_t Align4(uint32_t offset) { return (offset + 3) & ~3u; }

// One opcode as the walk meets it: where its operand record starts (after aligning)
// and where the next opcode begins.
struct Step {
  uint8_t opcode;
  // False when the opcode table has no entry; Decode then leaves record and next unset, so they
  // may be read only after it returned true.
  bool known;
  Operands operands;
  uint32_t offset;  // of the opcode byte
  uint32_t record;  // of the operand record
  uint32_t next;
};

// Decodes the opcode at offset; false when its operands run past the block.
bool Decode(const uint8_t* data, uint32_t size, uint32_t offset, Step& step) {
  // The byte is read before any bound is tested, so offset must be below size; both walks test
  // this before they call.
  step.opcode = data[offset];
  const VyxOpcodeInfo* info = VyxFindOpcode(step.opcode);
  step.known = info != nullptr;
  step.operands = info != nullptr ? info->operands : Operands::kNone;
  step.offset = offset;
  if (!step.known) return false;
  uint32_t at = offset + 1;
  // Testing at against size first keeps the subtraction from wrapping, and no sum is formed that
  // could overflow. With size 10 and at 8, two bytes fit and four do not.
  auto need = [&](uint32_t bytes) { return at <= size && bytes <= size - at; };
  switch (step.operands) {
    case Operands::kNone: step.record = at; step.next = at; return true;
    // These short operands, and kWord below, follow the opcode byte without padding, so the record
    // may start at an odd offset.
    case Operands::kIndex8: case Operands::kInt8:
      step.record = at; step.next = at + 1; return need(1);
    case Operands::kIndex16: case Operands::kInt16:
      step.record = at; step.next = at + 2; return need(2);
    case Operands::kWord: step.record = at; step.next = at + 4; return need(4);
    default: break;
  }
  // The remaining kinds start on a multiple of 4: an opcode at offset 5 has its record at 8, and
  // one at 7 also has it at 8, with no padding. A one-word record at 8 puts the next opcode at 12.
  at = Align4(at);
  step.record = at;
  // One word is the size for the kinds not named below, such as a text, a branch or a with.
  uint32_t bytes = 4;
  switch (step.operands) {
    case Operands::kItemList: bytes = sizeof(VyxItemList); break;
    case Operands::kTwoTexts: bytes = 8; break;
    case Operands::kFunction: bytes = sizeof(VyxFunctionRecord); break;
    case Operands::kFunction2: bytes = sizeof(VyxFunction2Record); break;
    case Operands::kTry: bytes = sizeof(VyxTryRecord); break;
    default: break;
  }
  step.next = at + bytes;
  return need(bytes);
}

// What a failed check reports.
struct Refusal {
  uint32_t offset = 0;
  const char* what = nullptr;
  // Keeps only the first failure, which is the one reported, and returns false so that a check can
  // return the call directly.
  bool Fail(uint32_t at, const char* reason) {
    if (what == nullptr) {
      offset = at;
      what = reason;
    }
    return false;
  }
};

// Read-only test of one stream. SetMovie must come before Check for overlaps with earlier streams
// to be found, and Spans and ItemTable hold usable results only after Check has returned true. The
// data and constant pointers are borrowed, so both blocks must outlive the checker.
class StreamChecker {
 public:
  StreamChecker(const uint8_t* data, uint32_t size, const uint8_t* constants, uint32_t constantsSize)
      : data_(data), size_(size), constants_(constants), constantsSize_(constantsSize) {}

  bool Check(uint32_t start, Refusal& refusal) {
    if (start >= size_) return refusal.Fail(start, "the stream starts past the data");
    // Must run before the operands are checked, as CheckItem compares against the item count found
    // here.
    if (!ItemTable(refusal)) return false;
    // Walk to End, recording every opcode's start.
    std::vector<Step> steps;
    uint32_t at = start;
    for (;;) {
      // Without an End opcode the walk would leave the block; each step moves forward, so it
      // either meets End or stops here.
      if (at >= size_) return refusal.Fail(at, "the stream runs past its block");
      Step step;
      if (!Decode(data_, size_, at, step)) {
        return refusal.Fail(at, !step.known ? "an unknown opcode" : "operands run past the block");
      }
      steps.push_back(step);
      if (step.opcode == kVyxOpEnd) break;
      at = step.next;
    }
    start_ = start;
    end_ = steps.back().next;
    // One flag for each offset from start to end_, both included. A stream from 100 with opcodes
    // at 100, 101 and an End at 108 has end_ 109 and ten flags, of which 0, 1, 8 and 9 are set.
    boundaries_.assign(end_ - start + 1, false);
    for (const Step& s : steps) boundaries_[s.offset - start] = true;
    boundaries_[end_ - start] = true;
    // A second pass, because branches and blocks may point ahead and the flags must be complete
    // before they are asked.
    for (const Step& s : steps) {
      if (!CheckOperands(s, refusal)) return false;
    }
    return CheckSpans(steps, refusal);
  }

  const std::vector<VyxMovieActions::Span>& Spans() const { return spans_; }
  // Left null, the comparison with streams prepared earlier is skipped.
  void SetMovie(const VyxMovieActions* movie) { movie_ = movie; }

  uint32_t ItemCount() const { return itemCount_; }
  uint32_t ItemTable() const { return itemTable_; }

 private:
  bool ItemTable(Refusal& refusal) {
    // No constant file, or one too short for its header, counts as zero items: a stream without
    // constants still passes, and one that names an item is refused.
    if (constants_ == nullptr || constantsSize_ < sizeof(VyxConstFileHeader)) {
      itemCount_ = 0;
      return true;
    }
    itemTable_ = VyxRecordAt<VyxConstFileHeader>(constants_, 0).itemTable;
    if (itemTable_ > constantsSize_) return refusal.Fail(0, "the constant item table lies past the constant file");
    // The count follows from the bytes after the table's start, and a partial entry at the end is
    // not counted: 20 bytes with 8-byte entries would give 2.
    itemCount_ = (constantsSize_ - itemTable_) / sizeof(VyxConstItem);
    return true;
  }

  bool OnBoundary(uint32_t offset) const {
    // The range test comes first, as it keeps the index inside the flags.
    return offset >= start_ && offset <= end_ && boundaries_[offset - start_];
  }

  bool CheckText(uint32_t offset, uint32_t at, Refusal& refusal) const {
    // Offset 0 means no text and is accepted.
    if (offset == 0) return true;
    // The terminating zero must lie inside the block, since the text carries no length.
    if (offset >= size_ || std::memchr(data_ + offset, 0, size_ - offset) == nullptr) {
      return refusal.Fail(at, "a text runs past the block");
    }
    return true;
  }

  bool CheckItem(uint32_t index, uint32_t at, Refusal& refusal) const {
    if (index >= itemCount_) return refusal.Fail(at, "a constant item lies past the item table");
    const VyxConstItem& item = VyxRecordAt<VyxConstItem>(constants_, itemTable_ + sizeof(VyxConstItem) * index);
    const uint32_t value = item.value;
    switch (item.type) {
      case kVyxItemString:
        if (value >= constantsSize_ || std::memchr(constants_ + value, 0, constantsSize_ - value) == nullptr) {
          return refusal.Fail(at, "a constant text runs past the constant file");
        }
        return true;
      // For these types the word is itself the value PrepareItem uses, not an offset into the
      // constant file, so there is no range to test.
      case kVyxItemUndefined: case kVyxItemRegister: case kVyxItemBoolean: case kVyxItemFloat:
      case kVyxItemInteger: case kVyxItemLookup:
        return true;
      default: return refusal.Fail(at, "a constant item of an unknown type");
    }
  }

  // A block of size bytes from from must end on an opcode of the stream, at its End
  // at the latest: what runs after the block is still the stream.
  bool CheckBlockEnd(uint32_t from, uint32_t blockSize, uint32_t at, Refusal& refusal) const {
    const uint32_t lastOpcode = end_ - 1;
    // Compares by subtraction so that from + blockSize cannot wrap. With from 40 and the last
    // opcode at 50, a size of 10 ends on End and passes, while 11 is refused.
    if (from > lastOpcode || blockSize > lastOpcode - from || !OnBoundary(from + blockSize)) {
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
        const VyxItemList& list = VyxRecordAt<VyxItemList>(data_, s.record);
        const uint32_t count = list.count;
        const uint32_t array = list.items;
        // An empty list is accepted without a look at its array offset, which nothing reads then.
        if (count == 0) return true;
        // Divides instead of multiplying: 4 * count would wrap to 0 for a count of 0x40000000 and
        // pass.
        if (array >= size_ || count > (size_ - array) / 4) return refusal.Fail(s.offset, "an item array runs past the block");
        for (uint32_t i = 0; i < count; ++i) {
          if (!CheckItem(LoadBE32(data_ + array + 4 * i), s.offset, refusal)) return false;
        }
        return true;
      }
      case Operands::kBranch: {
        // The distance is signed and counts from the next opcode: next 120 with -20 gives 100. The
        // sum is made in 64 bits so that a large distance cannot wrap back into the stream.
        const int64_t target = static_cast<int64_t>(s.next) + static_cast<int32_t>(LoadBE32(record));
        if (target < start_ || target >= end_ || !OnBoundary(static_cast<uint32_t>(target))) {
          return refusal.Fail(s.offset, "a branch leaves its stream");
        }
        return true;
      }
      case Operands::kWith:
        // Reads the word as a size counted from the next opcode. Preparation later turns it into
        // an end offset, so this check belongs before the rewrite.
        return CheckBlockEnd(s.next, LoadBE32(record), s.offset, refusal);
      case Operands::kFunction: {
        const VyxFunctionRecord& f = VyxRecordAt<VyxFunctionRecord>(data_, s.record);
        // The body's opcodes follow in the same stream, so the walk has already decoded them and
        // only the place where the body ends is left to test.
        return CheckText(f.name, s.offset, refusal) &&
               CheckParameters(f.parameterCount, f.parameters, sizeof(kestrel::be_u32), 0, s.offset, refusal) &&
               CheckBlockEnd(s.next, f.bodySize, s.offset, refusal);
      }
      case Operands::kFunction2: {
        const VyxFunction2Record& f = VyxRecordAt<VyxFunction2Record>(data_, s.record);
        return CheckText(f.name, s.offset, refusal) &&
               CheckParameters(f.parameterCount, f.parameters, sizeof(VyxFunction2Parameter),
                               offsetof(VyxFunction2Parameter, name), s.offset, refusal) &&
               CheckBlockEnd(s.next, f.bodySize, s.offset, refusal);
      }
      case Operands::kTry: {
        const VyxTryRecord& t = VyxRecordAt<VyxTryRecord>(data_, s.record);
        const uint32_t trySize = t.trySize;
        const uint32_t catchSize = t.catchSize;
        // With the register flag set, the catch field is not treated as a text offset and goes
        // unchecked.
        if ((t.flags & kVyxTryToRegister) == 0 && !CheckText(t.catchName, s.offset, refusal)) return false;
        // The three blocks lie one after another, and each size is proven before it is added to
        // the next start, so the sums stay inside the stream. With next 40 and sizes 10, 6 and 4,
        // the ends 50, 56 and 60 must all be opcodes.
        if (!CheckBlockEnd(s.next, trySize, s.offset, refusal)) return false;
        if (!CheckBlockEnd(s.next + trySize, catchSize, s.offset, refusal)) return false;
        return CheckBlockEnd(s.next + trySize + catchSize, t.finallySize, s.offset, refusal);
      }
      default:
        return true;
    }
  }

  // A parameter list: count entries of entrySize bytes, each with a text offset at
  // nameAt.
  bool CheckParameters(uint32_t count, uint32_t array, uint32_t entrySize, uint32_t nameAt, uint32_t at,
                       Refusal& refusal) const {
    // As with item arrays, the division avoids an overflowing product.
    if (count != 0 && (array >= size_ || count > (size_ - array) / entrySize)) {
      return refusal.Fail(at, "a parameter list runs past the block");
    }
    for (uint32_t i = 0; i < count; ++i) {
      if (!CheckText(LoadBE32(data_ + array + entrySize * i + nameAt), at, refusal)) return false;
    }
    return true;
  }

  // The stream's code and its item arrays may overlap neither one another nor what
  // the movie's streams prepared before occupy.
  bool CheckSpans(const std::vector<Step>& steps, Refusal& refusal) {
    spans_.clear();
    spans_.push_back({start_, end_});
    for (const Step& s : steps) {
      if (s.operands != Operands::kItemList) continue;
      const VyxItemList& list = VyxRecordAt<VyxItemList>(data_, s.record);
      const uint32_t count = list.count;
      // The product cannot overflow here because CheckOperands has already fitted the array into
      // the block.
      if (count != 0) spans_.push_back({list.items, list.items + 4 * count});
    }
    std::sort(spans_.begin(), spans_.end(),
              [](const VyxMovieActions::Span& a, const VyxMovieActions::Span& b) { return a.first < b.first; });
    for (size_t i = 0; i < spans_.size(); ++i) {
      // After sorting by start, comparing neighbours is enough to find an overlap. Ends are
      // exclusive, so a span ending at 40 may touch one starting at 40. A shared array must be
      // refused: its slots would be rewritten twice, the second time taking an item number for a
      // table index.
      if (i > 0 && spans_[i].first < spans_[i - 1].last) {
        return refusal.Fail(start_, "an item array overlaps code or another item array");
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
  // Indexed by offset minus start_, not by the offset in the block.
  std::vector<bool> boundaries_;
};

// The prepared value of a constant item: every one but a pooled string holds one
// reference.
VyxValue* PrepareItem(const uint8_t* constants, uint32_t itemTable, uint32_t index) {
  const VyxConstItem& item = VyxRecordAt<VyxConstItem>(constants, itemTable + sizeof(VyxConstItem) * index);
  const uint32_t value = item.value;
  VyxValue* made = nullptr;
  switch (item.type) {
    case kVyxItemString: return StringPool::GetFromPool(reinterpret_cast<const char*>(constants + value));
    case kVyxItemUndefined: return gpUndefinedValue;
    case kVyxItemRegister: made = new VyxRegister(value); break;
    case kVyxItemBoolean: made = VyxBoolean::Make(value != 0); break;
    // The word's bits are taken as a float, not converted: 0x3F800000 gives 1.0.
    case kVyxItemFloat: made = VyxFloat::Make(std::bit_cast<float>(value)); break;
    case kVyxItemInteger: made = VyxInteger::Make(static_cast<int32_t>(value)); break;
    case kVyxItemLookup: made = new VyxLookup(value); break;
    default: break;
  }
  VyxAddRef(made);
  return made;
}

// Gives up a prepared item: a pooled string leaves the pool, any other value loses
// the reference the item held.
void DropItem(VyxValue* value) {
  // The pin count tells a pooled string from an ordinary one, so each goes back the way
  // PrepareItem obtained it.
  if (value != nullptr && value->Kind() == kVyxKindString && value->pinCount_ != 0) {
    StringPool::RemoveFromPool(static_cast<VyxString*>(value));
  } else {
    VyxRelease(value);
  }
}

// Visits each item slot of the item list whose record is at offset record, releasing
// pending temporaries after every 16.
template <typename Visit>
void ForEachItemSlot(uint8_t* data, uint32_t record, Visit visit) {
  const VyxItemList& list = VyxRecordAt<VyxItemList>(data, record);
  const uint32_t count = list.count;
  uint8_t* slots = data + list.items;
  for (uint32_t i = 0; i < count; ++i) {
    visit(slots + 4 * i);
    // A list of 40 releases after slots 16 and 32; the last eight are left to the release both
    // callers make after each opcode.
    if ((i + 1) % 16 == 0) VyxReleasePendingValues();
  }
}

// Walks a checked (or prepared) stream from start to its End.
template <typename Visit>
void Walk(const uint8_t* data, uint32_t size, uint32_t start, Visit visit) {
  uint32_t at = start;
  Step step;
  while (at < size && Decode(data, size, at, step)) {
    // The visitor may rewrite operands in place: next was worked out beforehand, from the operand
    // kind and not from the values. End is visited too.
    visit(step);
    if (step.opcode == kVyxOpEnd) return;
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
  // Kept so that a failure can put the caller's counter back; a refused stream has not moved it at
  // all.
  const int32_t firstItem = *counter;
  bool ok = true;
  Walk(data, movie.Size(), start, [&](const Step& s) {
    switch (s.operands) {
      case Operands::kWith: {
        uint8_t* record = data + s.record;
        // The size becomes the block's end offset: next 120 and size 30 store 150.
        StoreBE32(record, s.next + LoadBE32(record));
        break;
      }
      case Operands::kItemList:
        ForEachItemSlot(data, s.record, [&](uint8_t* slot) {
          const uint32_t number = static_cast<uint32_t>((*counter)++);
          // The slot still holds the table index here, so it must be read before the new number is
          // stored over it.
          VyxValue* value = PrepareItem(constants, checker.ItemTable(), LoadBE32(slot));
          if (!movie.SetItem(number, value)) {
            DropItem(value);
            // The walk goes on after a failure, so that all with words and slots are in prepared
            // form when the undo below reads them.
            ok = false;
          }
          StoreBE32(slot, number);
        });
        break;
      default:
        break;
    }
    VyxReleasePendingValues();
  });
  if (!ok) {
    // Out of memory part-way: the stream goes back to its bytes as they came.
    int32_t numbering = firstItem;
    unresolveStream(movie, start, &numbering);
    *counter = firstItem;
    VyxPrint("<WARNING> Vyx: movie \"%s\": no memory for its constant items\n", movie.Name());
    return false;
  }
  // Recorded only on success, so a stream that failed does not block a later attempt at the same
  // place.
  movie.AddSpans(checker.Spans());
  return true;
}

void VyxActionInterpreter::unresolveStream(VyxMovieActions& movie, uint32_t start, int32_t* counter) {
  uint8_t* data = movie.Data();
  VyxReleasePendingValues();
  Walk(data, movie.Size(), start, [&](const Step& s) {
    switch (s.operands) {
      case Operands::kWith: {
        uint8_t* record = data + s.record;
        // Reverses the preparation: 150 less next 120 gives the size 30 again. On a stream that
        // was not prepared this would spoil the word.
        StoreBE32(record, LoadBE32(record) - s.next);
        break;
      }
      case Operands::kFunction: {
        VyxFunctionRecord& f = VyxRecordAt<VyxFunctionRecord>(data, s.record);
        // Preparation does not touch these two fields; here they are set to the markers whatever
        // they hold.
        f.poolCount = kVyxPoolMarker0;
        f.poolItems = kVyxPoolMarker1;
        break;
      }
      case Operands::kFunction2: {
        VyxFunction2Record& f = VyxRecordAt<VyxFunction2Record>(data, s.record);
        f.poolCount = kVyxPoolMarker0;
        f.poolItems = kVyxPoolMarker1;
        break;
      }
      case Operands::kItemList:
        ForEachItemSlot(data, s.record, [&](uint8_t* slot) {
          // The item must be taken before the slot is overwritten, as the slot is what holds its
          // number.
          DropItem(movie.TakeItem(LoadBE32(slot)));
          // Slots are numbered in walk order from the caller's counter: starting at 10, three
          // slots become 10, 11 and 12 and the counter ends at 13.
          StoreBE32(slot, static_cast<uint32_t>((*counter)++));
        });
        break;
      default:
        break;
    }
    VyxReleasePendingValues();
  });
}
