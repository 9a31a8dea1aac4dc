#pragma once
// Writes a level's property data (the BPD block) and its proximity volume tree (the
// PBSP block) that scriptobjects/FlexPropDatabase.h and scriptobjects/PropBSPTree.h
// read, from a readable source.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/AreaNetworkWriter.h"
#include "tools/writers/LightVolumeWriter.h"

namespace kestrel::tools {

// A field's name is its id's name (the id is its CRC-32) or the id itself as 0x hex.
struct PropertyFieldSource {
  std::string name;
  uint32_t type = 1;  // a type code: 2 text, 8 file name, 6 list, anything else a word
};

struct PropertyClassSource {
  std::string name;
  std::string parent;  // "" for none
  std::vector<PropertyFieldSource> fields;
};

struct PropertyValueSource {
  std::string field;
  uint32_t type = 1;             // the field's type, for classes the writer derives
  uint32_t word = 0;             // an integer, a float's bits, an id
  std::string text;              // a text or file-name field's text
  std::vector<uint32_t> list;    // a list field's values
};

struct PropertyRecordSource {
  std::string name;
  std::string className;
  float placement[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};  // right, front, up, position
  std::vector<PropertyValueSource> values;  // fields not given are written as 0 (a list as empty)
};

// One node or leaf of the proximity tree, in preorder: a node is followed by its two
// children (at or below the split, then above).
struct ProximityTreeItem {
  bool leaf = false;
  int axis = 0;        // node: 0 x, 1 y, 2 z
  float split = 0.0f;  // node
  float box[6] = {};   // leaf: min x, max x, min y, max y, min z, max z
  std::vector<std::string> triggers;  // leaf: records by object name; a '+' prefix: wholly inside
  bool none = false;   // an absent child
};

struct PropertyDataSource {
  // Version 13 (PropertyDataFormat::kAreaNetworkVersion) carries `areaNetwork`.
  uint32_t version = 12;
  AreaNetworkSource areaNetwork;
  std::vector<PropertyClassSource> classes;
  std::vector<PropertyRecordSource> records;
  std::vector<LightVolumeSource> lightVolumes;  // laid out as the light-volume file lays them out
  std::vector<ProximityTreeItem> tree;  // empty: the level has no proximity tree
};

// Reads the readable source:
//   # comment
//   class NAME [PARENT]             starts a property class
//   field NAME TYPE                 a field of the last class; TYPE is int, float, bool,
//                                   enum, text, file, list or a type code number
//   object NAME CLASS               starts a placed record
//   at X Y Z [HEADING]              its position (and heading in degrees about z)
//   set FIELD VALUE...              a value of the last record: a number, a name (its
//                                   CRC-32, for enum fields), a text, or list values
//                                   (numbers, or names taken as their CRC-32)
//   lightvolume N                   a light volume of N nodes without children
//   node AXIS SPLIT                 a tree node (AXIS x, y or z); its two children follow
//   leaf X0 X1 Y0 Y1 Z0 Z1 [NAME...] a tree leaf and the records whose volumes reach it
//   none                            an absent child
//   area, oneway, unlink, branch    the area network's lines (tools/writers/
//                                   AreaNetworkWriter.h), written at version 13
bool ParsePropertyDataSource(const std::string& text, PropertyDataSource& source, std::string& error);

// A placement matrix (right, front, up, position) at x, y, z turned `heading` degrees
// about the world z axis, as the game builds it from a heading.
void PlacementFromHeading(const float xyzHeading[4], float placement[12]);

// Gives every record whose class the source does not define a class of that name
// whose fields are those the class's records set, with the types they set them as.
// False when two records set one field as different types.
bool DerivePropertyClasses(PropertyDataSource& source, std::string& error);

// Gives a source without a tree one over its records' volumes (the trigger volume
// fields of scriptobjects/PlacedTriggerFields.h): a root split along x at the middle
// record, and leaves naming the records whose volumes reach into them; a side that
// would list more than a leaf may (64) is split again at its middle record along the
// axis its records spread widest. False (with the error) when volumes overlap so that
// no split separates them.
bool BuildProximityTree(PropertyDataSource& source, std::string& error);

// Writes the BPD block: little-endian words, big-endian list contents; at the area
// network's version, the network's records (big-endian) follow everything else.
bool WritePropertyBlock(const PropertyDataSource& source, std::vector<uint8_t>& block, std::string& error);
// Writes the PBSP block (big-endian); empty when the source has no tree.
bool WriteProximityTreeBlock(const PropertyDataSource& source, std::vector<uint8_t>& block, std::string& error);

// A level's placed objects as its property data, as the level writer writes them: one
// class per script class with the fields its objects set, the BPD block, and the PBSP
// block of a proximity tree over their volumes.
bool WritePlacedObjectsData(PropertyDataSource& source, std::vector<uint8_t>& block, std::vector<uint8_t>& tree,
                            std::string& error);

}  // namespace kestrel::tools
