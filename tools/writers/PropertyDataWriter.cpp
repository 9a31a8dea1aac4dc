/*
 * Turns a readable source of classes, objects and tree items into two binary blocks: the property
 * data and a proximity tree over the objects' volumes. Parsing fills one PropertyDataSource;
 * DerivePropertyClasses then adds the classes its records use but do not find defined, and
 * BuildProximityTree makes a tree when none was given. The block writers read the finished source,
 * so those steps come first. Blocks grow by appending, with offsets patched in once a target's
 * place is known. Tree leaves refer to objects by index in the record list, so both blocks must
 * come from the same unchanged list.
 */
#include "tools/writers/PropertyDataWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/MathFun.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/PropertyDataFormat.h"

namespace kestrel::tools {

namespace F = PropertyDataFormat;

namespace {

// A field or record name's id: its CRC-32, or the id itself written as 0x hex.
uint32_t Crc(const std::string& name) {
  // The hex form must parse to its end: 0x1F gives 31, while 0x1G fails the end check and is
  // hashed like other names.
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(name.c_str() + 2, &end, 16);
    if (*end == '\0') return static_cast<uint32_t>(id);
  }
  return ZQ::CRC32::CalcString(name.c_str());
}

// Texts of the string table; entry 0 is the empty text that id 0 stands for.
class Strings {
 public:
  // Ids follow the order of first use, and a repeated text gets its earlier id back. The first new
  // text gets 1, because m_texts starts with the empty entry.
  uint32_t Id(const std::string& text) {
    if (text.empty()) return 0;
    auto [it, added] = m_ids.emplace(text, static_cast<uint32_t>(m_texts.size()));
    if (added) m_texts.push_back(text);
    return it->second;
  }
  // Lays out a count, one offset per text, then the texts, each closed by a zero byte. Offsets
  // count from the table's own start: with the empty text and "ab" they are 12 and 13, and the
  // table is 16 bytes long. Texts given an id after this call are not in the result.
  std::vector<uint8_t> Table() const {
    std::vector<uint8_t> table(4 + 4 * m_texts.size());
    F::le_u32 count = static_cast<uint32_t>(m_texts.size());
    std::memcpy(table.data(), &count, 4);
    for (size_t i = 0; i < m_texts.size(); ++i) {
      F::le_u32 offset = static_cast<uint32_t>(table.size());
      std::memcpy(table.data() + 4 + 4 * i, &offset, 4);
      table.insert(table.end(), m_texts[i].begin(), m_texts[i].end());
      table.push_back(0);
    }
    return table;
  }

