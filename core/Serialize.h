#pragma once
// Serialised images: one block that holds objects in their run-time layout, loaded
// whole and restored in place. In the image every pointer is a byte offset from the
// image's first byte (0 is null) and every object of a restorable class begins with a
// 32-bit word holding the hash of its class name. Restoring turns offsets into console
// addresses, writes each object's dispatch-table address over its class word and lets
// the object restore its own members; nothing else changes and nothing is copied.
//
// Layout rule shared by every image format: blocks lie in the order of their first
// reference in a depth-first restore. A target at or after the end of the region
// restored so far is new (restored now); a target below it is a back reference. Each
// new block moves the end to its start plus its size rounded up: an object to 4
// bytes, a raw block to its alignment, a block-table block to 128, a text's length + 1
// to 4. tools/writers/ImageBuilder lays images out by this rule.
//
// Images come from disc, so the cursor checks what it uses: every offset and size
// against the image, every pointer field against the region already restored, every
// class hash against the registered classes, every object's class against the field's
// type, every object back reference against the objects this restore made. No word is
// written twice, nor over a byte a check relied on (a text's terminating zero, a
// pointer verified through a back reference), so overlapping blocks and cycles are
// refused or harmless. Objects nest at most kMaxNesting deep. The first fault prints
// one message naming the image and leaves the cursor failed; later operators do
// nothing, and the image's owner discards the half-restored image. The cursor keeps
// two bits per image byte of host memory for these checks while it lives; the image
// itself costs nothing beyond its block.
//
// Restorable classes are flat structs of byte-aligned console fields (be_u32,
// ConsolePtr, ...). The base part is the first member, named `base`; the root of
// every hierarchy is Serializable. A class gives its name and a static dispatch table
// built by MakeTable, and registers that table at start-up:
//
//   struct Node {
//     Serialize::Serializable base;
//     kestrel::be_u32 value;
//     kestrel::ConsolePtr<Node> next;
//     Serialize::string name;
//
//     static constexpr char kClassName[] = "Node";
//     static const Serialize::SerializableTable kTable;
//     void Serialize(::Serialize::In& in) { in >> next >> name; }
//     uint32_t SizeOf() const { return sizeof(Node); }  // optional: sizeof by default
//   };
//   constinit const Serialize::SerializableTable Node::kTable = Serialize::MakeTable<Node>();
//   static Serialize::RegisterSerializable s_nodeRestorer{Serialize::TableFor<Node>()};
//
// A hierarchy with operations of its own declares a table type whose first member,
// `base`, is its parent's table, holding entries `R (*)(Root*, A...)`, and names it
// `using Table = ...` in its root class; see DispatchTable. A hierarchy whose objects
// need tearing down adds a Destroy entry there; releasing an image releases only its
// block. (Inside a class that has a member named Serialize, spell the namespace
// ::Serialize.)

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"

class CMatrix;

namespace Serialize {

using kestrel::ConsolePtr;

class In;
class SerializableRegistry;
struct Serializable;

// The class hash of a name: one-at-a-time over the bytes taken as signed 8-bit values,
// with arithmetic right shifts, wrapping at 32 bits.
constexpr int32_t ClassHash(const char* name) {
  uint32_t h = 0;
  for (; *name != '\0'; ++name) {
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*name)));
    h += h << 10;
    h ^= static_cast<uint32_t>(static_cast<int32_t>(h) >> 6);
  }
  h += h << 3;
  h ^= static_cast<uint32_t>(static_cast<int32_t>(h) >> 11);
  h += h << 15;
  return static_cast<int32_t>(h);
}

// The identity of a restorable class (or of an abstract class of a hierarchy) and of
// its parent, for the type check of object pointer fields.
struct SerializableKind {
  const char* name;
  const SerializableKind* parent;
};

bool IsKindOf(const SerializableKind* kind, const SerializableKind* wanted);

// The dispatch table of a restorable class, in the slot order of the original
// interface. A restored object's first word holds this table's console address.
struct SerializableTable {
  const SerializableKind* kind;
  uint32_t fixedSize;  // sizeof the class: the bytes SizeOf may read
  void (*Serialize)(Serializable*, In&);
  uint32_t (*SizeOf)(const Serializable*);
  const char* (*ClassName)(const Serializable*);
  Serializable* (*Substitution)(Serializable*);
};

// The base part of every restorable class: the word that holds the class hash in the
// image and the dispatch-table address once restored. Calls go through the table.
struct Serializable {
  using Table = SerializableTable;
  static constexpr char kClassName[] = "Serializable";

