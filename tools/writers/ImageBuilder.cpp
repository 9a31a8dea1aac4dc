/*
 * Lays out linked data blocks as one big-endian image in which references are offsets from the
 * image's start. Blocks are added first and get an index as their handle, then fields connect
 * them, and Build places everything reachable from the root, copies the bytes and fills in the
 * references. Mistakes in adding or connecting are held in m_fieldError until Build reports them.
 * BuildImageFromText drives the same steps from a line-based description, collecting all blocks
 * before resolving names.
 */
#include "tools/writers/ImageBuilder.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "core/Serialize.h"
#include "platform/arena/ByteSwap.h"

namespace kestrel::tools {

namespace {

// The alignment must be a power of two for the mask to work: RoundUp(10, 4) is 13 with its low two
// bits cleared, 12.
uint64_t RoundUp(uint64_t size, uint64_t alignment) {
  return (size + alignment - 1) & ~(alignment - 1);
}

// How deep Build follows first references (each is a nested call).
constexpr int kMaxBuildDepth = 100000;

}  // namespace

ImageBuilder::Block ImageBuilder::AddObject(const std::string& className,
                                            std::vector<uint8_t> bytes) {
  if (bytes.size() < 4) bytes.resize(4);
  // The first four bytes belong to the class hash: whatever the caller put there is overwritten,
  // and shorter data grows to make room.
  StoreBE32(bytes.data(), static_cast<uint32_t>(Serialize::ClassHash(className.c_str())));
  m_blocks.push_back(BlockData{Kind::Object, std::move(bytes), 4, 0, {}, false, 0});
  return static_cast<Block>(m_blocks.size() - 1);
}

ImageBuilder::Block ImageBuilder::AddBlob(std::vector<uint8_t> bytes, uint32_t alignment) {
  // The error makes Build fail later; the alignment of 1 merely keeps the stored block valid for
  // RoundUp until then.
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
    m_fieldError = "raw block alignment " + std::to_string(alignment) + " is not a power of two";
    alignment = 1;
  }
  m_blocks.push_back(BlockData{Kind::Blob, std::move(bytes), alignment, 0, {}, false, 0});
  return static_cast<Block>(m_blocks.size() - 1);
}

ImageBuilder::Block ImageBuilder::AddText(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // The ending zero counts as part of the block's bytes, so the length written for a Text
  // reference has to subtract it.
  bytes.push_back(0);
  m_blocks.push_back(BlockData{Kind::Text, std::move(bytes), 4, 0, {}, false, 0});
  return static_cast<Block>(m_blocks.size() - 1);
}

bool ImageBuilder::CheckField(Block from, uint32_t offset, uint32_t bytes) {
  if (from < 0 || static_cast<size_t>(from) >= m_blocks.size()) {
    m_fieldError = "field of an unknown block";
    return false;
  }
  // Added in 64 bits, since an offset near the top of the 32-bit range would otherwise wrap and
  // pass.
  if (uint64_t{offset} + bytes > m_blocks[from].bytes.size()) {
    m_fieldError = "field at offset " + std::to_string(offset) + " runs past its block of " +
                   std::to_string(m_blocks[from].bytes.size()) + " bytes";
    return false;
  }
  return true;
}

// The order in which fields are added matters: Place follows them in that order, which decides
// where their targets lie.
void ImageBuilder::Pointer(Block from, uint32_t offset, Block to) {
  if (CheckField(from, offset, 4)) m_blocks[from].fields.push_back({offset, Reference::Pointer, to});
}

void ImageBuilder::Text(Block from, uint32_t offset, Block text) {
  // Eight bytes: the text's offset, then its length.
  if (CheckField(from, offset, 8)) m_blocks[from].fields.push_back({offset, Reference::Text, text});
}

void ImageBuilder::BlockTable(Block from, uint32_t offset, const std::vector<Block>& blocks) {
  // A table lies inline in its block as a count word and 8 bytes an entry, so three blocks need 28
  // bytes. The count is stored now and the entries are filled in by Build.
  if (!CheckField(from, offset, static_cast<uint32_t>(4 + 8 * blocks.size()))) return;
  StoreBE32(m_blocks[from].bytes.data() + offset, static_cast<uint32_t>(blocks.size()));
  for (size_t i = 0; i < blocks.size(); ++i) {
    m_blocks[from].fields.push_back(
        {static_cast<uint32_t>(offset + 4 + 8 * i), Reference::TableEntry, blocks[i]});
  }
}

