#include "world/CompartmentImage.h"

#include "core/IRegisterSerializable.h"
#include "core/Print.h"
#include "render/MaterialAnim.h"

constinit const Serialize::SerializableTable PartitionNode::kTable = Serialize::MakeTable<PartitionNode>();
constinit const Serialize::SerializableTable BranchNode::kTable = Serialize::MakeTable<BranchNode>();
constinit const Serialize::SerializableTable LeafNode::kTable = Serialize::MakeTable<LeafNode>();

namespace {

// The restorers live beside Restore, so that every program that restores an image
// links them.
Serialize::RegisterSerializable s_partitionNodeRestorer{Serialize::TableFor<PartitionNode>()};
Serialize::RegisterSerializable s_branchNodeRestorer{Serialize::TableFor<BranchNode>()};
Serialize::RegisterSerializable s_leafNodeRestorer{Serialize::TableFor<LeafNode>()};

// Restores a block that begins with a count: `headerBytes` bytes with the s32 count at
// `countOffset`, then count elements of `elementBytes`. The count is read from the
// image (checked against it) before the block is restored. Each block is the image's
// own: one reached before is refused. Returns the restored block (null when the field
// is null or the restore failed) and its count.
uint8_t* RestoreCounted(Serialize::In& in, void* field, uint32_t headerBytes, uint32_t countOffset,
                        uint32_t elementBytes, uint32_t alignment, const char* what, int32_t& count) {
  count = 0;
  if (!in || !in.CheckField(field, 4)) return nullptr;
  const uint32_t offset = kestrel::LoadBE32(static_cast<const uint8_t*>(field));
  if (offset == 0) return nullptr;
  if (uint64_t{offset} + countOffset + 4 > in.ImageSize()) {
    in.Fail("the %s at %u lies outside the image", what, offset);
    return nullptr;
  }
  const int32_t n = static_cast<int32_t>(kestrel::LoadBE32(in.ImageStart() + offset + countOffset));
  if (n < 0) {
    in.Fail("the %s at %u has a negative count %d", what, offset, n);
    return nullptr;
  }
  const Serialize::In::Target target =
      in.RestoreBlock(field, headerBytes + uint64_t{static_cast<uint32_t>(n)} * elementBytes, alignment);
  if (target == Serialize::In::Target::Old) in.Fail("the %s at %u is a block reached before", what, offset);
  if (target != Serialize::In::Target::New) return nullptr;
  count = n;
  return kestrel::ToHost<uint8_t>(kestrel::LoadBE32(static_cast<const uint8_t*>(field)));
}

// A block table field: the table block, then its blocks. With `ownBlocks` every block
// must be new: the model loader rewrites a module in place, so a module may not share
// bytes with anything restored before it (the header, say).
void RestoreBlockTable(Serialize::In& in, kestrel::ConsolePtr<Serialize::BLOB_table>& field, const char* what,
                       bool ownBlocks = false) {
  int32_t count = 0;
  uint8_t* table = RestoreCounted(in, &field, 4, 0, 8, 4, what, count);
  if (table == nullptr) return;
  if (!ownBlocks) {
    in >> *reinterpret_cast<Serialize::BLOB_table*>(table);
    return;
  }
  auto* entries = reinterpret_cast<Serialize::BLOB_table::Entry*>(table + 4);
  for (int32_t i = 0; i < count && in; ++i) {
    const int32_t size = entries[i].size;
    if (size < 0) {
      in.Fail("%s entry %d has a negative size %d", what, i, size);
      return;
    }
    if (in.RestoreBlock(&entries[i].block, static_cast<uint32_t>(size), 128) == Serialize::In::Target::Old)
      in.Fail("%s entry %d is a block reached before", what, i);
  }
}

// Each material-animation record with its keys (a record holds its first key; the
// rest follow it), which the animation reads every frame.
void RestoreMaterialAnims(Serialize::In& in, uint8_t* slots, int32_t count) {
  for (int32_t i = 0; i < count && in; ++i) {
    auto* slot = reinterpret_cast<kestrel::ConsolePtr<MaterialAnim>*>(slots + 4 * i);
    const uint32_t offset = slot->address();
    if (offset == 0) continue;
    if (uint64_t{offset} + MaterialAnim::kRecordBytes > in.ImageSize()) {
      in.Fail("material animation %d at %u lies outside the image", i, offset);
      return;
    }
    const int32_t keys =
        static_cast<int32_t>(kestrel::LoadBE32(in.ImageStart() + offset + offsetof(MaterialAnim, keyCount)));
    if (keys < 0) {
      in.Fail("material animation %d has %d keys", i, keys);
      return;
    }
    if (in.RestoreBlock(slot, MaterialAnim::BytesWithKeys(static_cast<uint32_t>(keys)), 4) ==
        Serialize::In::Target::Old)
      in.Fail("material animation %d is a block reached before", i);
  }
}

void RestoreInstanceDefinitions(Serialize::In& in, CPTHeader& header) {
  int32_t count = 0;
  uint8_t* table = RestoreCounted(in, &header.instanceDefTable, 4, 0, 4, 4, "instance-definition table", count);
  for (int32_t i = 0; table != nullptr && i < count && in; ++i) {
    auto* slot = reinterpret_cast<kestrel::ConsolePtr<uint8_t>*>(table + 4 + 4 * i);
    const Serialize::In::Target target = in.RestoreBlock(slot, CompartmentImage::kInstanceDefBytes, 4);
    if (target == Serialize::In::Target::Old) in.Fail("instance definition %d is a block reached before", i);
    if (target != Serialize::In::Target::New) continue;
    // The definition's first word is its block table.
    RestoreBlockTable(in, *reinterpret_cast<kestrel::ConsolePtr<Serialize::BLOB_table>*>(slot->get()),
                      "instance block table");
  }
}

}  // namespace

