// Restores arbitrary bytes as a serialised image (copied into a console-memory block of
// exactly their size) whose root is an object of a few registered classes. A restore
// either fails with a message or yields objects whose every pointer, text and block
// lies inside the image; both are checked here by walking what was restored.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/IRegisterSerializable.h"
#include "core/Serialize.h"
#include "core/VOP.h"

namespace {

using kestrel::be_i32;
using kestrel::be_u32;
using kestrel::ConsolePtr;

// next, other, name, data (count words), items (count object pointers).
struct FuzzNode {
  Serialize::Serializable base;
  ConsolePtr<FuzzNode> next;
  ConsolePtr<Serialize::Serializable> other;
  Serialize::string name;
  ConsolePtr<be_u32> data;
  be_u32 dataCount;
  ConsolePtr<ConsolePtr<Serialize::Serializable>> items;
  be_u32 itemCount;

  static constexpr char kClassName[] = "FuzzNode";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In& in) {
    in >> next >> other >> name >> ::Serialize::Blob(data, uint64_t{dataCount} * 4, 4) >>
        ::Serialize::Objects(items, itemCount);
  }
};
// Defined after the struct because MakeTable needs the complete type. As constinit it is
// initialised at compile time, so the registration object below can take the table whatever order
// static constructors run in.
constinit const Serialize::SerializableTable FuzzNode::kTable = Serialize::MakeTable<FuzzNode>();
Serialize::RegisterSerializable g_fuzzNodeRestorer{Serialize::TableFor<FuzzNode>()};

// A block table as the tail; its size follows the count.
struct FuzzTable {
  Serialize::Serializable base;
  Serialize::BLOB_table table;

  static constexpr char kClassName[] = "FuzzTable";
  static const Serialize::SerializableTable kTable;
  // The sum is made in 64 bits and clamped. A count of 3 gives 32 bytes and a zero or negative
  // count gives 8, while 536870911 gives 4294967296, which 32 bits would wrap to 0; it is returned
  // as UINT32_MAX.
  uint32_t SizeOf() const {
    const int32_t count = table.count;
    const uint64_t size = 8 + (count > 0 ? uint64_t{static_cast<uint32_t>(count)} * 8 : 0);
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  }
  void Serialize(::Serialize::In& in) { in >> table; }
};
constinit const Serialize::SerializableTable FuzzTable::kTable = Serialize::MakeTable<FuzzTable>();
Serialize::RegisterSerializable g_fuzzTableRestorer{Serialize::TableFor<FuzzTable>()};

// An odd-sized object with a character array and a size word that SizeOf trusts.
struct FuzzLeaf {
  Serialize::Serializable base;
  be_u32 claimedSize;
  ConsolePtr<char> characters;
  be_u32 characterCount;
  uint8_t flag;

  static constexpr char kClassName[] = "FuzzLeaf";
  static const Serialize::SerializableTable kTable;
  // Returns a word of the image unchanged, so the restore and the walk both meet sizes that have
  // nothing to do with the real layout.
  uint32_t SizeOf() const { return claimedSize; }
  void Serialize(::Serialize::In& in) { in >> ::Serialize::Array(characters, characterCount, flag); }
};
constinit const Serialize::SerializableTable FuzzLeaf::kTable = Serialize::MakeTable<FuzzLeaf>();
Serialize::RegisterSerializable g_fuzzLeafRestorer{Serialize::TableFor<FuzzLeaf>()};

// Follows the restored pointers depth first, checking each range against the block before reading
// through it.
struct Walk {
  const uint8_t* start;
  uint32_t size;
  // Visits left. Pointers may form a cycle, such as a node whose next is itself, and no visited
  // set is kept, so this is what ends the recursion.
  int budget;

  // Compares offsets in 64 bits rather than forming an end pointer that could overflow. With a
  // size of 100, offset 96 passes for 4 bytes and fails for 5.
  bool Inside(const void* p, uint64_t bytes) const {
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= start && static_cast<uint64_t>(b - start) + bytes <= size;
  }
  void Require(bool condition, const char* what) const {
    if (condition) return;
    std::fprintf(stderr, "restored image breaks: %s\n", what);
    std::abort();
  }

  void Visit(const Serialize::Serializable* object) {
    if (object == nullptr || --budget < 0) return;
    // Must come before SizeOf, which is called on the object itself.
    Require(Inside(object, 4), "object inside the image");
    const uint32_t size = object->SizeOf();
    Require(Inside(object, size), "object size inside the image");
    if (auto* node = Serialize::As<FuzzNode>(const_cast<Serialize::Serializable*>(object))) {
      if (node->name.characters) {
        // One more byte for the terminator, widened first so that a length of 4294967295 does not
        // wrap to 0. The next check reads that byte, so the order matters.
        Require(Inside(node->name.c_str(), uint64_t{node->name.length} + 1), "text inside");
        Require(node->name.c_str()[node->name.length] == '\0', "text terminated");
      }
      if (node->data) Require(Inside(node->data.get(), uint64_t{node->dataCount} * 4), "data inside");
      Visit(node->next ? &node->next->base : nullptr);
      Visit(node->other.get());
      if (node->items) {
        Require(Inside(node->items.get(), uint64_t{node->itemCount} * 4), "items inside");
        // Testing the budget here too ends a long array once the visits are spent.
        for (uint32_t i = 0; i < node->itemCount && budget > 0; ++i) Visit(node->items.get()[i].get());
      }
    } else if (auto* table = Serialize::As<FuzzTable>(const_cast<Serialize::Serializable*>(object))) {
      // The count is signed, so a negative one runs no iterations.
      for (int32_t i = 0; i < table->table.count; ++i) {
        const auto& entry = table->table.Entries()[i];
        // As unsigned, a size of -1 becomes 4294967295 and fails the check.
        if (entry.block) Require(Inside(entry.block.get(), static_cast<uint32_t>(entry.size)), "table block inside");
      }
    } else if (auto* leaf = Serialize::As<FuzzLeaf>(const_cast<Serialize::Serializable*>(object))) {
      if (leaf->characters) Require(Inside(leaf->characters.get(), leaf->characterCount), "characters inside");
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  auto* block = static_cast<uint8_t*>(VOP_alloc("fuzz image", static_cast<int32_t>(size), 0));
  if (block == nullptr) return 0;
  std::memcpy(block, data, size);
  {
    // The restore works in the block itself, and this scope ends the reader's life before the
    // block is freed.
    Serialize::In in(block, static_cast<uint32_t>(size), "fuzz.img");
    Serialize::Serializable* root = in.RootObject<Serialize::Serializable>();
    // A refused image is a valid outcome, so only a successful restore is walked.
    if (in) {
      Walk walk{block, static_cast<uint32_t>(size), 10000};
      walk.Visit(root);
    }
  }
  VOP_free(block);
  return 0;
}
