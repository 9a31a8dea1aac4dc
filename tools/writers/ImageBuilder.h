#pragma once
// Builds serialised images: blocks (objects, raw blocks, texts) joined by pointer
// fields, laid out the way the restore walks them. The root is at offset 0; from it,
// each block's pointer fields are followed in the order they were added, depth first,
// and a block is placed where the restored region ends at its first reference; the
// region then grows by the block's size rounded as the restore rounds it: objects to
// 4 bytes, raw blocks to their alignment, texts (length + 1) to 4, block-table blocks
// to 128. Later references to a placed block store its offset as a back reference.
// Every number is big-endian.
//
// This matches a restore in which every class restores its pointer fields in the
// order given here, right after the block itself (objects restore their members after
// they are placed; the object arrays of Serialize::Objects restore their elements
// right after the array).

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

class ImageBuilder {
 public:
  using Block = int;
  static constexpr Block kNull = -1;

  // An object of the named restorable class: bytes is the whole object (its size as
  // the class's SizeOf gives it); the first four are overwritten with the class hash.
  Block AddObject(const std::string& className, std::vector<uint8_t> bytes);
  // A raw block (or a plain root structure); alignment is a power of two.
  Block AddBlob(std::vector<uint8_t> bytes, uint32_t alignment = 4);
  // A text's characters; a terminating zero is added.
  Block AddText(const std::string& text);

  // Pointer fields of `from`, at byte offset `offset` of it. Pointer: 4 bytes, an
  // object or a raw block (kNull stores 0). Text: a Serialize::string (pointer and
  // length). BlockTable: a BLOB_table (count, then block offset and size per block);
  // its blocks are rounded to 128 bytes.
  void Pointer(Block from, uint32_t offset, Block to);
  void Text(Block from, uint32_t offset, Block text);
  void BlockTable(Block from, uint32_t offset, const std::vector<Block>& blocks);

  // Leaves `bytes` unused bytes before the block (a block may start anywhere at or
  // after the end of the restored region).
  void GapBefore(Block block, uint32_t bytes);

  // Lays the image out from the root. The root, an object or a plain structure,
  // lies at offset 0: an object ends the restored region at its size rounded to 4, a
  // structure (restored with In::start) at its size. False, with a reason, when a
  // field does not fit its block or a block is not reached from the root.
  bool Build(Block root, std::vector<uint8_t>& image, std::string& error);
  // A block's offset in the last image built.
  uint32_t OffsetOf(Block block) const { return m_blocks[block].offset; }
  size_t BlockSize(Block block) const { return m_blocks[block].bytes.size(); }

 private:
  enum class Kind { Object, Blob, Text };
  enum class Reference { Pointer, Text, TableEntry };
  struct Field {
    uint32_t offset;
    Reference reference;
    Block target;
  };
  struct BlockData {
    Kind kind;
    std::vector<uint8_t> bytes;
    uint32_t alignment;
    uint32_t gapBefore = 0;
    std::vector<Field> fields;
    bool placed = false;
    uint32_t offset = 0;
  };

  bool Place(Block block, Reference reference, uint64_t& end, int depth, std::string& error);
  bool CheckField(Block from, uint32_t offset, uint32_t bytes);

  std::vector<BlockData> m_blocks;
  std::string m_fieldError;
};

// Builds an image from its text description (the form kestrel-pack image reads; see
// ImageCommand.cpp). False, with a reason naming the line, when it is malformed.
bool BuildImageFromText(const std::string& text, std::vector<uint8_t>& image,
                        std::string& error);

}  // namespace kestrel::tools
