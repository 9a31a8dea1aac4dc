/*
 * Builds binary model and shape files from text samples. WriteSampleModel reads a model's text,
 * lengthens its primitive table, parses it and writes the result, while WriteSampleFiles does this
 * for the crate and then converts the crate's shape text as well. SampleModelNames lists the names
 * that WriteSampleModel accepts. The first failing step ends the work with false and a message.
 */
#include "tools/gfxview/SampleFiles.h"

#include <algorithm>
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

// A stream that failed to open ignores the write and stays failed, so the one test at the end
// covers both.
bool WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

std::vector<std::string> SampleModelNames(const std::string& sampleFolder) {
  std::vector<std::string> names;
  std::error_code failure;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(sampleFolder, failure)) {
    if (entry.path().extension() == ".model") names.push_back(entry.path().stem().string());
  }
  // Directory order is unspecified; sorting makes the list the same on each run.
  std::sort(names.begin(), names.end());
  return names;
}

bool WriteSampleModel(const std::string& sampleFolder, const std::string& outputFolder, const std::string& name,
                      int primitiveRepeats, std::string* error) {
  const std::filesystem::path samples(sampleFolder), output(outputFolder);
  std::error_code failure;
  // The result is not looked at: if the folder could not be made, WriteBytes fails below and
  // reports it.
  std::filesystem::create_directories(output, failure);
  std::string modelText;
  if (!ReadText(samples / (name + ".model"), &modelText)) {
    *error = "cannot read " + name + ".model in " + sampleFolder;
    return false;
  }
  const std::string table = "primtable side";
  // Only the first table in the text is found and changed.
  const size_t at = modelText.find(table);
  if (at == std::string::npos) {
    *error = name + ".model has no primitive table";
    return false;
  }
  std::string repeated = "primtable";
  // Each repeat names the side list once more, so its primitives are listed that many times: 3
  // gives "primtable side side side", and 1 leaves the text as it was.
  for (int i = 0; i < primitiveRepeats; ++i) repeated += " side";
  modelText.replace(at, table.size(), repeated);
  kestrel::tools::ModelSource model;
  std::string why;
  if (!kestrel::tools::ParseModelSource(modelText, model, why)) {
    *error = name + ".model: " + why;
    return false;
  }
  // Written only after the whole text has parsed, so a bad source does not touch an existing
  // output file.
  if (!WriteBytes(output / (name + ".mdl"), kestrel::tools::WriteModelFile(model))) {
    *error = "cannot write into " + outputFolder;
    return false;
  }
  return true;
}

bool WriteSampleFiles(const std::string& sampleFolder, const std::string& outputFolder, int primitiveRepeats,
                      std::string* error) {
  // The model is written before the shape text is read, so a failure further down leaves crate.mdl
  // in the output folder.
  if (!WriteSampleModel(sampleFolder, outputFolder, "crate", primitiveRepeats, error)) return false;
  std::string shapeText;
  if (!ReadText(std::filesystem::path(sampleFolder) / "crate.gsh.txt", &shapeText)) {
    *error = "cannot read crate.gsh.txt in " + sampleFolder;
    return false;
  }
  std::vector<kestrel::tools::ShapeEntry> shapes;
  std::string why;
  if (!kestrel::tools::ParseShapeSource(shapeText, shapes, why)) {
    *error = "crate.gsh.txt: " + why;
    return false;
  }
  if (!WriteBytes(std::filesystem::path(outputFolder) / "crate.gsh", kestrel::tools::WriteShapeFile(shapes))) {
    *error = "cannot write into " + outputFolder;
    return false;
  }
  return true;
}

}  // namespace gfxview
