#include "tools/gfxview/SampleFiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tools/writers/ModelWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace gfxview {

namespace {

bool ReadText(const std::filesystem::path& path, std::string* text) {
  std::ifstream in(path);
  if (!in) return false;
  std::stringstream content;
  content << in.rdbuf();
  *text = content.str();
  return true;
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

bool WriteSampleFiles(const std::string& sampleFolder, const std::string& outputFolder, int primitiveRepeats,
                      std::string* error) {
  const std::filesystem::path samples(sampleFolder), output(outputFolder);
  std::error_code failure;
  std::filesystem::create_directories(output, failure);
  std::string modelText, shapeText;
  if (!ReadText(samples / "crate.model", &modelText) || !ReadText(samples / "crate.gsh.txt", &shapeText)) {
    *error = "cannot read the sample sources in " + sampleFolder;
    return false;
  }
  const std::string table = "primtable side";
  const size_t at = modelText.find(table);
  if (at == std::string::npos) {
    *error = "crate.model has no primitive table";
    return false;
  }
  std::string repeated = "primtable";
  for (int i = 0; i < primitiveRepeats; ++i) repeated += " side";
  modelText.replace(at, table.size(), repeated);

  kestrel::tools::ModelSource model;
  std::vector<kestrel::tools::ShapeEntry> shapes;
  std::string why;
  if (!kestrel::tools::ParseModelSource(modelText, model, why)) {
    *error = "crate.model: " + why;
    return false;
  }
  if (!kestrel::tools::ParseShapeSource(shapeText, shapes, why)) {
    *error = "crate.gsh.txt: " + why;
    return false;
  }
  if (!WriteBytes(output / "crate.mdl", kestrel::tools::WriteModelFile(model)) ||
      !WriteBytes(output / "crate.gsh", kestrel::tools::WriteShapeFile(shapes))) {
    *error = "cannot write into " + outputFolder;
    return false;
  }
  return true;
}

}  // namespace gfxview