 private:
  std::vector<std::string> m_texts{""};
  std::map<std::string, uint32_t> m_ids;
};

// Overwrites bytes already in the block and never grows it, so at + sizeof value must lie within
// the block's size.
template <typename T>
void Put(std::vector<uint8_t>& block, size_t at, const T& value) {
  std::memcpy(block.data() + at, &value, sizeof value);
}

// The returned offset stays valid as the block grows, where a pointer into it could dangle;
// callers keep it to patch the entry later with Put.
template <typename T>
size_t Append(std::vector<uint8_t>& block, const T& value) {
  const size_t at = block.size();
  block.resize(at + sizeof value);
  Put(block, at, value);
  return at;
}

// Adding 3 and clearing the low two bits rounds up to a multiple of 4: 13 becomes 16, and 16
// stays. The added bytes are zero.
void Align4(std::vector<uint8_t>& block) { block.resize((block.size() + 3) & ~size_t{3}); }

struct FieldSlot {
  uint32_t type = 0;
  uint32_t offset = 0;
};

// Where each class keeps its fields' values: its parents' fields first, then its own.
class ClassLayout {
 public:
  // Must run before the other methods: it indexes the classes by name and refuses looping parents,
  // which the walks in Find and All rely on. The map points into source.classes, so that vector
  // must not change while the layout is in use. If a name is defined twice, the later definition
  // wins.
  bool Build(const PropertyDataSource& source, std::string& error) {
    for (const PropertyClassSource& c : source.classes) m_classes[c.name] = &c;
    for (const PropertyClassSource& c : source.classes) {
      if (Slots(c.name, 0, error) < 0) return false;
    }
    return true;
  }
  // Slots of the class and its parents; -1 on a loop.
  int Slots(const std::string& name, int depth, std::string& error) {
    // An undefined class or parent counts as no slots, not as an error. A chain without a loop
    // cannot go deeper than the number of classes: with A and B as each other's parent, the call
    // at depth 3 exceeds 2 and fails.
    auto found = m_classes.find(name);
    if (found == m_classes.end()) return 0;
    if (depth > static_cast<int>(m_classes.size())) return error = "class " + name + "'s parents form a loop", -1;
    const int base = found->second->parent.empty() ? 0 : Slots(found->second->parent, depth + 1, error);
    if (base < 0) return -1;
    return base + static_cast<int>(found->second->fields.size());
  }
  // The index of the class's first own slot, counted in slots and not bytes. The loop error is
  // dropped because Build has already refused loops.
  uint32_t OwnBase(const PropertyClassSource& c) {
    std::string unused;
    return c.parent.empty() ? 0 : static_cast<uint32_t>(Slots(c.parent, 0, unused));
  }
  // The slot of a field seen from a class: its own descriptor first, then its parents'.
  bool Find(const std::string& className, uint32_t id, FieldSlot& slot) {
    // Walking upwards lets a field redeclared by a child hide its parent's. Offsets are bytes from
    // the record's first value: after two parent fields, the child's second field (k = 1) is at 2
    // * 4 + 1 * 4 = 12.
    for (auto found = m_classes.find(className); found != m_classes.end(); found = m_classes.find(found->second->parent)) {
      const PropertyClassSource& c = *found->second;
      for (size_t k = 0; k < c.fields.size(); ++k) {
        if (Crc(c.fields[k].name) != id) continue;
        slot.type = c.fields[k].type;
        slot.offset = OwnBase(c) * 4 + static_cast<uint32_t>(k) * 4;
        return true;
      }
      if (c.parent.empty()) break;
    }
    return false;
  }
  // Every field slot of a class chain, own fields first.
  std::vector<FieldSlot> All(const std::string& className) {
    // Unlike Find, this also returns parent fields that a child redeclares, so WriteRecords marks
    // hidden list slots as empty too.
    std::vector<FieldSlot> slots;
    for (auto found = m_classes.find(className); found != m_classes.end(); found = m_classes.find(found->second->parent)) {
      const PropertyClassSource& c = *found->second;
      for (size_t k = 0; k < c.fields.size(); ++k) slots.push_back({c.fields[k].type, OwnBase(c) * 4 + static_cast<uint32_t>(k) * 4});
      if (c.parent.empty()) break;
    }
    return slots;
  }

 private:
  std::map<std::string, const PropertyClassSource*> m_classes;
};

// Names and parents go in as string ids, so this must run before the string table is written.
// recordSize covers a class's header and the field descriptors that follow it.
void WriteClasses(const PropertyDataSource& source, ClassLayout& layout, Strings& strings, std::vector<uint8_t>& block) {
  for (const PropertyClassSource& c : source.classes) {
    F::FlexPropClassFormat record;
    record.name = strings.Id(c.name);
    record.recordSize = static_cast<uint32_t>(sizeof(F::FlexPropClassFormat) + c.fields.size() * sizeof(F::FlexPropFieldFormat));
    record.parent = strings.Id(c.parent);
    record.numFields = static_cast<uint32_t>(c.fields.size());
    Append(block, record);
    std::vector<F::FlexPropFieldFormat> fields;
    const uint32_t base = layout.OwnBase(c);
    // Value offsets follow declaration order and are fixed before the sort below moves the
    // descriptors. They must match what ClassLayout::Find computes, or the descriptors would point
    // at other fields' values.
    for (size_t k = 0; k < c.fields.size(); ++k) {
      F::FlexPropFieldFormat field;
      field.id = Crc(c.fields[k].name);
      field.type = c.fields[k].type;
      field.valueOffset = base * 4 + static_cast<uint32_t>(k) * 4;
      fields.push_back(field);
    }
    // Ids are ordered as signed numbers, so those from 0x80000000 up come first: 0xFFFFFFFF, as
    // -1, sorts before 1.
    std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) {
      return static_cast<int32_t>(uint32_t{a.id}) < static_cast<int32_t>(uint32_t{b.id});
    });
    for (const auto& field : fields) Append(block, field);
  }
}

