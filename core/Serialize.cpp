/*
 * Turns a loaded image into live objects in place, one pointer field at a time. Pointer fields go
 * through serialize_ptr, which compares the target's offset with m_end: at or past it the target
 * is new and the caller advances m_end, below it the target is a back reference. A new object's
 * Serialize entry applies the operators to its own fields, so the restore recurses depth-first.
 * m_lastOffset carries the target between these steps and holds only until the next conversion.
 * start or RestoreRootObject must come first: while m_end is 0, no field passes FieldOffset.
 */
#include "core/Serialize.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/CMatrix.h"
#include "core/IRegisterSerializable.h"
#include "core/Print.h"

namespace Serialize {

namespace {

// Needs a power-of-two alignment: RoundUp(13, 4) is 16 & ~3 = 16. Working in 64 bits keeps a
// 32-bit size near the top of its range from wrapping to 0.
constexpr uint64_t RoundUp(uint64_t size, uint64_t alignment) {
  return (size + alignment - 1) & ~(alignment - 1);
}

// value & (value - 1) clears the lowest set bit, so 12 & 11 leaves 8 and is rejected. Zero needs
// its own test because it would leave 0 as well.
constexpr bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

}  // namespace

// Kinds match by address, not by name. A null on either side gives false, since the loop ends
// before it could compare a null kind.
bool IsKindOf(const SerializableKind* kind, const SerializableKind* wanted) {
  for (; kind != nullptr; kind = kind->parent) {
    if (kind == wanted) return true;
  }
  return false;
}

// Goes element by element because the image holds big-endian floats; a block copy would keep the
// image's byte order.
CMatrix Matrix::Get() const {
  CMatrix matrix;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) matrix.m[row][column] = m[row][column];
  }
  return matrix;
}

void Matrix::Set(const CMatrix& matrix) {
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) m[row][column] = matrix.m[row][column];
  }
}

In::In(void* image, uint32_t size, const char* name, const SerializableRegistry* registry)
    : m_start(static_cast<uint8_t*>(image)),
      m_size(size),
      m_name(name != nullptr ? name : "(unnamed image)"),
      m_registry(registry != nullptr ? registry : &SerializableRegistry::Program()) {
  if (image == nullptr || size == 0) {
    Fail("no image (%u bytes)", size);
  } else if (!kestrel::InConsoleArena(image, size)) {
    // Restored pointers are console addresses: the image must be console memory.
    Fail("image at %p is not in console memory", image);
  }
}

In::~In() { delete[] m_marks; }

void In::Fail(const char* format, ...) {
  if (m_failed) return;
  m_failed = true;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(m_error, sizeof m_error, format, arguments);
  va_end(arguments);
  PRINT_string(PRINT_CHANNEL_ALERT, "Serialize: %s: %s\n", m_name, m_error);
}

bool In::CheckField(const void* field, uint64_t bytes) {
  uint64_t offset = 0;
  return !m_failed && FieldOffset(field, bytes, offset);
}

// Both limits are needed because rounding can carry m_end past the image. In a 10-byte image, a
// 6-byte object at offset 4 sets m_end to 12; a 4-byte field at offset 8 passes that limit but not
// m_size.
bool In::FieldOffset(const void* field, uint64_t bytes, uint64_t& offset) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(field);
  const uintptr_t start = reinterpret_cast<uintptr_t>(m_start);
  // A field belongs to a block restored already: it lies below the restored end.
  if (address < start || address - start + bytes > m_end || address - start + bytes > m_size) {
    Fail("field at image offset %lld lies outside the restored region (%llu bytes)",
         static_cast<long long>(address - start), static_cast<unsigned long long>(m_end));
    return false;
  }
  offset = address - start;
  return true;
}

void In::start(void* block, uint32_t length) {
  if (m_failed) return;
  const uintptr_t address = reinterpret_cast<uintptr_t>(block);
  const uintptr_t start = reinterpret_cast<uintptr_t>(m_start);
  // A nonzero m_end means that restoring has begun. In the next test the block's offset is
  // compared with m_size before being subtracted from it, so the remaining space cannot wrap.
  if (m_end != 0) {
    Fail("root structure started after restoring began");
  } else if (address < start || address - start > m_size || length > m_size - (address - start)) {
    Fail("root structure of %u bytes does not fit the image (%u bytes)", length, m_size);
  } else {
    m_end = address - start + length;
  }
}

