// Seeds of StaticMesh_fuzz: images without models, with one and two models, and with
// attach points.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/StaticMeshWriter.h"

namespace {

// Turns short model scripts into model file bytes, puts them into one mesh description and writes
// that description out as it grows. Each image builds on the one before it until a reset ahead of
// the last. A script that fails to parse gives an empty byte vector, and a mesh the image writer
// refuses leaves no seed.
std::vector<uint8_t> Model(const std::string& source) {
  kestrel::tools::ModelSource model;
  std::string error;
  if (!kestrel::tools::ParseModelSource(source, model, error)) return {};
  return kestrel::tools::WriteModelFile(model);
}

void Write(const std::string& folder, const std::string& name, const kestrel::tools::StaticMeshSource& mesh) {
  std::vector<uint8_t> image;
  std::string error;
  if (kestrel::tools::WriteStaticMeshImage(mesh, image, error))
    kestrel::fuzz::WriteSeed(folder, name, image.data(), image.size());
}

void MakeStaticMeshSeeds(const std::string& folder) {
  kestrel::tools::StaticMeshSource mesh;
  Write(folder, "empty", mesh);
  mesh.models[0] = Model("section .data\nmodel box sphere=1,2,3,2\n");
  Write(folder, "one_model", mesh);
  mesh.models[1] = Model("section .data\nmodel glass sphere=0,0,0,1\n");
  mesh.flags = 2;
  mesh.attachPoints.resize(2);
  // Only the second attach point is changed; the first keeps the defaults that resize gave it.
  mesh.attachPoints[1].id = 9;
  mesh.attachPoints[1].matrix[0][0] = 3.0f;
  Write(folder, "two_models_attach_points", mesh);
  // Without this reset the last image would still carry the second model, the flags and the attach
  // points.
  mesh = kestrel::tools::StaticMeshSource{};
  mesh.models[0] = Model(
      "section .data\nstring g crate\nsymbol - names\npointers g\nstring v QORMatrix::crate::MatAnim0\n"
      "align 4\nsymbol - m\nfloat 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\nsymbol - vars\nvariable v 1 m\n"
      "model crate sphere=0,0,0,1 variables=vars varcount=1 names=names namecount=1\n");
  kestrel::tools::StaticMeshMaterialAnim anim;
  anim.minSpeed = anim.maxSpeed = 1.0f;
  anim.keys = {{0, 0, 1, 1, 0, 0, 0}, {1, 0, 1, 1, 0, 0, 0}};
  mesh.materialAnims = {anim, anim};
  // Both entries are copies of the same animation, so nameIndex is the one field that sets them
  // apart.
  mesh.materialAnims[1].nameIndex = 4;
  Write(folder, "material_animations", mesh);
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_staticMeshSeeds, "StaticMesh", MakeStaticMeshSeeds);