// Writes the records; list values are written after them and their offsets patched.
bool WriteRecords(const PropertyDataSource& source, ClassLayout& layout, Strings& strings, std::vector<uint8_t>& block,
                  std::string& error) {
  // A list slot waiting for its data: slot is the block offset of the word to patch once the
  // values have a place.
  struct PendingList {
    size_t slot;
    std::vector<uint32_t> values;
  };
  std::vector<PendingList> lists;
  for (const PropertyRecordSource& r : source.records) {
    std::string unused;
    // The class alone sets how many value bytes a record has, whatever fields it sets: three slots
    // give 12 bytes. List data is not counted in recordSize.
    const uint32_t valueBytes = static_cast<uint32_t>(layout.Slots(r.className, 0, unused)) * 4;
    F::FlexPropFormat record;
    record.name = strings.Id(r.name);
    record.className = strings.Id(r.className);
    record.recordSize = static_cast<uint32_t>(sizeof(F::FlexPropFormat)) + valueBytes;
    for (int i = 0; i < 12; ++i) record.placement[i] = r.placement[i];
    Append(block, record);
    const size_t values = block.size();
    // The zero fill gives unset fields the word 0, which in a text slot is the id of the empty
    // text.
    block.resize(values + valueBytes, 0);
    // Lists without a value are empty lists.
    for (const FieldSlot& slot : layout.All(r.className)) {
      if (F::IsListType(slot.type)) Put(block, values + slot.offset, F::le_u32(F::kEmptyList));
    }
    for (const PropertyValueSource& v : r.values) {
      FieldSlot slot;
      if (!layout.Find(r.className, Crc(v.field), slot))
        return error = "object " + r.name + ": class " + r.className + " has no field " + v.field, false;
      // The slot's type, not the type carried by the value, decides what is stored: a string id
      // for a text, a later patch for a list, and the raw word otherwise.
      uint32_t word = v.word;
      if (F::IsTextType(slot.type)) word = strings.Id(v.text);
      if (F::IsListType(slot.type)) {
        if (!v.list.empty()) lists.push_back({values + slot.offset, v.list});
        continue;
      }
      Put(block, values + slot.offset, F::le_u32(word));
    }
  }
  // List data waits until here so that the records stay back to back. Each patched slot holds the
  // block offset of a count word followed by the values; the count and values are big-endian,
  // while the offset in the slot is little-endian.
  for (const PendingList& list : lists) {
    Put(block, list.slot, F::le_u32(static_cast<uint32_t>(block.size())));
    Append(block, F::be_u32(static_cast<uint32_t>(list.values.size())));
    for (uint32_t value : list.values) Append(block, F::be_u32(value));
  }
  return true;
}

// The offset is noted before the append, while the block's end is still where the records will
// start. Without light volumes, the caller's zero offset and count stay.
bool WriteLightVolumes(const PropertyDataSource& source, F::BPDHeader& header, std::vector<uint8_t>& block,
                       std::string& error) {
  if (source.lightVolumes.empty()) return true;
  header.lightVolumes = static_cast<uint32_t>(block.size());
  header.numLightVolumes = static_cast<uint32_t>(source.lightVolumes.size());
  return AppendLightVolumeRecords(source.lightVolumes, block, block.size(), error);
}

}  // namespace

// The result is the rotation's right, front and up vectors, three floats each, then the position.
// TreeVolume reads its centre from that position, at indexes 9 to 11.
void PlacementFromHeading(const float xyzHeading[4], float placement[12]) {
  CMatrix matrix;
  matrix.BuildRotZ(xyzHeading[3] * kestrel::core::kDegreesToRadians);
  const CVector3 rows[3] = {matrix.GetRight(), matrix.GetFront(), matrix.GetUp()};
  for (int row = 0; row < 3; ++row) {
    placement[3 * row] = rows[row].x;
    placement[3 * row + 1] = rows[row].y;
    placement[3 * row + 2] = rows[row].z;
  }
  placement[9] = xyzHeading[0];
  placement[10] = xyzHeading[1];
  placement[11] = xyzHeading[2];
}