  ConsolePtr<const SerializableTable> dispatch;

  const SerializableTable* GetTable() const { return dispatch.get(); }
  void Serialize(::Serialize::In& in) { GetTable()->Serialize(this, in); }
  uint32_t SizeOf() const { return GetTable()->SizeOf(this); }
  const char* ClassName() const { return GetTable()->ClassName(this); }
  Serializable* Substitution() { return GetTable()->Substitution(this); }
};
static_assert(sizeof(Serializable) == 4 && alignof(Serializable) == 1);

// --- Class traits --------------------------------------------------------------------

template <typename T>
using ParentOf = std::remove_cv_t<decltype(T::base)>;

// The kind of T, linked to its parent's.
template <typename T>
inline constexpr SerializableKind kKindOf{T::kClassName, &kKindOf<ParentOf<T>>};
template <>
inline constexpr SerializableKind kKindOf<Serializable>{Serializable::kClassName, nullptr};

// The table type of T: its own `Table`, else its parent's.
template <typename T>
struct TableTypeOf {
  using type = typename TableTypeOf<ParentOf<T>>::type;
};
template <typename T>
  requires requires { typename T::Table; }
struct TableTypeOf<T> {
  using type = typename T::Table;
};
template <typename T>
using TableOf = typename TableTypeOf<T>::type;

namespace detail {

template <typename T>
constexpr bool IsRestorable() {
  if constexpr (std::is_same_v<T, Serializable>) {
    return true;
  } else {
    // Flat: standard layout (so the base part shares the object's address), byte
    // aligned (images place objects anywhere), the base part first.
    if constexpr (!std::is_standard_layout_v<T> || alignof(T) != 1) {
      return false;
    } else {
      using Parent = ParentOf<T>;
      using Table = TableOf<T>;
      using ParentTable = TableOf<Parent>;
      bool tableExtends = std::is_same_v<Table, ParentTable>;
      if constexpr (!std::is_same_v<Table, ParentTable>) {
        if constexpr (std::is_standard_layout_v<Table>) {
          tableExtends = std::is_same_v<std::remove_cv_t<decltype(Table::base)>, ParentTable> &&
                         offsetof(Table, base) == 0;
        }
      }
      return offsetof(T, base) == 0 && tableExtends && IsRestorable<Parent>();
    }
  }
}

template <typename T>
struct Thunks {
  static T* Self(Serializable* object) { return reinterpret_cast<T*>(object); }
  static const T* Self(const Serializable* object) { return reinterpret_cast<const T*>(object); }
  static void Serialize(Serializable* object, In& in) { Self(object)->Serialize(in); }
  static uint32_t SizeOf(const Serializable* object) {
    if constexpr (requires(const T& t) { t.SizeOf(); }) {
      return Self(object)->SizeOf();
    } else {
      return sizeof(T);
    }
  }
  static const char* ClassName(const Serializable*) { return T::kClassName; }
  static Serializable* Substitution(Serializable* object) {
    if constexpr (requires(T& t) { t.Substitution(); }) {
      return Self(object)->Substitution();
    } else {
      return object;
    }
  }
};

template <typename Table>
constexpr const SerializableTable& BaseTable(const Table& table) {
  if constexpr (std::is_same_v<Table, SerializableTable>) {
    return table;
  } else {
    return BaseTable(table.base);
  }
}

}  // namespace detail

template <typename T>
concept Restorable =
    std::is_same_v<T, Serializable> ||
    (requires { typename ParentOf<T>; T::kClassName; } && detail::IsRestorable<T>());

// The base-table part of T's dispatch table (its first member chain).
template <typename T>
constexpr SerializableTable MakeTable() {
  static_assert(Restorable<T>, "restorable classes are flat, byte-aligned structs whose first "
                               "member `base` is the parent part");
  return SerializableTable{&kKindOf<T>,
                           static_cast<uint32_t>(sizeof(T)),
                           &detail::Thunks<T>::Serialize,
                           &detail::Thunks<T>::SizeOf,
                           &detail::Thunks<T>::ClassName,
                           &detail::Thunks<T>::Substitution};
}

// T's table (T::kTable, of type TableOf<T>) as registered.
template <typename T>
const SerializableTable& TableFor() {
  static_assert(Restorable<T>);
  static_assert(std::is_same_v<std::remove_cv_t<decltype(T::kTable)>, TableOf<T>>,
                "T::kTable must have T's table type");
  return detail::BaseTable(T::kTable);
}

