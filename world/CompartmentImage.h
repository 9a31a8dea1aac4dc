#pragma once
// The compartment image: one in-place serialised block (see core/Serialize.h) that
// holds a compartment's model modules, its tables and its partition tree. Every
// multi-byte value is big-endian for the image's whole life; offset fields hold byte
// offsets from the image start (0: none) until the restore turns them into console
// addresses.
//
// Layout, in the order the restore visits it: the header (84 bytes); the blob (its
// length rounded up to 128); the four block tables at 0x14, 0x1C, 0x24, 0x2C, each
// followed by its blocks (rounded to 128); the material-animation table and its
// records (72 bytes with their first key, then their further keys); the instance-
// definition table with each 96-byte definition followed
// by its block table; the two primer tables; then the partition tree depth first,
// each node followed by its children (first child first) and each leaf by its list
// table and lists.

#include <cstdint>

#include "core/BigEndian.h"
#include "core/Serialize.h"
#include "platform/arena/ConsoleAddress.h"

struct PartitionNode;

struct CPTHeader {
  kestrel::be_u32 firstWord;  // not read
  kestrel::be_u32 size;       // the image's size in bytes
  kestrel::ConsolePtr<uint8_t> blob;  // a shape file or the models' shared data
  kestrel::be_u32 blobSize;
  kestrel::be_i32 blobCountWord;  // not read
  kestrel::ConsolePtr<Serialize::BLOB_table> shapeTable;  // animated shape files
  kestrel::be_i32 shapeCount;
  kestrel::ConsolePtr<Serialize::BLOB_table> tableA;  // restored, not read
  kestrel::be_i32 tableACount;
  kestrel::ConsolePtr<Serialize::BLOB_table> tableB;  // restored, not read
  kestrel::be_i32 tableBCount;
  kestrel::ConsolePtr<Serialize::BLOB_table> modelTable;  // model modules
  kestrel::be_i32 modelCount;
  kestrel::ConsolePtr<uint8_t> instanceDefTable;
  kestrel::be_i32 instanceDefCount;
  kestrel::ConsolePtr<uint8_t> materialAnimTable;
  kestrel::be_i32 materialAnimCount;
  kestrel::ConsolePtr<uint8_t> primerTables[2];  // of models 0 and 1
  kestrel::ConsolePtr<PartitionNode> root;
  kestrel::be_i32 lastWord;  // not read
};
static_assert(sizeof(CPTHeader) == 84, "the compartment image header is 84 bytes");
static_assert(offsetof(CPTHeader, shapeTable) == 0x14 && offsetof(CPTHeader, modelTable) == 0x2C);
static_assert(offsetof(CPTHeader, instanceDefTable) == 0x34 && offsetof(CPTHeader, materialAnimTable) == 0x3C);
static_assert(offsetof(CPTHeader, primerTables) == 0x44 && offsetof(CPTHeader, root) == 0x4C);

// A box of the partition tree: three half extents, three unit axes, the centre.
struct CptBox {
  kestrel::be_f32 halfExtents[3];
  kestrel::be_f32 axes[3][3];
  kestrel::be_f32 centre[3];
};
static_assert(sizeof(CptBox) == 60);

// One geometry of a leaf: which geometry of the model, its flags, and the two slots
// the model's bound variables fill (the light index and the render selector).
struct CptGeometryRecord {
  kestrel::be_i32 geometryIndex;
  kestrel::be_u32 unused;
  kestrel::be_u32 flags;
  kestrel::ConsolePtr<uint8_t> lightSlot;
  kestrel::ConsolePtr<uint8_t> selectorSlot;
};
static_assert(sizeof(CptGeometryRecord) == 20);

// The partition tree's nodes. The kind field says what a node is (0 branch, 1 leaf);
// the restore checks that it agrees with the node's class, so a node is always read
// as the class it was restored as.
struct PartitionNode {
  enum Kind : int32_t { kBranch = 0, kLeaf = 1 };
  static constexpr uint32_t kHasVisibleGeometry = 0x2000;

  Serialize::Serializable base;
  kestrel::be_i32 kind;
  kestrel::be_u32 flags;  // computed at run time
  CptBox box;

  static constexpr char kClassName[] = "PartitionNode";
  static const Serialize::SerializableTable kTable;
  // A node of no kind cannot be walked: the restore refuses it.
  void Serialize(::Serialize::In& in);
};
static_assert(sizeof(PartitionNode) == 72);

struct BranchNode {
  PartitionNode base;
  kestrel::ConsolePtr<PartitionNode> children[2];

  static constexpr char kClassName[] = "BranchNode";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In& in);
};
static_assert(sizeof(BranchNode) == 80);

struct LeafNode {
  PartitionNode base;
  // {s32 model count, then one offset per model to {s32 n, n geometry records}}.
  kestrel::ConsolePtr<uint8_t> lists;
  kestrel::be_u32 unused;

  static constexpr char kClassName[] = "LeafNode";
  static const Serialize::SerializableTable kTable;
  void Serialize(::Serialize::In& in);

  // The geometry records of model m and their count; null (count 0) when the leaf
  // has no list for that model.
  CptGeometryRecord* Records(int model, int32_t& count) const;
};
static_assert(sizeof(LeafNode) == 80);

// Sizes the restore gives the image's records (a material-animation record is a
// MaterialAnim, render/MaterialAnim.h, with its keys).
namespace CompartmentImage {
constexpr uint32_t kInstanceDefBytes = 96;
constexpr uint32_t kPrimerHeaderBytes = 12;
constexpr uint32_t kPrimerEntryBytes = 20;
// In a primer table: the entry count, the end geometry index and entry i's first
// geometry index.
constexpr uint32_t kPrimerCount = 4;
constexpr uint32_t kPrimerEndIndex = 8;
constexpr uint32_t PrimerFirstIndexAt(uint32_t entry) { return 16 + 8 * entry; }

// Restores the image in place within `loadedBytes`; false (with a message naming
// `name`) when it is refused. A refused image is half restored and must not be read.
bool Restore(CPTHeader* image, uint32_t loadedBytes, const char* name);

// Primer table of a restored image: entry count, end geometry index and the first
// geometry index of entry i.
int32_t PrimerCount(const uint8_t* primer);
int32_t PrimerEndIndex(const uint8_t* primer);
int32_t PrimerFirstIndex(const uint8_t* primer, int32_t entry);
}  // namespace CompartmentImage