// An undefined class gets a definition without a parent, its fields gathered from the values of
// all its records in the order they are first set. Classes already defined are left as they are. A
// second run would take the derived classes as defined and add no fields to them, so the records
// must be complete before the first.
bool DerivePropertyClasses(PropertyDataSource& source, std::string& error) {
  std::map<std::string, size_t> defined;
  for (size_t i = 0; i < source.classes.size(); ++i) defined[source.classes[i].name] = i;
  std::map<std::string, bool> derived;
  for (const PropertyRecordSource& r : source.records) {
    if (defined.count(r.className) != 0 && derived.count(r.className) == 0) continue;
    if (defined.count(r.className) == 0) {
      defined[r.className] = source.classes.size();
      derived[r.className] = true;
      source.classes.push_back({r.className, "", {}});
    }
    // Looked up after the push_back above, which may move the classes in memory and would leave an
    // earlier reference dangling.
    PropertyClassSource& c = source.classes[defined[r.className]];
    for (const PropertyValueSource& v : r.values) {
      // Fields match by id, so a name and its hex spelling are one field. The first use fixes the
      // type, since one descriptor serves all records of the class.
      auto same = std::find_if(c.fields.begin(), c.fields.end(), [&](const auto& f) { return Crc(f.name) == Crc(v.field); });
      if (same == c.fields.end()) c.fields.push_back({v.field, v.type});
      else if (same->type != v.type)
        return error = "object " + r.name + " sets " + v.field + " of class " + r.className + " as another type", false;
    }
  }
  return true;
}

namespace {

const PropertyValueSource* ValueOf(const PropertyRecordSource& record, uint32_t id) {
  for (const PropertyValueSource& v : record.values)
    if (Crc(v.field) == id) return &v;
  return nullptr;
}

// An unset field counts as 0. The word holds the float's bit pattern, so it is reinterpreted and
// not converted as a number.
float FloatOf(const PropertyRecordSource& record, uint32_t id) {
  const PropertyValueSource* v = ValueOf(record, id);
  return v != nullptr ? std::bit_cast<float>(v->word) : 0.0f;
}

// The radius round a record's position that holds its volume; false for a record
// without one.
bool VolumeRadius(const PropertyRecordSource& record, float& radius) {
  using namespace PlacedTriggerField;
  // A record without a shape field is not a trigger volume and stays out of the tree.
  const PropertyValueSource* shape = ValueOf(record, kVolumeShape);
  if (shape == nullptr) return false;
  const auto kind = static_cast<int32_t>(shape->word);
  if (kind == kShapeSphere) {
    radius = std::fabs(FloatOf(record, kVolumeRadius));
  } else if (kind == kShapeCylinder) {
    // The sphere has to reach the farther rim: radius 3, top 4 and bottom -1 give a height of 4
    // and a result of hypot(3, 4) = 5.
    const float height = std::max(std::fabs(FloatOf(record, kVolumeTop)), std::fabs(FloatOf(record, kVolumeBottom)));
    radius = std::hypot(FloatOf(record, kVolumeRadius), height);
  } else {
    // Other shape values are measured as a box by its half diagonal, which holds it however it is
    // turned: halves 2, 3 and 6 give sqrt(4 + 9 + 36) = 7.
    radius = std::sqrt(FloatOf(record, kVolumeHalfRight) * FloatOf(record, kVolumeHalfRight) +
                       FloatOf(record, kVolumeHalfFront) * FloatOf(record, kVolumeHalfFront) +
                       FloatOf(record, kVolumeHalfUp) * FloatOf(record, kVolumeHalfUp));
  }
  // A NaN radius would fail both side tests in SplitAt and an infinite one would land on both
  // sides of a cut, so such records are left out.
  return std::isfinite(radius);
}

}  // namespace

