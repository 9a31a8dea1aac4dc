#pragma once
// Builds the level-stream records of static-object types ("StaticObjectType") and the
// static-mesh images they draw (each an asset of its own resource), from a readable
// source. One directive a line, '#' starts a comment, numbers decimal or 0x hex:
//
//   mesh NAME FILE     a static-mesh image (kestrel-pack staticmesh), FILE relative to
//                      the source's folder; the asset's id is the CRC-32 of NAME
//   object NAME KEY=VALUE...
//                      an object type whose id is the CRC-32 of NAME (@ID gives the
//                      id itself), with:
//     mesh=NAME        a mesh declared above, or @ID; up to 8, the first is drawn
//     mesh-count=N     the definition's mesh count (above 1: no mesh is built)
//     flags=N          4: the objects are physics debris
//     lighting=off     fog=off
//     pickup=KIND      the pickup kind's name (hashed), e.g. Weapon, Grenade
//     item=N amount=N mp-amount=N value1=N value2=N value3=N value4=N pickup-flag=N
//     thrown-type=NAME the debris kind's name (hashed), e.g. Helmet
//     motion=NAME      the objects' recorded motion: a motion-track asset's name
//     thrown-life=N    frames the debris lives
//     recyclable=N     non-zero: the debris comes from the recyclable pool
//     thrown-friction=X thrown-restitution=X thrown-response=X thrown-mass=X
//                      the debris body's friction, restitution and mass, and the
//                      share of a bullet's velocity a hit adds to it
//
// Keys are written as fields in the order given, so a later mp-amount wins over amount
// in a multiplayer game, as the stream applies them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "objects/StaticObjectTypeFields.h"
#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// The resource type the mesh images travel under (any type without a handler of its
// own reaches the level's asset table).
inline constexpr const char* kStaticMeshAssetType = "StaticMeshImage";

// Reads a file named by the source (relative to its folder) into bytes; false with a
// message on failure.
using StaticObjectFileLoader = std::function<bool(const std::string& file, std::vector<uint8_t>& bytes, std::string& error)>;

// Appends the source's mesh assets and object records to the description. False with
// "line N: what" on failure.
bool AppendStaticObjectRecords(const std::string& text, const StaticObjectFileLoader& loadFile,
                               LevelStreamDescription& description, std::string& error);

}  // namespace kestrel::tools