// The Serializable part of a restorable object.
template <typename T>
constexpr Serializable& AsSerializable(T& object) {
  if constexpr (std::is_same_v<std::remove_cv_t<T>, Serializable>) {
    return object;
  } else {
    return AsSerializable(object.base);
  }
}
template <typename T>
constexpr const Serializable& AsSerializable(const T& object) {
  if constexpr (std::is_same_v<T, Serializable>) {
    return object;
  } else {
    return AsSerializable(object.base);
  }
}

// The dispatch table of an object of hierarchy T, as T's table type. The restore
// checks that an object reached through a ConsolePtr<T> is of a class derived from
// T, and TableFor checks at compile time that such a class's table begins with T's.
template <typename T>
const TableOf<T>* DispatchTable(const T& object) {
  static_assert(Restorable<T>);
  return reinterpret_cast<const TableOf<T>*>(AsSerializable(object).GetTable());
}

// The object as a T when its class is T or derived from it; null otherwise.
template <typename T>
T* As(Serializable* object) {
  static_assert(Restorable<T>);
  if (object == nullptr || !IsKindOf(object->GetTable()->kind, &kKindOf<T>)) return nullptr;
  return reinterpret_cast<T*>(object);
}

// Makes an object built at run time an object of class T, as restoring does: writes
// T's table address into its first word.
template <typename T>
void Construct(T& object) {
  AsSerializable(object).dispatch = &TableFor<T>();
}

// --- Field types ---------------------------------------------------------------------

// A text field: the characters (an offset in the image) and their count without the
// terminating zero. Image texts belong to their image: there is nothing to release.
struct string {
  ConsolePtr<const char> characters;
  kestrel::be_u32 length;

  const char* c_str() const { return characters.get(); }
};
static_assert(sizeof(string) == 8 && alignof(string) == 1);

// A block table: a count, then count pairs {block offset, block size}.
struct BLOB_table {
  struct Entry {
    ConsolePtr<uint8_t> block;
    kestrel::be_i32 size;
  };
  kestrel::be_i32 count;

  Entry* Entries() { return reinterpret_cast<Entry*>(reinterpret_cast<uint8_t*>(this) + 4); }
  const Entry* Entries() const {
    return reinterpret_cast<const Entry*>(reinterpret_cast<const uint8_t*>(this) + 4);
  }
};
static_assert(sizeof(BLOB_table) == 4 && sizeof(BLOB_table::Entry) == 8);

// A matrix held in an image: 16 big-endian floats, row-major as CMatrix. Restoring it
// changes nothing.
struct Matrix {
  kestrel::be_f32 m[4][4];

  CMatrix Get() const;
  void Set(const CMatrix& matrix);
};
static_assert(sizeof(Matrix) == 64 && alignof(Matrix) == 1);

// One raw-block pointer field: its size in bytes and its alignment (a power of two),
// which rounds the block when it is new. Elements are byte-aligned console types.
// Compute a size from a count in 64 bits (uint64_t{count} * 4), so that a count read
// from the image cannot wrap to a small size.
struct Blob {
  template <typename T>
  Blob(ConsolePtr<T>& field, uint64_t size, uint32_t alignment)
      : field(&field), size(size), alignment(alignment) {
    static_assert(std::is_void_v<T> || alignof(T) == 1, "image blocks hold console field types");
  }
  void* field;
  uint64_t size;
  uint32_t alignment;
};

// A character array field: count bytes, alignment as asked (0 counts as 1) but at
// least 4.
struct ArrayWrapper {
  void* field;
  uint32_t count;
  uint32_t alignment;
};
template <typename T>
ArrayWrapper Array(ConsolePtr<T>& field, uint32_t count, uint32_t alignment = 0) {
  static_assert(sizeof(T) == 1, "a character array");
  return ArrayWrapper{&field, count, alignment};
}

// A field pointing at a raw block of count object pointers, each restored in turn.
template <typename T>
struct ObjectArray {
  ConsolePtr<ConsolePtr<T>>* field;
  uint32_t count;
};
template <typename T>
ObjectArray<T> Objects(ConsolePtr<ConsolePtr<T>>& field, uint32_t count) {
  static_assert(Restorable<T>);
  return ObjectArray<T>{&field, count};
}

// --- The restore cursor --------------------------------------------------------------

class In {
 public:
  // Objects nest (a new object reached from one being restored) at most this deep.
  // Each level costs a few stack frames on the loading thread (about 450 bytes in a
  // sanitized build), which may be the background worker.
  static constexpr int kMaxNesting = 512;