namespace {

// Borrows a record of source.records, which must stay in place while the tree is built.
struct TreeVolume {
  const PropertyRecordSource* record;
  float radius;
  float Centre(int axis) const { return record->placement[9 + axis]; }
};

// The node splitting the volumes along the axis at their median centre, with the
// volumes that reach either side.
struct TreeSplit {
  int axis = 0;
  float split = 0.0f;
  std::vector<TreeVolume> low, high;
};

// For an even count the upper of the two middle centres is used. With centres 0, 10 and 20 and
// radius 1 the split is 10: low gets 0 and 10, high gets 10 and 20.
TreeSplit SplitAt(const std::vector<TreeVolume>& volumes, int axis) {
  TreeSplit cut;
  cut.axis = axis;
  std::vector<float> centres;
  for (const TreeVolume& v : volumes) centres.push_back(v.Centre(axis));
  std::sort(centres.begin(), centres.end());
  cut.split = centres.empty() ? 0.0f : centres[centres.size() / 2];
  for (const TreeVolume& v : volumes) {
    // A volume crossing the split goes to both sides. Equality counts for low alone, so a volume
    // that just touches the split from below is not repeated in high.
    if (v.Centre(axis) - v.radius <= cut.split) cut.low.push_back(v);
    if (v.Centre(axis) + v.radius > cut.split) cut.high.push_back(v);
  }
  return cut;
}

// Appends the items of the subtree over the box in the reader's order: a leaf when
// the volumes fit one (and a node is not asked for), else a node and its two
// subtrees. The root splits along x; a node below it on the axis where its volumes'
// centres spread widest, among the axes that leave each side fewer volumes; volumes
// that no axis separates are refused.
bool AppendSubtree(const std::vector<TreeVolume>& volumes, const float box[6], bool node, int depth,
                   std::vector<ProximityTreeItem>& tree, std::string& error) {
  // The root is asked for as a node even when its volumes would fit a leaf, because
  // WriteProximityTreeBlock refuses a leaf there. With no volumes the result is a root with two
  // empty leaves.
  if (!node && volumes.size() <= F::kMaxLeafTriggers) {
    ProximityTreeItem leaf;
    leaf.leaf = true;
    std::copy(box, box + 6, leaf.box);
    for (const TreeVolume& v : volumes) leaf.triggers.push_back(v.record->name);
    tree.push_back(std::move(leaf));
    return true;
  }
  // This cut stands when a root's volumes would fit one leaf; its sides need not shrink, as each
  // then becomes a leaf. With more volumes the loop below replaces it.
  TreeSplit cut = SplitAt(volumes, 0);
  if (volumes.size() > F::kMaxLeafTriggers) {
    // Axes in the order they are tried: x, y, z for the root, widest spread first below it. The
    // stable sort keeps x before y before z on ties.
    int axes[3] = {0, 1, 2};
    float spread[3];
    for (int axis = 0; axis < 3; ++axis) {
      const auto [least, most] = std::minmax_element(volumes.begin(), volumes.end(), [axis](const TreeVolume& a, const TreeVolume& b) {
        return a.Centre(axis) < b.Centre(axis);
      });
      spread[axis] = most->Centre(axis) - least->Centre(axis);
    }
    // The root splits along x first, as it always has.
    if (!node) std::stable_sort(axes, axes + 3, [&spread](int a, int b) { return spread[a] > spread[b]; });
    // Both sides must lose at least one volume, or a child would face the same set again. The
    // first axis that manages this is taken, so the root turns to y or z just when x fails.
    bool separated = false;
    for (int axis : axes) {
      cut = SplitAt(volumes, axis);
      separated = cut.low.size() < volumes.size() && cut.high.size() < volumes.size();
      if (separated) break;
    }
    if (!separated || depth + 1 >= F::kMaxTreeDepth) {
      return error = std::to_string(volumes.size()) + " trigger volumes around " + volumes.front().record->name +
                     " overlap so that no leaf of at most " + std::to_string(F::kMaxLeafTriggers) +
                     " holds them",
             false;
    }
  }
  // The node goes in before its children, low side first, which is the order TreeWriter::Write
  // reads them back.
  ProximityTreeItem item;
  item.axis = cut.axis;
  item.split = cut.split;
  tree.push_back(item);
  float lowBox[6], highBox[6];
  std::copy(box, box + 6, lowBox);
  std::copy(box, box + 6, highBox);
  // Boxes hold a low and a high bound per axis, so a cut on y (axis 1) at 50 sets lowBox[3] and
  // highBox[2] to 50.
  lowBox[2 * cut.axis + 1] = highBox[2 * cut.axis] = cut.split;
  return AppendSubtree(cut.low, lowBox, false, depth + 1, tree, error) &&
         AppendSubtree(cut.high, highBox, false, depth + 1, tree, error);
}

}  // namespace

// A tree given in the source is kept unchecked. A new one is built in a local list and moved in on
// success, so a failure leaves source.tree empty.
bool BuildProximityTree(PropertyDataSource& source, std::string& error) {
  if (!source.tree.empty()) return true;
  std::vector<TreeVolume> volumes;
  for (const PropertyRecordSource& r : source.records) {
    float radius = 0.0f;
    if (VolumeRadius(r, radius)) volumes.push_back({&r, radius});
  }
  if (volumes.size() > F::kMaxTriggers) return error = "more trigger volumes than the trigger table holds", false;
  // The box grows from the origin and so includes it: a single volume at x = 10 with radius 2
  // gives 0 to 12 along x.
  float box[6] = {0, 0, 0, 0, 0, 0};
  for (const TreeVolume& v : volumes) {
    for (int axis = 0; axis < 3; ++axis) {
      box[2 * axis] = std::min(box[2 * axis], v.Centre(axis) - v.radius);
      box[2 * axis + 1] = std::max(box[2 * axis + 1], v.Centre(axis) + v.radius);
    }
  }
  // The root is always a node.
  std::vector<ProximityTreeItem> tree;
  if (!AppendSubtree(volumes, box, true, 0, tree, error)) return false;
  source.tree = std::move(tree);
  return true;
}