In::Target In::serialize_ptr(void* field, uint64_t bytes) {
  uint64_t fieldOffset = 0;
  if (m_failed || !FieldOffset(field, 4, fieldOffset)) return Target::Refused;
  const uint32_t stored = kestrel::LoadBE32(field);
  // A null field is neither written nor marked, and m_lastOffset keeps its earlier value.
  if (stored == 0) return Target::Null;
  // Testing stored first keeps m_size - stored from wrapping. With 100 image bytes, offset 96
  // leaves 4, so a target of 8 bytes is refused.
  if (stored >= m_size || bytes > m_size - stored) {
    Fail("pointer at offset %llu to offset %u (%llu bytes) runs past the image's %u bytes",
         static_cast<unsigned long long>(fieldOffset), stored,
         static_cast<unsigned long long>(bytes), m_size);
    return Target::Refused;
  }
  // From here the field holds a console address, so converting the same field a second time is
  // refused by its fixed marks.
  if (!WriteWord(fieldOffset, kestrel::ToConsole(m_start + stored))) return Target::Refused;
  m_lastOffset = stored;
  // m_end stays put here, because an object's size is known only once its class has been found.
  // With m_end at 64, offset 64 is New and offset 60 is Old.
  return stored >= m_end ? Target::New : Target::Old;
}

In::Target In::RestoreBlock(void* field, uint64_t size, uint32_t alignment) {
  if (m_failed) return Target::Refused;
  if (!IsPowerOfTwo(alignment)) {
    Fail("raw block alignment %u is not a power of two", alignment);
    return Target::Refused;
  }
  const Target target = serialize_ptr(field, size);
  // The size is rounded, not the start: 10 bytes at offset 100 with alignment 128 move the end to
  // 228.
  if (target == Target::New) m_end = m_lastOffset + RoundUp(size, alignment);
  return target;
}

bool In::AllocateMarks() {
  if (m_marks != nullptr) return true;
  // Host memory for the cursor's bookkeeping, released with it: the image itself
  // gains nothing.
  m_markPlaneBytes = (uint64_t{m_size} + 7) / 8;
  // The empty parentheses clear every bit. An image of 10 bytes takes (10 + 7) / 8 = 2 bytes per
  // plane, 4 in all.
  m_marks = new (std::nothrow) uint8_t[2 * m_markPlaneBytes]();
  if (m_marks == nullptr) Fail("out of memory for the restore marks of %u bytes", m_size);
  return m_marks != nullptr;
}

// Needs allocated marks and an offset inside the image. Offset 10 is bit 2 of byte 1 in its plane.
void In::SetMark(Mark mark, uint32_t offset) {
  m_marks[mark * m_markPlaneBytes + (offset >> 3)] |= static_cast<uint8_t>(1u << (offset & 7));
}

// Answers false without marks or past the image, so callers may pass an offset they have not
// checked.
bool In::HasMark(Mark mark, uint64_t offset) const {
  return m_marks != nullptr && offset < m_size &&
         (m_marks[mark * m_markPlaneBytes + (offset >> 3)] & (1u << (offset & 7))) != 0;
}

void In::FixBytes(uint64_t offset, uint32_t count) {
  for (uint64_t i = offset; i < offset + count && i < m_size; ++i) {
    SetMark(kFixed, static_cast<uint32_t>(i));
  }
}

bool In::WriteWord(uint64_t offset, uint32_t value) {
  // A word is written once, and never over bytes a check relied on: a text's
  // terminating zero or a pointer verified through a back reference can share bytes
  // with a word of a block still being restored (overlapping blocks).
  if (!AllocateMarks()) return false;
  // All four bytes are tested before the store, so a refusal leaves the word intact. A word at
  // offset 10 collides with one fixed at 8 through bytes 10 and 11. The caller must have checked
  // that the word lies inside the image.
  for (uint64_t i = offset; i < offset + 4; ++i) {
    if (HasMark(kFixed, i)) {
      Fail("offset %llu would be rewritten after the restore relied on it (overlapping blocks)",
           static_cast<unsigned long long>(i));
      return false;
    }
  }
  kestrel::StoreBE32(m_start + offset, value);
  FixBytes(offset, 4);
  return true;
}