  enum class Target { Null, Old, New, Refused };

  // image: the loaded block (console memory); name: the file it came from, for
  // messages; registry: the restorable classes (the program's by default).
  In(void* image, uint32_t size, const char* name,
     const SerializableRegistry* registry = nullptr);
  ~In();
  In(const In&) = delete;
  In& operator=(const In&) = delete;

  // For a root structure at the image start: marks [image, block + length) restored.
  // Must come first.
  void start(void* block, uint32_t length);
  // For a root object of class T (or derived) at the image start: restores it.
  template <typename T>
  T* RootObject() {
    static_assert(Restorable<T>);
    return reinterpret_cast<T*>(RestoreRootObject(&kKindOf<T>));
  }

  // Converts one pointer field whose target must have `bytes` bytes inside the image.
  // New: the target is new and must be restored now. The operators build on it;
  // formats restore raw blocks with RestoreBlock, which also moves the restored end.
  Target serialize_ptr(void* field, uint64_t bytes);
  // Restores an object pointer field typed for `kind`; the object, or null.
  Serializable* RestoreObject(void* field, const SerializableKind* kind);
  // Restores a raw-block pointer field.
  Target RestoreBlock(void* field, uint64_t size, uint32_t alignment);
  // Restores a text field.
  void RestoreText(string& text);
  // For a pointer that an earlier restore converted (a block reached again by a back
  // reference): true when it is null or a restored object of `kind`.
  bool VerifyObject(const void* field, const SerializableKind* kind);

  // True when [field, field + bytes) lies inside the region restored so far (the
  // block that holds the field was restored); otherwise fails the restore.
  bool CheckField(const void* field, uint64_t bytes);

  // Ends the restore as failed with a message naming the image (the first one only).
  void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Failed() const { return m_failed; }
  explicit operator bool() const { return !m_failed; }
  const char* Error() const { return m_error; }

  uint8_t* ImageStart() const { return m_start; }
  uint32_t ImageSize() const { return m_size; }
  // End of the restored region, as a byte offset from the image start (it can pass
  // the image's end by the rounding of the last block).
  uint64_t RestoredEnd() const { return m_end; }
  const char* Name() const { return m_name; }

 private:
  Serializable* RestoreRootObject(const SerializableKind* kind);
  Serializable* RestoreNewObject(uint32_t offset, const SerializableKind* kind);
  bool FieldOffset(const void* field, uint64_t bytes, uint64_t& offset);
  enum Mark : int { kObjectStart, kFixed };
  bool AllocateMarks();
  void SetMark(Mark mark, uint32_t offset);
  bool HasMark(Mark mark, uint64_t offset) const;
  void FixBytes(uint64_t offset, uint32_t count);
  bool WriteWord(uint64_t offset, uint32_t value);

  uint8_t* m_start;
  uint64_t m_end = 0;
  uint32_t m_size;
  const char* m_name;
  const SerializableRegistry* m_registry;
  bool m_failed = false;
  int m_depth = 0;
  uint32_t m_lastOffset = 0;  // offset of the target of the last converted pointer
  // Two planes of one bit per image byte: a restored object starts here; the byte is
  // fixed (written by the restore, or a value a check relied on).
  uint8_t* m_marks = nullptr;
  uint64_t m_markPlaneBytes = 0;
  char m_error[192] = {};
};

// The restore operators, one per kind of field; each returns the cursor, which tests
// false once the restore has failed (`if (!(in >> field)) return;`).
In& operator>>(In& in, const Blob& blob);
In& operator>>(In& in, BLOB_table& table);
In& operator>>(In& in, string& text);
In& operator>>(In& in, const ArrayWrapper& array);
inline In& operator>>(In& in, Matrix&) { return in; }

template <typename T>
  requires Restorable<T>
In& operator>>(In& in, ConsolePtr<T>& field) {
  in.RestoreObject(&field, &kKindOf<T>);
  return in;
}

template <typename T>
In& operator>>(In& in, const ObjectArray<T>& array) {
  const In::Target target = in.RestoreBlock(array.field, uint64_t{array.count} * 4, 4);
  if (target != In::Target::New && target != In::Target::Old) return in;
  ConsolePtr<T>* elements = array.field->get();
  for (uint32_t i = 0; i < array.count && in; ++i) {
    if (target == In::Target::New) {
      in.RestoreObject(&elements[i], &kKindOf<T>);
    } else {
      in.VerifyObject(&elements[i], &kKindOf<T>);
    }
  }
  return in;
}

}  // namespace Serialize