// Room for the header is reserved first and filled in last, when the offsets of the parts are
// known. On failure the block is left partly built.
bool WritePropertyBlock(const PropertyDataSource& source, std::vector<uint8_t>& block, std::string& error) {
  ClassLayout layout;
  if (!layout.Build(source, error)) return false;
  Strings strings;
  F::BPDHeader header{};
  header.version = source.version;
  block.assign(sizeof header, 0);
  // Offset 0 marks an absent part; no real part can start there, as the header does.
  header.classes = source.classes.empty() ? 0 : static_cast<uint32_t>(block.size());
  header.numClasses = static_cast<uint32_t>(source.classes.size());
  WriteClasses(source, layout, strings, block);
  header.properties = source.records.empty() ? 0 : static_cast<uint32_t>(block.size());
  header.numProperties = static_cast<uint32_t>(source.records.size());
  if (!WriteRecords(source, layout, strings, block, error)) return false;
  if (!WriteLightVolumes(source, header, block, error)) return false;
  // The string table follows the classes and records because writing them hands out its ids. Its
  // texts can end at any byte, hence the padding before the parts that follow.
  header.stringTable = static_cast<uint32_t>(block.size());
  const std::vector<uint8_t> table = strings.Table();
  block.insert(block.end(), table.begin(), table.end());
  Align4(block);
  // Only this version carries the area network; for others these header fields stay 0.
  if (source.version == F::kAreaNetworkVersion) {
    kestrel::scriptobjects::AreaNetworkTables network;
    if (!AppendAreaNetworkRecords(source.areaNetwork, block, network, error)) return false;
    header.pathFindingAreas = network.areas;
    header.numPathFindingAreas = static_cast<uint32_t>(network.numAreas);
    header.vertices = network.vertices;
    header.numVertices = static_cast<uint32_t>(network.numVertices);
    header.areaTree = network.bsps;
    header.numAreaTreeElements = static_cast<uint32_t>(network.numBSPs);
  }
  Put(block, 0, header);
  return true;
}

namespace {

// Rebuilds the tree from the flat list by recursion: m_next is the shared read position, so a
// node's children are the next two subtrees in the list. The source and block are held by
// reference and must outlive the writer.
class TreeWriter {
 public:
  TreeWriter(const PropertyDataSource& source, std::vector<uint8_t>& block) : m_source(source), m_block(block) {}

  // Writes the item at m_next and its children; answers its offset (0 for none).
  bool Write(uint32_t& offset, bool& leaf, std::string& error) {
    if (m_next >= m_source.tree.size()) return error = "the tree ends inside a node", false;
    const ProximityTreeItem& item = m_source.tree[m_next++];
    leaf = item.leaf;
    offset = 0;
    // An absent child uses up an item but writes no bytes.
    if (item.none) return true;
    offset = static_cast<uint32_t>(m_block.size());
    if (item.leaf) return WriteLeaf(item, error);
    F::PropBSPNode node{};
    node.split = item.split;
    node.axis = static_cast<uint8_t>(item.axis);
    // Written without its children to hold its place, because their offsets are known only once
    // they are written behind it; the Put after the loop fills them in.
    Append(m_block, node);
    for (int side = 0; side < 2; ++side) {
      uint32_t child = 0;
      bool childLeaf = false;
      if (!Write(child, childLeaf, error)) return false;
      node.children[side] = child;
      node.childIsLeaf[side] = childLeaf ? 1 : 0;
    }
    Put(m_block, offset, node);
    return true;
  }
  bool Finished() const { return m_next == m_source.tree.size(); }