Serializable* In::RestoreNewObject(uint32_t offset, const SerializableKind* kind) {
  // m_depth counts the Serialize calls in progress, which bounds the recursion on the stack.
  if (m_depth >= kMaxNesting) {
    Fail("objects nest deeper than %d at offset %u", kMaxNesting, offset);
    return nullptr;
  }
  if (!AllocateMarks()) return nullptr;
  uint8_t* bytes = m_start + offset;
  // Four bytes are readable here: RestoreObject had serialize_ptr check them, and
  // RestoreRootObject refuses a smaller image.
  const int32_t hash = static_cast<int32_t>(kestrel::LoadBE32(bytes));
  const SerializableRegistry::Lookup lookup = m_registry->Find(hash);
  if (lookup.restorer == nullptr) {
    if (lookup.sharing[0] != nullptr) {
      Fail("class hash 0x%08X at offset %u is shared by classes \"%s\" and \"%s\"",
           static_cast<uint32_t>(hash), offset, lookup.sharing[0]->Name(),
           lookup.sharing[1]->Name());
    } else {
      Fail("unknown class hash 0x%08X at offset %u", static_cast<uint32_t>(hash), offset);
    }
    return nullptr;
  }
  const SerializableTable* table = lookup.restorer->Table();
  if (!IsKindOf(table->kind, kind)) {
    Fail("object at offset %u is a %s where a %s is expected", offset, table->kind->name,
         kind->name);
    return nullptr;
  }
  // Must precede the SizeOf call, which may read any field of the class.
  if (table->fixedSize > m_size - offset) {
    Fail("%s at offset %u needs %u bytes; the image has %u", table->kind->name, offset,
         table->fixedSize, m_size - offset);
    return nullptr;
  }
  Serializable* object = reinterpret_cast<Serializable*>(bytes);
  // Writes the table address over the class word (as Restore would), checked.
  if (!WriteWord(offset, kestrel::ToConsole(table))) return nullptr;
  // Marked before the members are restored, so that a child pointing back to this object passes
  // VerifyObject.
  SetMark(kObjectStart, offset);
  // Runs while the object's own pointer fields still hold image offsets, so a SizeOf must not
  // follow them.
  const uint32_t size = table->SizeOf(object);
  if (size < table->fixedSize || size > m_size - offset) {
    Fail("%s at offset %u gives a size of %u bytes; the image has %u", table->kind->name, offset,
         size, m_size - offset);
    return nullptr;
  }
  // Must move before Serialize runs: the object's fields have to lie below m_end to be accepted,
  // and its first new child is expected at or after it. A size of 22 at offset 0 gives 24.
  m_end = offset + RoundUp(size, 4);
  ++m_depth;
  table->Serialize(object, *this);
  --m_depth;
  return m_failed ? nullptr : object;
}

// Asks for only the 4 bytes of the class word, since the full size depends on the class. An Old
// target is checked through the field just converted; Null and Refused both return null.
Serializable* In::RestoreObject(void* field, const SerializableKind* kind) {
  const Target target = serialize_ptr(field, 4);
  if (target == Target::New) return RestoreNewObject(m_lastOffset, kind);
  if (target != Target::Old) return nullptr;
  return VerifyObject(field, kind) ? reinterpret_cast<Serializable*>(m_start + m_lastOffset)
                                   : nullptr;
}