// The handle must be valid, as it is used directly as an index. A gap on the root has no effect,
// since Build puts the root at offset 0.
void ImageBuilder::GapBefore(Block block, uint32_t bytes) { m_blocks[block].gapBefore = bytes; }

// Puts a block at `end`, then its targets behind it, depth first. The first reference to reach a
// block therefore fixes its position, and later ones share it.
bool ImageBuilder::Place(Block block, Reference reference, uint64_t& end, int depth,
                         std::string& error) {
  if (block == kNull || m_blocks[block].placed) return true;
  if (depth > kMaxBuildDepth) {
    error = "blocks nest too deeply";
    return false;
  }
  BlockData& data = m_blocks[block];
  // Set before the fields are followed, so that blocks pointing at each other in a circle end the
  // recursion.
  data.placed = true;
  const uint64_t offset = end + data.gapBefore;
  if (offset > UINT32_MAX) {
    error = "image larger than 4 GiB";
    return false;
  }
  data.offset = static_cast<uint32_t>(offset);
  uint64_t alignment = data.alignment;
  if (reference == Reference::TableEntry) alignment = 128;
  // The alignment pads the block's size and does not move its start: 10 bytes at offset 20 with
  // alignment 4 put `end` at 32. A block first reached through a table is padded to a multiple of
  // 128 instead, so 100 bytes take up 128.
  end = offset + RoundUp(data.bytes.size(), alignment);
  for (const Field& field : m_blocks[block].fields) {
    if (!Place(field.target, field.reference, end, depth + 1, error)) return false;
  }
  return true;
}

bool ImageBuilder::Build(Block root, std::vector<uint8_t>& image, std::string& error) {
  if (!m_fieldError.empty()) {
    error = m_fieldError;
    return false;
  }
  if (root < 0 || static_cast<size_t>(root) >= m_blocks.size()) {
    error = "no root block";
    return false;
  }
  // Clears the marks of an earlier run, so Build can be called again after more blocks or fields
  // were added.
  for (BlockData& data : m_blocks) data.placed = false;
  BlockData& rootData = m_blocks[root];
  rootData.placed = true;
  rootData.offset = 0;
  // Only an object root is padded; any other kind is followed directly by its first target.
  uint64_t end = rootData.kind == Kind::Object ? RoundUp(rootData.bytes.size(), 4)
                                               : rootData.bytes.size();
  for (const Field& field : rootData.fields) {
    if (!Place(field.target, field.reference, end, 1, error)) return false;
  }
  // A block nothing refers to has been given no offset and could not be found in the image, so it
  // is treated as a mistake in the description.
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    if (!m_blocks[i].placed) {
      error = "block " + std::to_string(i) + " is not reached from the root";
      return false;
    }
  }

  for (const BlockData& data : m_blocks) {
    for (const Field& field : data.fields) {
      if (field.target == root) {
        error = "a pointer to the root would read as null (the root lies at offset 0)";
        return false;
      }
    }
  }

  // The zero fill supplies the contents of gaps and padding.
  image.assign(end, 0);
  for (const BlockData& data : m_blocks) {
    std::memcpy(image.data() + data.offset, data.bytes.data(), data.bytes.size());
  }
  // Runs after all the copies, which would otherwise overwrite the references with the blocks'
  // original bytes.
  for (const BlockData& data : m_blocks) {
    for (const Field& field : data.fields) {
      uint8_t* slot = image.data() + data.offset + field.offset;
      const bool null = field.target == kNull;
      StoreBE32(slot, null ? 0 : m_blocks[field.target].offset);
      if (field.reference == Reference::Text) {
        // Leaves out the ending zero: "abc" is stored in 4 bytes and its length is 3.
        StoreBE32(slot + 4, null ? 0 : static_cast<uint32_t>(m_blocks[field.target].bytes.size() - 1));
      } else if (field.reference == Reference::TableEntry) {
        // Records the block's real size and not the padded one: 100 for a block that occupies 128.
        StoreBE32(slot + 4, null ? 0 : static_cast<uint32_t>(m_blocks[field.target].bytes.size()));
      }
    }
  }
  return true;
}

