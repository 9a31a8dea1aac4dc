// Seeds of ModelDraw_fuzz: gfxview's sample crates (the crate drawn by each render
// method, with its own draw data), a model of two single-draw primitives with a
// program of their own, a compartment crate whose texture records overlap (so one is
// built over the other's image address), and models whose part counts reach past
// what the file holds.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/ModelWriter.h"

namespace {

void Write(const std::string& folder, const char* name, const std::string& source) {
  kestrel::tools::ModelSource model;
  std::string error;
  if (!kestrel::tools::ParseModelSource(source, model, error)) return;
  const std::vector<uint8_t> file = kestrel::tools::WriteModelFile(model);
  kestrel::fuzz::WriteSeed(folder, name, file.data(), file.size());
}

std::string ReadSample(const char* name) {
  std::ifstream source(std::string(KESTREL_SOURCE_DIR "/tools/gfxview/sample/") + name);
  std::stringstream text;
  text << source.rdbuf();
  return text.str();
}

void MakeModelDrawSeeds(const std::string& folder) {
  // A texture record four bytes before the fade texture's: the fade texture, built
  // after it, rewrites its fields with its own.
  std::string overlapping = ReadSample("cpt_texture1lightmap_crate.model");
  const std::string fade = "texture fadeTexture fade clamp clamp\n";
  if (const size_t at = overlapping.find(fade); at != std::string::npos) {
    overlapping.insert(at, "symbol ZQGL::TAR fadeShifted 88\nword 0\n");
    Write(folder, "texture_records_overlapping", overlapping);
  }
  Write(folder, "part_count_without_table", "section .data\nmodel root partcount=4000000000\n");
  Write(folder, "children_sharing_parts",
        "section .data\nmodel root children=a partcount=1000 parts=pt\nmodel a partcount=1000 parts=pt\n"
        "symbol - pt\nword 0\nfill 4000 0\n");
  std::error_code failure;
  for (const auto& entry : std::filesystem::directory_iterator(KESTREL_SOURCE_DIR "/tools/gfxview/sample", failure)) {
    if (entry.path().extension() != ".model") continue;
    std::ifstream source(entry.path());
    std::stringstream text;
    text << source.rdbuf();
    Write(folder, entry.path().stem().string().c_str(), text.str());
  }
  Write(folder, "single_draws",
        "extern - SingleDrawGouraud\n"
        "extern - ZQGL::ViewPort::gpModelViewProjectionMatrix\n"
        "extern ZQGL::GeoPrimState RUNTIME_ALLOC::SetPrimitiveType=ZQGL::PT_TRIANGLESTRIP\n"
        "section .data\n"
        "model strip prims=table\n"
        "align 4\n"
        "symbol - table\n"
        "primtable first second\n"
        "primitive first SingleDrawGouraud - 1:count 1:ZQGL::ViewPort::gpModelViewProjectionMatrix 4:xyz 4:rgba "
        "1:RUNTIME_ALLOC::SetPrimitiveType=ZQGL::PT_TRIANGLESTRIP\n"
        "primitive second SingleDrawGouraud program 1:count 1:ZQGL::ViewPort::gpModelViewProjectionMatrix 4:xyz "
        "4:rgba 1:RUNTIME_ALLOC::SetPrimitiveType=ZQGL::PT_TRIANGLESTRIP\n"
        "symbol - program\n"
        "pcode variation 2 12 ; upload 2:12 3:4 ; index8 10 ; end\n"
        "align 4\n"
        "symbol - count\n"
        "word 4 4 0 0\n"
        "symbol - xyz\n"
        "float 0 0 0  1 0 0  0 1 0  1 1 0\n"
        "symbol - rgba\n"
        "bytes FF0000FF 00FF00FF 0000FFFF FFFFFFFF\n");
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_modelDrawSeeds, "ModelDraw", MakeModelDrawSeeds);
