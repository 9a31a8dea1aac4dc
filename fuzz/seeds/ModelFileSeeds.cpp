// Seeds of ModelFile_fuzz: small model files with relocations of each kind, typed
// symbols, texture records and run-time texture names.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/ModelWriter.h"

namespace {

// Turns readable model source into model file bytes and stores them as seeds. MakeModelFileSeeds
// passes two source texts to Write, which parses each into a ModelSource, serialises it and hands
// the bytes to WriteSeed. A text the parser rejects leaves no seed file, and the parser's message
// is dropped.
void Write(const std::string& folder, const char* name, const char* source) {
  kestrel::tools::ModelSource model;
  std::string error;
  if (!kestrel::tools::ParseModelSource(source, model, error)) return;
  const std::vector<uint8_t> file = kestrel::tools::WriteModelFile(model);
  kestrel::fuzz::WriteSeed(folder, name, file.data(), file.size());
}

void MakeModelFileSeeds(const std::string& folder) {
  Write(folder, "relocations",
        "extern - published\n"
        "extern - fromCallback\n"
        "extern - missing\n"
        "section .data\n"
        "symbol Model box 16\n"
        "reloc R_MIPS_32 published 4\n"
        "reloc R_MIPS_26 box\n"
        "reloc R_MIPS_HI16 fromCallback\n"
        "reloc R_MIPS_LO16 missing\n"
        "reloc 0 box\n");
  // The long run-time name stands twice, in the extern line and in the reloc that refers to it, so
  // edit both together to keep them equal.
  Write(folder, "textures",
        "extern ZQGL::TAR RUNTIME_ALLOC::SHAPENAME=ab12,3;SetClampMode=ZQGL::CM_MIRROR;UID=1\n"
        "section .data\n"
        "texture wall ab12 wrap clamp clut=pal0\n"
        "symbol - slot\n"
        "reloc R_MIPS_32 RUNTIME_ALLOC::SHAPENAME=ab12,3;SetClampMode=ZQGL::CM_MIRROR;UID=1\n");
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_modelFileSeeds, "ModelFile", MakeModelFileSeeds);
