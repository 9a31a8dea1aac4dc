#pragma once
// The byte layouts of a level's property data (the BPD block) and of its proximity
// volume tree (the PBSP block), shared by their reader (scriptobjects/PropertyData.h)
// and the level writer in tools/. The BPD's words are little-endian, except the
// contents of its lists, which are big-endian; the PBSP is big-endian throughout.
// Offsets are byte offsets from the start of their block (the string table's text
// offsets from the start of the table); 0 means none. Both blocks are read in place
// and never rewritten: an offset stays an offset and is turned into an address by the
// reader's accessors. Header only.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"

namespace PropertyDataFormat {

using kestrel::be_f32;
using kestrel::be_u16;
using kestrel::be_u32;
using kestrel::le_f32;
using kestrel::le_u16;
using kestrel::le_u32;

// The BPD's header. Words the program does not read are kept byte-exact.
struct BPDHeader {
  le_u32 version;              // 13 carries the path-finding area network
  le_u32 unused04;
  le_u32 unused08;
  uint8_t unused0c[4];
  le_u32 polyPaths;            // offset, not read
  le_u32 unused14;
  le_u32 pathFindingNodes;     // offset, not read
  le_u32 unused1c;
  le_u32 textures;             // offset of an array of texture offsets
  le_u32 numTextures;
  le_u32 rawPropertyData;      // offset, kept, not read
  le_u32 unused2c;
  le_u32 unused30;
  le_u32 unused34;
  le_u32 lightVolumes;         // offset of the light volumes
  le_u32 numLightVolumes;      // at most 65,535 (kept as a 16-bit count)
  le_u32 classes;              // offset of the first property class record
  le_u32 numClasses;
  le_u32 properties;           // offset of the first property record
  le_u32 numProperties;
  le_u32 unused50;
  le_u32 stringTable;          // offset of the string table
  le_u32 pathFindingAreas;     // the area network's arrays (version 13)
  le_u32 numPathFindingAreas;
  le_u32 vertices;
  le_u32 numVertices;
  le_u32 areaTree;
  le_u32 numAreaTreeElements;
};
static_assert(sizeof(BPDHeader) == 112);
// The format version whose block carries the level's area network: the header's
// words from `pathFindingAreas` on give its arrays (offsets from the block's start and
// counts); their records are in console order, past everything else of the block.
constexpr uint32_t kAreaNetworkVersion = 13;
// The one older version the reader knows: the same records without the network.
constexpr uint32_t kVersionWithoutNetwork = 12;
static_assert(offsetof(BPDHeader, textures) == 0x20 && offsetof(BPDHeader, lightVolumes) == 0x38);
static_assert(offsetof(BPDHeader, classes) == 0x40 && offsetof(BPDHeader, properties) == 0x48);
static_assert(offsetof(BPDHeader, stringTable) == 0x54 && offsetof(BPDHeader, numAreaTreeElements) == 0x6c);

// A property class record: this header, then `numFields` field descriptors sorted
// ascending by field id compared as signed 32-bit values. The next class follows at
// `recordSize` bytes.
struct FlexPropClassFormat {
  le_u32 name;        // string id
  le_u32 recordSize;  // 16 + 12 * numFields
  le_u32 parent;      // string id of the parent class's name, 0 for none
  le_u32 numFields;
};
static_assert(sizeof(FlexPropClassFormat) == 16);

// A field descriptor: where a record of the class keeps the field's value.
struct FlexPropFieldFormat {
  le_u32 id;           // CRC-32 of the field's name
  le_u32 type;         // a type code below
  le_u32 valueOffset;  // from the start of a record's value area
};
static_assert(sizeof(FlexPropFieldFormat) == 12);

// Type codes the program tells apart; every other code is a plain 32-bit word.
constexpr uint32_t kTypeText = 2;       // a string id
constexpr uint32_t kTypeFileName = 8;   // a string id of a file name
constexpr uint32_t kTypeList = 6;       // an offset of a list (or kEmptyList)
constexpr uint32_t kTypeListAlso = 13;  // the same
constexpr bool IsListType(uint32_t type) { return type == kTypeList || type == kTypeListAlso; }
constexpr bool IsTextType(uint32_t type) { return type == kTypeText || type == kTypeFileName; }
// A list value that stands for an empty list.
constexpr uint32_t kEmptyList = 0xffffffffu;

// A property record: this header, then its value area up to `recordSize`. A list
// value is the offset of a big-endian u32 count followed by that many u32 values.
struct FlexPropFormat {
  le_u32 name;           // string id of the object's name
  le_u32 className;      // string id of its class's name
  le_u32 recordSize;     // the next record follows at this distance
  le_f32 placement[12];  // rows right, front, up, then the position (x, y, z each)
};
static_assert(sizeof(FlexPropFormat) == 60);
constexpr uint32_t kValueAreaOffset = sizeof(FlexPropFormat);

// The string table: a count, then `count` offsets from the table's start of
// zero-terminated texts. Id 0 is no text; id i (1 <= i < count) is entry i.
struct StringTableFormat {
  le_u32 count;
};

// A light volume and its nodes (read by the irradiance lighting; kept byte-exact).
struct BPDIrradianceVolume {
  le_u32 nodes;      // offset of the node array, when numNodes is not 0
  le_u16 numNodes;   // at most 255
  le_u16 unused06;
  le_u32 unused08;
  le_f32 unused0c;
};
static_assert(sizeof(BPDIrradianceVolume) == 16);

struct BPDIrradianceNode {
  le_f32 position[2];
  le_f32 colours[27];
  le_f32 direction[3];
  uint8_t unused128[4];
  le_u32 bytes;          // offset of a byte array, or 0
  le_u32 unused136[2];
  le_u32 children[2];    // offsets of two nodes of the same volume, or 0
  uint8_t unused152[8];
};
static_assert(sizeof(BPDIrradianceNode) == 160);
static_assert(offsetof(BPDIrradianceNode, bytes) == 132 && offsetof(BPDIrradianceNode, children) == 144);
constexpr uint32_t kMaxLightVolumeNodes = 255;

// The PBSP: a header of which only word 9 is read (the root node's offset), then its
// nodes and leaves.
struct PropBSPHeader {
  be_u32 unused[9];
  be_u32 root;
};
static_assert(sizeof(PropBSPHeader) == 40);

struct PropBSPNode {
  be_f32 split;
  be_u32 children[2];    // at or below the split, above it
  uint8_t childIsLeaf[2];
  uint8_t axis;          // 0 x, 2 z, anything else y
  uint8_t unused15;
};
static_assert(sizeof(PropBSPNode) == 16);

struct PropBSPLeaf {
  be_u32 numTriggers;
  be_u16 numFirst;
  be_u16 numSecond;
  be_u16 numPathInfos;
  uint8_t unused10[2];
  be_f32 box[6];          // min x, max x, min y, max y, min z, max z
  be_u32 pathInfos;       // offset, not read
  be_u32 triggers;        // offset of numTriggers u16 trigger entries
  be_u32 lists[3];        // offsets of the three index lists, not read
};
static_assert(sizeof(PropBSPLeaf) == 56);
static_assert(offsetof(PropBSPLeaf, triggers) == 40);

// A trigger entry of a leaf: the low 14 bits are the property index; both high bits
// set say the leaf lies wholly inside that trigger's volume.
constexpr uint16_t kLeafEntryIndexMask = 0x3fff;
constexpr uint16_t kLeafEntryInsideBits = 0xc000;
// The trigger table's capacity: property records past it become no trigger, and a
// leaf may name only the triggers there are.
constexpr uint32_t kMaxTriggers = 2048;
// Deepest tree the reader walks; a deeper one is refused.
constexpr int kMaxTreeDepth = 64;
// The most trigger entries a leaf may list: a tracker tells them apart by the bits of
// a 64-bit mask. A longer leaf is refused.
constexpr uint32_t kMaxLeafTriggers = 64;

}  // namespace PropertyDataFormat