 private:
  bool WriteLeaf(const ProximityTreeItem& item, std::string& error) {
    if (item.triggers.size() > F::kMaxLeafTriggers) {
      return error = "a tree leaf lists " + std::to_string(item.triggers.size()) + " triggers, more than the " +
                     std::to_string(F::kMaxLeafTriggers) + " a leaf may",
             false;
    }
    const size_t at = Append(m_block, F::PropBSPLeaf{});
    F::PropBSPLeaf leaf{};
    for (int i = 0; i < 6; ++i) leaf.box[i] = item.box[i];
    leaf.numTriggers = static_cast<uint32_t>(item.triggers.size());
    // The entries start right after the leaf just appended. An empty leaf keeps offset 0.
    if (!item.triggers.empty()) leaf.triggers = static_cast<uint32_t>(m_block.size());
    for (const std::string& entry : item.triggers) {
      // A leading + sets the inside bits and is not part of the name. The entry is the index of
      // the first record so named: with Gate at index 5, +Gate writes 5 combined with those bits.
      const bool inside = !entry.empty() && entry[0] == '+';
      const std::string name = inside ? entry.substr(1) : entry;
      size_t index = 0;
      while (index < m_source.records.size() && m_source.records[index].name != name) ++index;
      if (index == m_source.records.size()) return error = "a tree leaf names no object " + name, false;
      Append(m_block, F::be_u16(static_cast<uint16_t>(index | (inside ? F::kLeafEntryInsideBits : 0))));
    }
    // Entries are two bytes each, so an odd count would leave the next item off a multiple of 4.
    Align4(m_block);
    Put(m_block, at, leaf);
    return true;
  }

  const PropertyDataSource& m_source;
  std::vector<uint8_t>& m_block;
  size_t m_next = 0;
};

}  // namespace

// An empty tree gives an empty block and counts as success.
bool WriteProximityTreeBlock(const PropertyDataSource& source, std::vector<uint8_t>& block, std::string& error) {
  block.clear();
  if (source.tree.empty()) return true;
  if (source.tree[0].leaf || source.tree[0].none) return error = "the tree's root must be a node", false;
  block.assign(sizeof(F::PropBSPHeader), 0);
  TreeWriter writer(source, block);
  uint32_t root = 0;
  bool leaf = false;
  if (!writer.Write(root, leaf, error)) return false;
  // Catches a list with more items than its nodes ask for, such as one node followed by three
  // leaves.
  if (!writer.Finished()) return error = "the tree has items after its root's last child", false;
  F::PropBSPHeader header{};
  header.root = root;
  Put(block, 0, header);
  return true;
}

namespace {

bool ParseType(const std::string& word, uint32_t& type) {
  static const std::map<std::string, uint32_t> kTypes = {{"int", 1}, {"float", 3}, {"bool", 4}, {"enum", 5},
                                                         {"text", F::kTypeText}, {"file", F::kTypeFileName},
                                                         {"list", F::kTypeList}};
  auto found = kTypes.find(word);
  if (found != kTypes.end()) return type = found->second, true;
  // A type may also be a number, in decimal, 0x hex or octal with a leading 0; it is not checked
  // against the named types.
  char* end = nullptr;
  const unsigned long number = std::strtoul(word.c_str(), &end, 0);
  if (word.empty() || *end != '\0') return false;
  type = static_cast<uint32_t>(number);
  return true;
}

// A number (integer or float) or a name (its CRC-32).
uint32_t ParsePropertyWord(const std::string& word, uint32_t type) {
  // A number counts only if it uses up the whole word; otherwise the word is hashed, so 12a
  // becomes an id. Base 0 reads 010 as octal 8, and -1 is stored as 0xFFFFFFFF.
  char* end = nullptr;
  if (type == 3) {
    const float value = std::strtof(word.c_str(), &end);
    if (*end == '\0') return std::bit_cast<uint32_t>(value);
  } else {
    const long value = std::strtol(word.c_str(), &end, 0);
    if (*end == '\0') return static_cast<uint32_t>(value);
    if (word == "true") return 1;
    if (word == "false") return 0;
  }
  return Crc(word);
}

// Field names are compared as spelled, not by id, so a field declared by name is not found by its
// hex id. For a repeated class name the last definition is used, as in ClassLayout.
const PropertyFieldSource* FindFieldSource(const PropertyDataSource& source, const std::string& className,
                                           const std::string& field) {
  for (std::string name = className; !name.empty();) {
    const PropertyClassSource* owner = nullptr;
    for (const PropertyClassSource& c : source.classes)
      if (c.name == name) owner = &c;
    if (owner == nullptr) return nullptr;
    for (const PropertyFieldSource& f : owner->fields)
      if (f.name == field) return &f;
    name = owner->parent;
  }
  return nullptr;
}

// Lines starting with these words go to ParseAreaNetworkSource; a network word not listed here
// would be refused as unknown.
bool IsAreaNetworkWord(const std::string& word) {
  return word == "area" || word == "oneway" || word == "unlink" || word == "branch";
}

}  // namespace

