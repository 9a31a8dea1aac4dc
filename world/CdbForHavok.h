#pragma once
// The collision file of a compartment: a big-endian triangle mesh with per-triangle
// surface materials. Offsets count from the start of the file (0: none); loading turns
// them into console addresses in place, and the file stays loaded, otherwise unchanged,
// while the body built from it lives. Header only: the writer in tools/ shares it.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "world/CSurfaceType.h"

struct CDBVector {
  kestrel::be_f32 x;
  kestrel::be_f32 y;
  kestrel::be_f32 z;
};
static_assert(sizeof(CDBVector) == 12);

// Three vertex indices and the triangle's surface material (an index into the
// level's surface-material table).
struct CDBTriForHavok {
  kestrel::be_u16 vertices[3];
  kestrel::be_u16 material;
};
static_assert(sizeof(CDBTriForHavok) == 8);

// The kit's per-triangle material word; this program does not read it.
struct CDBMaterialIndex {
  kestrel::be_u32 value;
};
static_assert(sizeof(CDBMaterialIndex) == 4);

struct CdbForHavok {
  kestrel::be_u32 unused[2];
  kestrel::be_i32 vertexCount;
  kestrel::be_u32 vertices;  // offset, then address, of CDBVector[vertexCount]
  kestrel::be_i32 triangleCount;
  kestrel::be_u32 triangles;        // CDBTriForHavok[triangleCount]
  kestrel::be_u32 materialIndices;  // CDBMaterialIndex[triangleCount]
  kestrel::be_i32 materialCount;
  kestrel::be_u32 materials;  // CDBMaterial[materialCount]
  // The bounding-volume code the file carries for the kit it was exported for. The host
  // builds its own tree from the triangles, so neither word is read beyond its check.
  kestrel::be_u32 treeCodeWord;
  kestrel::be_u32 treeCode;
};
static_assert(sizeof(CdbForHavok) == 0x2C);
static_assert(offsetof(CdbForHavok, vertexCount) == 0x08);
static_assert(offsetof(CdbForHavok, triangles) == 0x14);
static_assert(offsetof(CdbForHavok, materials) == 0x20);
static_assert(offsetof(CdbForHavok, treeCode) == 0x28);