bool In::VerifyObject(const void* field, const SerializableKind* kind) {
  uint64_t fieldOffset = 0;
  if (m_failed || !FieldOffset(field, 4, fieldOffset)) return false;
  if (!AllocateMarks()) return false;
  // The field holds a console address by now, not an offset. If it lies below the image, the
  // subtraction below wraps, and the address < start test rejects it.
  const uint32_t address = kestrel::LoadBE32(field);
  FixBytes(fieldOffset, 4);  // this pointer is now known good: nothing may rewrite it
  if (address == 0) return true;
  const uint64_t start = kestrel::ToConsole(m_start);
  const uint64_t offset = address - start;
  // The target must be an object this restore has made; anything else (a raw block,
  // the middle of an object, a stored offset never converted) is refused.
  if (address < start || !HasMark(kObjectStart, offset)) {
    Fail("object pointer at offset %llu refers to offset %lld, where no object was restored",
         static_cast<unsigned long long>(fieldOffset),
         static_cast<long long>(int64_t{address} - static_cast<int64_t>(start)));
    return false;
  }
  const auto* object = reinterpret_cast<const Serializable*>(m_start + offset);
  const SerializableKind* objectKind = object->GetTable()->kind;
  if (!IsKindOf(objectKind, kind)) {
    Fail("object at offset %llu is a %s where a %s is expected",
         static_cast<unsigned long long>(offset), objectKind->name, kind->name);
    return false;
  }
  return true;
}

Serializable* In::RestoreRootObject(const SerializableKind* kind) {
  if (m_failed) return nullptr;
  if (m_end != 0) {
    Fail("root object restored after restoring began");
    return nullptr;
  }
  if (m_size < 4) {
    Fail("image of %u bytes holds no object", m_size);
    return nullptr;
  }
  // No pointer field leads to the root, so serialize_ptr is bypassed. A stored offset of 0 means
  // null, so no converted field can refer back to this object.
  return RestoreNewObject(0, kind);
}

In& operator>>(In& in, const Blob& blob) {
  in.RestoreBlock(blob.field, blob.size, blob.alignment);
  return in;
}

In& operator>>(In& in, const ArrayWrapper& array) {
  // 0 and 2 both become 4, and 16 stays 16; a value such as 6 passes through and RestoreBlock
  // refuses it.
  uint32_t alignment = array.alignment == 0 ? 1 : array.alignment;
  if (alignment < 4) alignment = 4;
  in.RestoreBlock(array.field, array.count, alignment);
  return in;
}

In& operator>>(In& in, BLOB_table& table) {
  // Only the count is checked first, because it must be read to learn the table's length: 3
  // entries make 4 + 3 * 8 = 28 bytes.
  if (!in.CheckField(&table, 4)) return in;
  const int32_t count = table.count;
  if (count < 1) return in;
  // The whole table belongs to a restored block.
  if (!in.CheckField(&table, 4 + uint64_t{static_cast<uint32_t>(count)} * 8)) return in;
  BLOB_table::Entry* entries = table.Entries();
  for (int32_t i = 0; i < count && in; ++i) {
    const int32_t size = entries[i].size;
    // Tested before the cast below, which would turn -1 into 4294967295.
    if (size < 0) {
      in.Fail("block table entry %d has a negative size %d", i, size);
      break;
    }
    in.RestoreBlock(&entries[i].block, static_cast<uint32_t>(size), 128);
  }
  return in;
}

In& operator>>(In& in, string& text) {
  in.RestoreText(text);
  return in;
}

void In::RestoreText(string& text) {
  if (!CheckField(&text, sizeof text)) return;
  // The characters occupy length + 1 bytes with alignment 4.
  const uint32_t length = text.length;
  // The 64-bit sum keeps a length of 0xFFFFFFFF from becoming 0 bytes. A length of 5 at offset 40
  // puts the terminator at 45 and, for a new block, the end at 48.
  const Target target = RestoreBlock(&text.characters, uint64_t{length} + 1, 4);
  // A null text returns here with its length left unchecked against any characters.
  if (target != Target::New && target != Target::Old) return;
  const uint64_t terminator = m_lastOffset + uint64_t{length};
  if (m_start[terminator] != '\0') {
    Fail("text of %u characters at offset %u is not terminated", length, m_lastOffset);
    return;
  }
  if (AllocateMarks()) FixBytes(terminator, 1);
}

}  // namespace Serialize