// The last class and last object serve as context: field adds to the one, at and set to the other.
// What was read before a failing line stays in source.
bool ParsePropertyDataSource(const std::string& text, PropertyDataSource& source, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  // The area network's lines, at their own line numbers (the others left blank), for
  // the network's own reader.
  std::string networkLines;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    // The cut comes before the line is split into words, so a text value cannot contain #.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word;
    const bool networkLine = (in >> word) && IsAreaNetworkWord(word);
    networkLines += (networkLine ? line : std::string()) + "\n";
    if (word.empty() || networkLine) continue;
    if (word == "version") {
      if (!(in >> source.version)) return fail("version needs a number");
    } else if (word == "class") {
      PropertyClassSource c;
      if (!(in >> c.name)) return fail("class needs NAME");
      in >> c.parent;
      source.classes.push_back(c);
    } else if (word == "field") {
      PropertyFieldSource f;
      std::string type;
      if (source.classes.empty()) return fail("field before any class");
      if (!(in >> f.name >> type) || !ParseType(type, f.type)) return fail("field needs NAME TYPE");
      source.classes.back().fields.push_back(f);
    } else if (word == "object") {
      PropertyRecordSource r;
      if (!(in >> r.name >> r.className)) return fail("object needs NAME CLASS");
      source.records.push_back(r);
    } else if (word == "at") {
      if (source.records.empty()) return fail("at before any object");
      // The heading may be left out and is then 0.
      float place[4] = {};
      if (!(in >> place[0] >> place[1] >> place[2])) return fail("at needs X Y Z");
      in >> place[3];
      PlacementFromHeading(place, source.records.back().placement);
    } else if (word == "set") {
      if (source.records.empty()) return fail("set before any object");
      PropertyRecordSource& r = source.records.back();
      PropertyValueSource v;
      if (!(in >> v.field)) return fail("set needs FIELD");
      // The field's type decides how the value is read, so class and field lines must come before
      // the set lines that use them.
      const PropertyFieldSource* field = FindFieldSource(source, r.className, v.field);
      if (field == nullptr) return fail("class " + r.className + " has no field " + v.field);
      std::string value;
      v.type = field->type;
      // A text takes the rest of the line, inner spaces included; a list takes the remaining words
      // and may have none.
      if (F::IsTextType(field->type)) {
        std::getline(in >> std::ws, v.text);
      } else if (F::IsListType(field->type)) {
        while (in >> value) v.list.push_back(ParsePropertyWord(value, 1));
      } else {
        if (!(in >> value)) return fail("set " + v.field + " needs a value");
        v.word = ParsePropertyWord(value, field->type);
      }
      r.values.push_back(v);
    } else if (word == "lightvolume") {
      int nodes = 0;
      if (!(in >> nodes) || nodes < 0) return fail("lightvolume needs a node count");
      source.lightVolumes.emplace_back().nodes.resize(static_cast<size_t>(nodes));
    } else if (word == "node") {
      ProximityTreeItem item;
      std::string axis;
      if (!(in >> axis >> item.split) || (axis != "x" && axis != "y" && axis != "z")) return fail("node needs AXIS SPLIT");
      item.axis = axis == "x" ? 0 : axis == "y" ? 1 : 2;
      // Items keep the order of their lines, and the shape is not checked here: TreeWriter reports
      // a missing child and WriteProximityTreeBlock an extra one.
      source.tree.push_back(item);
    } else if (word == "leaf") {
      ProximityTreeItem item;
      item.leaf = true;
      for (float& bound : item.box)
        if (!(in >> bound)) return fail("leaf needs its box X0 X1 Y0 Y1 Z0 Z1");
      while (in >> word) item.triggers.push_back(word);
      source.tree.push_back(item);
    } else if (word == "none") {
      ProximityTreeItem item;
      item.none = true;
      source.tree.push_back(item);
    } else {
      return fail("unknown word " + word);
    }
  }
  return ParseAreaNetworkSource(networkLines, source.areaNetwork, error);
}

// Each step needs the ones before it, and the first failure stops the chain: the property block
// needs the derived classes, the tree block the built tree. The source keeps both additions
// afterwards.
bool WritePlacedObjectsData(PropertyDataSource& source, std::vector<uint8_t>& block, std::vector<uint8_t>& tree,
                            std::string& error) {
  return DerivePropertyClasses(source, error) && BuildProximityTree(source, error) &&
         WritePropertyBlock(source, block, error) && WriteProximityTreeBlock(source, tree, error);
}

}  // namespace kestrel::tools
