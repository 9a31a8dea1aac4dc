/*
 * Parses a compartment's directives into a CompartmentSource and lays that out as a binary image.
 * The parser gets file contents through a loader callback and links the partition nodes with
 * TreeReader while the lines arrive depth first. The writer adds blocks to an ImageBuilder, joins
 * them with pointers to the header block or to one another, and builds the image once. The
 * header's size and count words are patched in after that, because the total size is known only
 * then. Numbers are stored high byte first throughout.
 */
#include "tools/writers/CompartmentWriter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <iterator>
#include <sstream>

#include "core/Serialize.h"
#include "render/MaterialAnim.h"
#include "tools/writers/ImageBuilder.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SourceText.h"
#include "world/CompartmentImage.h"

namespace kestrel::tools {

namespace {

// The reader's records (world/CompartmentImage.h) give every size and offset written
// here.
using namespace CompartmentImage;
// AddNode fills one buffer of kNodeBytes for both kinds, so the two records must stay equal in
// size.
static_assert(sizeof(BranchNode) == sizeof(LeafNode), "a node's block fits either kind");
constexpr uint32_t kNodeBytes = sizeof(BranchNode);
constexpr uint32_t kGeometryRecordBytes = sizeof(CptGeometryRecord);
constexpr uint32_t kBlobAlignment = 128;
constexpr uint32_t kWordBytes = 4;
// A node's box, and in it axis i's own component (the axes are the unit axes).
constexpr uint32_t kBox = offsetof(PartitionNode, box);
// Picks the diagonal of the 3x3 axes: word 3 * i + i, so bytes 0, 16 and 32 from the start of the
// axes for i = 0, 1 and 2. Setting just these to 1 in a zeroed node gives the unit axes.
constexpr uint32_t AxisComponentAt(int i) { return kBox + offsetof(CptBox, axes) + kWordBytes * (3 * i + i); }

// Stores the word big-endian: 0x01020304 becomes the bytes 01 02 03 04. The offset is not checked,
// so the caller must have sized the buffer to hold offset + 4 bytes.
void PutWord(std::vector<uint8_t>& data, uint32_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) data[offset + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// Works in long long so that one routine covers both the signed 32-bit indices and the unsigned
// 32-bit flags; the limits are inclusive, and a caller may narrow the value once this returns
// true.
bool ReadInt(std::istringstream& in, long long low, long long high, long long& value) {
  std::string word;
  return static_cast<bool>(in >> word) && ParseNumber(word, value) && value >= low && value <= high;
}

// Optional box: centre and half extents; the axes are the unit axes.
bool ReadBox(std::istringstream& in, CompartmentNode& node) {
  float values[6];
  int count = 0;
  while (count < 6 && in >> values[count]) ++count;
  // With no numbers read, success means that the line had run out, and the node keeps its zero
  // box.
  if (count == 0) return in.eof();
  // One to five numbers make an incomplete box and are refused rather than padded with zeros.
  if (count != 6) return false;
  for (int i = 0; i < 3; ++i) {
    node.centre[i] = values[i];
    node.halfExtents[i] = values[3 + i];
  }
  return true;
}

// The optional words of a materialanim line.
bool ReadMaterialAnimKeys(std::istringstream& in, CompartmentMaterialAnim& anim, std::string& why) {
  static const std::pair<const char*, int32_t> kModes[] = {
      {"hold", 0}, {"loop", MaterialAnim::kLoop}, {"pingpong", MaterialAnim::kPingPong}, {"once", MaterialAnim::kOnce}};
  std::string word;
  while (in >> word) {
    const size_t equals = word.find('=');
    const std::string key = word.substr(0, equals);
    // A word without '=' becomes its own key with an empty value, so a bare "mode" fails as an
    // unknown mode.
    const std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    // The whole word is compared here, so "stepped=1" is not taken as the flag and ends up as an
    // unknown word.
    if (word == "stepped") {
      anim.stepped = true;
    } else if (key == "mode") {
      const auto mode = std::find_if(std::begin(kModes), std::end(kModes), [&](const auto& m) { return value == m.first; });
      if (mode == std::end(kModes)) return why = "unknown mode " + value, false;
      anim.mode = mode->second;
    } else if (key == "speed" && ParseFloat(value, anim.speed)) {
    } else if (key == "key") {
      // The loop stops either at a bad number or after seven, and the further getline then looks
      // for an eighth. "1,2" stops with n = 2 and "1,2,3,4,5,6,7,8" still yields "8" after n = 7,
      // so both are refused.
      std::array<float, 7> values{};
      std::istringstream list(value);
      std::string number;
      size_t n = 0;
      while (n < values.size() && std::getline(list, number, ',') && ParseFloat(number, values[n])) ++n;
      if (n != values.size() || std::getline(list, number, ',')) return why = "a key needs seven numbers: " + value, false;
      anim.keys.push_back(values);
    } else {
      return why = "unknown word " + word, false;
    }
  }
  return true;
}

// A material-animation record (MaterialAnim) with its keys, every instance starting at
// key 0 at the one speed.
std::vector<uint8_t> MaterialAnimRecord(const CompartmentMaterialAnim& anim) {
  const uint32_t keyCount = static_cast<uint32_t>(anim.keys.size());
  // The record starts zeroed and is sized for its keys up front, since PutWord cannot grow it.
  // Floats are stored by their bit patterns. Value v of key k lies 4 * v bytes into that key, and
  // keys are sizeof(MaterialAnimKey) apart.
  std::vector<uint8_t> record(MaterialAnim::BytesWithKeys(keyCount), 0);
  const auto put = [&](size_t offset, uint32_t value) { PutWord(record, static_cast<uint32_t>(offset), value); };
  put(offsetof(MaterialAnim, minSpeed), std::bit_cast<uint32_t>(anim.speed));
  put(offsetof(MaterialAnim, maxSpeed), std::bit_cast<uint32_t>(anim.speed));
  put(offsetof(MaterialAnim, fixedSpeed), 1);
  put(offsetof(MaterialAnim, mode), static_cast<uint32_t>(anim.mode));
  put(offsetof(MaterialAnim, stepped), anim.stepped ? 1 : 0);
  put(offsetof(MaterialAnim, startAtZero), 1);
  put(offsetof(MaterialAnim, modelIndex), static_cast<uint32_t>(anim.model));
  put(offsetof(MaterialAnim, keyIndex), static_cast<uint32_t>(anim.firstGeometry));
  put(offsetof(MaterialAnim, animationNumber), static_cast<uint32_t>(anim.number));
  put(offsetof(MaterialAnim, keyCount), keyCount);
  for (uint32_t k = 0; k < keyCount; ++k)
    for (size_t v = 0; v < 7; ++v)
      put(offsetof(MaterialAnim, firstKey) + k * sizeof(MaterialAnimKey) + 4 * v,
          std::bit_cast<uint32_t>(anim.keys[k][v]));
  return record;
}

// The tree in depth-first order: each branch takes the next two nodes as children.
class TreeReader {
 public:
  // Keeps a reference to the parser's node list and refers to nodes by index, because the list may
  // reallocate as nodes are appended. For branch, leaf, branch, leaf, leaf, node 0 gets children 1
  // and 2, and node 2 gets 3 and 4.
  explicit TreeReader(std::vector<CompartmentNode>& nodes) : m_nodes(nodes) {}
  // Adds a node (index -1 for `none`); false when the tree is already whole.
  bool Add(int index) {
    // An empty stack means either that nothing has been added or that the tree is complete. The
    // parser appends a node before calling Add, so m_started is what tells the two apart.
    if (!m_nodes.empty() && m_open.empty() && m_started) return false;
    m_started = true;
    if (!m_open.empty()) {
      Open& parent = m_open.back();
      // The innermost waiting branch takes the child. It is popped once both slots are filled,
      // before the new node is pushed below, so the stack holds only branches that still wait for
      // a child.
      m_nodes[parent.node].children[parent.filled++] = index;
      if (parent.filled == 2) m_open.pop_back();
    } else if (index < 0) {
      return false;  // the root cannot be empty
    }
    if (index >= 0 && !m_nodes[index].leaf) m_open.push_back({index, 0});
    return true;
  }
  // Also true before the first node, which lets a source without a partition tree pass.
  bool Whole() const { return m_open.empty(); }

 private:
  struct Open {
    int node;
    int filled;
  };
  std::vector<CompartmentNode>& m_nodes;
  // Branches still short of a child, outermost first.
  std::vector<Open> m_open;
  bool m_started = false;
};

}  // namespace

CompartmentFileLoader CompartmentFilesIn(const std::string& folder) {
  // The folder is captured by value, so the loader can outlive the string passed in.
  return [folder](const std::string& file, bool model, std::vector<uint8_t>& bytes, std::string& error) {
    const std::string path = folder.empty() ? file : folder + "/" + file;
    if (!model) return ReadFileBytes(path, bytes) || (error = "cannot read " + path, false);
    std::vector<uint8_t> text;
    if (!ReadFileBytes(path, text)) return error = "cannot read " + path, false;
    ModelSource parsed;
    if (!ParseModelSource(std::string(text.begin(), text.end()), parsed, error)) return error = path + ": " + error, false;
    bytes = WriteModelFile(parsed, nullptr, &error);
    // An empty result counts as failure. Stored as it is, it would look the same as a `none` entry
    // in the model table.
    return !bytes.empty();
  };
}

bool ParseCompartmentSource(const std::string& text, const CompartmentFileLoader& load, CompartmentSource& source,
                            std::string& error) {
  source = CompartmentSource{};
  SourceLines lines(text);
  // Bound to source.nodes, so nodes must be appended to that same vector for the indices given to
  // Add to match.
  TreeReader tree(source.nodes);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    // A non-empty `why` is the one sign of a failed line. That is why the loads below supply a
    // message of their own when the loader returns false without one.
    std::string why, file;
    long long a = 0, b = 0, c = 0;
    if (word == "blob") {
      if (!(in >> file)) why = "expected: blob FILE";
      else if (!load(file, false, source.blob, why) && why.empty()) why = "cannot read " + file;
    } else if (word == "model") {
      source.hasModelTable = true;
      // The entry is added before the file name is read, so `none` leaves an empty one and later
      // models keep their table index.
      source.models.emplace_back();
      if (!(in >> file)) why = "expected: model FILE|none";
      else if (file != "none" && !load(file, true, source.models.back(), why) && why.empty())
        why = "cannot read " + file;
    } else if (word == "primer") {
      if (!ReadInt(in, 0, 1, a) || !ReadInt(in, 0, 0x7FFFFFFF, b)) {
        why = "expected: primer 0|1 END FIRST...";
      } else {
        CompartmentPrimer& primer = source.primers[a];
        // A later primer line for the same model replaces the earlier one as a whole.
        primer = CompartmentPrimer{true, static_cast<int32_t>(b), {}};
        std::string first;
        while (in >> first && ParseNumber(first, c) && c >= 0 && c <= 0x7FFFFFFF)
          primer.firstIndices.push_back(static_cast<int32_t>(c));
        if (!in.eof()) why = "primer: " + first + " is not a geometry index";
      }
    } else if (word == "shape") {
      source.shapes.emplace_back();
      if (!(in >> file)) why = "expected: shape FILE";
      else if (!load(file, false, source.shapes.back(), why) && why.empty()) why = "cannot read " + file;
    } else if (word == "materialanim") {
      CompartmentMaterialAnim anim;
      if (!ReadInt(in, 0, 0x7FFFFFFF, a) || !ReadInt(in, 0, 0x7FFFFFFF, b) || !ReadInt(in, 0, 0x7FFFFFFF, c)) {
        why = "expected: materialanim MODEL FIRST NUMBER";
      } else {
        anim.model = static_cast<int32_t>(a);
        anim.firstGeometry = static_cast<int32_t>(b);
        anim.number = static_cast<int32_t>(c);
        if (ReadMaterialAnimKeys(in, anim, why)) source.materialAnims.push_back(anim);
        else why = "materialanim: " + why;
      }
    } else if (word == "branch" || word == "leaf") {
      CompartmentNode node;
      node.leaf = word == "leaf";
      if (!ReadBox(in, node)) {
        why = "expected: " + word + " [CX CY CZ HX HY HZ]";
      } else {
        // The node has to be in the list before Add, which looks up its kind by index.
        source.nodes.push_back(node);
        if (!tree.Add(static_cast<int>(source.nodes.size()) - 1)) why = "the partition tree is already whole";
      }
    } else if (word == "none") {
      // No node is stored for `none`; the waiting branch just records -1 for that child.
      if (!tree.Add(-1)) why = "none: no branch waits for a child";
    } else if (word == "geometry") {
      // Records go to the node stored last, so a `none` line in between does not detach them from
      // their leaf. The model limit of 255 bounds a leaf's lists table to 256 addresses. The index
      // may be negative, and the flags use the full unsigned 32 bits.
      if (source.nodes.empty() || !source.nodes.back().leaf) {
        why = "geometry: no leaf before it";
      } else if (!ReadInt(in, 0, 255, a) || !ReadInt(in, -0x80000000ll, 0x7FFFFFFF, b) ||
                 !ReadInt(in, 0, 0xFFFFFFFFll, c)) {
        why = "expected: geometry MODEL INDEX FLAGS";
      } else {
        source.nodes.back().geometry.push_back(
            {static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<uint32_t>(c)});
      }
    } else {
      why = "unknown directive " + word;
    }
    if (!why.empty()) {
      error = lines.Error(why);
      return false;
    }
  }
  // Known only at the end of the text, so this message carries no line number.
  if (!tree.Whole()) {
    error = "a branch lacks its children";
    return false;
  }
  return true;
}

namespace {

// Adds a node's block, then recurses into its children, so a parent is added before its first
// child's subtree and that before the second's. A leaf instead gets its geometry grouped by model,
// keeping the source order within a model.
ImageBuilder::Block AddNode(ImageBuilder& builder, const CompartmentSource& source, int index) {
  const CompartmentNode& node = source.nodes[static_cast<size_t>(index)];
  std::vector<uint8_t> bytes(kNodeBytes, 0);
  PutWord(bytes, offsetof(PartitionNode, kind), node.leaf ? PartitionNode::kLeaf : PartitionNode::kBranch);
  for (int i = 0; i < 3; ++i) {
    PutWord(bytes, kBox + offsetof(CptBox, halfExtents) + kWordBytes * i, std::bit_cast<uint32_t>(node.halfExtents[i]));
    PutWord(bytes, AxisComponentAt(i), std::bit_cast<uint32_t>(1.0f));
    PutWord(bytes, kBox + offsetof(CptBox, centre) + kWordBytes * i, std::bit_cast<uint32_t>(node.centre[i]));
  }
  const ImageBuilder::Block block = builder.AddObject(node.leaf ? "LeafNode" : "BranchNode", bytes);
  if (!node.leaf) {
    for (int i = 0; i < 2; ++i) {
      const int child = node.children[i];
      builder.Pointer(block, offsetof(BranchNode, children) + kWordBytes * i,
                      child >= 0 ? AddNode(builder, source, child) : ImageBuilder::kNull);
    }
    return block;
  }
  if (node.geometry.empty()) return block;
  // The table runs up to the highest model used. Records for models 0 and 2 give a count of 3 and
  // a 16-byte table, with list addresses at bytes 4 and 12; the word at 8 stays zero because model
  // 1 has no records.
  int32_t models = 0;
  for (const CompartmentGeometry& g : node.geometry) models = std::max(models, g.model + 1);
  // The lists table: the model count, then one list address per model; a list is its
  // record count, then the records.
  std::vector<uint8_t> table(kWordBytes + kWordBytes * static_cast<size_t>(models), 0);
  PutWord(table, 0, static_cast<uint32_t>(models));
  const ImageBuilder::Block tableBlock = builder.AddBlob(table);
  builder.Pointer(block, offsetof(LeafNode, lists), tableBlock);
  for (int32_t m = 0; m < models; ++m) {
    // The first word is reserved for the count, which is filled in once the records are gathered.
    std::vector<uint8_t> list(kWordBytes, 0);
    for (const CompartmentGeometry& g : node.geometry) {
      if (g.model != m) continue;
      const size_t at = list.size();
      list.resize(at + kGeometryRecordBytes, 0);
      PutWord(list, static_cast<uint32_t>(at + offsetof(CptGeometryRecord, geometryIndex)), static_cast<uint32_t>(g.index));
      PutWord(list, static_cast<uint32_t>(at + offsetof(CptGeometryRecord, flags)), g.flags);
    }
    if (list.size() == kWordBytes) continue;
    PutWord(list, 0, static_cast<uint32_t>((list.size() - kWordBytes) / kGeometryRecordBytes));
    builder.Pointer(tableBlock, kWordBytes + kWordBytes * static_cast<uint32_t>(m), builder.AddBlob(list));
  }
  return block;
}

}  // namespace

// Adds the header first, then the blob, shapes, models, material animations, primers and nodes.
// Absent parts get no block and leave their header words zero.
bool WriteCompartmentImage(const CompartmentSource& source, std::vector<uint8_t>& image, std::string& error) {
  ImageBuilder builder;
  const ImageBuilder::Block root = builder.AddBlob(std::vector<uint8_t>(sizeof(CPTHeader), 0));
  if (!source.blob.empty()) builder.Pointer(root, offsetof(CPTHeader, blob), builder.AddBlob(source.blob, kBlobAlignment));
  if (!source.shapes.empty()) {
    std::vector<ImageBuilder::Block> files;
    for (const std::vector<uint8_t>& file : source.shapes) files.push_back(builder.AddBlob(file, kBlobAlignment));
    // One count word and eight bytes per file, reserved as zeros for BlockTable to fill.
    const ImageBuilder::Block table = builder.AddBlob(std::vector<uint8_t>(kWordBytes + 8 * files.size(), 0));
    builder.BlockTable(table, 0, files);
    builder.Pointer(root, offsetof(CPTHeader, shapeTable), table);
  }
  if (source.hasModelTable) {
    std::vector<ImageBuilder::Block> modules;
    // An empty model becomes a null entry instead of being skipped, so the table index still
    // equals the model number.
    for (const std::vector<uint8_t>& model : source.models)
      modules.push_back(model.empty() ? ImageBuilder::kNull : builder.AddBlob(model, kBlobAlignment));
    const ImageBuilder::Block table = builder.AddBlob(std::vector<uint8_t>(kWordBytes + sizeof(Serialize::BLOB_table::Entry) * modules.size(), 0));
    builder.BlockTable(table, 0, modules);
    builder.Pointer(root, offsetof(CPTHeader, modelTable), table);
  }
  if (!source.materialAnims.empty()) {
    const size_t count = source.materialAnims.size();
    std::vector<uint8_t> tableBytes(kWordBytes + kWordBytes * count, 0);
    PutWord(tableBytes, 0, static_cast<uint32_t>(count));
    const ImageBuilder::Block table = builder.AddBlob(tableBytes);
    for (size_t i = 0; i < count; ++i)
      builder.Pointer(table, kWordBytes + kWordBytes * static_cast<uint32_t>(i),
                      builder.AddBlob(MaterialAnimRecord(source.materialAnims[i])));
    builder.Pointer(root, offsetof(CPTHeader, materialAnimTable), table);
  }
  // The header has one address word per model, so primer m goes to primerTables + 4 * m. A primer
  // that is present but has no entries still gets a table with a count of 0.
  for (int m = 0; m < 2; ++m) {
    const CompartmentPrimer& primer = source.primers[m];
    if (!primer.present) continue;
    const size_t count = primer.firstIndices.size();
    std::vector<uint8_t> bytes(kPrimerHeaderBytes + kPrimerEntryBytes * count, 0);
    PutWord(bytes, kPrimerCount, static_cast<uint32_t>(count));
    PutWord(bytes, kPrimerEndIndex, static_cast<uint32_t>(primer.endIndex));
    for (size_t i = 0; i < count; ++i)
      PutWord(bytes, PrimerFirstIndexAt(static_cast<uint32_t>(i)), primer.firstIndices[i]);
    builder.Pointer(root, offsetof(CPTHeader, primerTables) + kWordBytes * static_cast<uint32_t>(m),
                    builder.AddBlob(bytes));
  }
  if (!source.nodes.empty()) builder.Pointer(root, offsetof(CPTHeader, root), AddNode(builder, source, 0));
  // The words below are written into the finished image at bare header offsets, which relies on
  // the root block lying at its start.
  if (!builder.Build(root, image, error)) return false;
  // The header's size and count words.
  PutWord(image, offsetof(CPTHeader, size), static_cast<uint32_t>(image.size()));
  PutWord(image, offsetof(CPTHeader, blobSize), static_cast<uint32_t>(source.blob.size()));
  PutWord(image, offsetof(CPTHeader, shapeCount), static_cast<uint32_t>(source.shapes.size()));
  if (source.hasModelTable) PutWord(image, offsetof(CPTHeader, modelCount), static_cast<uint32_t>(source.models.size()));
  PutWord(image, offsetof(CPTHeader, materialAnimCount), static_cast<uint32_t>(source.materialAnims.size()));
  return true;
}

}  // namespace kestrel::tools
