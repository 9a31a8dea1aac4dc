// Seeds of LevelAfterLevel_fuzz: two level streams, the first's length ahead of them.
// The first level gives a weapon, an animated-object type and a mesh actor meshes
// (the weapon's with a material animation), the second a static-object type of mesh
// count 2 over the same image, and a second pair the same levels the other way round.

#include <map>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "objects/AnimObjectTypeFields.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/StaticMeshWriter.h"
#include "tools/writers/StaticObjectWriter.h"

namespace {

namespace tools = kestrel::tools;

// A crate model whose geometry "crate" has a texture matrix a material animation drives.
std::vector<uint8_t> AnimatedMesh() {
  tools::ModelSource model;
  std::string error;
  if (!tools::ParseModelSource(
          "section .data\nstring g crate\nsymbol - names\npointers g\nstring v QORMatrix::crate::MatAnim0\n"
          "align 4\nsymbol - m\nfloat 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nsymbol - vars\nvariable v 1 m\n"
          "model crate sphere=0,0,0,1 variables=vars varcount=1 names=names namecount=1\n",
          model, error))
    return {};
  tools::StaticMeshSource mesh;
  mesh.models[0] = tools::WriteModelFile(model);
  tools::StaticMeshMaterialAnim anim;
  anim.minSpeed = anim.maxSpeed = 1.0f;
  anim.keys = {{0, 0, 1, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0}};
  mesh.materialAnims = {anim};
  std::vector<uint8_t> image;
  if (!tools::WriteStaticMeshImage(mesh, image, error)) return {};
  return image;
}

tools::LevelStreamResource Record(const char* name, const char* type, uint32_t field, const char* asset) {
  tools::LevelStreamResource record;
  record.id = tools::LevelStreamId(name);
  record.type = tools::LevelStreamId(type);
  record.fields.push_back(tools::LevelStreamWords(field, tools::kLevelStreamIdKind, {tools::LevelStreamId(asset)}));
  return record;
}

// A level stream: the mesh assets and types of the static-object source, then the
// records.
std::vector<uint8_t> Level(const std::string& objects, const std::vector<tools::LevelStreamResource>& records) {
  const std::map<std::string, std::vector<uint8_t>> files = {{"animated.msh", AnimatedMesh()}};
  const auto load = [&](const std::string& file, std::vector<uint8_t>& bytes, std::string& error) {
    const auto found = files.find(file);
    if (found == files.end()) return error = "no file " + file, false;
    bytes = found->second;
    return true;
  };
  tools::LevelStreamDescription description;
  std::string error;
  if (!tools::AppendStaticObjectRecords(objects, load, description, error)) return {};
  for (const tools::LevelStreamResource& record : records) description.resources.push_back(record);
  return tools::BuildLevelStream(description);
}

void Write(const std::string& folder, const char* name, const std::vector<uint8_t>& first,
           const std::vector<uint8_t>& second) {
  std::vector<uint8_t> input(4);
  kestrel::StoreLE32(input.data(), static_cast<uint32_t>(first.size()));
  input.insert(input.end(), first.begin(), first.end());
  input.insert(input.end(), second.begin(), second.end());
  kestrel::fuzz::WriteSeed(folder, name, input.data(), input.size());
}

void MakeLevelAfterLevelSeeds(const std::string& folder) {
  const uint32_t kMeshField = tools::LevelStreamId("Mesh");
  const uint32_t kMeshActorMesh = 0x415D9568;
  const uint32_t kDoorMesh = AnimObjectTypeField::kMesh[0][0];
  const std::vector<uint8_t> owners = Level("mesh animated animated.msh\n",
                                            {Record("Rifle", "EnemyWeaponType", kMeshField, "animated"),
                                             Record("Door", "AnimObjectType", kDoorMesh, "animated"),
                                             Record("Lantern", "MeshActorType", kMeshActorMesh, "animated")});
  const std::vector<uint8_t> wagon = Level("mesh animated animated.msh\nobject Wagon mesh=animated mesh-count=2\n"
                                           "object Crate mesh=animated\n",
                                           {});
  Write(folder, "owners_then_wagon", owners, wagon);
  Write(folder, "wagon_then_owners", wagon, owners);
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_levelAfterLevelSeeds, "LevelAfterLevel", MakeLevelAfterLevelSeeds);
