/*
 * Checks a loaded property block once, builds lookup tables over it, and then serves records,
 * classes and strings straight from the block's memory. Load runs the checks in order of
 * dependence: the header, the string table, the classes that name strings, then the records that
 * use classes. The tables hold pointers into the block and into each other, so the block must stay
 * in place until Unload. There is one database for the program, and a failed check leaves it
 * empty. The accessors of records and classes lean on these checks and do not repeat them.
 */
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/FlexPropDatabasePrivate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "core/CRC32.h"
#include "scriptobjects/PropertyDataCheck.h"

namespace propertydata {

using namespace PropertyDataFormat;

namespace {

// (CRC-32 of a name, index), sorted by CRC; of equal names only the last one is kept.
using NameMap = std::vector<std::pair<uint32_t, uint32_t>>;

// The parent links and the records' class pointers point into the classes vector, so it must not
// grow or be reordered once LoadClasses has resolved the parents.
struct Database {
  BlockView block;
  // Set by CheckStringTable during Load; until then it is 0 and each string id is out of range.
  uint32_t numStrings = 0;
  std::vector<LoadedClass> classes;
  NameMap classMap;
  std::vector<FlexProp> properties;
  NameMap propertyMap;
  // One position shared by the whole program: two walks with GetNextProperty cannot be nested or
  // interleaved.
  size_t iterator = 0;
  bool loaded = false;
  // The (record, field) pairs whose non-finite value has been said.
  std::vector<std::pair<const void*, int32_t>> saidNotFinite;
};

Database g_database;

const BPDHeader& Header() { return *reinterpret_cast<const BPDHeader*>(g_database.block.data); }

template <typename T>
const T* At(uint32_t offset) {
  // Nothing is checked here; the loading code tests the range with Reads before it follows an
  // offset taken from the block.
  return reinterpret_cast<const T*>(g_database.block.data + offset);
}

const char* StringAt(uint32_t id) {
  // Id 0 means no string, so it gives null just as an id past the table does.
  if (id == 0 || id >= g_database.numStrings) return nullptr;
  const uint32_t table = Header().stringTable;
  // The table is one word followed by one offset per id, each counted from the table's start. Id 3
  // has its offset at table + 16; if that holds 40, the text starts at table + 40.
  return reinterpret_cast<const char*>(g_database.block.data + table + *At<le_u32>(table + 4 + 4 * id));
}

void SortKeepingLast(NameMap& map) {
  // The sort must be stable: entries of equal CRC stay in load order, so the later one comes last
  // and replaces the earlier below. (5,0) (9,1) (5,2) sorts to (5,0) (5,2) (9,1) and leaves (5,2)
  // (9,1).
  std::stable_sort(map.begin(), map.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  NameMap kept;
  kept.reserve(map.size());
  for (const auto& entry : map) {
    if (!kept.empty() && kept.back().first == entry.first) kept.back() = entry;
    else kept.push_back(entry);
  }
  map = std::move(kept);
}

const std::pair<uint32_t, uint32_t>* FindIn(const NameMap& map, uint32_t crc) {
  // The binary search needs a map that has been through SortKeepingLast. Just the CRC is compared,
  // so two names with the same CRC count as the same name.
  auto it = std::lower_bound(map.begin(), map.end(), crc, [](const auto& entry, uint32_t key) { return entry.first < key; });
  return it != map.end() && it->first == crc ? &*it : nullptr;
}

bool CheckStringId(uint32_t id, const char* what, uint32_t index, PropertyDataError& error) {
  // Id 0 passes, since a parent or a record's name may be absent; where a name is required, the
  // caller tests for 0 itself.
  if (id < g_database.numStrings) return true;
  return error.Refuse("%s %u names string %u, past the table's %u", what, index, id, g_database.numStrings);
}

bool LoadClass(uint32_t index, uint32_t& offset, PropertyDataError& error) {
  const BlockView& block = g_database.block;
  // The fixed part must be inside the block before its size and field count can be read; the whole
  // record is tested after that.
  if (!block.Reads(offset, sizeof(FlexPropClassFormat))) return error.Refuse("class %u lies past the block", index);
  const auto* record = At<FlexPropClassFormat>(offset);
  const uint32_t size = record->recordSize;
  // Computed in 64 bits, so a huge field count cannot wrap round to a small size and pass the test
  // below.
  const uint64_t needed = sizeof(FlexPropClassFormat) + uint64_t{record->numFields} * sizeof(FlexPropFieldFormat);
  if (size == 0) return error.Refuse("class %u has a record size of 0", index);
  if (size < needed || size % 4 != 0 || !block.Reads(offset, size))
    return error.Refuse("class %u's record size %u does not hold its %u fields inside the block", index, size,
                        uint32_t{record->numFields});
  if (record->name == 0) return error.Refuse("class %u has no name", index);
  if (!CheckStringId(record->name, "class", index, error) || !CheckStringId(record->parent, "class parent", index, error))
    return false;
  LoadedClass loaded;
  loaded.record = record;
  // The field descriptors lie directly behind the class's fixed part.
  loaded.fields = At<FlexPropFieldFormat>(offset + sizeof(FlexPropClassFormat));
  loaded.numFields = record->numFields;
  loaded.name = StringAt(record->name);
  // The ids must rise strictly, compared as signed values, so a repeated id is refused too.
  // FindOwnField's binary search depends on this order.
  for (uint32_t f = 1; f < loaded.numFields; ++f) {
    if (static_cast<int32_t>(loaded.fields[f - 1].id) >= static_cast<int32_t>(loaded.fields[f].id))
      return error.Refuse("class %s's fields are not sorted by id", loaded.name);
  }
  // The index is also the class's place in the classes vector, because classes are added in order
  // and the first refusal ends the load.
  g_database.classMap.emplace_back(ZQ::CRC32::CalcString(loaded.name), index);
  g_database.classes.push_back(loaded);
  // Records lie back to back, and the next one is found by the stated size, which may be larger
  // than the fields need.
  offset += size;
  return true;
}

// Refuses a chain of parents that comes back to one of its classes.
bool CheckParentLoops(PropertyDataError& error) {
  std::vector<uint8_t> state(g_database.classes.size(), 0);  // 0 unseen, 1 on this walk, 2 checked
  const LoadedClass* first = g_database.classes.data();
  for (size_t i = 0; i < state.size(); ++i) {
    const LoadedClass* walk = &g_database.classes[i];
    // The walk stops at the top of the chain or at a class already seen. With A's parent B and B's
    // parent A, both are marked 1 and the walk is back at A, still 1: a loop. Meeting a 2 instead
    // means the rest of the chain was checked by an earlier walk.
    while (walk != nullptr && state[walk - first] == 0) {
      state[walk - first] = 1;
      walk = walk->parent;
    }
    if (walk != nullptr && state[walk - first] == 1)
      return error.Refuse("class %s's parents form a loop", g_database.classes[i].name);
    // Turns this walk's marks into checked ones; left at 1, they would make a later child of the
    // same parent look like a loop.
    for (walk = &g_database.classes[i]; walk != nullptr && state[walk - first] == 1; walk = walk->parent)
      state[walk - first] = 2;
  }
  return true;
}

bool LoadClasses(PropertyDataError& error) {
  const uint32_t count = Header().numClasses;
  // Tested before the reserve, so a bad count is refused instead of asking for a huge amount of
  // memory.
  if (uint64_t{count} * sizeof(FlexPropClassFormat) > g_database.block.size)
    return error.Refuse("%u classes cannot fit in the block", count);
  g_database.classes.reserve(count);
  uint32_t offset = Header().classes;
  for (uint32_t i = 0; i < count; ++i) {
    if (!LoadClass(i, offset, error)) return false;
  }
  SortKeepingLast(g_database.classMap);
  // Parents are resolved in a second pass, since a class may come before its parent in the block
  // and the map can be searched just once it is sorted.
  for (LoadedClass& loaded : g_database.classes) {
    const char* parent = StringAt(loaded.record->parent);
    if (parent == nullptr) continue;
    const auto* found = FindIn(g_database.classMap, ZQ::CRC32::CalcString(parent));
    // A parent the block does not define is no error: the chain simply ends at this class.
    loaded.parent = found != nullptr ? &g_database.classes[found->second] : nullptr;
  }
  return CheckParentLoops(error);
}

// Every field the record's class chain gives must have its value inside the record,
// its text in the string table and its list inside the block.
bool CheckRecordFields(uint32_t index, const FlexPropFormat* record, const LoadedClass* loaded, PropertyDataError& error) {
  const uint32_t valueBytes = record->recordSize - kValueAreaOffset;
  const uint8_t* values = reinterpret_cast<const uint8_t*>(record) + kValueAreaOffset;
  for (; loaded != nullptr; loaded = loaded->parent) {
    for (uint32_t f = 0; f < loaded->numFields; ++f) {
      const FlexPropFieldFormat& field = loaded->fields[f];
      const uint32_t at = field.valueOffset;
      // Written as a subtraction because at + 4 could wrap for an offset near the top of 32 bits.
      // With 20 value bytes, offset 16 passes with exactly 4 left and 17 is refused.
      if (at > valueBytes || valueBytes - at < 4)
        return error.Refuse("record %u: field %08X of class %s lies past the record's %u value bytes", index,
                            uint32_t{field.id}, loaded->name, valueBytes);
      const uint32_t value = *reinterpret_cast<const le_u32*>(values + at);
      if (IsTextType(field.type) && !CheckStringId(value, "record", index, error)) return false;
      // The two values that mean no list are skipped here and must stay the same two that GetList
      // answers with an empty list.
      if (IsListType(field.type) && value != kEmptyList && value != 0) {
        // The count itself must be inside the block before it is read; the values it announces are
        // tested next, in 64 bits so that the sums cannot wrap.
        if (!g_database.block.Reads(value, 4))
          return error.Refuse("record %u: list %08X lies past the block", index, uint32_t{field.id});
        const uint32_t count = *At<be_u32>(value);
        if (!g_database.block.Reads(value + 4ull, uint64_t{count} * 4))
          return error.Refuse("record %u: list %08X's %u values run past the block", index, uint32_t{field.id}, count);
      }
    }
  }
  return true;
}

bool LoadProperty(uint32_t index, uint32_t& offset, PropertyDataError& error) {
  const BlockView& block = g_database.block;
  if (!block.Reads(offset, sizeof(FlexPropFormat))) return error.Refuse("record %u lies past the block", index);
  const auto* record = At<FlexPropFormat>(offset);
  const uint32_t size = record->recordSize;
  if (size == 0) return error.Refuse("record %u has a record size of 0", index);
  if (size < sizeof(FlexPropFormat) || size % 4 != 0 || !block.Reads(offset, size))
    return error.Refuse("record %u's record size %u does not fit in the block", index, size);
  if (!CheckStringId(record->name, "record", index, error) || !CheckStringId(record->className, "record class", index, error))
    return false;
  for (const le_f32& value : record->placement) {
    // GetMatrix and GetPosition hand these numbers out without another test.
    if (!std::isfinite(value)) return error.Refuse("record %u's placement is not a finite matrix", index);
  }
  const char* className = StringAt(record->className);
  const auto* found = FindIn(g_database.classMap, ZQ::CRC32::CalcString(className != nullptr ? className : ""));
  // A record whose class the block does not define is kept without a class: its name and placement
  // can be read, but field lookups find nothing.
  const LoadedClass* loaded = found != nullptr ? &g_database.classes[found->second] : nullptr;
  if (!CheckRecordFields(index, record, loaded, error)) return false;
  const char* name = StringAt(record->name);
  g_database.propertyMap.emplace_back(ZQ::CRC32::CalcString(name != nullptr ? name : ""), index);
  g_database.properties.emplace_back(record, loaded);
  offset += size;
  return true;
}

bool LoadProperties(PropertyDataError& error) {
  const uint32_t count = Header().numProperties;
  if (uint64_t{count} * sizeof(FlexPropFormat) > g_database.block.size)
    return error.Refuse("%u property records cannot fit in the block", count);
  g_database.properties.reserve(count);
  uint32_t offset = Header().properties;
  for (uint32_t i = 0; i < count; ++i) {
    if (!LoadProperty(i, offset, error)) return false;
  }
  // Of records with equal names the map finds the last one, while the properties vector keeps them
  // all, so walks and indexes still reach the earlier ones.
  SortKeepingLast(g_database.propertyMap);
  return true;
}

}  // namespace

bool FlexPropDatabase::Load(const void* block, uint32_t size, PropertyDataError& error) {
  // The old tables go first, so a block that is refused leaves no database at all rather than the
  // previous one.
  Unload();
  g_database.block = BlockView{static_cast<const uint8_t*>(block), size};
  // The chain stops at the first refusal, and its order matters: the string table check supplies
  // the count that string ids are tested against, and records look up their classes in the
  // finished class map.
  const bool loaded = CheckBPDHeader(g_database.block, error) && CheckTextures(g_database.block, error) &&
                      CheckLightVolumes(g_database.block, error) &&
                      CheckStringTable(g_database.block, g_database.numStrings, error) && LoadClasses(error) &&
                      LoadProperties(error);
  if (!loaded) {
    Unload();
    return false;
  }
  // Set last: until then LookupString and GetHeader answer null, and the loading code goes through
  // StringAt and Header instead.
  g_database.loaded = true;
  return true;
}

// Records and classes handed out earlier point into the block and these tables, so they must not
// be used after this.
void FlexPropDatabase::Unload() {
  g_database.block = BlockView{};
  g_database.numStrings = 0;
  // The tables give their memory back: a level's tables do not outlive it.
  std::vector<LoadedClass>().swap(g_database.classes);
  NameMap().swap(g_database.classMap);
  std::vector<FlexProp>().swap(g_database.properties);
  NameMap().swap(g_database.propertyMap);
  g_database.iterator = 0;
  g_database.loaded = false;
  std::vector<std::pair<const void*, int32_t>>().swap(g_database.saidNotFinite);
}

// Answers true once per pair and remembers it, so a value read each frame is reported a single
// time. Unload forgets the pairs, so a later load can report again even at the same address.
bool FlexPropDatabase::FirstNotFinite(const void* record, int32_t fieldId) {
  const std::pair<const void*, int32_t> key(record, fieldId);
  for (const auto& said : g_database.saidNotFinite)
    if (said == key) return false;
  g_database.saidNotFinite.push_back(key);
  return true;
}

bool FlexPropDatabase::IsLoaded() { return g_database.loaded; }

void FlexPropDatabase::Rewind() { g_database.iterator = 0; }

bool FlexPropDatabase::GetNextProperty(FlexProp& property) {
  // At the end the caller's record is left as it was, unlike GetPropertyByIndex, which empties it
  // on failure.
  if (g_database.iterator >= g_database.properties.size()) return false;
  property = g_database.properties[g_database.iterator++];
  return true;
}

int FlexPropDatabase::GetNumProperties() { return static_cast<int>(g_database.properties.size()); }

bool FlexPropDatabase::GetPropertyByIndex(int index, FlexProp& property) {
  if (index < 0 || static_cast<size_t>(index) >= g_database.properties.size()) {
    property = FlexProp();
    return false;
  }
  property = g_database.properties[static_cast<size_t>(index)];
  return true;
}

FlexProp FlexPropDatabase::FindProperty(uint32_t nameCrc) {
  const auto* found = FindIn(g_database.propertyMap, nameCrc);
  // An unknown name gives an empty record, whose getters answer with defaults such as 0 or empty
  // text.
  return found != nullptr ? g_database.properties[found->second] : FlexProp();
}

FlexPropClass FlexPropDatabase::FindClass(uint32_t nameCrc) {
  const auto* found = FindIn(g_database.classMap, nameCrc);
  return FlexPropClass(found != nullptr ? &g_database.classes[found->second] : nullptr);
}

const char* FlexPropDatabase::LookupString(uint32_t id) { return g_database.loaded ? StringAt(id) : nullptr; }

const BPDHeader* FlexPropDatabase::GetHeader() { return g_database.loaded ? &Header() : nullptr; }

uint32_t FlexPropDatabase::GetVersion() { return g_database.loaded ? uint32_t{Header().version} : 0; }

uint32_t FlexPropDatabase::GetReadEnd() {
  return g_database.loaded ? static_cast<uint32_t>(g_database.block.readEnd) : 0;
}

const BPDIrradianceVolume* FlexPropDatabase::GetLightVolumes() {
  if (!g_database.loaded || Header().numLightVolumes == 0) return nullptr;
  return At<BPDIrradianceVolume>(Header().lightVolumes);
}

uint16_t FlexPropDatabase::GetNumLightVolumes() {
  return g_database.loaded ? static_cast<uint16_t>(uint32_t{Header().numLightVolumes}) : 0;
}

uint32_t GetBaseNameCRC(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return 0;
  const char* start = fileName;
  for (const char* c = fileName; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') start = c + 1;
  }
  // The dot is looked for after the last separator, so one in a folder name does not count.
  // "data.v2/park.bpd" gives "park", "a.b.bpd" gives "a.b", and a name without a dot is taken
  // whole.
  const char* dot = std::strrchr(start, '.');
  const size_t length = dot != nullptr ? static_cast<size_t>(dot - start) : std::strlen(start);
  // Hashed by length because the base name ends at the dot and not at a terminator.
  return ZQ::CRC32::CalcMem(start, static_cast<uint32_t>(length), 0);
}

}  // namespace propertydata
