/*
 * Reads collision source lines into plain vectors and writes them out as one block of bytes.
 * ParseCollisionSource checks each line as it comes, so a triangle can only name vertices already
 * read. WriteCollisionFile works out where every section starts, allocates the whole file zeroed,
 * then copies the header and records to those offsets. It does no checking of its own and relies
 * on the parser, or another caller, for valid vertex indices.
 */
#include "tools/writers/CollisionWriter.h"

#include <cstring>
#include <sstream>

#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/SourceText.h"
#include "world/CdbForHavok.h"

namespace kestrel::tools {

namespace {

// Takes crc: and a name, hashing what follows the prefix, or a number that must fit 32 bits.
bool ParseId(const std::string& word, uint32_t& id) {
  if (word.rfind("crc:", 0) == 0) {
    id = LevelStreamId(word.substr(4));
    return true;
  }
  long long value = 0;
  if (!ParseNumber(word, value) || value < 0 || value > 0xFFFFFFFFLL) return false;
  id = static_cast<uint32_t>(value);
  return true;
}

// Takes the next word through a wider type, so 65536 or -1 is refused instead of wrapping; the
// output is left alone on failure.
bool ParseU16(std::istringstream& in, uint16_t& out) {
  std::string word;
  long long value = 0;
  if (!(in >> word) || !ParseNumber(word, value) || value < 0 || value > 0xFFFF) return false;
  out = static_cast<uint16_t>(value);
  return true;
}

// Flags, sound and decal are required, effects optional. It reads to the end of the line, and
// effects not given stay 0.
bool ParseMaterial(std::istringstream& in, CollisionMaterialSource& material) {
  std::string word;
  if (!ParseU16(in, material.flags) || !ParseU16(in, material.soundIndex)) return false;
  if (!(in >> word) || !ParseId(word, material.decal)) return false;
  size_t effects = 0;
  while (in >> word) {
    // The count is tested before the slot is used, so a sixth effect fails the line without
    // touching memory past the array.
    if (effects == material.effects.size() || !ParseId(word, material.effects[effects++])) return false;
  }
  return true;
}

// Copies a record's bytes to an offset; the file must already be large enough, as nothing here
// grows it.
template <typename Record>
void Put(std::vector<uint8_t>& file, size_t offset, const Record& record) {
  std::memcpy(file.data() + offset, &record, sizeof(record));
}

}  // namespace

bool ParseCollisionSource(const std::string& text, CollisionSource& collision, std::string& error) {
  collision = CollisionSource{};
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    bool ok = false;
    if (word == "vertex") {
      std::array<float, 3> v = {};
      ok = static_cast<bool>(in >> v[0] >> v[1] >> v[2]);
      if (ok) collision.vertices.push_back(v);
    } else if (word == "triangle") {
      CollisionTriangleSource triangle;
      ok = ParseU16(in, triangle.vertices[0]) && ParseU16(in, triangle.vertices[1]) &&
           ParseU16(in, triangle.vertices[2]) && ParseU16(in, triangle.material);
      for (uint16_t vertex : triangle.vertices) {
        // With three vertices read so far, index 3 is refused. The material is not checked, since
        // it indexes the level's table and not this source's materials.
        if (ok && vertex >= collision.vertices.size()) {
          error = lines.Error("triangle names vertex " + std::to_string(vertex) + ", which is not defined above");
          return false;
        }
      }
      if (ok) collision.triangles.push_back(triangle);
    } else if (word == "material") {
      CollisionMaterialSource material;
      ok = ParseMaterial(in, material);
      if (ok) collision.materials.push_back(material);
    } else {
      error = lines.Error("unknown directive '" + word + "'");
      return false;
    }
    std::string extra;
    // Leftover words fail a vertex or triangle line; a material line has already been read to its
    // end by ParseMaterial.
    if (!ok || (word != "material" && in >> extra)) {
      error = lines.Error("cannot read '" + word + "'");
      return false;
    }
  }
  return true;
}

// Sections lie back to back in the order vertices, triangles, material indices, materials, and
// each start is the previous start plus that section's size. The header stores these as offsets
// from the start of the file.
std::vector<uint8_t> WriteCollisionFile(const CollisionSource& collision) {
  const size_t vertexCount = collision.vertices.size();
  const size_t triangleCount = collision.triangles.size();
  const size_t materialCount = collision.materials.size();
  const size_t verticesAt = sizeof(CdbForHavok);
  const size_t trianglesAt = verticesAt + vertexCount * sizeof(CDBVector);
  const size_t indicesAt = trianglesAt + triangleCount * sizeof(CDBTriForHavok);
  // Without materials the index section takes no space, so this offset equals indicesAt.
  const size_t materialsAt = indicesAt + (materialCount > 0 ? triangleCount * sizeof(CDBMaterialIndex) : 0);
  std::vector<uint8_t> file(materialsAt + materialCount * sizeof(CDBMaterial), 0);

  CdbForHavok header{};
  header.vertexCount = static_cast<int32_t>(vertexCount);
  // An empty section gets offset 0, not the place where it would have started.
  header.vertices = vertexCount > 0 ? static_cast<uint32_t>(verticesAt) : 0;
  header.triangleCount = static_cast<int32_t>(triangleCount);
  header.triangles = triangleCount > 0 ? static_cast<uint32_t>(trianglesAt) : 0;
  header.materialIndices = materialCount > 0 && triangleCount > 0 ? static_cast<uint32_t>(indicesAt) : 0;
  header.materialCount = static_cast<int32_t>(materialCount);
  header.materials = materialCount > 0 ? static_cast<uint32_t>(materialsAt) : 0;
  Put(file, 0, header);

  for (size_t i = 0; i < vertexCount; ++i) {
    CDBVector vertex;
    vertex.x = collision.vertices[i][0];
    vertex.y = collision.vertices[i][1];
    vertex.z = collision.vertices[i][2];
    Put(file, verticesAt + i * sizeof(CDBVector), vertex);
  }
  for (size_t i = 0; i < triangleCount; ++i) {
    const CollisionTriangleSource& source = collision.triangles[i];
    CDBTriForHavok triangle;
    for (int corner = 0; corner < 3; ++corner) triangle.vertices[corner] = source.vertices[corner];
    triangle.material = source.material;
    Put(file, trianglesAt + i * sizeof(CDBTriForHavok), triangle);
    // Must match the condition used for materialsAt: with no materials the file ends at indicesAt,
    // and these writes would run past it.
    if (materialCount > 0) {
      CDBMaterialIndex index;
      index.value = source.material;
      Put(file, indicesAt + i * sizeof(CDBMaterialIndex), index);
    }
  }
  for (size_t i = 0; i < materialCount; ++i) {
    const CollisionMaterialSource& source = collision.materials[i];
    // Zeroed first, so fields not set below reach the file as 0.
    CDBMaterial material{};
    material.flags = source.flags;
    material.soundIndex = source.soundIndex;
    material.decalCrc = source.decal;
    for (size_t slot = 0; slot < source.effects.size(); ++slot) material.effectIds[slot] = source.effects[slot];
    Put(file, materialsAt + i * sizeof(CDBMaterial), material);
  }
  return file;
}

}  // namespace kestrel::tools
