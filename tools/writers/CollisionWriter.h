#pragma once
// Compartment collision files: a big-endian header, then the vertices, the triangles,
// one material word per triangle and the surface materials (see world/CdbForHavok.h).
// No bounding-volume code is written: the program builds its tree from the triangles.
//
// The kestrel-pack "collision" source: one directive a line, '#' starts a comment,
// numbers in decimal or 0x hex.
//   vertex X Y Z               the next vertex (indices count from 0)
//   triangle A B C MATERIAL    a triangle of three vertices and its surface material
//                              (an index into the level's surface-material table)
//   material FLAGS SOUND DECAL [EFFECT ...]
//                              the next surface material: flags (0x1 or 0x80 bullets
//                              pass through, 0x8 climbable), impact sound index, decal
//                              id and up to five impact effect ids; an id is a number
//                              or crc:NAME (the CRC-32 of NAME)

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct CollisionMaterialSource {
  uint16_t flags = 0;
  uint16_t soundIndex = 0;
  uint32_t decal = 0;
  std::array<uint32_t, 5> effects = {};
};

struct CollisionTriangleSource {
  std::array<uint16_t, 3> vertices = {};
  uint16_t material = 0;
};

struct CollisionSource {
  std::vector<std::array<float, 3>> vertices;
  std::vector<CollisionTriangleSource> triangles;
  std::vector<CollisionMaterialSource> materials;
};

// Replaces `collision`. False with `error` set ("line N: ...") on a line it cannot
// read, or a triangle naming a vertex the source does not have.
bool ParseCollisionSource(const std::string& text, CollisionSource& collision, std::string& error);
// The file's bytes.
std::vector<uint8_t> WriteCollisionFile(const CollisionSource& collision);

}  // namespace kestrel::tools