// --- Text description ------------------------------------------------------------------

namespace {

// A reference kept by name until all blocks have been read, so a field may name a block defined
// further down. The line number is kept for errors found at that later point.
struct PendingField {
  int line;
  uint32_t offset;
  std::string kind;  // "ptr", "string" or "table"
  std::vector<std::string> names;
};

struct PendingBlock {
  std::string name;
  std::string kind;  // "object", "struct", "blob" or "text"
  std::string className;
  uint32_t alignment = 4;
  uint32_t gap = 0;
  std::vector<uint8_t> bytes;
  std::vector<PendingField> fields;
};

// Base 0 accepts decimal, 0x hex and octal with a leading 0, so "010" is 8. The minus sign is
// refused explicitly because strtoull would negate and wrap the number; on overflow it returns its
// maximum, above the limits used here.
bool ParseUnsigned(const std::string& text, uint64_t limit, uint64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoull(text.c_str(), &end, 0);
  return *end == '\0' && value <= limit && text[0] != '-';
}

bool ParseSigned(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 0);
  return *end == '\0' && value >= low && value <= high;
}

void AppendBE(std::vector<uint8_t>& bytes, uint64_t value, int width) {
  // Highest byte first: 0x1234 with width 2 appends 0x12 and then 0x34.
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// One field line into the current block; an empty result on success.
std::string ParseField(const std::string& word, std::istringstream& rest, int line,
                       PendingBlock& block) {
  std::vector<std::string> args;
  for (std::string arg; rest >> arg;) args.push_back(arg);
  // Taken before anything is appended, so it is where this field starts.
  const uint32_t offset = static_cast<uint32_t>(block.bytes.size());
  uint64_t u = 0;
  int64_t s = 0;
  if (word == "u8" || word == "u16" || word == "u32") {
    const int width = word == "u8" ? 1 : word == "u16" ? 2 : 4;
    const uint64_t limit = width == 4 ? UINT32_MAX : (uint64_t{1} << (8 * width)) - 1;
    if (args.size() != 1 || !ParseUnsigned(args[0], limit, u)) return "bad " + word + " value";
    AppendBE(block.bytes, u, width);
  } else if (word == "i32") {
    if (args.size() != 1 || !ParseSigned(args[0], INT32_MIN, INT32_MAX, s)) return "bad i32 value";
    // The cast keeps the two's complement bits: -1 becomes four 0xFF bytes.
    AppendBE(block.bytes, static_cast<uint32_t>(s), 4);
  } else if (word == "f32") {
    char* end = nullptr;
    if (args.size() != 1) return "bad f32 value";
    const float f = std::strtof(args[0].c_str(), &end);
    if (*end != '\0') return "bad f32 value";
    AppendBE(block.bytes, std::bit_cast<uint32_t>(f), 4);
  } else if (word == "bytes") {
    for (const std::string& arg : args) {
      if (arg.size() != 2 || !ParseUnsigned("0x" + arg, 255, u)) return "bad byte " + arg;
      block.bytes.push_back(static_cast<uint8_t>(u));
    }
  } else if (word == "zero") {
    if (args.size() != 1 || !ParseUnsigned(args[0], 1u << 24, u)) return "bad zero count";
    block.bytes.resize(block.bytes.size() + u);
  } else if (word == "ptr" || word == "string") {
    if (args.size() != 1) return word + " takes one block name or null";
    // Reserves the zeroed slot whose size Pointer or Text checks for; Build writes it.
    block.bytes.resize(block.bytes.size() + (word == "ptr" ? 4 : 8));
    block.fields.push_back({line, offset, word, args});
  } else if (word == "table") {
    // A table without names is allowed and leaves just its count word of zero.
    block.bytes.resize(block.bytes.size() + 4 + 8 * args.size());
    block.fields.push_back({line, offset, word, args});
  } else {
    return "unknown word " + word;
  }
  return "";
}

// A block header line; an empty result on success.
std::string ParseHeader(const std::string& word, const std::string& line, std::istringstream& rest,
                        PendingBlock& block) {
  block.kind = word;
  if (!(rest >> block.name)) return word + " needs a name";
  if (word == "object") {
    if (!(rest >> block.className)) return "object needs a class name";
    // Room for the hash AddObject writes, so the first field of an object starts at offset 4.
    block.bytes.resize(4);  // the class word
  } else if (word == "blob") {
    std::string alignment;
    uint64_t value = 4;
    if (rest >> alignment) {
      if (!ParseUnsigned(alignment, 1u << 20, value) || value == 0 || (value & (value - 1)) != 0)
        return "blob alignment must be a power of two";
    }
    block.alignment = static_cast<uint32_t>(value);
  } else if (word == "text") {
    // Works on the whole line from the first quote to the last, so blanks and inner quotes
    // survive. It returns early because `rest` still holds the characters, which the check for
    // extra words would refuse.
    const size_t open = line.find('"');
    const size_t close = line.rfind('"');
    if (open == std::string::npos || close == open) return "text needs \"characters\"";
    block.bytes.assign(line.begin() + open + 1, line.begin() + close);
    return "";
  }
  std::string extra;
  if (rest >> extra) return "unexpected " + extra;
  return "";
}

}  // namespace