void PartitionNode::Serialize(::Serialize::In& in) { in.Fail("a partition node of no kind (class PartitionNode)"); }

// Children lie after their parent and are new: a child reached twice would make the
// tree a graph that the walks could visit without end.
void BranchNode::Serialize(::Serialize::In& in) {
  if (base.kind != PartitionNode::kBranch) {
    in.Fail("a BranchNode of kind %d", static_cast<int32_t>(base.kind));
    return;
  }
  for (auto& child : children) {
    if (!in || !in.CheckField(&child, 4)) return;
    const uint32_t offset = child.address();
    if (offset != 0 && offset < in.RestoredEnd()) {
      in.Fail("a partition node at %u is reached twice", offset);
      return;
    }
    in >> child;
  }
}

void LeafNode::Serialize(::Serialize::In& in) {
  if (base.kind != PartitionNode::kLeaf) {
    in.Fail("a LeafNode of kind %d", static_cast<int32_t>(base.kind));
    return;
  }
  int32_t models = 0;
  uint8_t* table = RestoreCounted(in, &lists, 4, 0, 4, 4, "leaf list table", models);
  for (int32_t m = 0; table != nullptr && m < models && in; ++m) {
    int32_t n = 0;
    RestoreCounted(in, table + 4 + 4 * m, 4, 0, sizeof(CptGeometryRecord), 4, "leaf geometry list", n);
  }
}

CptGeometryRecord* LeafNode::Records(int model, int32_t& count) const {
  count = 0;
  const uint8_t* table = lists.get();
  if (table == nullptr || model < 0 || model >= static_cast<int32_t>(kestrel::LoadBE32(table))) return nullptr;
  uint8_t* list = kestrel::ToHost<uint8_t>(kestrel::LoadBE32(table + 4 + 4 * model));
  if (list == nullptr) return nullptr;
  count = static_cast<int32_t>(kestrel::LoadBE32(list));
  return reinterpret_cast<CptGeometryRecord*>(list + 4);
}

namespace CompartmentImage {

bool Restore(CPTHeader* image, uint32_t loadedBytes, const char* name) {
  const uint32_t size = loadedBytes >= sizeof(CPTHeader) ? static_cast<uint32_t>(image->size) : 0;
  if (size < sizeof(CPTHeader) || size > loadedBytes) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CCompartment: %s: image size %u does not fit the %u bytes loaded; the compartment is empty\n", name,
                size, loadedBytes);
    return false;
  }
  Serialize::In in(image, size, name);
  in.start(image, sizeof(CPTHeader));
  in >> Serialize::Blob(image->blob, image->blobSize, 128);
  RestoreBlockTable(in, image->shapeTable, "shape table");
  RestoreBlockTable(in, image->tableA, "block table at 0x1C");
  RestoreBlockTable(in, image->tableB, "block table at 0x24");
  RestoreBlockTable(in, image->modelTable, "model table", true);
  int32_t count = 0;
  if (uint8_t* table = RestoreCounted(in, &image->materialAnimTable, 4, 0, 4, 4, "material-animation table", count))
    RestoreMaterialAnims(in, table + 4, count);
  RestoreInstanceDefinitions(in, *image);
  for (auto& primer : image->primerTables)
    RestoreCounted(in, &primer, kPrimerHeaderBytes, 4, kPrimerEntryBytes, 4, "primer table", count);
  if (in) in >> image->root;
  return !in.Failed();  // the cursor has named the image and the fault
}

int32_t PrimerCount(const uint8_t* primer) { return static_cast<int32_t>(kestrel::LoadBE32(primer + kPrimerCount)); }
int32_t PrimerEndIndex(const uint8_t* primer) {
  return static_cast<int32_t>(kestrel::LoadBE32(primer + kPrimerEndIndex));
}
int32_t PrimerFirstIndex(const uint8_t* primer, int32_t entry) {
  return static_cast<int32_t>(kestrel::LoadBE32(primer + PrimerFirstIndexAt(static_cast<uint32_t>(entry))));
}

}  // namespace CompartmentImage