bool BuildImageFromText(const std::string& text, std::vector<uint8_t>& image,
                        std::string& error) {
  std::vector<PendingBlock> blocks;
  std::map<std::string, int> names;
  std::istringstream lines(text);
  std::string line;
  for (int lineNumber = 1; std::getline(lines, line); ++lineNumber) {
    std::istringstream rest(line);
    std::string word;
    if (!(rest >> word) || word[0] == '#') continue;
    std::string problem;
    if (word == "object" || word == "struct" || word == "blob" || word == "text") {
      blocks.emplace_back();
      problem = ParseHeader(word, line, rest, blocks.back());
      // The index stored for a name doubles as the builder's handle, as the blocks are added later
      // in this same order.
      if (problem.empty() && !names.emplace(blocks.back().name, blocks.size() - 1).second)
        problem = "block " + blocks.back().name + " defined twice";
    } else if (blocks.empty()) {
      problem = "a field before the first block";
    } else if (word == "gap") {
      uint64_t value = 0;
      std::string count;
      rest >> count;
      if (!ParseUnsigned(count, 1u << 24, value)) problem = "bad gap";
      blocks.back().gap = static_cast<uint32_t>(value);
    } else if (blocks.back().kind == "text") {
      problem = "a text block holds no fields";
    } else {
      problem = ParseField(word, rest, lineNumber, blocks.back());
    }
    if (!problem.empty()) {
      error = "line " + std::to_string(lineNumber) + ": " + problem;
      return false;
    }
  }
  if (blocks.empty()) {
    error = "no blocks";
    return false;
  }

  ImageBuilder builder;
  // All blocks are added before any field is connected, because a field may point forward.
  for (PendingBlock& block : blocks) {
    ImageBuilder::Block id;
    if (block.kind == "object") {
      id = builder.AddObject(block.className, block.bytes);
    } else if (block.kind == "text") {
      id = builder.AddText(std::string(block.bytes.begin(), block.bytes.end()));
    } else {
      id = builder.AddBlob(block.bytes, block.alignment);
    }
    if (block.gap != 0) builder.GapBefore(id, block.gap);
  }
  for (size_t b = 0; b < blocks.size(); ++b) {
    for (const PendingField& field : blocks[b].fields) {
      std::vector<ImageBuilder::Block> targets;
      for (const std::string& name : field.names) {
        if (name == "null") {
          targets.push_back(ImageBuilder::kNull);
          continue;
        }
        const auto found = names.find(name);
        if (found == names.end()) {
          error = "line " + std::to_string(field.line) + ": no block named " + name;
          return false;
        }
        targets.push_back(found->second);
      }
      const int from = static_cast<int>(b);
      if (field.kind == "ptr") {
        builder.Pointer(from, field.offset, targets[0]);
      } else if (field.kind == "string") {
        // The length written for a string is the block's size less one, which is right only for a
        // block ending in the zero AddText appends.
        if (targets[0] != ImageBuilder::kNull && blocks[targets[0]].kind != "text") {
          error = "line " + std::to_string(field.line) + ": " + field.names[0] + " is not a text";
          return false;
        }
        builder.Text(from, field.offset, targets[0]);
      } else {
        builder.BlockTable(from, field.offset, targets);
      }
    }
  }
  // The first block described is the root, so it starts the image and no field may point to it.
  return builder.Build(0, image, error);
}

}  // namespace kestrel::tools
